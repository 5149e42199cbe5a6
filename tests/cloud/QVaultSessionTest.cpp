// The cloud session against the stand-in service over https: sign-in,
// listing, an upload of a small site and its download back, and the ways a
// reply can go wrong. The session finds the stand-in only through the
// settings' environment variables.
#include "QVaultStandin.h"

#include "cloud/QVaultLib.h"
#include "cloud/QVaultSettings.h"

#include "EventWait.h"
#include "TestEnv.h"

#include "text/JsonText.h"
#include "ftpworker/FtpWorkerEngine.h"
#include "ftpworker/ftpWorkerThreadPool.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

namespace fs = boost::filesystem;
using testwait::kEventWaitMs;

enum Which { CONNECT, TRANSACTION, FINISHED, OUTPUT, STATUS };

struct Event {
  Which which;
  int kind;
  unsigned id;
  std::string text;
};

// Records every owner callback; thread-safe.
class Recorder {
 public:
  static void Connect(int k, unsigned id, const wxString& t, void* s) { Self(s)->Add(CONNECT, k, id, t); }
  static void Transaction(int k, unsigned id, const wxString& t, void* s) { Self(s)->Add(TRANSACTION, k, id, t); }
  static void Finished(int k, unsigned id, const wxString& t, void* s) { Self(s)->Add(FINISHED, k, id, t); }
  static void Output(int k, unsigned id, const wxString& t, void* s) { Self(s)->Add(OUTPUT, k, id, t); }
  static bool Status(int k, unsigned id, const wxString& t, void* s) {
    Self(s)->Add(STATUS, k, id, t);
    return false;
  }

  // Waits for an event of that callback and kind after the mark.
  bool WaitFor(Which which, int kind, int timeoutMs = kEventWaitMs, Event* out = nullptr) {
    std::unique_lock<std::mutex> lock(m_mutex);
    bool found = m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
      for (size_t i = m_mark; i < m_events.size(); ++i)
        if (m_events[i].which == which && m_events[i].kind == kind) {
          if (out) *out = m_events[i];
          return true;
        }
      return false;
    });
    return found;
  }
  // Later waits only look at events from now on.
  void Mark() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mark = m_events.size();
  }
  std::vector<Event> Since() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::vector<Event>(m_events.begin() + static_cast<long>(m_mark), m_events.end());
  }
  int Count(Which which, int kind) {
    int n = 0;
    for (const Event& e : Since())
      if (e.which == which && e.kind == kind) ++n;
    return n;
  }
  bool AnyTextContains(Which which, const std::string& text) {
    for (const Event& e : Since())
      if (e.which == which && e.text.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  static Recorder* Self(void* s) { return static_cast<Recorder*>(s); }
  void Add(Which which, int kind, unsigned id, const wxString& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back({which, kind, id, text.utf8_string()});
    m_cv.notify_all();
  }
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::vector<Event> m_events;
  size_t m_mark = 0;
};

QVaultStandin* g_server = nullptr;

Json::Value Fault(const char* on, const char* kind) {
  Json::Value rule(Json::objectValue);
  rule["on"] = on;
  rule["fault"] = kind;
  return rule;
}

}  // namespace

class QVaultSessionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_server = new QVaultStandin;
    // The watchdog is the watchdog test's business; elsewhere a slow
    // machine must not end a request.
    ASSERT_TRUE(g_server->StartForSessions("600000"));
  }
  static void TearDownTestSuite() {
    delete g_server;
    g_server = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(g_server, nullptr);
    ASSERT_TRUE(g_server->SetScenario(Json::Value(Json::objectValue)));
    settings = ResolveQVaultSettings(nullptr);
    engine.reset(new FtpWorkerEngine);
    engine->GetPool()->SetTiming(PoolTiming{5, 10, 20});
    session.reset(new QVaultLib);
    session->SetEngine(engine.get());
    session->SetAppTag("WVX");
    QVaultSessionOptions options;
    options.rawUserInfo = true;
    session->SetOptions(options);
    session->SetCallbacks(&events, &Recorder::Connect, &Recorder::Transaction, &Recorder::Finished, &Recorder::Output,
                          &Recorder::Status);
  }

  void TearDown() override {
    session.reset();
    engine.reset();
  }

  void LogIn() {
    events.Mark();
    ASSERT_GE(session->Login("ann@example.com", "pw", settings.baseUrl, "basic", 1), 0);
    ASSERT_TRUE(events.WaitFor(CONNECT, 0)) << "no sign-in";
    ASSERT_EQ(session->GetState(), 3);
  }

  // True once the session is ready for the next request again.
  bool ReadyAgain() {
    return testwait::Until([this] { return session->GetState() == 3; });
  }

  // A listing of the site folder; true when its reply reached the owner.
  bool ListingWorks() {
    events.Mark();
    if (session->ListFolder("/mysite/site/", -1, 2) < 0) return false;
    Event e;
    return events.WaitFor(STATUS, 3, kEventWaitMs, &e) && e.text.find("\"files\"") != std::string::npos;
  }

  // The request that uploads the folder <root>/layouts to /mysite/site.
  static TransferRequest LayoutsUpload(const std::string& root) {
    TransferRequest request;
    request.SourceKind = 3;
    request.SourcesAbsolute = true;
    request.Sources = wxString::FromUTF8((root + "/layouts").c_str());
    request.RemotePath = "/mysite/site";
    return request;
  }

  // Uploads the folder <root>/layouts to /mysite/site; waits for the close.
  bool Upload(const std::string& root) {
    TransferRequest request = LayoutsUpload(root);
    request.TaskId = 5;
    events.Mark();
    if (session->StartTransaction(request) < 0) return false;
    return events.WaitFor(FINISHED, 1);
  }

  QVaultSettings settings;
  Recorder events;
  std::unique_ptr<FtpWorkerEngine> engine;
  std::unique_ptr<QVaultLib> session;
};

TEST_F(QVaultSessionTest, SignInThroughTheActionMapThenList) {
  LogIn();
  Json::Value log = g_server->Log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0]["json"]["message_id"].asInt(), 100);
  EXPECT_FALSE(log[0]["json"].isMember("session_id"));
  EXPECT_EQ(log[0]["path"].asString(), "/api/qvault/index.json/");
  EXPECT_EQ(log[0]["user"].asString(), "ann@example.com");
  EXPECT_EQ(log[0]["user_agent"].asString(), "Marrowby-WVX/1.0");
  EXPECT_EQ(log[1]["path"].asString(), "/api/qvault/user/info/");
  EXPECT_TRUE(log[1]["json"].isMember("session_id"));
  EXPECT_EQ(session->GetAccounts().count(7), 1u);

  ASSERT_TRUE(ListingWorks());
  Json::Value listing = g_server->Requests(600000);
  ASSERT_EQ(listing.size(), 1u);
  EXPECT_EQ(listing[0]["path"].asString(), "/api/qvault/acct/7/fs/list/");
  EXPECT_EQ(listing[0]["json"]["path"].asString(), "/site/");
  EXPECT_EQ(listing[0]["json"]["qvault_account"].asInt(), 7);
  // Nothing the owner saw carries the password.
  for (const Event& e : events.Since()) EXPECT_EQ(e.text.find(":pw@"), std::string::npos) << e.text;
}

TEST_F(QVaultSessionTest, WrongPasswordEndsTheSignInWithAnError) {
  events.Mark();
  ASSERT_GE(session->Login("ann@example.com", "wrong pass", settings.baseUrl, "basic", 1), 0);
  Event e;
  ASSERT_TRUE(events.WaitFor(CONNECT, 4, kEventWaitMs, &e));
  EXPECT_EQ(e.text, "401 - Invalid credentials\n");
  // The blank reached the server as part of the password.
  EXPECT_EQ(g_server->Log()[0]["user"].asString(), "ann@example.com");
  LogIn();
}

TEST_F(QVaultSessionTest, UntrustedCertificateFailsTheSignIn) {
  std::string other = testenv::MakeTempDir("ca");
  testservers::Certificate cert;
  ASSERT_TRUE(testservers::MakeCertificate(other, &cert));
  setenv("LOOMSTEAD_CA_FILE", cert.certFile.c_str(), 1);
  events.Mark();
  ASSERT_GE(session->Login("ann@example.com", "pw", settings.baseUrl, "basic", 1), 0);
  bool failed = events.WaitFor(CONNECT, 4);
  setenv("LOOMSTEAD_CA_FILE", g_server->CaFile().c_str(), 1);
  ASSERT_TRUE(failed);
  EXPECT_EQ(g_server->Log().size(), 0u);  // no request got through
  LogIn();
}

TEST_F(QVaultSessionTest, UploadASiteAndDownloadItBackByteForByte) {
  LogIn();
  std::string root = testenv::MakeTempDir("site");
  std::map<std::string, std::string> files;
  for (int i = 0; i < 14; ++i) files["page" + std::to_string(i) + ".html"] = "<p>" + std::to_string(i) + "</p>";
  files["css/main.css"] = "body{margin:0}";
  files["css/img/logo.png"] = std::string("\x89PNG\r\n\x1a\n\0\0", 10) + std::string(3000, '\x7f');
  files["empty.txt"] = "";
  for (const auto& f : files) testenv::WriteFile(root + "/layouts/" + f.first, f.second);

  ASSERT_TRUE(Upload(root));
  EXPECT_TRUE(events.WaitFor(TRANSACTION, 0));
  // 17 files and 3 folders (layouts, css, img): batches of 15 and 5.
  Json::Value manifests = g_server->Requests(200000);
  ASSERT_EQ(manifests.size(), 2u);
  EXPECT_EQ(manifests[0]["json"]["files"].size(), 15u);
  EXPECT_EQ(manifests[0]["json"]["last"].asInt(), 0);
  EXPECT_EQ(manifests[1]["json"]["files"].size(), 5u);
  EXPECT_EQ(manifests[1]["json"]["last"].asInt(), 1);
  Json::Value closes = g_server->Requests(400000);
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(closes[0]["json"]["reason_code"].asInt(), 4);
  int puts = 0;
  for (const Json::Value& entry : g_server->Log())
    if (entry["method"].asString() == "PUT") {
      ++puts;
      EXPECT_EQ(entry["user"].asString(), "ann@example.com");
    }
  EXPECT_EQ(puts, 17);
  Json::Value stored = g_server->Files();
  EXPECT_EQ(stored.size(), files.size());
  EXPECT_TRUE(stored.isMember("7:/site/layouts/css/img/logo.png"));
  EXPECT_EQ(session->GetState(), 3);
  QVaultAccount account;
  ASSERT_TRUE(session->CopyTransactionResult(-1, account));
  EXPECT_EQ(account.site_url, g_server->Origin() + "/sites/mysite/");

  // The same folder again: every file is up to date, nothing is uploaded.
  ASSERT_TRUE(Upload(root));
  int putsAfter = 0;
  for (const Json::Value& entry : g_server->Log())
    if (entry["method"].asString() == "PUT") ++putsAfter;
  EXPECT_EQ(putsAfter, 17);

  // Download the site back from a listing of the one folder.
  std::string target = testenv::MakeTempDir("back");
  TransferRequest request;
  request.Flags = TRF_DOWNLOAD;
  request.SourceKind = 5;
  request.Sources = R"({"files":[{"name":"layouts","type":"dir"}]})";
  request.LocalFolder = "/mysite/site/";
  request.RemotePath = wxString::FromUTF8((target + "/").c_str());
  request.TaskId = 6;
  events.Mark();
  ASSERT_GE(session->StartTransaction(request), 0);
  ASSERT_TRUE(events.WaitFor(OUTPUT, 11));
  EXPECT_TRUE(ReadyAgain());
  for (const auto& f : files) {
    SCOPED_TRACE(f.first);
    std::string path = target + "/layouts/" + f.first;
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(testenv::ReadFile(path), f.second);
  }
  EXPECT_TRUE(ListingWorks());
}

TEST_F(QVaultSessionTest, EveryBrokenReplyEndsTheRequestAndTheNextOneWorks) {
  LogIn();
  struct Case {
    const char* fault;
    Which which;
    int kind;
  } cases[] = {
      {"html", FINISHED, 5},      {"blank", CONNECT, 4},     {"empty", CONNECT, 4},    {"malformed", CONNECT, 4},
      {"wrongtypes", CONNECT, 4}, {"nosession", CONNECT, 4}, {"failed", CONNECT, 4},   {"failed_noerrors", CONNECT, 4},
      {"unknown_id", CONNECT, 4}, {"drop", CONNECT, 4},      {"drop_mid", CONNECT, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    ASSERT_TRUE(g_server->AddFault(Fault("fs/list", c.fault)));
    events.Mark();
    ASSERT_GE(session->ListFolder("/mysite/site/", -1, 2), 0);
    EXPECT_TRUE(events.WaitFor(c.which, c.kind));
    EXPECT_EQ(events.Count(STATUS, 3), 0);
    EXPECT_TRUE(ListingWorks());
    EXPECT_EQ(session->GetState(), 3);
  }
}

// An error text with an address and a long unbroken run once ended the
// program while the reply was masked for the output line.
TEST_F(QVaultSessionTest, AThirtyThousandCharacterErrorTextIsAnErrorReply) {
  LogIn();
  std::string description = "Quota note for https://x@";
  description += std::string(30000 - description.size(), 'a');
  Json::Value rule = Fault("fs/list", "failed");
  rule["code"] = "507";
  rule["description"] = description;
  ASSERT_TRUE(g_server->AddFault(rule));
  events.Mark();
  ASSERT_GE(session->ListFolder("/mysite/site/", -1, 2), 0);
  Event e;
  ASSERT_TRUE(events.WaitFor(CONNECT, 4, kEventWaitMs, &e));
  // Compared by hand: a failure would print 30,000 letters.
  EXPECT_TRUE(e.text == "507 - " + description) << e.text.size();
  EXPECT_EQ(events.Count(STATUS, 3), 0);
  EXPECT_EQ(session->GetState(), 3);
  EXPECT_TRUE(ListingWorks());
}

TEST_F(QVaultSessionTest, SilenceBeyondTheWatchdogEndsTheRequest) {
  LogIn();
  // Every listing is answered long after the watchdog, however slow the
  // machine: on a busy one the watchdog may end the request before the
  // service has even read it.
  Json::Value rule = Fault("fs/list", "delay");
  rule["seconds"] = 120;
  rule["count"] = 1000;
  ASSERT_TRUE(g_server->AddFault(rule));
  session->SetWatchdogMs(3000);
  events.Mark();
  auto start = std::chrono::steady_clock::now();
  ASSERT_GE(session->ListFolder("/mysite/site/", -1, 2), 0);
  Event e;
  ASSERT_TRUE(events.WaitFor(FINISHED, 6, kEventWaitMs, &e));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(e.text, "Communication timeout, no network activity seen for 3 seconds.");
  EXPECT_TRUE(events.WaitFor(CONNECT, 4));
  EXPECT_TRUE(session->IsCommLost());
  session->SetWatchdogMs(600000);
  ASSERT_TRUE(g_server->SetScenario(Json::Value(Json::objectValue)));  // answers again
  EXPECT_TRUE(ListingWorks());
}

TEST_F(QVaultSessionTest, OneFailedFileDoesNotStopTheOthers) {
  LogIn();
  std::string root = testenv::MakeTempDir("fail");
  for (const char* name : {"a.html", "b.html", "c.html", "d.html"})
    testenv::WriteFile(root + "/layouts/" + name, std::string("content of ") + name);
  Json::Value refuse = Fault("upload", "upload_fail");
  refuse["name"] = "b.html";
  Json::Value badUrl = Fault("tx/upload", "bad_url");
  badUrl["name"] = "c.html";
  badUrl["url"] = "file:///tmp/overwritten";
  Json::Value drop = Fault("upload", "drop");
  drop["name"] = "d.html";
  ASSERT_TRUE(g_server->AddFault(refuse));
  ASSERT_TRUE(g_server->AddFault(badUrl));
  ASSERT_TRUE(g_server->AddFault(drop));

  ASSERT_TRUE(Upload(root));
  Json::Value stored = g_server->Files();
  EXPECT_TRUE(stored.isMember("7:/site/layouts/a.html"));
  EXPECT_FALSE(stored.isMember("7:/site/layouts/b.html"));
  EXPECT_FALSE(stored.isMember("7:/site/layouts/c.html"));
  EXPECT_FALSE(fs::exists("/tmp/overwritten"));
  EXPECT_TRUE(events.AnyTextContains(OUTPUT, "b.html"));
  EXPECT_EQ(session->GetState(), 3);
  EXPECT_TRUE(ListingWorks());
}

// A service may sign its upload addresses with a query; the query once got
// lost, and the service refused every upload.
TEST_F(QVaultSessionTest, SignedUploadAddressesKeepTheirQuery) {
  Json::Value scenario(Json::objectValue);
  scenario["signed_uploads"] = true;
  ASSERT_TRUE(g_server->SetScenario(scenario));
  LogIn();
  std::string root = testenv::MakeTempDir("signed");
  testenv::WriteFile(root + "/layouts/a.html", "signed a");
  testenv::WriteFile(root + "/layouts/b.html", "signed b");
  Json::Value again = Fault("upload", "upload_again");
  again["name"] = "b.html";
  ASSERT_TRUE(g_server->AddFault(again));

  ASSERT_TRUE(Upload(root));
  Json::Value stored = g_server->Files();
  EXPECT_TRUE(stored.isMember("7:/site/layouts/a.html"));
  EXPECT_TRUE(stored.isMember("7:/site/layouts/b.html"));
  int puts = 0;
  for (const Json::Value& entry : g_server->Log()) {
    if (entry["method"].asString() != "PUT") continue;
    ++puts;
    EXPECT_NE(entry["path"].asString().find("?sig="), std::string::npos) << entry["path"].asString();
  }
  EXPECT_EQ(puts, 3);  // b.html twice
  EXPECT_EQ(session->GetState(), 3);
}

TEST_F(QVaultSessionTest, AnHtmlPageDuringAnUploadResetsTheTransaction) {
  LogIn();
  std::string root = testenv::MakeTempDir("html");
  testenv::WriteFile(root + "/layouts/a.html", "a");
  ASSERT_TRUE(g_server->AddFault(Fault("tx/upload", "html")));
  TransferRequest request = LayoutsUpload(root);
  request.TaskId = 5;
  events.Mark();
  ASSERT_GE(session->StartTransaction(request), 0);
  ASSERT_TRUE(events.WaitFor(FINISHED, 5));
  EXPECT_EQ(session->GetState(), 3);
  EXPECT_TRUE(session->IsCommLost());
  // The next upload first closes what the service may still hold.
  ASSERT_TRUE(Upload(root));
  EXPECT_GE(g_server->Requests(400000).size(), 2u);
  EXPECT_TRUE(g_server->Files().isMember("7:/site/layouts/a.html"));
}

TEST_F(QVaultSessionTest, DownloadNamesNeverLeaveTheTarget) {
  LogIn();
  Json::Value seed(Json::objectValue);
  seed["files"]["7:/site/dl/ok.txt"] = "fine";
  ASSERT_TRUE(g_server->SetScenario(seed));
  Json::Value rule = Fault("tx/download", "names");
  rule["names"].append("../escaped.txt");
  rule["names"].append("sub/../../escaped2.txt");
  ASSERT_TRUE(g_server->AddFault(rule));

  std::string base = testenv::MakeTempDir("dl");
  std::string target = base + "/target";
  TransferRequest request;
  request.Flags = TRF_DOWNLOAD;
  request.SourceKind = 5;
  request.Sources = R"({"files":[{"name":"dl","type":"dir"}]})";
  request.LocalFolder = "/mysite/site/";
  request.RemotePath = wxString::FromUTF8((target + "/").c_str());
  events.Mark();
  ASSERT_GE(session->StartTransaction(request), 0);
  ASSERT_TRUE(events.WaitFor(OUTPUT, 11));
  EXPECT_TRUE(ReadyAgain());
  EXPECT_EQ(testenv::ReadFile(target + "/dl/ok.txt"), "fine");
  EXPECT_FALSE(fs::exists(target + "/escaped.txt"));
  EXPECT_FALSE(fs::exists(base + "/escaped.txt"));
  EXPECT_FALSE(fs::exists(base + "/escaped2.txt"));
  EXPECT_TRUE(events.AnyTextContains(OUTPUT, "Unsafe file name from server"));
}

TEST_F(QVaultSessionTest, DestroyingTheSessionDuringAnUploadIsSafe) {
  LogIn();
  std::string root = testenv::MakeTempDir("quit");
  for (int i = 0; i < 30; ++i)
    testenv::WriteFile(root + "/layouts/f" + std::to_string(i), std::string(2000, 'a' + i % 26));
  Json::Value slow = Fault("upload", "delay");
  slow["seconds"] = 0.3;
  slow["count"] = 100;
  ASSERT_TRUE(g_server->AddFault(slow));
  TransferRequest request = LayoutsUpload(root);
  events.Mark();
  ASSERT_GE(session->StartTransaction(request), 0);
  ASSERT_TRUE(events.WaitFor(TRANSACTION, 0));
  session.reset();  // jobs still queued and running in the engine
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  engine.reset();
}

// A manifest batch the service refuses with an error other than 135: the
// batch is marked, the reply still counts as handled (the next batch goes
// out), and the transaction is closed as aborted, so nothing of it goes
// live. A single refused batch once let the close say "complete".
TEST_F(QVaultSessionTest, ARefusedManifestBatchAbortsTheTransaction) {
  LogIn();
  for (int files : {3, 20}) {
    SCOPED_TRACE(files);
    ASSERT_TRUE(g_server->SetScenario(Json::Value(Json::objectValue)));
    std::string root = testenv::MakeTempDir("refused");
    for (int i = 0; i < files; ++i) testenv::WriteFile(root + "/layouts/f" + std::to_string(i) + ".html", "x");
    Json::Value rule = Fault("tx/upload", "failed");
    rule["code"] = "500";
    rule["description"] = "Manifest rejected";
    ASSERT_TRUE(g_server->AddFault(rule));

    ASSERT_TRUE(Upload(root));
    EXPECT_TRUE(events.WaitFor(TRANSACTION, 0));
    Event error;
    EXPECT_TRUE(events.WaitFor(OUTPUT, 4, kEventWaitMs, &error));
    EXPECT_EQ(error.text, "500 - Manifest rejected");
    int batches = 0;
    for (const Event& e : events.Since())
      if (e.which == OUTPUT && e.kind == 13 && e.text.find("/tx/upload\n") != std::string::npos) ++batches;
    EXPECT_EQ(batches, files > 15 ? 2 : 1);
    Json::Value closes = g_server->Requests(400000);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0]["json"]["reason_code"].asInt(), 3);
    EXPECT_EQ(g_server->Files().size(), 0u);
    EXPECT_EQ(session->GetState(), 3);
  }
  EXPECT_TRUE(ListingWorks());
}

// The replies of the service's switches for single entries of an upload:
// a reason with a severity keeps the entry back with a warning or an
// error, a folder the service makes itself is reported as added, a digest
// that does not match fails that file alone. The others are stored and the
// transaction completes.
TEST_F(QVaultSessionTest, EntryRepliesOfAnUpload) {
  LogIn();
  struct Case {
    const char* name;
    std::function<void(Json::Value& scenario)> arrange;
    int kind;  // the output kind that tells of it
    std::vector<std::string> texts;
    bool bStored;
  };
  auto severity = [](int level) {
    return [level](Json::Value&) {
      Json::Value rule = Fault("tx/upload", "severity");
      rule["names"].append("b.html");
      rule["severity"] = level;
      g_server->AddFault(rule);
    };
  };
  const std::vector<Case> cases = {
      {"severity 1", severity(1), 3, {"Warning \"b.html\": File type not accepted"}, false},
      {"severity 2", severity(2), 4, {"Error \"b.html\": File type not accepted"}, false},
      {"checksum",
       [](Json::Value&) {
         Json::Value rule = Fault("upload", "checksum");
         rule["name"] = "b.html";
         g_server->AddFault(rule);
       },
       4,
       {"\"b.html\": upload failed (409 - Checksum mismatch)"},
       false},
      {"folder reason add",
       [](Json::Value& scenario) { scenario["folder_reason_add"] = true; },
       10,
       {"\"folder\":1", "/layouts/css/\""},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json::Value scenario(Json::objectValue);
    c.arrange(scenario);
    if (!scenario.empty()) ASSERT_TRUE(g_server->SetScenario(scenario));
    std::string root = testenv::MakeTempDir("entries");
    testenv::WriteFile(root + "/layouts/a.html", "alpha");
    testenv::WriteFile(root + "/layouts/b.html", "bravo");
    testenv::WriteFile(root + "/layouts/css/c.css", "charlie");

    ASSERT_TRUE(Upload(root));
    for (const std::string& text : c.texts) {
      bool found = false;
      for (const Event& e : events.Since())
        if (e.which == OUTPUT && e.kind == c.kind && e.text.find(text) != std::string::npos) found = true;
      EXPECT_TRUE(found) << text;
    }
    Json::Value stored = g_server->Files();
    EXPECT_TRUE(stored.isMember("7:/site/layouts/a.html"));
    EXPECT_TRUE(stored.isMember("7:/site/layouts/css/c.css"));
    EXPECT_EQ(stored.isMember("7:/site/layouts/b.html"), c.bStored);
    Json::Value closes = g_server->Requests(400000);
    ASSERT_FALSE(closes.empty());
    EXPECT_EQ(closes[closes.size() - 1]["json"]["reason_code"].asInt(), 4);
    EXPECT_EQ(session->GetState(), 3);
    ASSERT_TRUE(g_server->SetScenario(Json::Value(Json::objectValue)));
  }
}

// A connect reply without the entry for the service's index leaves no
// address for it: a later sign-in without an address table is refused at
// once with -5 and the reason, and sends nothing.
TEST_F(QVaultSessionTest, AConnectReplyWithoutTheIndexEntryRemovesIt) {
  Json::Value scenario(Json::objectValue);
  scenario["actions_without_100"] = true;
  ASSERT_TRUE(g_server->SetScenario(scenario));
  LogIn();
  ASSERT_TRUE(ListingWorks());
  const size_t requests = g_server->Log().size();
  events.Mark();
  EXPECT_EQ(session->Login("bob@example.com", "pw", settings.baseUrl, "basic", 1), -5);
  Event refused;
  ASSERT_TRUE(events.WaitFor(CONNECT, 5, kEventWaitMs, &refused));
  EXPECT_EQ(refused.text, "No url for message id 100 in action-map.");
  EXPECT_EQ(g_server->Log().size(), requests);
}
