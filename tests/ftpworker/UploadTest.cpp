// File and buffer uploads over FTP and FTPS (proftpd) with the commands the
// server received, checked from its command log.
#include "EngineTestSupport.h"
#include "TestEnv.h"
#include "TestServers.h"

#include "ftpWorkerCmd_PUT.h"
#include "ftpWorkerCmd_PUTBUF.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <filesystem>
#include <chrono>
#include <thread>

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

std::string Pattern(size_t size) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7 + i / 251) % 256);
  return data;
}

class FtpUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testenv::MakeTempDir("ftp");
    ASSERT_TRUE(server.Start(dir, true));
    local = testenv::MakeTempDir("local");
  }

  std::unique_ptr<ftpWorkerMsg> PutJob(const std::string& name, const std::string& data, unsigned options = 0) {
    testservers::WriteFile(local + "/" + name, data);
    std::unique_ptr<ftpWorkerMsg> job(new ftpWorkerMsg(1, nullptr, options));
    job->type = FTP_JOB_PUT;
    job->protocol = PROTOCOL_FTP;
    job->serverId = 1;
    job->SetRemoteDir(wxString::FromUTF8(server.UrlWithLogin()));
    job->remoteName = wxString::FromUTF8(name);
    job->localPath = wxString::FromUTF8(local + "/" + name);
    return job;
  }

  // Runs an upload command directly, with the handle flags a worker sets.
  template <class Command = ftpWorkerCmdPut>
  bool Run(ftpWorkerMsg* job, std::function<void(Command&)> prepare = nullptr) {
    return enginetest::RunCommand<Command>(job, prepare);
  }

  std::string Remote(const std::string& name) { return testservers::ReadFile(server.Root() + "/" + name); }
  bool RemoteExists(const std::string& name) {
    struct stat st;
    return ::stat((server.Root() + "/" + name).c_str(), &st) == 0;
  }
  // The commands from the first one starting with `from` on.
  std::vector<std::string> Commands() {
    std::vector<std::string> all = server.Commands();
    std::vector<std::string> out;
    for (const std::string& c : all)
      if (c.rfind("USER", 0) && c.rfind("PASS", 0) && c.rfind("PWD", 0) && c.rfind("QUIT", 0) && c.rfind("EPRT", 0) &&
          c.rfind("PORT", 0) && c.rfind("PASV", 0) && c.rfind("EPSV", 0) && c.rfind("TYPE", 0) && c.rfind("CWD", 0) &&
          c.rfind("AUTH", 0) && c.rfind("PBSZ", 0) && c.rfind("PROT", 0))
        out.push_back(c);
    return out;
  }
  static bool Has(const std::vector<std::string>& list, const std::string& command) {
    return std::find(list.begin(), list.end(), command) != list.end();
  }
  static long Index(const std::vector<std::string>& list, const std::string& command) {
    auto it = std::find(list.begin(), list.end(), command);
    return it == list.end() ? -1 : it - list.begin();
  }

  std::string dir, local;
  testservers::FtpServer server;
};

TEST_F(FtpUpload, TemporaryNameIsRenamedIntoPlace) {
  auto job = PutJob("a.txt", "first version", FTP_OPT_TEMP_NAME | FTP_OPT_PASSIVE);
  ASSERT_TRUE(Run(job.get())) << job->message;
  EXPECT_EQ(READY, job->GetState());
  EXPECT_EQ(CONFLICT_NO_FILE, job->conflict);
  auto commands = Commands();
  EXPECT_FALSE(Has(commands, "DELE a.txt"));
  EXPECT_TRUE(Has(commands, "STOR .#qz#a.txt"));
  EXPECT_LT(Index(commands, "STOR .#qz#a.txt"), Index(commands, "RNFR .#qz#a.txt"));
  EXPECT_LT(Index(commands, "RNFR .#qz#a.txt"), Index(commands, "RNTO a.txt"));
  EXPECT_EQ("first version", Remote("a.txt"));
  EXPECT_FALSE(RemoteExists(".#qz#a.txt"));
}

TEST_F(FtpUpload, AnExistingTargetIsReplacedOnlyAfterTheNewDataArrived) {
  testservers::WriteFile(server.Root() + "/a.txt", "old");
  struct Case {
    unsigned options;
    int conflict;
    const char* store;
  } cases[] = {{FTP_OPT_TEMP_NAME, 0, "STOR .#qz#a.txt"},
               {FTP_OPT_TEMP_NAME, CONFLICT_FILE_EXISTS, "STOR .#qz#a.txt"},
               {0, 0, "STOR a.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.store + std::to_string(c.conflict));
    server.ClearCommands();
    auto job = PutJob("a.txt", "new data", c.options | FTP_OPT_PASSIVE);
    job->conflict = c.conflict;
    ASSERT_TRUE(Run(job.get())) << job->message;
    auto commands = Commands();
    EXPECT_EQ(c.conflict == CONFLICT_FILE_EXISTS, !Has(commands, "SIZE a.txt"));  // no check
    if (c.options & FTP_OPT_TEMP_NAME) {
      // Delete and rename come after the data.
      EXPECT_LT(Index(commands, c.store), Index(commands, "DELE a.txt"));
      EXPECT_LT(Index(commands, "DELE a.txt"), Index(commands, "RNTO a.txt"));
    } else {
      EXPECT_LT(Index(commands, "DELE a.txt"), Index(commands, c.store));
      EXPECT_FALSE(Has(commands, "RNFR .#qz#a.txt"));
    }
    EXPECT_EQ("new data", Remote("a.txt"));
    testservers::WriteFile(server.Root() + "/a.txt", "old");
  }
}

TEST_F(FtpUpload, ModificationTimeIsSentAsUtc) {
  setenv("TZ", "America/New_York", 1);
  tzset();
  auto job = PutJob("m.txt", "x", FTP_OPT_SET_MODTIME_UP | FTP_OPT_PASSIVE);
  job->serverTimeZone = 5;
  struct utimbuf times {};
  times.actime = times.modtime = 1367409600;  // 2013-05-01 12:00:00 UTC
  ASSERT_EQ(0, ::utime(job->localPath.utf8_str(), &times));
  ASSERT_TRUE(Run(job.get())) << job->message;
  EXPECT_TRUE(Has(Commands(), "MFMT 20130501120000 m.txt"));
  struct stat st;
  ASSERT_EQ(0, ::stat((server.Root() + "/m.txt").c_str(), &st));
  EXPECT_EQ(1367409600, st.st_mtime);
  unsetenv("TZ");
  tzset();
}

// Regression: a new upload continued any temporary file it found, so a
// part left by an earlier upload of other content became the head of the
// new file. Only a job's own interrupted upload is continued.
TEST_F(FtpUpload, AFreshUploadNeverContinuesAStaleTemporaryFile) {
  std::string data = Pattern(10000);
  testservers::WriteFile(server.Root() + "/r.bin", "older target");
  testservers::WriteFile(server.Root() + "/.#qz#r.bin", std::string(4096, 'x'));
  auto job = PutJob("r.bin", data, FTP_OPT_TEMP_NAME | FTP_OPT_PASSIVE);
  ASSERT_TRUE(Run(job.get())) << job->message;
  EXPECT_EQ(0, job->resumePos);
  EXPECT_TRUE(Has(Commands(), "STOR .#qz#r.bin"));
  EXPECT_FALSE(Has(Commands(), "APPE .#qz#r.bin"));
  EXPECT_TRUE(data == Remote("r.bin"));
  EXPECT_FALSE(RemoteExists(".#qz#r.bin"));

  // In ASCII mode an upload is never resumed.
  server.ClearCommands();
  auto ascii = PutJob("t.txt", "line one\nline two\n", FTP_OPT_PASSIVE);
  ascii->transferMode = 0;
  ascii->resumePos = 5;
  ASSERT_TRUE(Run(ascii.get())) << ascii->message;
  EXPECT_TRUE(Has(Commands(), "STOR t.txt"));
  EXPECT_EQ("line one\nline two\n", Remote("t.txt"));
}

// Regression: a kill deleted nothing (the clean-up refused to start for a
// job that looked killed), so a killed upload left its temporary file or a
// half-written target. A kill removes what the run wrote, and only that.
TEST_F(FtpUpload, AKillAfterDataMovedRemovesWhatTheRunWrote) {
  struct Case {
    int type;
    unsigned options;
    bool targetKept;  // with a temporary name the old target stays whole
  } cases[] = {{FTP_JOB_PUT, FTP_OPT_TEMP_NAME, true},
               {FTP_JOB_PUT, 0, false},
               {FTP_JOB_PUTBUF, FTP_OPT_TEMP_NAME, true},
               {FTP_JOB_PUTBUF, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + (c.options ? " with temporary name" : ""));
    testservers::WriteFile(server.Root() + "/big.bin", "precious old content");
    auto job = PutJob("big.bin", Pattern(30 * 1024 * 1024), c.options | FTP_OPT_PASSIVE);
    if (c.type == FTP_JOB_PUTBUF) {
      job->type = FTP_JOB_PUTBUF;
      job->message = wxString(std::string(30 * 1024 * 1024, 'a'));
    }
    StateRecorder recorder;
    recorder.Attach(job.get());
    recorder.onNotify = [&](unsigned, int state) {
      if (state == JOB_TRANSFERRING && job->bytesDone > 0) job->SetStateSilently(KILLED);
    };
    int64_t tick = 0;
    auto everyCall = [&](ftpWorkerCmdBase& cmd) { cmd.SetClock([&] { return tick += 1000; }); };
    bool ok = c.type == FTP_JOB_PUT
                  ? Run<ftpWorkerCmdPut>(job.get(), [&](ftpWorkerCmdPut& cmd) { everyCall(cmd); })
                  : Run<ftpWorkerCmdPutBuf>(job.get(), [&](ftpWorkerCmdPutBuf& cmd) { everyCall(cmd); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(KILLED, job->GetState());
    EXPECT_EQ(CURLE_ABORTED_BY_CALLBACK, job->curlCode);
    EXPECT_GT(job->bytesDone, 0);
    EXPECT_FALSE(RemoteExists(".#qz#big.bin"));
    if (c.targetKept)
      EXPECT_EQ("precious old content", Remote("big.bin"));
    else
      EXPECT_FALSE(RemoteExists("big.bin"));  // no half file in its place
  }
}

// A job that continues its own part, but whose local file changed since,
// sends the whole file again.
TEST_F(FtpUpload, AnInterruptedUploadStartsOverWhenItsFileChanged) {
  std::string data = Pattern(30 * 1024 * 1024);
  auto job = PutJob("c.bin", data, FTP_OPT_TEMP_NAME | FTP_OPT_PASSIVE);
  StateRecorder recorder;
  recorder.Attach(job.get());
  recorder.onNotify = [&](unsigned, int state) {
    if (state == JOB_TRANSFERRING && job->bytesDone > 0) job->SetStateSilently(JOB_PAUSED);
  };
  int64_t tick = 0;
  EXPECT_FALSE(
      Run<ftpWorkerCmdPut>(job.get(), [&](ftpWorkerCmdPut& cmd) { cmd.SetClock([&] { return tick += 1000; }); }));
  ASSERT_EQ(JOB_PAUSED, job->GetState());
  ASSERT_GT(job->resumePos, 0);
  std::string changed = data;
  changed[0] = static_cast<char>(changed[0] + 1);
  testservers::WriteFile(local + "/c.bin", changed);
  struct utimbuf times {};
  times.actime = times.modtime = 1367409600;
  ASSERT_EQ(0, ::utime(job->localPath.utf8_str(), &times));
  server.ClearCommands();
  job->SetStateSilently(JOB_WAITING);
  job->callback = nullptr;
  ASSERT_TRUE(Run(job.get())) << job->message;
  EXPECT_FALSE(Has(Commands(), "APPE .#qz#c.bin"));
  EXPECT_TRUE(changed == Remote("c.bin"));
}

TEST_F(FtpUpload, PausedUploadKeepsItsPartAndRecordsWhereToResume) {
  std::string data = Pattern(30 * 1024 * 1024);
  auto job = PutJob("p.bin", data, FTP_OPT_TEMP_NAME | FTP_OPT_PASSIVE);
  StateRecorder recorder;
  recorder.Attach(job.get());
  recorder.onNotify = [&](unsigned, int state) {
    if (state == JOB_TRANSFERRING && job->bytesDone > 8 * 1024 * 1024) job->SetStateSilently(JOB_PAUSED);
  };
  int64_t tick = 0;
  EXPECT_FALSE(Run<ftpWorkerCmdPut>(job.get(), [&](ftpWorkerCmdPut& cmd) {
    cmd.SetClock([&] { return tick += 1000; });  // every progress call notifies
  }));
  EXPECT_EQ(JOB_PAUSED, job->GetState());
  EXPECT_GT(job->resumePos, 0);
  EXPECT_TRUE(RemoteExists(".#qz#p.bin"));
  EXPECT_FALSE(RemoteExists("p.bin"));
  // The server writes what reached it before the pause; once the session
  // has ended, it has.
  server.WaitForSessionsToEnd();
  size_t held = Remote(".#qz#p.bin").size();
  ASSERT_GT(held, 0u);

  // Running the job again continues the temporary file.
  server.ClearCommands();
  job->SetStateSilently(JOB_WAITING);
  job->callback = nullptr;
  ASSERT_TRUE(Run(job.get())) << job->message;
  EXPECT_TRUE(Has(Commands(), "APPE .#qz#p.bin"));
  EXPECT_TRUE(data == Remote("p.bin"));  // (no diff of 30 MB on failure)
}

TEST_F(FtpUpload, BadNamesAndMissingFilesFailClearly) {
  auto missing = PutJob("gone.txt", "x", FTP_OPT_PASSIVE);
  ::unlink(missing->localPath.utf8_str());
  EXPECT_FALSE(Run(missing.get()));
  EXPECT_EQ(JOB_FAILED, missing->GetState());
  EXPECT_TRUE(missing->message.StartsWith("An error occurred while trying to read a local file"));
  EXPECT_FALSE(Has(Commands(), "STOR gone.txt"));

  auto injected = PutJob("ok.txt", "x", FTP_OPT_PASSIVE);
  injected->remoteName = "a.txt\r\nDELE important";
  EXPECT_FALSE(Run(injected.get()));
  EXPECT_EQ(JOB_FAILED, injected->GetState());
  EXPECT_FALSE(Has(Commands(), "DELE important"));

  auto escaping = PutJob("ok.txt", "x", FTP_OPT_PASSIVE);
  escaping->remoteName = "../../outside.txt";
  EXPECT_FALSE(Run(escaping.get()));
  EXPECT_TRUE(escaping->message.Contains("not allowed"));
}

TEST_F(FtpUpload, BufferUploadSendsTheJobText) {
  std::unique_ptr<ftpWorkerMsg> job(new ftpWorkerMsg(1, nullptr, FTP_OPT_PASSIVE | FTP_OPT_UTF8));
  job->type = FTP_JOB_PUTBUF;
  job->protocol = PROTOCOL_FTP;
  job->SetRemoteDir(wxString::FromUTF8(server.UrlWithLogin()));
  job->remoteName = "index.html";
  job->message = wxString(L"<p>gr\u00fc\u00df</p>");
  ASSERT_TRUE(Run<ftpWorkerCmdPutBuf>(job.get())) << job->message;
  EXPECT_EQ("<p>gr\xc3\xbc\xc3\x9f</p>", Remote("index.html"));
  EXPECT_EQ(READY, job->GetState());
}

TEST_F(FtpUpload, ExplicitTlsNeedsATrustedCertificate) {
  FtpWorkerEngine::SetCaFile(wxString());
  auto untrusted = PutJob("s.txt", "secure", FTP_OPT_PASSIVE);
  untrusted->protocol = PROTOCOL_FTPS_TLS;
  EXPECT_FALSE(Run(untrusted.get()));
  EXPECT_EQ(JOB_FAILED, untrusted->GetState());
  EXPECT_EQ(CURLE_PEER_FAILED_VERIFICATION, untrusted->curlCode);

  FtpWorkerEngine::SetCaFile(wxString::FromUTF8(server.Cert().certFile));
  auto trusted = PutJob("s.txt", "secure", FTP_OPT_PASSIVE | FTP_OPT_TEMP_NAME);
  trusted->protocol = PROTOCOL_FTPS_TLS;
  ASSERT_TRUE(Run(trusted.get())) << trusted->message;
  EXPECT_EQ("secure", Remote("s.txt"));
  EXPECT_TRUE(Has(server.Commands(), "AUTH TLS"));
  FtpWorkerEngine::SetCaFile(wxString());
}

TEST_F(FtpUpload, WrongPasswordFailsWithoutRetry) {
  auto engine = MakeFastEngine();
  StateRecorder recorder;
  testservers::WriteFile(local + "/w.txt", "x");
  ftpWorkerMsg* job = new ftpWorkerMsg(engine->NextJobNumber(), nullptr, FTP_OPT_PASSIVE | FTP_OPT_TEMP_NAME);
  job->type = FTP_JOB_PUT;
  job->protocol = PROTOCOL_FTP;
  job->serverId = 3;
  job->SetRemoteDir(wxString::Format("ftp://%s:wrong@127.0.0.1:%d/", server.User(), server.Port()));
  job->remoteName = "w.txt";
  job->localPath = wxString::FromUTF8(local + "/w.txt");
  recorder.Attach(job);
  unsigned n = engine->AddJob(job);
  ASSERT_TRUE(recorder.WaitForState(n, READY));
  EXPECT_EQ(JOB_FAILED, job->GetState());
  EXPECT_EQ(CURLE_LOGIN_DENIED, job->curlCode);
  EXPECT_TRUE(job->message.StartsWith("The remote server denied login"));
  EXPECT_FALSE(job->message.Contains("wrong"));
  EXPECT_EQ(1, recorder.Count(n, JOB_WAITING));
}

TEST_F(FtpUpload, UploadThroughTheEngineReportsProgressAndEnds) {
  auto engine = MakeFastEngine();
  StateRecorder recorder;
  std::string data = Pattern(2 * 1024 * 1024);
  testservers::WriteFile(local + "/e.bin", data);
  ftpWorkerMsg* job = new ftpWorkerMsg(engine->NextJobNumber(), nullptr, FTP_OPT_PASSIVE | FTP_OPT_TEMP_NAME);
  job->type = FTP_JOB_PUT;
  job->protocol = PROTOCOL_FTP;
  job->serverId = 4;
  job->transferMode = 2;
  job->SetRemoteDir(wxString::FromUTF8(server.UrlWithLogin()));
  job->remoteName = "e.bin";
  job->localPath = wxString::FromUTF8(local + "/e.bin");
  recorder.Attach(job);
  unsigned n = engine->AddJob(job);
  ASSERT_TRUE(recorder.WaitForState(n, READY));
  EXPECT_EQ(READY, job->GetState()) << job->message;
  EXPECT_EQ(1, job->transferMode);
  EXPECT_GE(recorder.Count(n, JOB_TRANSFERRING), 1);
  EXPECT_EQ(static_cast<double>(data.size()), job->bytesTransferred);
  EXPECT_TRUE(data == Remote("e.bin"));
}

TEST_F(FtpUpload, AnUploadAskedToRelistLeavesTheFolderListingAsItsText) {
  testservers::WriteFile(server.Root() + "/other.txt", "o");
  std::string data = Pattern(100000);
  auto job = PutJob("l.bin", data, FTP_OPT_TEMP_NAME | FTP_OPT_PASSIVE | FTP_OPT_RELIST);
  ASSERT_TRUE(Run(job.get())) << job->message;
  EXPECT_EQ(READY, job->GetState());
  EXPECT_TRUE(data == Remote("l.bin"));
  // One line per entry of the folder, the new file among them.
  EXPECT_TRUE(job->message.Contains(" l.bin")) << job->message;
  EXPECT_TRUE(job->message.Contains(" other.txt")) << job->message;
  EXPECT_FALSE(job->message.Contains(".#qz#")) << job->message;
  EXPECT_TRUE(Has(Commands(), "LIST"));
  EXPECT_EQ(static_cast<double>(data.size()), job->bytesTransferred);  // the upload's figures, not the listing's
}

// Uploads against the scripted server: odd replies and refused connections.
class ScriptedUpload : public ::testing::Test {
 protected:
  void Start(const std::vector<std::string>& extra = {}) {
    ASSERT_TRUE(server.Start(testenv::MakeTempDir("scripted"), extra));
    local = testenv::MakeTempDir("local");
  }
  ftpWorkerMsg* PutJob(FtpWorkerEngine* engine, const std::string& name, const std::string& data, unsigned options) {
    testservers::WriteFile(local + "/" + name, data);
    ftpWorkerMsg* job = new ftpWorkerMsg(engine ? engine->NextJobNumber() : 1, nullptr, options | FTP_OPT_PASSIVE);
    job->type = FTP_JOB_PUT;
    job->protocol = PROTOCOL_FTP;
    job->serverId = 7;
    job->SetRemoteDir(wxString::FromUTF8(server.UrlWithLogin()));
    job->remoteName = wxString::FromUTF8(name);
    job->localPath = wxString::FromUTF8(local + "/" + name);
    return job;
  }
  bool Run(ftpWorkerMsg* job) { return enginetest::RunCommand<ftpWorkerCmdPut>(job); }
  int Count(const std::string& command) {
    auto all = server.Commands();
    return static_cast<int>(std::count(all.begin(), all.end(), command));
  }
  testservers::ScriptedFtpServer server;
  std::string local;
};

// Regression: an upload whose first connection was refused ("421 Too many
// connections") failed with a text about a RETR command, while a download
// in the same case was run again.
TEST_F(ScriptedUpload, AnUploadWhoseConnectionWasRefusedRunsOnceMore) {
  Start();
  for (unsigned options : {0u, unsigned(FTP_OPT_TEMP_NAME)}) {
    SCOPED_TRACE(options ? "with a temporary name" : "straight to the name");
    auto engine = MakeFastEngine();
    StateRecorder recorder;
    std::string name = options ? "t.txt" : "s.txt";
    ftpWorkerMsg* job = PutJob(engine.get(), name, "arrived whole", options);
    recorder.Attach(job);
    server.ClearCommands();
    server.RefuseNextConnection();
    unsigned n = engine->AddJob(job);
    ASSERT_TRUE(recorder.WaitForState(n, READY));
    EXPECT_EQ(READY, job->GetState()) << job->message;
    EXPECT_EQ(2, recorder.Count(n, JOB_WAITING));
    EXPECT_EQ(0, recorder.Count(n, JOB_FAILED));
    EXPECT_EQ("arrived whole", testservers::ReadFile(server.Root() + "/" + name));
    EXPECT_EQ(1, Count("REFUSED"));
    EXPECT_EQ(1, Count("STOR " + std::string(options ? ".#qz#" : "") + name));
  }
}

// The server's one retry is used up: the next refusal fails the upload, and
// its text speaks of the upload.
TEST_F(ScriptedUpload, ASecondRefusalFailsTheUploadWithAnUploadText) {
  Start();
  auto engine = MakeFastEngine();
  StateRecorder recorder;
  ftpWorkerMsg* first = PutJob(engine.get(), "a.txt", "a", FTP_OPT_TEMP_NAME);
  recorder.Attach(first);
  server.RefuseNextConnection();
  unsigned a = engine->AddJob(first);
  ASSERT_TRUE(recorder.WaitForState(a, READY));
  ASSERT_EQ(READY, first->GetState()) << first->message;
  // The next job must connect anew: wait until the idle worker has ended.
  ASSERT_TRUE(testwait::Until([&] { return engine->GetPool()->WorkerCount() == 0; }));

  ftpWorkerMsg* second = PutJob(engine.get(), "b.txt", "b", FTP_OPT_TEMP_NAME);
  recorder.Attach(second);
  server.RefuseNextConnection();
  unsigned b = engine->AddJob(second);
  ASSERT_TRUE(recorder.WaitForState(b, READY));
  EXPECT_EQ(JOB_FAILED, second->GetState());
  EXPECT_EQ(1, recorder.Count(b, JOB_WAITING));
  EXPECT_TRUE(second->message.Contains("upload")) << second->message;
  EXPECT_FALSE(second->message.Contains("RETR")) << second->message;
  EXPECT_FALSE(second->message.Contains("pw@")) << second->message;
  EXPECT_EQ("", testservers::ReadFile(server.Root() + "/b.txt"));
}

// A server that refuses the rename into place: the upload is sent once
// more straight to the final name, and the temporary file is not left.
TEST_F(ScriptedUpload, ARefusedRenameSendsTheFileStraightToItsName) {
  Start({"--reply", "RNFR=550 Renaming not allowed."});
  std::unique_ptr<ftpWorkerMsg> job(PutJob(nullptr, "r.txt", "final bytes", FTP_OPT_TEMP_NAME));
  job->conflict = CONFLICT_NO_FILE;
  ASSERT_TRUE(Run(job.get())) << job->message;
  EXPECT_EQ(READY, job->GetState());
  auto commands = server.Commands();
  auto at = [&](const std::string& c) { return std::find(commands.begin(), commands.end(), c) - commands.begin(); };
  EXPECT_LT(at("STOR .#qz#r.txt"), at("RNFR .#qz#r.txt"));
  EXPECT_LT(at("RNFR .#qz#r.txt"), at("STOR r.txt"));
  EXPECT_EQ(0, Count("RNTO r.txt"));
  EXPECT_EQ("final bytes", testservers::ReadFile(server.Root() + "/r.txt"));
  EXPECT_FALSE(fs::exists(server.Root() + "/.#qz#r.txt"));
}

TEST_F(ScriptedUpload, AServerWithoutMfmtFailsTheJobWithAClearText) {
  Start({"--reply", "MFMT=500 Command not understood."});
  std::unique_ptr<ftpWorkerMsg> job(PutJob(nullptr, "m.txt", "in place", FTP_OPT_SET_MODTIME_UP));
  job->conflict = CONFLICT_NO_FILE;
  EXPECT_FALSE(Run(job.get()));
  EXPECT_EQ(JOB_FAILED, job->GetState());
  EXPECT_TRUE(job->message.StartsWith("The MFMT command for setting a modification time on the server is probably "
                                      "not implemented."))
      << job->message;
  EXPECT_EQ(1, Count("STOR m.txt"));
  EXPECT_EQ("in place", testservers::ReadFile(server.Root() + "/m.txt"));  // the file may be there all the same
}

}  // namespace
