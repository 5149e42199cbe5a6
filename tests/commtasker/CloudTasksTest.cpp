// Every cloud task kind once against the Q-Vault stand-in over https, made
// by the task factory and run by a task manager as any creator would: the
// listing, the folder requests (make, move, delete), the three downloads
// and the two uploads, each checked on both sides byte for byte; then the
// replies of the service that the tasks must get through (a refused upload
// batch with error 135, a download listing in pages, an upload asked for
// once more).
#include "QVaultStandin.h"

#include "EngineTasker.h"
#include "TestEnv.h"

#include "cloud/Md5.h"
#include "cloud/QVaultLib.h"
#include "commtasker/CloudTasks.h"
#include "commtasker/CommTasker.h"
#include "ftpworker/FtpWorkerEngine.h"
#include "ftpworker/FtpWorkerMessages.h"
#include "ftpworker/ftpWorkerThreadPool.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

QVaultStandin* g_server = nullptr;

Json::Value Fault(const char* on, const char* kind) {
  Json::Value rule(Json::objectValue);
  rule["on"] = on;
  rule["fault"] = kind;
  return rule;
}

// A listing entry as a task's file list takes it: a name (a folder when folder is set), a size
// that defaults to 0 and the current time.
FolderEntry Entry(const std::string& name, bool folder = false, uint64_t size = 0) {
  FolderEntry entry;
  entry.Set(wxString::FromUTF8(name.c_str()), size, wxDateTime::Now(), folder, false, -1, false);
  return entry;
}

std::string Md5(const std::string& bytes) { return Md5OfBytes(bytes); }

// A task manager for the stand-in's account; a cloud task is over once final.
EngineTasker* NewTasker() {
  ServerRecord server;
  server.IDServer = 3;
  server.Protocol = PROTOCOL_QVAULT;
  server.Url = g_server->BaseUrl();
  server.ServerUser = "ann@example.com";
  server.ServerPass = "pw";
  return new EngineTasker(server, EngineTasker::Until::FinalThenReady);
}

int Puts() {
  int puts = 0;
  for (const Json::Value& entry : g_server->Log())
    if (entry["method"].asString() == "PUT") ++puts;
  return puts;
}

const char kAlpha[] = "alpha\n";
// Eight bytes given with their length, so the NUL after "br" is kept; built from the literal alone
// the string would stop at "br". With its CR LF and 0xff these are the bytes that make b.bin an
// upload rather than a seeded file.
const std::string kBravo("br\0vo\r\n\xff", 8);

}  // namespace

class CloudTasksTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_server = new QVaultStandin;
    ASSERT_TRUE(g_server->StartForSessions("600000"));  // a slow machine ends no request
  }
  static void TearDownTestSuite() {
    delete g_server;
    g_server = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(g_server, nullptr);
    Seed(Json::Value(Json::objectValue));
    tasker.reset(NewTasker());
    local = testenv::MakeTempDir("cloudtasks");
  }

  // The stored files of every test, under the scenario's other keys.
  void Seed(Json::Value scenario) {
    // A remote path "/mysite/site/..." is stored under the key "7:/site/...", as every check
    // against Files() reads it.
    scenario["files"]["7:/site/docs/a.txt"] = kAlpha;
    scenario["files"]["7:/site/old.txt"] = "old text";
    // An ASSERT here leaves only Seed, skipping b.bin's upload; the test is marked failed but
    // SetUp goes on.
    ASSERT_TRUE(g_server->SetScenario(scenario));
    SetUpBravo();
  }

  // b.bin holds bytes no JSON scenario can carry: it is uploaded once.
  void SetUpBravo() {
    std::string source = testenv::MakeTempDir("bravo");
    testenv::WriteFile(source + "/b.bin", kBravo);
    std::unique_ptr<EngineTasker> seeder(NewTasker());
    ASSERT_TRUE(SignIn(*seeder));
    // Task type 9 is the upload of one file, as the main test's rows name it; the check below
    // proves b.bin arrived whole.
    auto task = seeder->Run(9, [&](CommTaskerDat& t) {
      t.files.push_back(Entry("b.bin"));
      t.localFolder = wxString::FromUTF8(source.c_str());
      t.localTarget = "b.bin";
      t.remoteFolder = "/mysite/site/docs/";
    });
    ASSERT_TRUE(task);
    ASSERT_EQ(g_server->Files()["7:/site/docs/b.bin"].asString(), Md5(kBravo));
  }

  // The listing task signs in (the first task of every run does).
  static bool SignIn(EngineTasker& t) {
    // Type 19 is the listing; the session reaching state 3 is taken as signed in.
    auto task = t.Run(19, [](CommTaskerDat& d) { d.remoteFolder = "/mysite/site/"; });
    return task && task->GetState() == READY && t.SessionState() == 3;
  }

  // Uploads one local file as name into /mysite/site/up/.
  std::shared_ptr<CommTaskerDat> UploadOne(const std::string& name, const std::string& content) {
    // A new folder for each call, so two uploads of the same name never share a source file.
    const std::string source = testenv::MakeTempDir("one");
    testenv::WriteFile(source + "/" + name, content);
    return tasker->Run(9, [&](CommTaskerDat& t) {
      t.files.push_back(Entry(name));
      t.localFolder = wxString::FromUTF8(source.c_str());
      t.localTarget = wxString::FromUTF8(name.c_str());
      t.remoteFolder = "/mysite/site/up/";
    });
  }

  std::unique_ptr<EngineTasker> tasker;
  std::string local;
};

TEST_F(CloudTasksTest, EveryTaskKindRunsAgainstTheService) {
  ASSERT_TRUE(SignIn(*tasker));
  const std::string upSource = testenv::MakeTempDir("up");
  testenv::WriteFile(upSource + "/c.txt", "charlie");
  testenv::WriteFile(upSource + "/many/d.txt", "delta");
  struct Row {
    const char* name;
    int type;
    std::function<void(CommTaskerDat&)> fill;
    std::function<void(CommTaskerDat&)> check;
  };
  // The rows run in order on one signed-in session and build on each other: the rename turns
  // old.txt into new.txt, the delete then removes new.txt, and the downloads read b.bin stored by
  // Seed.
  const std::vector<Row> rows = {
      {"listing", 19, [](CommTaskerDat& t) { t.remoteFolder = "/mysite/site/docs/"; },
       [](CommTaskerDat& t) {
         std::set<std::string> names;
         for (const FolderEntry& e : t.files) names.insert(e.name.utf8_string() + ":" + std::to_string(e.size));
         // Sizes are the bytes stored: "alpha\n" is 6, kBravo 8.
         EXPECT_EQ(names, (std::set<std::string>{"a.txt:6", "b.bin:8"}));
       }},
      {"make folder", 13,
       [](CommTaskerDat& t) {
         t.remoteFolder = "/mysite/site/";
         t.itemName = "newdir";
       },
       [](CommTaskerDat& t) {
         Json::Value folders = g_server->Folders();
         // Exactly one folder, since each test's Seed starts from an empty scenario.
         ASSERT_EQ(folders.size(), 1u);
         EXPECT_EQ(folders[0].asString(), "7:/site/newdir");
         ASSERT_EQ(t.results.size(), 1u);
         EXPECT_EQ(t.results[0]->action, "add");
         EXPECT_EQ(t.results[0]->name, "newdir");
         EXPECT_TRUE(t.results[0]->isFolder);
       }},
      {"rename", 14,
       [](CommTaskerDat& t) {
         t.itemName = "/mysite/site/old.txt";
         t.remoteFolder = "/mysite/site/";
         t.localTarget = "new.txt";
       },
       [](CommTaskerDat& t) {
         Json::Value files = g_server->Files();
         EXPECT_FALSE(files.isMember("7:/site/old.txt"));
         EXPECT_EQ(files["7:/site/new.txt"].asString(), Md5("old text"));
         ASSERT_EQ(t.results.size(), 1u);
         EXPECT_EQ(t.results[0]->action, "chg");
         EXPECT_EQ(t.results[0]->name, "new.txt");
         EXPECT_EQ(t.results[0]->affectedName, "old.txt");
       }},
      {"delete", 15,
       [](CommTaskerDat& t) {
         t.remoteFolder = "/mysite/site/";
         t.itemName = "new.txt";
       },
       [](CommTaskerDat& t) {
         EXPECT_FALSE(g_server->Files().isMember("7:/site/new.txt"));
         EXPECT_TRUE(g_server->Files().isMember("7:/site/docs/a.txt"));
         ASSERT_EQ(t.results.size(), 1u);
         EXPECT_EQ(t.results[0]->action, "del");
         EXPECT_EQ(t.results[0]->affectedName, "new.txt");
       }},
      {"download one file", 0,
       [this](CommTaskerDat& t) {
         boost::filesystem::create_directories(local + "/one");
         t.itemName = "b.bin";
         t.remoteFolder = "/mysite/site/docs/";
         t.localFolder = wxString::FromUTF8((local + "/one/").c_str());
         t.localTarget = "b.bin";
       },
       [this](CommTaskerDat&) { EXPECT_EQ(testenv::ReadFile(local + "/one/b.bin"), kBravo); }},
      {"download files and folders", 4,
       [this](CommTaskerDat& t) {
         t.files.push_back(Entry("docs", true));
         t.remoteFolder = "/mysite/site/";
         t.localFolder = wxString::FromUTF8((local + "/tree/").c_str());
       },
       [this](CommTaskerDat& t) {
         EXPECT_EQ(testenv::ReadFile(local + "/tree/docs/a.txt"), kAlpha);
         EXPECT_EQ(testenv::ReadFile(local + "/tree/docs/b.bin"), kBravo);
         std::set<std::string> added;
         for (const auto& item : t.results)
           if (item->action == "add") added.insert(item->name.utf8_string());
         EXPECT_TRUE(added.count("a.txt") && added.count("b.bin")) << added.size();
       }},
      {"download into buffers", 5,
       [](CommTaskerDat& t) {
         // Each file is given its known size; the check expects one "buffer" result per file with
         // that size.
         t.files.push_back(Entry("a.txt", false, 6));
         t.files.push_back(Entry("b.bin", false, 8));
         t.remoteFolder = "/mysite/site/docs/";
       },
       [](CommTaskerDat& t) {
         std::set<std::string> items;
         for (const auto& item : t.results)
           items.insert(item->action + " " + item->name.utf8_string() + " " + std::to_string(item->size));
         EXPECT_EQ(items, (std::set<std::string>{"buffer a.txt 6", "buffer b.bin 8"}));
       }},
      {"upload one file", 9,
       [&](CommTaskerDat& t) {
         t.files.push_back(Entry("c.txt"));
         t.localFolder = wxString::FromUTF8(upSource.c_str());
         t.localTarget = "c.txt";
         t.remoteFolder = "/mysite/site/up/";
       },
       [](CommTaskerDat&) { EXPECT_EQ(g_server->Files()["7:/site/up/c.txt"].asString(), Md5("charlie")); }},
      {"upload one buffer", 10,
       [](CommTaskerDat& t) {
         t.files.push_back(Entry("buf.txt"));
         // The buffer holds UTF-8 for é and €; the stored MD5 must match those very bytes, so the
         // text has to be sent as UTF-8.
         t.resultText = wxString::FromUTF8("one buffer\n\xc3\xa9 \xe2\x82\xac\n");
         t.remoteFolder = "/mysite/site/up/";
         t.itemName = "buf.txt";
       },
       [](CommTaskerDat&) {
         EXPECT_EQ(g_server->Files()["7:/site/up/buf.txt"].asString(), Md5("one buffer\n\xc3\xa9 \xe2\x82\xac\n"));
       }},
      {"upload files", 11,
       [&](CommTaskerDat& t) {
         // With TASK_OPT_ABSOLUTE_NAMES the entry is a full local path; its last part, many,
         // becomes the folder under /mysite/site, so d.txt ends up at /site/many/d.txt.
         t.files.push_back(Entry(upSource + "/many"));
         t.options |= TASK_OPT_ABSOLUTE_NAMES;
         t.remoteFolder = "/mysite/site";
       },
       [](CommTaskerDat&) { EXPECT_EQ(g_server->Files()["7:/site/many/d.txt"].asString(), Md5("delta")); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::shared_ptr<CommTaskerDat> task = tasker->Run(row.type, row.fill);
    ASSERT_TRUE(task) << tasker->lastError;
    // Holds the task's lock while its state, errors and results are read.
    TaskGuard lock(*task);
    EXPECT_EQ(task->GetState(), READY);
    // The streamed message runs only when the expectation fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(task->errors.empty()) << task->errors.front().utf8_string();
    row.check(*task);
    // After every row the session is back at state 3, ready for the next task.
    EXPECT_EQ(tasker->SessionState(), 3);
  }
}

TEST_F(CloudTasksTest, RepliesTheTasksMustGetThrough) {
  ASSERT_TRUE(SignIn(*tasker));

  // A refused upload batch (error 135): the upload fails, nothing is
  // stored, the session is ready again and the same upload then works.
  ASSERT_TRUE(g_server->AddFault(Fault("tx/upload", "error135")));
  {
    std::shared_ptr<CommTaskerDat> task = UploadOne("e.txt", "echo");
    ASSERT_TRUE(task) << tasker->lastError;
    TaskGuard lock(*task);
    EXPECT_EQ(task->GetState(), JOB_FAILED);
    EXPECT_FALSE(task->errors.empty());
  }
  // Checked after the guard's scope, with the task's lock let go.
  EXPECT_FALSE(g_server->Files().isMember("7:/site/up/e.txt"));
  EXPECT_EQ(tasker->SessionState(), 3);
  {
    std::shared_ptr<CommTaskerDat> task = UploadOne("e.txt", "echo");
    ASSERT_TRUE(task) << tasker->lastError;
    EXPECT_EQ(task->GetState(), READY);
  }
  EXPECT_EQ(g_server->Files()["7:/site/up/e.txt"].asString(), Md5("echo"));

  // An upload the service asks for once more: sent twice, stored once.
  Json::Value again = Fault("upload", "upload_again");
  // Only the upload of f.txt is asked for again.
  again["name"] = "f.txt";
  ASSERT_TRUE(g_server->AddFault(again));
  const int putsBefore = Puts();
  {
    std::shared_ptr<CommTaskerDat> task = UploadOne("f.txt", "foxtrot");
    ASSERT_TRUE(task) << tasker->lastError;
    EXPECT_EQ(task->GetState(), READY);
  }
  // One upload asked for again gives two PUTs of f.txt, yet one stored copy.
  EXPECT_EQ(Puts() - putsBefore, 2);
  EXPECT_EQ(g_server->Files()["7:/site/up/f.txt"].asString(), Md5("foxtrot"));
}

TEST_F(CloudTasksTest, ADownloadListingInPagesIsReadToItsLastPage) {
  Json::Value scenario(Json::objectValue);
  // One entry per page: docs holds a.txt and b.bin, so the listing takes two requests and the
  // second asks for page 2.
  scenario["page_size"] = 1;
  Seed(scenario);
  ASSERT_TRUE(SignIn(*tasker));
  std::shared_ptr<CommTaskerDat> task = tasker->Run(4, [this](CommTaskerDat& t) {
    t.files.push_back(Entry("docs", true));
    t.remoteFolder = "/mysite/site/";
    t.localFolder = wxString::FromUTF8((local + "/paged/").c_str());
  });
  ASSERT_TRUE(task) << tasker->lastError;
  EXPECT_EQ(task->GetState(), READY);
  EXPECT_EQ(testenv::ReadFile(local + "/paged/docs/a.txt"), kAlpha);
  EXPECT_EQ(testenv::ReadFile(local + "/paged/docs/b.bin"), kBravo);
  Json::Value pages = g_server->Requests(210000);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1]["json"]["page"].asInt(), 2);
}
