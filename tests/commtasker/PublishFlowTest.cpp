// The network receiver end to end against the Q-Vault stand-in over https:
// a publish with its step texts, one notification per file and exactly one
// address; every way a publish can fail (each shown once, the next publish
// working again); cancel; the account check; missing params; a shutdown
// while a publish runs. The stand-in is found only through the settings'
// environment variables.
#include "PublishHarness.h"
#include "QVaultStandin.h"

#include "TestEnv.h"

#include "cloud/QVaultLib.h"
#include "commtasker/MyCommTasker.h"
#include "ftpworker/FtpWorkerEngine.h"
#include "ftpworker/FtpWorkerMessages.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <curl/curl.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace {

namespace fs = boost::filesystem;

QVaultStandin* g_server = nullptr;

size_t Collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// GET of an address of the stand-in; the body, or "" on any failure.
std::string Fetch(const std::string& url) {
  std::string body;
  CURL* h = curl_easy_init();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_CAINFO, g_server->CaFile().c_str());
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_TIMEOUT, 10L);
  curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  CURLcode code = curl_easy_perform(h);
  curl_easy_cleanup(h);
  return code == CURLE_OK ? body : std::string();
}

Json::Value Fault(const char* on, const char* kind) {
  Json::Value rule(Json::objectValue);
  rule["on"] = on;
  rule["fault"] = kind;
  return rule;
}

std::string Text(const Json::Value& object) { return WriteJson(object); }

const std::map<std::string, std::string> kSite = {
    {"index.html", "<html><body>Home</body></html>"},
    {"about.html", "<html><body>About</body></html>"},
    {"styles/main.css", "body { margin: 0 }"},
};

}  // namespace

const char* const kWatchdogMs = "600000";

class PublishFlowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_server = new QVaultStandin;
    // A watchdog that a busy machine does not trip; the cases that wait for
    // it to fire set a short one themselves.
    ASSERT_TRUE(g_server->StartForSessions(kWatchdogMs));
  }
  static void TearDownTestSuite() {
    delete g_server;
    g_server = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(g_server, nullptr);
    ASSERT_TRUE(g_server->SetScenario(Json::Value(Json::objectValue)));
    root = testenv::MakeTempDir("stage") + "/upload/layouts";
    for (const auto& file : kSite) testenv::WriteFile(root + "/MySite/" + file.first, file.second);
    StoredAccount("ann@example.com", "pw", 3);
    bus.AnswerText(10100, R"({"layout_name":"MySite","pages":[{"name":"Home"},{"name":"About"}]})");
    bus.Answer(13116, [](const std::string& params) { return params; });
    bus.AnswerText(10111, R"({"projectName":"Project"})");
    bus.AnswerText(32111, R"({"position":[1]})");
  }

  void StoredAccount(const std::string& user, const std::string& password, int id) {
    Json::Value stored(Json::objectValue);
    stored["server_name"] = user;
    stored["user_name"] = user;
    stored["password"] = password;
    stored["slugs"] = "";
    stored["server_id"] = id;
    bus.AnswerText(20108, Text(stored));
  }

  // Asks for the upload of the staged root; the receiver's answer.
  std::string StartUpload() {
    Json::Value params(Json::objectValue);
    params["userEmail"] = "ann@example.com";
    params["path"] = root;
    params["slug_id"] = "mysite";
    return bus.Dispatch(12000, 12103, Text(params));
  }

  // Publishes the staged root; waits for the end (one address or one
  // error); true when it came.
  bool Publish(int timeoutMs = testwait::kEventWaitMs) {
    bus.Clear();
    EXPECT_EQ(StartUpload(), "{}");
    return bus.PumpUntil([this] { return bus.Count(23103) + bus.Count(23104) > 0; }, timeoutMs);
  }

  std::vector<std::string> Notifications() {
    std::vector<std::string> out;
    for (const BusMessage& m : bus.Messages(23102)) {
      Json::Value p = ParseJson(m.params);
      if (json::HasString(p, "notification")) out.push_back(json::GetString(p, "notification"));
    }
    return out;
  }

  std::string LastNotification() {
    std::vector<std::string> all = Notifications();
    return all.empty() ? std::string() : all.back();
  }

  PublishHarness bus;
  std::string root;
};

TEST_F(PublishFlowTest, PublishesTheStagedSiteAndShowsThePageAddress) {
  ASSERT_TRUE(Publish());
  // Let late notices arrive: there must be no second address.
  bus.PumpFor(500);
  ASSERT_EQ(bus.Count(23104), 0) << LastNotification();
  ASSERT_EQ(bus.Count(23103), 1);

  std::vector<BusMessage> progress = bus.Messages(23102);
  ASSERT_GE(progress.size(), 5u);
  EXPECT_EQ(ParseJson(progress[0].params),
            ParseJson(R"({"progress":"Upload","notification":"Retrieving account information..."})"));
  EXPECT_EQ(ParseJson(progress[1].params),
            ParseJson(R"({"progress":"Communicating with Q-Vault.","notification":"Uploading to Q-Vault..."})"));
  std::multiset<std::string> files;
  for (size_t i = 2; i < progress.size(); ++i)
    files.insert(json::GetString(ParseJson(progress[i].params), "notification"));
  EXPECT_EQ(files, (std::multiset<std::string>{"about.html", "index.html", "main.css"}));

  // Every report was made on the GUI thread.
  for (const BusMessage& m : bus.All()) EXPECT_TRUE(m.onGuiThread) << m.code << " " << m.params;

  std::string url = json::GetString(ParseJson(bus.Messages(23103)[0].params), "url");
  EXPECT_EQ(url, g_server->Origin() + "/sites/mysite/layouts/MySite/about.html");
  EXPECT_EQ(Fetch(url), kSite.at("about.html"));

  Json::Value stored = g_server->Files();
  for (const auto& file : kSite) EXPECT_TRUE(stored.isMember("7:/site/layouts/MySite/" + file.first)) << file.first;
  Json::Value closes = g_server->Requests(400000);
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(closes[0]["json"]["reason_code"].asInt(), 4);

  // Nothing the logger got carries the password.
  for (const BusMessage& m : bus.All()) EXPECT_EQ(m.params.find(":pw@"), std::string::npos) << m.params;

  // A second publish of the same project, on the signed-in session.
  ASSERT_TRUE(Publish());
  bus.PumpFor(300);
  EXPECT_EQ(bus.Count(23103), 1);
  EXPECT_EQ(bus.Count(23104), 0) << LastNotification();
}

TEST_F(PublishFlowTest, EveryFailureIsShownOnceAndTheNextPublishWorks) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string expected;  // part of the error shown
    const char* watchdogMs = kWatchdogMs;
  };
  std::string deadUrl = "https://127.0.0.1:" + std::to_string(testservers::FreePort()) + "/api/qvault/";
  std::vector<Case> cases = {
      {"wrong password", [&] { StoredAccount("ann@example.com", "wrong", 3); }, "401 - Invalid credentials"},
      {"no stored password", [&] { StoredAccount("ann@example.com", "", 3); },
       "Can't connect to a server if userid and password are not specified"},
      {"no stored account", [&] { StoredAccount("", "", -1); },
       "Can't connect to a server if userid and password are not specified"},
      {"html error page", [&] { g_server->AddFault(Fault("user/info", "html")); }, "Server could not continue"},
      {"refused upload",
       [&] {
         Json::Value rule = Fault("upload", "upload_fail");
         rule["name"] = "about.html";
         g_server->AddFault(rule);
       },
       "about.html"},
      {"server not answering", [&] { setenv("LOOMSTEAD_QVAULT_URL", deadUrl.c_str(), 1); }, ""},
      {"stalled reply",
       [&] {
         // Long after the watchdog, however slow the machine.
         Json::Value rule = Fault("user/info", "delay");
         rule["seconds"] = 120;
         g_server->AddFault(rule);
       },
       "Communication timeout", "3000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setenv("LOOMSTEAD_QVAULT_WATCHDOG_MS", c.watchdogMs, 1);
    bus.Restart();                                                       // a fresh session: the sign-in runs every time
    ASSERT_TRUE(g_server->SetScenario(Json::Value(Json::objectValue)));  // nothing stored yet
    c.arrange();
    ASSERT_TRUE(Publish());
    bus.PumpFor(300);
    EXPECT_EQ(bus.Count(23103), 0);
    EXPECT_EQ(bus.Count(23104), 1);
    std::vector<BusMessage> progress = bus.Messages(23102);
    ASSERT_FALSE(progress.empty());
    Json::Value last = ParseJson(progress.back().params);
    EXPECT_EQ(json::GetString(last, "progress"), "Error while connecting to QVault");
    EXPECT_NE(json::GetString(last, "notification").find(c.expected), std::string::npos)
        << json::GetString(last, "notification");
    EXPECT_EQ(json::GetString(last, "notification").find("pw@"), std::string::npos);
    EXPECT_EQ(bus.Count(19105), 1);

    // The same receiver publishes again once the cause is gone.
    setenv("LOOMSTEAD_QVAULT_URL", g_server->BaseUrl().c_str(), 1);
    setenv("LOOMSTEAD_QVAULT_WATCHDOG_MS", kWatchdogMs, 1);
    StoredAccount("ann@example.com", "pw", 3);
    ASSERT_TRUE(g_server->SetScenario(Json::Value(Json::objectValue)));
    ASSERT_TRUE(Publish());
    EXPECT_EQ(bus.Count(23103), 1) << LastNotification();
    EXPECT_EQ(bus.Count(23104), 0);
  }
}

// The stored e-mail and password are compared with the signed-in session's
// as the sign-in uses them, trimmed: a blank once made the second publish of
// a run try a new sign-in, which the signed-in session refused.
TEST_F(PublishFlowTest, StoredCredentialsWithBlanksPublishTwice) {
  StoredAccount(" ann@example.com ", "pw\t", 3);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(Publish());
    bus.PumpFor(300);
    EXPECT_EQ(bus.Count(23104), 0) << LastNotification();
    EXPECT_EQ(bus.Count(23103), 1);
  }
  // The signed-in session was used again: one sign-in for both.
  EXPECT_EQ(g_server->Requests(100).size(), 1u);
}

// A request job once stayed in the engine after its reply, with the account
// password inside its address, until the next publish.
TEST_F(PublishFlowTest, NoRequestJobOutlivesItsReply) {
  ASSERT_TRUE(Publish());
  bus.PumpFor(500);
  ASSERT_EQ(bus.Count(23103), 1) << LastNotification();
  FtpWorkerEngine* engine = bus.Controller()->Tasker()->GetEngine();
  ASSERT_NE(engine, nullptr);
  std::lock_guard<std::recursive_mutex> jobs(engine->JobsLock());
  const unsigned last = engine->NextJobNumber();
  for (unsigned n = 1; n < last; ++n) {
    ftpWorkerMsg* job = engine->FindJob(n);
    if (!job) continue;
    EXPECT_NE(job->type, FTP_JOB_POST) << "job " << n << " in state " << job->GetState();
    EXPECT_EQ(job->remoteUrl.Find(":pw@"), wxNOT_FOUND) << "job " << n;
  }
}

TEST_F(PublishFlowTest, CancelDuringTheUploadEndsItSilently) {
  Json::Value rule = Fault("upload", "delay");
  rule["seconds"] = 2;
  rule["count"] = 10;
  g_server->AddFault(rule);
  bus.Clear();
  StartUpload();
  ASSERT_TRUE(bus.PumpUntil([this] { return g_server->Requests(200000).size() > 0; }));
  bus.PumpFor(300);
  EXPECT_EQ(bus.Dispatch(12000, 12107, ""), "");
  bus.PumpUntil([] { return g_server->Requests(400000).size() > 0; });
  bus.PumpFor(3000);
  EXPECT_EQ(bus.Count(23103), 0);
  EXPECT_EQ(bus.Count(23104), 0);
  Json::Value closes = g_server->Requests(400000);
  ASSERT_GE(closes.size(), 1u);
  EXPECT_EQ(closes[0]["json"]["reason_code"].asInt(), 3);

  // The next publish goes through.
  ASSERT_TRUE(g_server->SetScenario(Json::Value(Json::objectValue)));
  ASSERT_TRUE(Publish());
  EXPECT_EQ(bus.Count(23103), 1) << LastNotification();
}

TEST_F(PublishFlowTest, CancelDuringTheAccountStepStartsNoUpload) {
  Json::Value rule = Fault("user/info", "delay");
  rule["seconds"] = 1;
  g_server->AddFault(rule);
  bus.Clear();
  StartUpload();
  bus.PumpFor(200);
  bus.Dispatch(12000, 12107, "");
  bus.PumpFor(2500);
  EXPECT_EQ(g_server->Requests(200000).size(), 0u);
  EXPECT_EQ(bus.Count(23103) + bus.Count(23104), 0);
  EXPECT_EQ(bus.Messages(23102).size(), 1u);
}

TEST_F(PublishFlowTest, AccountCheckStoresAndShowsTheAccount) {
  bus.Clear();
  Json::Value params(Json::objectValue);
  params["userEmail"] = "ann@example.com";
  params["userPassword"] = "pw";
  EXPECT_EQ(bus.Dispatch(12000, 12100, Text(params)), "{}");
  ASSERT_TRUE(bus.PumpUntil([this] { return bus.Count(16100) > 0; }));
  std::vector<BusMessage> stores = bus.Messages(20107);
  ASSERT_EQ(stores.size(), 2u);
  Json::Value first = ParseJson(stores[0].params);
  EXPECT_EQ(json::GetString(first, "password"), "pw");
  EXPECT_EQ(json::GetString(first, "slugs"), "");
  Json::Value second = ParseJson(stores[1].params);
  EXPECT_EQ(json::GetString(second, "server_name"), "ann@example.com");
  Json::Value slugs = ParseJson(json::GetString(second, "slugs"));
  EXPECT_EQ(slugs["response"]["user_account"]["email_address"].asString(), "ann@example.com");
  EXPECT_EQ(slugs["response"]["qvault_accounts"][0]["slug"].asString(), "mysite");
  // The stored copy keeps no session token.
  EXPECT_FALSE(slugs["response"].isMember("session_id"));
  EXPECT_EQ(ParseJson(bus.Messages(20109)[0].params), ParseJson(R"({"server_name":"ann@example.com"})"));
  Json::Value shown = ParseJson(bus.Messages(16100)[0].params);
  EXPECT_EQ(shown["response"]["qvault_accounts"][0]["site_url"].asString(), g_server->Origin() + "/sites/mysite/");
  EXPECT_FALSE(shown.isMember("password"));
  for (const BusMessage& m : bus.All()) EXPECT_TRUE(m.onGuiThread) << m.code;

  // A wrong password: the current action ends, then the alert.
  bus.Clear();
  params["userPassword"] = "nope";
  bus.Dispatch(12000, 12100, Text(params));
  ASSERT_TRUE(bus.PumpUntil([this] { return bus.Count(17100) > 0; }));
  std::vector<BusMessage> all = bus.All();
  int clear = -1, alert = -1;
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].code == 11109 && clear < 0) clear = static_cast<int>(i);
    if (all[i].code == 17100) alert = static_cast<int>(i);
  }
  EXPECT_GE(clear, 0);
  EXPECT_GT(alert, clear);
  EXPECT_EQ(json::GetString(ParseJson(all[static_cast<size_t>(alert)].params), "okButton"), "OK");
  EXPECT_EQ(bus.Count(16100), 0);
}

TEST_F(PublishFlowTest, MissingParamsAreReportedAndStartNothing) {
  struct Case {
    int code;
    const char* params;
    const char* message;
  } cases[] = {
      {12103, R"({"userEmail":"a","path":"/x"})", "Missing param on UploadToQvault"},
      {12103, R"({"userEmail":"a","slug_id":"s","path":5})", "Missing param on UploadToQvault"},
      {12100, R"({"userEmail":"a"})", "Missing param on QVaultStartGetAccountInfo"},
      {12101,
       R"({"user_name":"a","password":"p","response":{"user_account":{"email_address":"a"},"qvault_accounts":[]}})",
       "Missing param on ApplyQVaultAccountInfo"},
      {12101, R"({"user_name":"a","password":"p","response":{"qvault_accounts":[{"slug":"s"}]}})",
       "Missing param on ApplyQVaultAccountInfo"},
      {12101, "[]", "Missing param on ApplyQVaultAccountInfo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    bus.Clear();
    EXPECT_EQ(bus.Dispatch(12000, c.code, c.params), "");
    std::vector<BusMessage> errors = bus.Messages(19105);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(json::GetString(ParseJson(errors[0].params), "message"), c.message);
    EXPECT_EQ(bus.Count(20107) + bus.Count(20108) + bus.Count(23102), 0);
  }
  // The success report without an address: logged, nothing shown.
  bus.Clear();
  EXPECT_EQ(bus.Controller()->SuccessUpload(R"({"message":"x"})"), "");
  EXPECT_EQ(bus.Count(19105), 1);
  EXPECT_EQ(bus.Count(23103), 0);
}

// The page's account messages and the task manager's typed reports must
// send the same messages, byte for byte.
TEST_F(PublishFlowTest, PageAdaptersSendWhatTheTypedReportsSend) {
  const std::string response =
      R"({"user_account":{"email_address":"ann@example.com"},"qvault_accounts":[{"slug":"mysite"}],)"
      R"("session_id":"secret","errors":[]})";
  struct Case {
    const char* name;
    int code;  // 0: not a bus method
    std::string params;
    std::function<void(NetworkController*)> typed;
  } cases[] = {
      {"account", 12101, R"({"user_name":"ann@example.com","password":"pw","response":)" + response + "}",
       [&](NetworkController* c) {
         EXPECT_EQ(c->ApplyAccountInfo("ann@example.com", "pw", ParseJson(response)), "{}");
       }},
      {"account without sites", 12101,
       R"({"user_name":"a","password":"p","response":{"user_account":{"email_address":"a"},"qvault_accounts":[]}})",
       [](NetworkController* c) {
         Json::Value noSites = ParseJson(R"({"user_account":{"email_address":"a"},"qvault_accounts":[]})");
         EXPECT_EQ(c->ApplyAccountInfo("a", "p", noSites), "");
       }},
      {"account without response", 12101, R"({"user_name":"a","password":"p"})",
       [](NetworkController* c) { EXPECT_EQ(c->ApplyAccountInfo("a", "p", Json::Value()), ""); }},
      {"login error", 12102, "null", [](NetworkController* c) { c->ShowLoginError(); }},
      {"success", 0, R"({"message":"Message READY","url":")" + g_server->Origin() + R"(/sites/mysite/"})",
       [](NetworkController* c) { c->ReportSuccess("Message READY", g_server->Origin() + "/sites/mysite/"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bus.Clear();
    if (c.code)
      bus.Dispatch(12000, c.code, c.params);
    else
      bus.Controller()->SuccessUpload(c.params);
    std::vector<BusMessage> fromText = bus.All();
    bus.Clear();
    c.typed(bus.Controller());
    std::vector<BusMessage> typed = bus.All();
    EXPECT_FALSE(typed.empty());
    ASSERT_EQ(typed.size(), fromText.size());
    for (size_t i = 0; i < typed.size(); ++i) {
      EXPECT_EQ(typed[i].code, fromText[i].code) << i;
      EXPECT_EQ(typed[i].params, fromText[i].params) << i;
    }
  }
}

TEST_F(PublishFlowTest, ShutdownWhileAPublishWaitsForTheGuiThreadEndsPromptly) {
  Json::Value rule = Fault("upload", "delay");
  rule["seconds"] = 1;
  rule["count"] = 10;
  g_server->AddFault(rule);
  bus.Clear();
  StartUpload();
  ASSERT_TRUE(bus.PumpUntil([] { return g_server->Requests(200000).size() > 0; }));
  // The GUI queue is not run any more: workers that report now wait, and
  // the shutdown must let them go.
  auto start = std::chrono::steady_clock::now();
  bus.DropController();
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_LT(took.count(), 10000);
  bus.PumpFor(200);  // calls posted before the shutdown run nothing now
  EXPECT_EQ(bus.Count(23103), 0);
}

TEST_F(PublishFlowTest, CancelAtAnyMomentNeverHangsNorReportsTwice) {
  // The cancel comes while workers deliver the steps of the publish, at a
  // different point in each round.
  for (int round = 0; round < 16; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(g_server->SetScenario(Json::Value(Json::objectValue)));
    bus.Clear();
    StartUpload();
    bus.PumpFor(round * 25);
    bus.Dispatch(12000, 12107, "");
    bus.PumpFor(150);
    EXPECT_LE(bus.Count(23103) + bus.Count(23104), 1);
  }
  // Whatever the cancels left behind, the next publish goes through.
  ASSERT_TRUE(g_server->SetScenario(Json::Value(Json::objectValue)));
  bus.PumpFor(300);
  ASSERT_TRUE(Publish());
  EXPECT_EQ(bus.Count(23103), 1) << LastNotification();
}

// A sign-in whose task was cancelled goes on: its user information signs
// the session in while the next publish's own connect request waits behind
// it, and that connect reply then lands on a signed-in session. It once
// failed the publish ("no handler for this message in state 3").
TEST_F(PublishFlowTest, ALateSignInOfACancelledPublishLeavesTheNextOneWorking) {
  bus.Restart();
  Json::Value rule = Fault("user/info", "delay");
  rule["seconds"] = 2;
  ASSERT_TRUE(g_server->AddFault(rule));
  bus.Clear();
  StartUpload();
  ASSERT_TRUE(bus.PumpUntil([] { return g_server->Requests(100000).size() > 0; }));
  bus.Dispatch(12000, 12107, "");
  ASSERT_TRUE(Publish());
  bus.PumpFor(300);
  EXPECT_EQ(bus.Count(23104), 0) << LastNotification();
  EXPECT_EQ(bus.Count(23103), 1);
  EXPECT_EQ(g_server->Requests(100).size(), 2u);
}

TEST_F(PublishFlowTest, ATaskThatHearsNothingEndsAsFailed) {
  // The session's own watchdog stays long; the task's silence limit is the
  // one tested, and the reply comes well after it.
  bus.Restart();
  bus.Controller()->Tasker()->SetSilenceLimitMs(2000);
  Json::Value rule = Fault("user/info", "delay");
  rule["seconds"] = 8;
  g_server->AddFault(rule);
  ASSERT_TRUE(Publish());
  EXPECT_EQ(bus.Count(23104), 1);
  EXPECT_EQ(LastNotification(), "Q-Vault did not answer in time.");
  // The late reply signs the session in; it finds no task.
  EXPECT_TRUE(bus.PumpUntil([this] {
    QVaultLib* session = bus.Controller()->Tasker()->ExistingSession();
    return session && session->GetState() == QVS_READY;
  }));
  bus.PumpFor(300);
  EXPECT_EQ(bus.Count(23103) + bus.Count(23104), 1);
}

// A layout name of "..": the site is staged under the project's name, and the
// address names that folder, never the staging root's parent.
TEST_F(PublishFlowTest, TheAddressNamesTheFolderTheSiteWasStagedIn) {
  bus.AnswerText(10100, R"({"layout_name":"..","pages":[{"name":"Home"},{"name":"About"}]})");
  fs::rename(root + "/MySite", root + "/Project");
  ASSERT_TRUE(Publish());
  ASSERT_EQ(bus.Count(23103), 1) << LastNotification();
  const std::string url = json::GetString(ParseJson(bus.Messages(23103)[0].params), "url");
  EXPECT_EQ(url, g_server->Origin() + "/sites/mysite/layouts/Project/about.html");
  EXPECT_EQ(Fetch(url), kSite.at("about.html"));
}

// A staged file that vanishes while it is being uploaded, and that the
// service then asks for once more: the publish fails and the transaction is
// closed as aborted, so none of its files goes live. It was once closed as
// complete, and the service made the other files live.
TEST_F(PublishFlowTest, AFileThatVanishesDuringItsUploadFailsThePublishAndNothingGoesLive) {
  const std::string vanishing = root + "/MySite/about.html";
  Json::Value rule = Fault("upload", "upload_again");
  rule["name"] = "about.html";
  rule["remove"] = vanishing;
  ASSERT_TRUE(g_server->AddFault(rule));
  ASSERT_TRUE(Publish());
  bus.PumpFor(300);
  EXPECT_EQ(bus.Count(23103), 0);
  ASSERT_EQ(bus.Count(23104), 1);
  EXPECT_NE(LastNotification().find("about.html\" has disappeared since preparing the manifest."), std::string::npos)
      << LastNotification();
  Json::Value closes = g_server->Requests(400000);
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(closes[0]["json"]["reason_code"].asInt(), 3);
  EXPECT_EQ(g_server->Files().size(), 0u);
  const std::string page = g_server->Origin() + "/sites/mysite/layouts/MySite/index.html";
  EXPECT_EQ(Fetch(page), "");

  // With the file back, the same publish goes through.
  testenv::WriteFile(vanishing, kSite.at("about.html"));
  ASSERT_TRUE(Publish());
  bus.PumpFor(300);
  EXPECT_EQ(bus.Count(23103), 1) << LastNotification();
  EXPECT_EQ(Fetch(page), kSite.at("index.html"));
}
