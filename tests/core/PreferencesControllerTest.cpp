#include "BusTestReceivers.h"
#include "SettingsBusSupport.h"
#include "core/PreferencesController.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace settingsbus;

namespace {

class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    seed = MakeSeed();
    work = testenv::MakeTempDir("cfg") + "/Marrowby Software/Common/SharedSettings.qzs";
    logger.reset(new FakeLogger(&dispatcher));
    files.reset(new FakeFileSystem(&dispatcher));
    files->paths[13206] = seed;
    files->paths[13207] = work;
    dispatcher.Attach(19000, logger.get());
    dispatcher.Attach(13000, files.get());
    Start();
  }
  void TearDown() override { Stop(); }

  void Start(bool init = true) {
    prefs.reset(new PreferencesController(&dispatcher));
    dispatcher.Attach(20000, prefs.get());
    if (init) EXPECT_EQ("{}", Call(20100));
  }
  void Stop() {
    dispatcher.Detach(20000);
    prefs.reset();
  }
  void Restart() {
    Stop();
    Start();
  }

  std::string Call(int code, const std::string& params = "") {
    std::string payload = params;
    dispatcher.Dispatch(20000, code, payload);
    return payload;
  }
  std::vector<std::string> Errors() const { return logger->Messages(19105); }

  std::string seed, work;
  DispatcherManager dispatcher;
  std::unique_ptr<FakeLogger> logger;
  std::unique_ptr<FakeFileSystem> files;
  std::unique_ptr<PreferencesController> prefs;
};

}  // namespace

TEST_F(PreferencesTest, FreshDatabaseAnswersDefaults) {
  EXPECT_TRUE(prefs->IsStoreOpen());
  struct Case {
    int code;
    std::string params;
    std::string reply;
  } cases[] = {
      {20102, "", "{\"level\":19200}\n"},
      {20104, "", "{\"recent_projects\":[]}\n"},
      {20110, "", "{\"server_name\":\"\"}\n"},
      {20112, "", "{\"remember_qvault\":true}\n"},
      {20114, "", "{\"show_save_alert\":true}\n"},
      {20115, "{\"dontShowCode\":\"x\"}", "{\"show\":true}\n"},
      {20117, "{\"winId\":1}", "{\"height\":9999,\"leftPos\":9999,\"topPos\":9999,\"width\":9999}\n"},
      {20121, "", ""},
      {20123, "", "{\"show\":true}\n"},
      {20106, "{\"id\":5,\"keep\":\"me\"}", "{\"filename\":\"\",\"id\":5,\"keep\":\"me\",\"path\":\"\"}\n"},
      {20108, "{\"server_name\":\"QV\"}",
       "{\"password\":\"\",\"server_id\":-1,\"server_name\":\"QV\",\"slugs\":\"\",\"user_name\":\"\"}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.reply, Call(c.code, c.params));
  }
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ("LoomsteadPro|1.1", Rows(work, "SELECT AppName, AppVersion FROM TApplications").at(0));
}

TEST_F(PreferencesTest, ValuesAreStoredAndReadBack) {
  struct Case {
    int setCode;
    std::string setParams;
    std::string setReply;
    int getCode;
    std::string getParams;
    std::string getReply;
  } cases[] = {
      {20101, "{\"level\":19204}", "{}", 20102, "", "{\"level\":19204}\n"},
      {20109, "{\"server_name\":\"caf\xc3\xa9\"}", "{}", 20110, "", "{\"server_name\":\"caf\xc3\xa9\"}\n"},
      {20111, "{\"remember_qvault\":false}", "{}", 20112, "", "{\"remember_qvault\":false}\n"},
      {20113, "{\"show_save_alert\":0}", "{}", 20114, "", "{\"show_save_alert\":false}\n"},
      {20116, "{\"show\":false,\"dontShowCode\":\"ALERT_A\"}", "{}", 20115, "{\"dontShowCode\":\"ALERT_A\"}",
       "{\"show\":false}\n"},
      {20122, "{\"show\":false}", "{}", 20123, "", "{\"show\":false}\n"},
      {20120, "not JSON at all, {kept} as it came\n", "", 20121, "", "not JSON at all, {kept} as it came\n"},
      {20118, "{\"winId\":3,\"width\":800}", "{}", 20117, "{\"winId\":3}",
       "{\"height\":725,\"leftPos\":0,\"topPos\":0,\"width\":800}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setCode);
    EXPECT_EQ(c.setReply, Call(c.setCode, c.setParams));
    EXPECT_EQ(c.getReply, Call(c.getCode, c.getParams));
  }
  // Another alert is still shown; a silenced alert stays silenced after a restart.
  EXPECT_EQ("{\"show\":true}\n", Call(20115, "{\"dontShowCode\":\"ALERT_B\"}"));
  Restart();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.getCode) + " after restart");
    EXPECT_EQ(c.getReply, Call(c.getCode, c.getParams));
  }
  // Only the given members of a window change.
  Call(20118, "{\"winId\":3,\"topPos\":-20}");
  EXPECT_EQ("{\"height\":725,\"leftPos\":0,\"topPos\":-20,\"width\":800}\n", Call(20117, "{\"winId\":3}"));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(PreferencesTest, MissingOrWrongParams) {
  struct Case {
    int code;
    std::string params;
    const char* message;
  } cases[] = {
      {20107, "{\"server_name\":\"a\",\"user_name\":\"b\",\"password\":\"c\"}",
       "Missing \"server_name\" or \"user_name\" or other param on SetQvaultServerInfo"},
      {20107, "{\"server_name\":1,\"user_name\":\"b\",\"password\":\"c\",\"slugs\":\"\"}",
       "Missing \"server_name\" or \"user_name\" or other param on SetQvaultServerInfo"},
      {20108, "", "Missing \"server_name\" param on GetQvaultServerInfo"},
      {20108, "[\"server_name\"]", "Missing \"server_name\" param on GetQvaultServerInfo"},
      {20109, "{}", "Missing \"server_name\" param on SetQvaultLastUserInfo"},
      {20111, "{\"remember_qvault\":\"yes\"}", "Missing \"remember_qvault\" param on SetRememberQvaultLastUserInfo"},
      {20113, "{}", "Missing \"show_save_alert\" param on SetShowPublishSaveAlert"},
      {20115, "{\"dontShowCode\":[]}", "Missing \"dontShowCode\" param on GetDontShowAlert"},
      {20116, "{\"show\":true}", "Missing \"show\" or \"dontShowCode\" param on SetDontShowAlert"},
      {20117, "{\"winId\":\"1\"}", "Missing \"winId\" param on GetWindowInfo"},
      {20118, "{\"width\":5}", "Missing \"winId\" param on SetWindowInfo"},
      {20122, "\"show\"", "Missing \"show\" param on SetShowGetStarted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + c.params);
    logger->lines.clear();
    EXPECT_EQ("", Call(c.code, c.params));
    EXPECT_EQ(std::vector<std::string>({c.message}), Errors());
  }
  EXPECT_EQ("0", Rows(work, "SELECT COUNT(*) FROM TExtraSettings").at(0));
  EXPECT_EQ("0", Rows(work, "SELECT COUNT(*) FROM TServers").at(0));
}

TEST_F(PreferencesTest, RecentProjects) {
  for (int i = 1; i <= 11; ++i)
    Call(20103, "{\"path\":\"/p/" + std::to_string(i) + ".wvxp\",\"filename\":\"" + std::to_string(i) + ".wvxp\"}");
  Json::Value list = json::GetArray(ParseJson(Call(20104)), "recent_projects");
  ASSERT_EQ(10u, list.size());  // the oldest one went
  EXPECT_EQ("/p/11.wvxp", json::GetString(list[0], "path"));
  EXPECT_EQ("/p/2.wvxp", json::GetString(list[9], "path"));

  // The same path again: one entry, now the newest.
  Call(20103, "{\"path\":\"/p/5.wvxp\",\"filename\":\"five.wvxp\"}");
  list = json::GetArray(ParseJson(Call(20104)), "recent_projects");
  ASSERT_EQ(10u, list.size());
  EXPECT_EQ("five.wvxp", json::GetString(list[0], "filename"));
  const int id = json::GetInt(list[0], "id");
  EXPECT_EQ("{\"filename\":\"five.wvxp\",\"id\":" + std::to_string(id) + ",\"path\":\"/p/5.wvxp\"}\n",
            Call(20106, "{\"id\":" + std::to_string(id) + "}"));
  EXPECT_EQ("{}", Call(20105, "{\"id\":" + std::to_string(id) + "}"));
  EXPECT_EQ(9u, json::GetArray(ParseJson(Call(20104)), "recent_projects").size());
}

TEST_F(PreferencesTest, CloudAccountsAreWrittenBackAtOnce) {
  // Another application shares the file and its servers.
  ExecSql(work,
          "INSERT INTO TApplications (IDApp, AppName, UsesCommonServers) VALUES (7, 'Other', 4);"
          "INSERT INTO TServers (IDServer, IDApp, ServerName) VALUES (3, 7, 'theirs');");
  Restart();
  EXPECT_EQ("{}", Call(20107, "{\"server_name\":\"me@x\",\"user_name\":\"me\",\"password\":\"pw1\",\"slugs\":\"a\"}"));
  // Meanwhile the other application adds a shared server.
  ExecSql(work, "INSERT INTO TServers (IDServer, IDApp, ServerName) VALUES (9, 7, 'added later');");
  EXPECT_EQ("{}", Call(20107, "{\"server_name\":\"me@x\",\"user_name\":\"me2\",\"password\":\"pw2\",\"slugs\":\"b\"}"));

  const std::string reply = Call(20108, "{\"server_name\":\"me@x\"}");
  const Json::Value v = ParseJson(reply);
  EXPECT_EQ("me2", json::GetString(v, "user_name"));
  EXPECT_EQ("pw2", json::GetString(v, "password"));
  EXPECT_EQ("b", json::GetString(v, "slugs"));
  EXPECT_EQ(4, json::GetInt(v, "server_id", -1));  // stored at the first 20107, above the highest id

  EXPECT_EQ(std::vector<std::string>({"3|7|theirs", "4|1|me@x (WVX)", "9|7|added later"}),
            Rows(work, "SELECT IDServer, IDApp, ServerName FROM TServers ORDER BY IDServer"));
  EXPECT_EQ("7|me2|b", Rows(work, "SELECT Protocol, ServerUser, comment FROM TServers WHERE IDServer=4").at(0));
  EXPECT_NE("pw2", Rows(work, "SELECT ServerPass FROM TServers WHERE IDServer=4").at(0));  // enciphered

  // The account survives a restart, and the unknown one stays unknown.
  Restart();
  EXPECT_EQ(reply, Call(20108, "{\"server_name\":\"me@x\"}"));
  EXPECT_EQ(-1, json::GetInt(ParseJson(Call(20108, "{\"server_name\":\"nobody\"}")), "server_id"));
}

// A write-back whose reload of the stored list failed went on with an empty
// list: the save could then delete every stored server, and the caller was
// told all was well.
TEST_F(PreferencesTest, FailedReloadStopsTheWriteBackAndSaysSo) {
  ExecSql(work,
          "INSERT INTO TApplications (IDApp, AppName, UsesCommonServers) VALUES (7, 'Other', 4);"
          "INSERT INTO TServers (IDServer, IDApp, ServerName) VALUES (3, 7, 'theirs');");
  Restart();
  const std::vector<std::string> before = Rows(work, "SELECT * FROM TServers ORDER BY IDServer");
  // Another application has the table out of reach while 20107 writes back.
  ExecSql(work, "ALTER TABLE TServers RENAME TO TServersAway;");
  EXPECT_EQ("", Call(20107, "{\"server_name\":\"me@x\",\"user_name\":\"me\",\"password\":\"pw\",\"slugs\":\"a\"}"));
  ASSERT_EQ(1u, Errors().size());
  EXPECT_EQ("SetQvaultServerInfo: the cloud account me@x (WVX) was not stored: the stored servers could not be read",
            Errors()[0]);
  ExecSql(work, "ALTER TABLE TServersAway RENAME TO TServers;");
  EXPECT_EQ(before, Rows(work, "SELECT * FROM TServers ORDER BY IDServer"));
  // The session keeps the entry, and the next write-back stores it beside the others.
  EXPECT_EQ("me", json::GetString(ParseJson(Call(20108, "{\"server_name\":\"me@x\"}")), "user_name"));
  Restart();
  EXPECT_EQ(std::vector<std::string>({"3|7|theirs", "4|1|me@x (WVX)"}),
            Rows(work, "SELECT IDServer, IDApp, ServerName FROM TServers ORDER BY IDServer"));
  EXPECT_EQ("me", json::GetString(ParseJson(Call(20108, "{\"server_name\":\"me@x\"}")), "user_name"));
}

TEST_F(PreferencesTest, HandlersBeforeTheStoreIsOpen) {
  Stop();
  Start(false);
  EXPECT_EQ("{\"level\":19200}\n", Call(20102));
  EXPECT_EQ("{\"show\":true}\n", Call(20123));
  EXPECT_EQ("{}", Call(20122, "{\"show\":false}"));
  EXPECT_EQ("{\"show\":true}\n", Call(20123));
  EXPECT_EQ(std::vector<std::string>({"Settings are not available: SetShowGetStarted stored nothing"}), Errors());
}

TEST_F(PreferencesTest, UnusableDatabaseTellsTheUserOnceAndKeepsTheFile) {
  Stop();
  boost::filesystem::create_directories(boost::filesystem::path(work).parent_path());
  const std::string precious = "a damaged settings file that must not be overwritten";
  std::ofstream(work) << precious;
  int boxes = 0;
  platform::SetMessageBoxHook(
      [&](const std::string& title, const std::string& text, platform::MessageBoxIcon, platform::MessageBoxButtons) {
        ++boxes;
        EXPECT_EQ("Loomstead Pro", title);
        EXPECT_NE(std::string::npos, text.find("default settings"));
        return platform::MessageBoxAnswer::Ok;
      });
  Start();
  EXPECT_FALSE(prefs->IsStoreOpen());
  EXPECT_EQ("{}", Call(20100));  // a second attempt does not ask again
  platform::SetMessageBoxHook({});
  EXPECT_EQ(1, boxes);

  EXPECT_EQ("{\"level\":19200}\n", Call(20102));
  EXPECT_EQ("{}", Call(20101, "{\"level\":19205}"));
  EXPECT_EQ("{\"level\":19200}\n", Call(20102));
  // A cloud account still serves this session.
  Call(20107, "{\"server_name\":\"s\",\"user_name\":\"u\",\"password\":\"p\",\"slugs\":\"\"}");
  EXPECT_EQ("u", json::GetString(ParseJson(Call(20108, "{\"server_name\":\"s\"}")), "user_name"));
  Stop();
  EXPECT_EQ(precious, ReadFile(work));
}

// 20107 and 20109 arrive on transfer worker threads while the GUI thread
// reads settings.
TEST_F(PreferencesTest, HandlersFromSeveralThreads) {
  dispatcher.SetTracing(false);  // the stand-in logger keeps its lines unguarded
  std::atomic<bool> stop{false};
  std::vector<std::thread> workers;
  for (int t = 0; t < 3; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        std::string p = "{\"server_name\":\"s" + std::to_string(t) + "\",\"user_name\":\"u" + std::to_string(i) +
                        "\",\"password\":\"p\",\"slugs\":\"\"}";
        dispatcher.Dispatch(20000, 20107, p);
        std::string last = "{\"server_name\":\"s" + std::to_string(t) + "\"}";
        dispatcher.Dispatch(20000, 20109, last);
      }
    });
  }
  std::thread reader([&] {
    while (!stop) {
      Call(20108, "{\"server_name\":\"s0\"}");
      Call(20104);
      Call(20110);
    }
  });
  for (std::thread& w : workers) w.join();
  stop = true;
  reader.join();
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ("3", Rows(work, "SELECT COUNT(*) FROM TServers").at(0));
  for (int t = 0; t < 3; ++t)
    EXPECT_EQ("u19",
              json::GetString(ParseJson(Call(20108, "{\"server_name\":\"s" + std::to_string(t) + "\"}")), "user_name"));
}
