// The worker's easy handle: a refused PORT falls back to passive mode once,
// the handle remembers that for the rest of the command, and a reset
// forgets it. Against the scripted server, which refuses EPRT and PORT.
#include "EngineTestSupport.h"
#include "TestEnv.h"
#include "TestServers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace enginetest;

namespace {

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

class PortFallback : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start(testenv::MakeTempDir("scripted"),
                             {"--reply", "EPRT=500 EPRT not understood.", "--reply", "PORT=500 PORT not allowed."}));
    testservers::WriteFile(server.Root() + "/a.txt", "active or not");
  }
  // Points the handle at a.txt in active mode, as a command's set-up does.
  void SetUpTransfer(FtpCurlInfo& info) {
    CURL* h = info.GetHandle();
    curl_easy_setopt(h, CURLOPT_URL, (server.UrlWithLogin() + "a.txt").c_str());
    curl_easy_setopt(h, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(h, CURLOPT_FTP_USE_EPSV, 0L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Discard);
  }
  int Count(const std::string& verb) {
    auto all = server.Commands();
    return static_cast<int>(
        std::count_if(all.begin(), all.end(), [&](const std::string& c) { return c.rfind(verb, 0) == 0; }));
  }
  testservers::ScriptedFtpServer server;
};

TEST_F(PortFallback, ARefusedPortIsRetriedPassiveAndRememberedUntilTheReset) {
  FtpCurlInfo info(nullptr);
  SetUpTransfer(info);
  EXPECT_EQ(CURLE_FTP_PORT_FAILED, info.Perform());  // no fallback asked for
  EXPECT_EQ(0, Count("PASV"));

  info.SetPortPasvFallback(true);
  server.ClearCommands();
  EXPECT_EQ(CURLE_OK, info.Perform());
  EXPECT_EQ(1, Count("PORT"));
  EXPECT_EQ(1, Count("PASV"));
  EXPECT_EQ(1, Count("RETR a.txt"));

  // Later transfers of the same command start passive.
  server.ClearCommands();
  EXPECT_EQ(CURLE_OK, info.Perform());
  EXPECT_EQ(0, Count("PORT"));
  EXPECT_EQ(0, Count("EPRT"));
  EXPECT_EQ(1, Count("PASV"));

  // The next command's set-up forgets it: active mode is tried first again.
  info.Reset();
  SetUpTransfer(info);
  server.ClearCommands();
  EXPECT_EQ(CURLE_OK, info.Perform());
  EXPECT_EQ(1, Count("PORT"));
  EXPECT_EQ(1, Count("PASV"));
}

TEST_F(PortFallback, AnActiveDownloadWithTheFallbackOptionEndsReady) {
  auto engine = MakeFastEngine();
  StateRecorder recorder;
  std::string local = testenv::MakeTempDir("local");
  ftpWorkerMsg* job = NewJob(engine.get(), FTP_JOB_GET, PROTOCOL_FTP, wxString::FromUTF8(server.UrlWithLogin()),
                             FTP_OPT_PORT_PASV_FALLBACK);
  job->serverId = 5;
  job->remoteName = "a.txt";
  job->localPath = wxString::FromUTF8(local + "/a.txt");
  recorder.Attach(job);
  unsigned n = engine->AddJob(job);
  ASSERT_TRUE(recorder.WaitForState(n, READY));
  EXPECT_EQ(READY, job->GetState()) << job->message;
  EXPECT_EQ(1, recorder.Count(n, JOB_WAITING));  // no retry of the job itself
  EXPECT_EQ("active or not", testservers::ReadFile(local + "/a.txt"));
  EXPECT_GE(Count("PORT"), 1);
}

}  // namespace
