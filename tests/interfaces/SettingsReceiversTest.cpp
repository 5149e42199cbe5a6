// The widget-free handlers of the cloud log-in (16000), project settings
// (18000) and preferences (21000) receivers, driven through a real
// dispatcher against recording peers.
#include "buscodes/ProjectControllerCodes.h"
#include "buscodes/IPreferencesCodes.h"
#include "buscodes/IQVaultLogInCodes.h"
#include "buscodes/ISettingsCodes.h"
#include "interfaces/IPreferences.h"
#include "interfaces/IQVaultLogIn.h"
#include "interfaces/ISettings.h"

#include "DispatcherManager.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// One message as a peer received it: the id the peer was built with, the code, and the payload
// before any reply replaced it.
struct Call {
  int id;
  int code;
  std::string payload;
};

// Attached under any id: records every message and answers from a table
// (code -> reply; a code without a reply answers "").
class Peer : public MessageReceiver {
 public:
  // Registers one handler per listed code. Every handler pushes a Call into the shared vector
  // before it answers, so calls holds the messages of all peers in the order the dispatcher
  // delivered them, and tests can check ordering across peers.
  Peer(DispatcherManager* d, int id, std::vector<Call>* calls, std::vector<int> codes)
      : MessageReceiver(d), m_id(id), m_calls(calls) {
    // Only the listed codes get a handler on this peer.
    for (int code : codes)
      Register(code, [this, code](const std::string& p) {
        m_calls->push_back({m_id, code, p});
        // A set answer wins over the replies table for every code, even codes the table holds.
        if (answer) return answer(code, p);
        auto it = replies.find(code);
        return it == replies.end() ? std::string() : it->second;
      });
  }
  std::map<int, std::string> replies;
  // When set, answers every code instead of the table.
  std::function<std::string(int code, const std::string& params)> answer;

 private:
  // Stamped on each Call; the fixture passes the same id it attaches the peer under, so
  // callsTo(id) finds the peer's messages.
  int m_id;
  // Not owned: it points at the fixture's calls, which is declared before the peers and so is
  // built before them and destroyed after them.
  std::vector<Call>* m_calls;
};

// Both ends are included: Range(10100, 10112) yields 13 codes. When from is greater than to, the
// result is empty.
std::vector<int> Range(int from, int to) {
  std::vector<int> out;
  for (int c = from; c <= to; ++c) out.push_back(c);
  return out;
}

// Turns each display callback into one string in steps, so a test can compare both what was shown
// and in what order.
class FakeLogIn : public IQVaultLogIn {
 public:
  using IQVaultLogIn::IQVaultLogIn;
  void ShowLoggedUser(const std::string& email) override { steps.push_back("user " + email); }
  void AddUserSite(const std::string& slug, const std::string& url) override {
    steps.push_back("site " + slug + " " + url);
  }
  void FinishUserSites() override { steps.push_back("finish"); }
  std::vector<std::string> steps;
};

class FakeSettings : public ISettings {
 public:
  using ISettings::ISettings;
  // Echoes params back, so when the receiver returns what this returns, the 18102 reply equals
  // filledWith (checked in the ShowSettings test).
  std::string SetSettingsUI(const std::string& params) override {
    filledWith = params;
    return params;
  }
  // An empty dialogValues stands for a hidden dialog in the Apply test.
  std::string GetSettingsUI(const std::string&) override { return dialogValues; }
  std::string RefreshFrameworkOptions(const std::string&) override { return std::string(); }
  // Records the view the receiver picked; the SetSettingsView test expects 0 when the view is
  // missing or given as a string.
  void ShowSettingsAtView(int view) override { shownAt.push_back(view); }
  void SelectSettingsView(int) override {}
  bool HasFrameworkComponent(const std::string&) override { return false; }
  std::string filledWith;
  std::string dialogValues;
  std::vector<int> shownAt;
};

// Keeps what the receiver showed as parsed JSON and gives back dialog as the user's answer, so
// tests can set inputs and read outputs by key.
class FakePreferences : public IPreferences {
 public:
  using IPreferences::IPreferences;
  std::string SetPreferencesUI(const std::string& params) override {
    shown = ParseJson(params);
    return params;
  }
  std::string GetPreferencesUI(const std::string&) override { return WriteJson(dialog); }
  Json::Value shown;
  Json::Value dialog;
};

class SettingsReceiversTest : public ::testing::Test {
 protected:
  // Members are built in declaration order (bus, calls, then the peers), so &bus and &calls are
  // valid when each peer is built. Peers are attached only after all of them exist.
  SettingsReceiversTest()
      : log(&bus, 19000, &calls, {19102, 19103, 19105}),
        project(&bus, 10000, &calls, Range(10100, 10112)),
        files(&bus, 13000, &calls, Range(13100, 13117)),
        page(&bus, 14000, &calls, {14100}),
        alerts(&bus, 17000, &calls, {17100}),
        prefs(&bus, 20000, &calls, Range(20100, 20123)),
        login(&bus),
        settings(&bus),
        preferences(&bus) {
    bus.Attach(19000, &log);
    bus.Attach(10000, &project);
    bus.Attach(13000, &files);
    bus.Attach(14000, &page);
    bus.Attach(17000, &alerts);
    bus.Attach(20000, &prefs);
    // The tests send to 16000, 18000 and 21000, and the destructor detaches those ids, so these
    // three constants are those ids.
    bus.Attach(qvaultlogin::kId, &login);
    bus.Attach(projectsettings::kId, &settings);
    bus.Attach(preferencesui::kId, &preferences);
  }
  // Detaches all nine ids in the destructor body, which runs before any member, peers included, is
  // destroyed.
  ~SettingsReceiversTest() override {
    for (int id : {19000, 10000, 13000, 14000, 17000, 20000, 16000, 18000, 21000}) bus.Detach(id);
  }

  // Dispatch writes the reply back into payload. The returned string is therefore the reply, not
  // the request: an account payload sent to 16100 comes back as "{}".
  std::string send(int id, int code, std::string payload = std::string()) {
    bus.Dispatch(id, code, payload);
    return payload;
  }
  std::vector<Call> callsTo(int id) const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.id == id) out.push_back(c);
    return out;
  }
  // Gathers the "message" of each 19105 sent to the log peer, in order.
  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    for (const Call& c : calls)
      if (c.id == 19000 && c.code == 19105) out.push_back(json::GetString(ParseJson(c.payload), "message"));
    return out;
  }

  DispatcherManager bus;
  std::vector<Call> calls;
  Peer log, project, files, page, alerts, prefs;
  FakeLogIn login;
  FakeSettings settings;
  FakePreferences preferences;
};

// The user line comes first, then one line per site in array order, then "finish".
TEST_F(SettingsReceiversTest, AccountReplyShowsUserAndSitesInOrder) {
  const std::string reply = send(16000, 16100,
                                 R"({"response":{"user_account":{"email_address":"ann@example.org"},)"
                                 R"("qvault_accounts":[{"slug":"a1","site_url":"https://a.example"},)"
                                 R"({"slug":"b2","site_url":"https://b.example"}]}})");
  EXPECT_EQ(reply, "{}");
  EXPECT_EQ(login.steps, (std::vector<std::string>{"user ann@example.org", "site a1 https://a.example",
                                                   "site b2 https://b.example", "finish"}));
}

// An empty or null site list is accepted as a user with no sites. A missing list, an email-less
// account, a missing "response" wrapper, an object in place of the array, non-JSON or empty input
// each yield an empty reply, no display and one error.
TEST_F(SettingsReceiversTest, IncompleteAccountRepliesChangeNothing) {
  struct Case {
    const char* params;
    bool accepted;
  } cases[] = {
      {R"({"response":{"user_account":{"email_address":"a@b"},"qvault_accounts":[]}})", true},
      {R"({"response":{"user_account":{"email_address":"a@b"},"qvault_accounts":null}})", true},
      {R"({"response":{"user_account":{"email_address":"a@b"}}})", false},
      {R"({"response":{"user_account":{},"qvault_accounts":[]}})", false},
      {R"({"response":{"qvault_accounts":[]}})", false},
      {R"({"response":{"user_account":{"email_address":"a@b"},"qvault_accounts":{"slug":"x"}}})", false},
      {R"({"user_account":{"email_address":"a@b"},"qvault_accounts":[]})", false},
      {"not json", false},
      {"", false},
  };
  // Steps and calls are cleared per case so that errors() sees only this case's messages.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    login.steps.clear();
    calls.clear();
    const std::string reply = send(16000, 16100, c.params);
    if (c.accepted) {
      EXPECT_EQ(reply, "{}");
      EXPECT_EQ(login.steps, (std::vector<std::string>{"user a@b", "finish"}));
      EXPECT_TRUE(errors().empty());
    } else {
      EXPECT_EQ(reply, "");
      EXPECT_TRUE(login.steps.empty());
      EXPECT_EQ(errors(), std::vector<std::string>{"Missing param on RefreshQVaultAccount"});
    }
  }
}

// 18102 extends the model with the stored account for the dialog only.
TEST_F(SettingsReceiversTest, ShowSettingsFillsTheDialogFromModelAndStoredAccount) {
  // The slugs are stored as JSON text inside the account record, not as a nested object.
  const std::string slugs =
      R"({"response":{"user_account":{"email_address":"ann@x.org"},"qvault_accounts":[{"slug":"s","site_url":"u"}]}})";
  struct Case {
    const char* name;
    const char* model;
    bool remember;
    const char* expectEmail;
    const char* expectPass;
    bool expectSites;
  } cases[] = {
      {"own account", R"({"layout_name":"Site","user_email":"ann@x.org"})", false, "ann@x.org", "pw-ann", true},
      {"no account, remembered", R"({"layout_name":"Site","user_email":""})", true, "last@x.org", "pw-last", true},
      {"no account, not remembered", R"({"layout_name":"Site","user_email":""})", false, "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    login.steps.clear();
    project.replies[10100] = c.model;
    // The store answers per account.
    prefs.answer = [&](int code, const std::string& p) -> std::string {
      if (code == 20112) return std::string(R"({"remember_qvault":)") + (c.remember ? "true}" : "false}");
      if (code == 20110) return R"({"server_name":"last@x.org"})";
      if (code != 20108) return std::string();
      const std::string who = json::GetString(ParseJson(p), "server_name");
      Json::Value account(Json::objectValue);
      if (who == "ann@x.org" || who == "last@x.org") {
        account["server_name"] = who;
        account["user_name"] = who;
        account["password"] = who == "ann@x.org" ? "pw-ann" : "pw-last";
        account["slugs"] = slugs;
      }
      return WriteJson(account);
    };
    const std::string reply = send(18000, 18102);
    EXPECT_EQ(reply, settings.filledWith);
    const Json::Value filled = ParseJson(settings.filledWith);
    EXPECT_EQ(json::GetString(filled, "layout_name"), "Site");
    // The model's own email picks its account. With an empty email, the remembered last name from
    // 20110 is used, but only when remember_qvault is true; otherwise email and password stay
    // empty.
    EXPECT_EQ(json::GetString(filled, "user_email"), c.expectEmail);
    EXPECT_EQ(json::GetString(filled, "user_pass"), c.expectPass);
    EXPECT_EQ(json::GetBool(filled, "remember_qvault"), c.remember);
    // "slugs" is expected as a string in every case, even when no account was found.
    EXPECT_TRUE(json::HasString(filled, "slugs"));
    // Sites reach the log-in receiver only when an account with slugs was found.
    EXPECT_EQ(!login.steps.empty(), c.expectSites);
    // The model itself is never written here, and it is read without the
    // pages and the editor's data, which may be megabytes.
    for (const Call& call : callsTo(10000)) {
      // The only project call is a read of 10100 with the kSettings payload, so 18102 never issues
      // a model write.
      EXPECT_EQ(call.code, 10100);
      EXPECT_EQ(call.payload, project::kSettings);
    }
  }
}

// The page hears the dialog's members, not the whole model they went into;
// a hidden dialog changes nothing and tells nobody.
TEST_F(SettingsReceiversTest, ApplyStoresTheDialogValuesAndTellsThePage) {
  settings.dialogValues = R"({"layout_name":"New name","useFlatModel":true})";
  // The model's reply to 10101 holds fewer members than the dialog did; 478 shows that the page
  // still gets the dialog's text.
  project.replies[10101] = "{\"layout_name\":\"New name\"}\n";
  const std::string reply = send(18000, 18100);
  EXPECT_EQ(reply, settings.dialogValues);
  const std::vector<Call> model = callsTo(10000);
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(model[0].code, 10101);
  EXPECT_EQ(model[0].payload, settings.dialogValues);
  const std::vector<Call> toPage = callsTo(14000);
  ASSERT_EQ(toPage.size(), 1u);
  // The page message is an envelope: "method" 14235 and "params" holding the dialog JSON as a
  // string.
  const Json::Value envelope = ParseJson(toPage[0].payload);
  EXPECT_EQ(json::GetInt(envelope, "method"), 14235);
  EXPECT_EQ(json::GetString(envelope, "params"), settings.dialogValues);

  // With an empty dialog the reply is "" and the counts of project and page calls do not grow.
  settings.dialogValues = "";
  const size_t before = callsTo(10000).size() + callsTo(14000).size();
  EXPECT_EQ(send(18000, 18100), "");
  EXPECT_EQ(callsTo(10000).size() + callsTo(14000).size(), before);
}

TEST_F(SettingsReceiversTest, SetSettingsViewOpensTheChosenPage) {
  // Three sends: numeric view, no view, and the view as a string. Only the first reaches
  // ShowSettingsAtView with 18201.
  EXPECT_EQ(send(18000, 18104, R"({"view":18201})"), "{}");
  EXPECT_EQ(send(18000, 18104, "{}"), "{}");
  EXPECT_EQ(send(18000, 18104, R"({"view":"18201"})"), "{}");
  EXPECT_EQ(settings.shownAt, (std::vector<int>{18201, 0, 0}));
}

// Every read has a canned reply: 20102 the level, 13102 the log path, 13103 its existence, 20123
// the get-started flag, 20114 the save alert, and 20115 one shared answer for all five don't-show
// codes.
TEST_F(SettingsReceiversTest, ShowPreferencesReadsEverySetting) {
  prefs.replies[20102] = R"({"level":19203})";
  files.replies[13102] = R"({"path":"/docs/wvxlog.txt"})";
  files.replies[13103] = R"({"exists":true})";
  prefs.replies[20123] = R"({"show":false})";
  prefs.replies[20114] = R"({"show_save_alert":true})";
  prefs.replies[20115] = R"({"show":true})";
  EXPECT_EQ(send(21000, 21100), "");

  const Json::Value& ui = preferences.shown;
  EXPECT_EQ(json::GetInt(ui, "level"), 19203);
  EXPECT_TRUE(json::GetBool(ui, "log_exist"));
  EXPECT_FALSE(json::GetBool(ui, "show_get_started"));
  EXPECT_TRUE(json::GetBool(ui, "show_save_alert"));
  for (const char* key : {"show_hidden_alert", "show_spans_alert", "show_remove_breakpoint",
                          "show_fixed_breakpoints_click", "show_grid_gutter_change"})
    EXPECT_TRUE(json::GetBool(ui, key)) << key;

  // The log file's path went to FileExists as PathTo gave it.
  const std::vector<Call> fileCalls = callsTo(13000);
  // First a PathTo asking for path_id 13205, then the existence check with PathTo's reply passed
  // on verbatim.
  ASSERT_EQ(fileCalls.size(), 2u);
  EXPECT_EQ(json::GetInt(ParseJson(fileCalls[0].payload), "path_id"), 13205);
  EXPECT_EQ(fileCalls[1].payload, R"({"path":"/docs/wvxlog.txt"})");
  // The five 20115 queries are expected in this exact order.
  std::vector<std::string> codes;
  for (const Call& c : callsTo(20000))
    if (c.code == 20115) codes.push_back(json::GetString(ParseJson(c.payload), "dontShowCode"));
  EXPECT_EQ(codes, (std::vector<std::string>{"HIDDEN_ALERT", "GRID_SPANS_CHANGE", "INTERACTION_BREAKPOINT_ALERT",
                                             "FIXED_BREAKPOINTS_CLICK", "GRID_GUTTER_CHANGE"}));
}

TEST_F(SettingsReceiversTest, SavePreferencesStoresInOrder) {
  preferences.dialog =
      ParseJson(R"({"level":19205,"show_get_started":true,"show_save_alert":false,"show_hidden_alert":true,)"
                R"("show_spans_alert":false,"show_remove_breakpoint":true,"show_fixed_breakpoints_click":true,)"
                R"("show_grid_gutter_change":true})");
  EXPECT_EQ(send(21000, 21102), "");
  std::vector<std::string> stored;
  // Expected payloads end in a newline and list keys alphabetically ("dontShowCode" before
  // "show"), as the JSON writer emits them.
  for (const Call& c : callsTo(20000)) stored.push_back(std::to_string(c.code) + " " + c.payload);
  // The stores go out in this order: level, get-started, save alert, then one 20116 per don't-show
  // code in the same order they were read.
  EXPECT_EQ(stored, (std::vector<std::string>{
                        "20101 {\"level\":19205}\n",
                        "20122 {\"show\":true}\n",
                        "20113 {\"show_save_alert\":false}\n",
                        "20116 {\"dontShowCode\":\"HIDDEN_ALERT\",\"show\":true}\n",
                        "20116 {\"dontShowCode\":\"GRID_SPANS_CHANGE\",\"show\":false}\n",
                        "20116 {\"dontShowCode\":\"INTERACTION_BREAKPOINT_ALERT\",\"show\":true}\n",
                        "20116 {\"dontShowCode\":\"FIXED_BREAKPOINTS_CLICK\",\"show\":true}\n",
                        "20116 {\"dontShowCode\":\"GRID_GUTTER_CHANGE\",\"show\":true}\n",
                    }));
}

// The second 21104 in the same fixture shows no alert; only one message reaches the alerts peer.
TEST_F(SettingsReceiversTest, ReopenNoteShowsOncePerRun) {
  send(21000, 21104);
  send(21000, 21104);
  const std::vector<Call> shown = callsTo(17000);
  ASSERT_EQ(shown.size(), 1u);
  const Json::Value alert = ParseJson(shown[0].payload);
  EXPECT_EQ(json::GetString(alert, "message"), "You need to reopen the application to apply the changes.");
  EXPECT_EQ(json::GetString(alert, "okButton"), "OK");
}

TEST_F(SettingsReceiversTest, OpenLogFileOpensThePathToReply) {
  files.replies[13102] = R"({"path":"/docs/wvxlog.txt"})";
  send(21000, 21105);
  const std::vector<Call> fileCalls = callsTo(13000);
  // The first file call is PathTo (13102); the second opens its reply unchanged with 13100.
  ASSERT_EQ(fileCalls.size(), 2u);
  EXPECT_EQ(fileCalls[1].code, 13100);
  EXPECT_EQ(fileCalls[1].payload, R"({"path":"/docs/wvxlog.txt"})");
}

}  // namespace
