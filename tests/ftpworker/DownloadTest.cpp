// Downloads over FTP (proftpd, and a scripted pyftpdlib server for hostile
// and broken listings), SFTP (sshd) and HTTP (Python's http.server): single
// files with resume and time stamps, memory and zip targets, and folder
// walks that queue one job per file.
#include "EngineTestSupport.h"
#include "TestEnv.h"
#include "TestServers.h"

#include "ftpworker/StreamObject.h"
#include "folderHelper.h"
#include "ftpWorkerCmd_GET.h"
#include "ftpWorkerCmd_GETBUF.h"
#include "ftpWorkerCmd_GETFOLDER.h"
#include "ftpWorkerCmd_GETFOLDERZIP.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <filesystem>
#include <thread>

using namespace enginetest;

namespace {

std::string Pattern(size_t size, int seed = 0) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7 + i / 251 + seed) % 256);
  return data;
}

std::vector<std::string> FolderContent(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A zip target that records what it was given.
class RecordingStream : public StreamObject {
 public:
  bool PutFile(const wxString& path, const void* data, size_t count) override {
    std::lock_guard<std::mutex> hold(m_lock);
    files[path.utf8_string()] = std::string(static_cast<const char*>(data), count);
    return true;
  }
  bool PutDir(const wxString& path) override {
    std::lock_guard<std::mutex> hold(m_lock);
    dirs.push_back(path.utf8_string());
    return true;
  }
  std::map<std::string, std::string> files;
  std::vector<std::string> dirs;
  std::mutex m_lock;
};

// Follows a folder job and the jobs it queues (they share its callback).
class JobFamily {
 public:
  explicit JobFamily(FtpWorkerEngine* engine) : m_engine(engine) {}
  static void Callback(unsigned number, void* self) { static_cast<JobFamily*>(self)->Record(number); }
  void Attach(ftpWorkerMsg* job) {
    job->callback = &JobFamily::Callback;
    job->userData = this;
  }
  void Record(unsigned number) {
    ftpWorkerMsg* job = m_engine->FindJob(number);
    if (!job) return;
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_seen.count(number)) {
      m_seen[number] = job->type;
      m_order.push_back(number);
      m_names[number] = job->remoteName.utf8_string();
    }
    m_state[number] = job->GetState();
    m_cv.notify_all();
  }
  // Waits until count jobs have reached a final state.
  bool WaitFinal(size_t count, int timeoutMs = testwait::kEventWaitMs) {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_cv.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] {
      size_t n = 0;
      for (const auto& s : m_state) n += s.second >= READY;
      return n >= count;
    });
  }
  // Names of the queued jobs of a type, in the order they were queued.
  std::vector<std::string> Queued(int type) {
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<std::string> out;
    for (unsigned n : m_order)
      if (m_seen[n] == type) out.push_back(m_names[n]);
    return out;
  }
  int State(unsigned number) {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_state.count(number) ? m_state[number] : -1;
  }

 private:
  FtpWorkerEngine* m_engine;
  std::mutex m_lock;
  std::condition_variable m_cv;
  std::map<unsigned, int> m_seen, m_state;
  std::map<unsigned, std::string> m_names;
  std::vector<unsigned> m_order;
};

class FtpDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start(testenv::MakeTempDir("ftp"), false));
    local = testenv::MakeTempDir("local");
  }
  std::unique_ptr<ftpWorkerMsg> Job(int type, const std::string& name, unsigned options = 0) {
    std::unique_ptr<ftpWorkerMsg> job(new ftpWorkerMsg(1, nullptr, options | FTP_OPT_PASSIVE));
    job->type = type;
    job->protocol = PROTOCOL_FTP;
    job->serverId = 1;
    job->SetRemoteDir(wxString::FromUTF8(server.UrlWithLogin()));
    job->remoteName = wxString::FromUTF8(name);
    job->localPath = wxString::FromUTF8(local + "/" + name);
    return job;
  }
  template <class Command = ftpWorkerCmdGet>
  bool Run(ftpWorkerMsg* job) { return enginetest::RunCommand<Command>(job); }
  void Remote(const std::string& name, const std::string& data) {
    std::filesystem::create_directories(std::filesystem::path(server.Root() + "/" + name).parent_path());
    testservers::WriteFile(server.Root() + "/" + name, data);
  }
  testservers::FtpServer server;
  std::string local;
};

TEST_F(FtpDownload, WholeFileReplacesTheLocalFileAndTakesTheServerTime) {
  std::string data = Pattern(300 * 1024);
  Remote("a.bin", data);
  struct utimbuf times {};
  times.actime = times.modtime = 1367402400;  // 2013-05-01 10:00:00 UTC
  ASSERT_EQ(0, ::utime((server.Root() + "/a.bin").c_str(), &times));
  testservers::WriteFile(local + "/a.bin", "old local content");
  setenv("TZ", "America/New_York", 1);
  tzset();
  auto job = Job(FTP_JOB_GET, "a.bin", FTP_OPT_SET_MODTIME_DOWN);
  job->serverTimeZone = -7;  // printed, never applied
  EXPECT_TRUE(Run(job.get())) << job->message;
  unsetenv("TZ");
  tzset();
  EXPECT_EQ(READY, job->GetState());
  EXPECT_TRUE(testservers::ReadFile(local + "/a.bin") == data);
  EXPECT_EQ(static_cast<double>(data.size()), job->bytesTransferred);
  struct stat st;
  ASSERT_EQ(0, ::stat((local + "/a.bin").c_str(), &st));
  EXPECT_EQ(1367402400, st.st_mtime);
  EXPECT_EQ(FolderContent(local), std::vector<std::string>{"a.bin"});  // no scratch file left
}

TEST_F(FtpDownload, ResumeAppendsOrWritesFromThePosition) {
  std::string data = Pattern(5000);
  Remote("r.bin", data);
  // -1: continue the local file from its end.
  testservers::WriteFile(local + "/r.bin", data.substr(0, 1000));
  auto append = Job(FTP_JOB_GET, "r.bin");
  append->resumePos = -1;
  EXPECT_TRUE(Run(append.get())) << append->message;
  EXPECT_EQ(1000, append->resumePos);
  EXPECT_TRUE(testservers::ReadFile(local + "/r.bin") == data);
  auto commands = server.Commands();
  EXPECT_NE(std::find(commands.begin(), commands.end(), "REST 1000"), commands.end());

  // N: the server's data from N on goes to position N; the first N bytes stay.
  std::string mine = std::string(500, 'k') + std::string(5000, 'z');
  testservers::WriteFile(local + "/r.bin", mine);
  auto at = Job(FTP_JOB_GET, "r.bin");
  at->resumePos = 500;
  EXPECT_TRUE(Run(at.get())) << at->message;
  EXPECT_TRUE(testservers::ReadFile(local + "/r.bin") ==
              std::string(500, 'k') + data.substr(500) + std::string(500, 'z'));
}

TEST_F(FtpDownload, AZeroByteFileGivesAnEmptyLocalFile) {
  Remote("empty.txt", "");
  testservers::WriteFile(local + "/empty.txt", "something");
  auto job = Job(FTP_JOB_GET, "empty.txt");
  EXPECT_TRUE(Run(job.get())) << job->message;
  EXPECT_EQ(READY, job->GetState());
  EXPECT_TRUE(std::filesystem::exists(local + "/empty.txt"));
  EXPECT_EQ("", testservers::ReadFile(local + "/empty.txt"));
}

// A failed download must never empty or delete what the user already has.
TEST_F(FtpDownload, AMissingRemoteFileLeavesTheLocalFileWhole) {
  testservers::WriteFile(local + "/gone.txt", "precious");
  auto job = Job(FTP_JOB_GET, "gone.txt");
  EXPECT_FALSE(Run(job.get()));
  EXPECT_EQ(JOB_FAILED, job->GetState());
  EXPECT_FALSE(job->message.empty());
  EXPECT_EQ("precious", testservers::ReadFile(local + "/gone.txt"));
  EXPECT_EQ(FolderContent(local), std::vector<std::string>{"gone.txt"});
}

TEST_F(FtpDownload, AKillRemovesOnlyWhatThisRunCreated) {
  Remote("big.bin", Pattern(40 * 1024 * 1024));
  testservers::WriteFile(local + "/big.bin", "precious");
  for (int64_t resume : {int64_t(0), int64_t(-1)}) {
    SCOPED_TRACE(resume);
    auto job = Job(FTP_JOB_GET, resume ? "new.bin" : "big.bin");
    if (resume) job->remoteName = "big.bin";  // into a file that does not exist yet
    job->resumePos = resume;
    StateRecorder recorder;
    recorder.Attach(job.get());
    recorder.onNotify = [&](unsigned, int state) {
      if (state == JOB_TRANSFERRING) job->SetStateSilently(KILLED);
    };
    EXPECT_FALSE(Run(job.get()));
    EXPECT_EQ(CURLE_ABORTED_BY_CALLBACK, job->curlCode);
    EXPECT_EQ(FolderContent(local), std::vector<std::string>{"big.bin"});
    EXPECT_EQ("precious", testservers::ReadFile(local + "/big.bin"));
  }
}

TEST_F(FtpDownload, MemoryDownloadsGiveTextBytesOrZipEntries) {
  Remote("page.html", "<p>gr\xC3\xBC\xC3\x9F</p>");
  auto text = Job(FTP_JOB_GETBUF, "page.html");
  EXPECT_TRUE(Run<ftpWorkerCmdGetBuf>(text.get())) << text->message;
  EXPECT_EQ(wxString::FromUTF8("<p>gr\xC3\xBC\xC3\x9F</p>"), text->message);
  EXPECT_TRUE(text->options & FTP_OPT_UTF8);

  auto raw = Job(FTP_JOB_GETBUF, "page.html", FTP_OPT_RAW_BYTES);
  raw->message = "untouched";
  EXPECT_TRUE(Run<ftpWorkerCmdGetBuf>(raw.get()));
  EXPECT_EQ("untouched", raw->message);
  ASSERT_NE(raw->buffer, nullptr);
  EXPECT_EQ("<p>gr\xC3\xBC\xC3\x9F</p>", std::string(raw->buffer->Data(), raw->buffer->Count()));

  RecordingStream zip;
  auto entry = Job(FTP_JOB_GETZIP, "page.html");
  entry->streamTarget = &zip;
  EXPECT_TRUE(Run<ftpWorkerCmdGetBuf>(entry.get()));
  ASSERT_EQ(zip.files.size(), 1u);
  EXPECT_EQ(zip.files.begin()->first, server.UrlWithLogin() + "page.html");
  EXPECT_EQ(zip.files.begin()->second, "<p>gr\xC3\xBC\xC3\x9F</p>");
}

class FolderDownload : public FtpDownload {
 protected:
  void SetUp() override {
    FtpDownload::SetUp();
    engine = MakeFastEngine();
    // The tree of the walk: a, b and s/c (the listing order of proftpd).
    Remote("site/a", "file a");
    Remote("site/b", "file b");
    Remote("site/s/c", "file c");
  }
  void TearDown() override { engine.reset(); }
  ftpWorkerMsg* FolderJob(int type, const std::string& target) {
    ftpWorkerMsg* job = new ftpWorkerMsg(engine->NextJobNumber(), nullptr, FTP_OPT_PASSIVE);
    job->type = type;
    job->protocol = PROTOCOL_FTP;
    job->serverId = 1;
    job->SetRemoteDir(wxString::FromUTF8(server.UrlWithLogin()));
    job->remoteName = "site";
    job->localPath = wxString::FromUTF8(target);
    return job;
  }
  std::unique_ptr<FtpWorkerEngine> engine;
};

TEST_F(FolderDownload, TreeArrivesThroughOneJobPerFile) {
  std::string target = local + "/copy";
  JobFamily family(engine.get());
  ftpWorkerMsg* job = FolderJob(FTP_JOB_GETFOLDER, target);
  family.Attach(job);
  unsigned number = engine->AddJob(job);
  ASSERT_TRUE(family.WaitFinal(4));
  EXPECT_EQ(READY, family.State(number)) << job->message;
  EXPECT_EQ(5, job->bytesTotal);  // the folder, its 3 entries, the 1 entry of s
  EXPECT_EQ(1, job->bytesDone);
  EXPECT_EQ(family.Queued(FTP_JOB_GET), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ("file a", testservers::ReadFile(target + "/a"));
  EXPECT_EQ("file b", testservers::ReadFile(target + "/b"));
  EXPECT_EQ("file c", testservers::ReadFile(target + "/s/c"));
}

TEST_F(FolderDownload, TreeIntoAZipTarget) {
  RecordingStream zip;
  JobFamily family(engine.get());
  ftpWorkerMsg* job = FolderJob(FTP_JOB_GETFOLDERZIP, "");
  job->streamTarget = &zip;
  family.Attach(job);
  unsigned number = engine->AddJob(job);
  ASSERT_TRUE(family.WaitFinal(4));
  EXPECT_EQ(READY, family.State(number)) << job->message;
  EXPECT_EQ(0, job->bytesDone);
  std::string base = server.UrlWithLogin();
  EXPECT_EQ(zip.dirs, (std::vector<std::string>{base + "site", base + "site/s"}));
  EXPECT_EQ(family.Queued(FTP_JOB_GETZIP), (std::vector<std::string>{"a", "b", "c"}));
  std::map<std::string, std::string> want = {
      {base + "site/a", "file a"}, {base + "site/b", "file b"}, {base + "site/s/c", "file c"}};
  EXPECT_EQ(zip.files, want);
}

TEST_F(FolderDownload, ALinkedLocalSubfolderIsNeverFollowed) {
  std::string target = local + "/copy";
  std::string outside = testenv::MakeTempDir("outside");
  std::filesystem::create_directories(target);
  std::filesystem::create_directory_symlink(outside, target + "/s");
  FtpCurlInfo info(nullptr);
  ftpWorkerCmdGetFolder command(&info, engine.get());
  std::unique_ptr<ftpWorkerMsg> job(FolderJob(FTP_JOB_GETFOLDER, target));
  EXPECT_FALSE(command.Run(job.get(), nullptr, nullptr, ""));
  EXPECT_EQ(JOB_FAILED, job->GetState());
  EXPECT_TRUE(job->message.StartsWith("Failed to create local folder")) << job->message;
  EXPECT_TRUE(FolderContent(outside).empty());
}

TEST_F(FolderDownload, AFolderThatCannotBeListedFails) {
  FtpCurlInfo info(nullptr);
  ftpWorkerCmdGetFolder command(&info, engine.get());
  std::unique_ptr<ftpWorkerMsg> job(FolderJob(FTP_JOB_GETFOLDER, local + "/copy"));
  job->remoteName = "no-such-folder";
  EXPECT_FALSE(command.Run(job.get(), nullptr, nullptr, ""));
  EXPECT_EQ(JOB_FAILED, job->GetState());
  EXPECT_TRUE(job->message.StartsWith("Failed to get directory listing of remote folder ftp://***:***@"))
      << job->message;
}

TEST_F(FolderDownload, AKillDuringTheWalkEndsKilledWithNothingMoreQueued) {
  for (int type : {FTP_JOB_GETFOLDER, FTP_JOB_GETFOLDERZIP}) {
    SCOPED_TRACE(type);
    RecordingStream zip;
    std::unique_ptr<ftpWorkerMsg> job(FolderJob(type, local + "/killed"));
    job->streamTarget = &zip;
    StateRecorder recorder;
    recorder.Attach(job.get());
    recorder.onNotify = [&](unsigned, int state) {
      if (state == JOB_TRANSFERRING) job->SetStateSilently(KILLED);
    };
    FtpCurlInfo info(nullptr);
    std::unique_ptr<ftpWorkerCmdBase> command;
    if (type == FTP_JOB_GETFOLDER)
      command.reset(new ftpWorkerCmdGetFolder(&info, engine.get()));
    else
      command.reset(new ftpWorkerCmdGetFolderZip(&info, engine.get()));
    EXPECT_FALSE(command->Run(job.get(), nullptr, nullptr, ""));
    EXPECT_EQ(CURLE_ABORTED_BY_CALLBACK, job->curlCode);
    EXPECT_EQ(KILLED, job->GetState());
    EXPECT_TRUE(zip.files.empty());
  }
  // Nothing was queued: no file arrives.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(std::filesystem::exists(local + "/killed/a"));
}

// A server of our own making that sends listings no honest server sends.
class ScriptedListings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start(testenv::MakeTempDir("scripted")));
    const std::string& root = server.Root();
    const std::string& listings = server.Listings();
    std::filesystem::create_directories(root + "/evil");
    std::filesystem::create_directories(root + "/bad");
    testservers::WriteFile(root + "/evil/ok.txt", "fine");
    testservers::WriteFile(listings + "/evil.txt",
                           "-rw-r--r-- 1 u g 5 Jan 5 2020 ../../escape.txt\r\n"
                           "drwxr-xr-x 2 u g 4096 Jan 5 2020 ..\r\n"
                           "drwxr-xr-x 2 u g 4096 Jan 5 2020 a\\..\\..\\up\r\n"
                           "lrwxrwxrwx 1 u g 1 Jan 5 2020 loop -> .\r\n"
                           "-rw-r--r-- 1 u g 4 Jan 5 2020 ok.txt\r\n");
    testservers::WriteFile(listings + "/bad.txt",
                           "-rw-r--r-- 1 u g 4 Jan 5 2020 one.txt\r\n"
                           "this line is no listing line\r\n"
                           "-rw-r--r-- 1 u g 4 Jan 5 2020 two.txt\r\n");
    engine = MakeFastEngine();
    local = testenv::MakeTempDir("local");
  }
  void TearDown() override {
    engine.reset();
    server.Stop();
  }
  ftpWorkerMsg* FolderJob(const std::string& folder) {
    ftpWorkerMsg* job = new ftpWorkerMsg(engine->NextJobNumber(), nullptr, FTP_OPT_PASSIVE);
    job->type = FTP_JOB_GETFOLDER;
    job->protocol = PROTOCOL_FTP;
    job->serverId = 2;
    job->SetRemoteDir(wxString::FromUTF8(server.UrlWithLogin()));
    job->remoteName = wxString::FromUTF8(folder);
    job->localPath = wxString::FromUTF8(local + "/" + folder);
    return job;
  }
  testservers::ScriptedFtpServer server;
  std::unique_ptr<FtpWorkerEngine> engine;
  std::string local;
};

TEST_F(ScriptedListings, HostileNamesNeverLeaveTheTarget) {
  JobFamily family(engine.get());
  ftpWorkerMsg* job = FolderJob("evil");
  family.Attach(job);
  unsigned number = engine->AddJob(job);
  ASSERT_TRUE(family.WaitFinal(2));
  EXPECT_EQ(READY, family.State(number)) << job->message;
  EXPECT_EQ(family.Queued(FTP_JOB_GET), std::vector<std::string>{"ok.txt"});
  EXPECT_EQ(FolderContent(local), std::vector<std::string>{"evil"});
  EXPECT_EQ(FolderContent(local + "/evil"), std::vector<std::string>{"ok.txt"});
  EXPECT_FALSE(std::filesystem::exists(testenv::Home() + "/tmp/escape.txt"));
}

TEST_F(ScriptedListings, AnUnparsableListingFailsTheFolderJob) {
  FtpCurlInfo info(nullptr);
  ftpWorkerCmdGetFolder command(&info, engine.get());
  std::unique_ptr<ftpWorkerMsg> job(FolderJob("bad"));
  EXPECT_FALSE(command.Run(job.get(), nullptr, nullptr, ""));
  EXPECT_EQ(JOB_FAILED, job->GetState());
  EXPECT_EQ(wxString::Format("Failed to get directory listing of remote folder "
                             "ftp://***:***@127.0.0.1:%d/bad",
                             server.Port()),
            job->message);

  RecordingStream zip;
  ftpWorkerCmdGetFolderZip zipCommand(&info, engine.get());
  std::unique_ptr<ftpWorkerMsg> zipJob(FolderJob("bad"));
  zipJob->type = FTP_JOB_GETFOLDERZIP;
  zipJob->streamTarget = &zip;
  EXPECT_FALSE(zipCommand.Run(zipJob.get(), nullptr, nullptr, ""));
  EXPECT_EQ(JOB_FAILED, zipJob->GetState());
  EXPECT_TRUE(zipJob->message.StartsWith("Failed to parse directory listing for remote folder"));
  EXPECT_TRUE(zip.dirs.empty());
}

TEST(SftpDownload, FileAndTimeOverSsh) {
  testservers::SftpServer server;
  ASSERT_TRUE(server.Start(testenv::MakeTempDir("sftp")));
  std::string data = Pattern(70000, 3);
  testservers::WriteFile(server.WritableFolder() + "s.bin", data);
  struct utimbuf times {};
  times.actime = times.modtime = 1367402400;
  ASSERT_EQ(0, ::utime((server.WritableFolder() + "s.bin").c_str(), &times));
  std::string local = testenv::MakeTempDir("local");
  ftpWorkerMsg job(1, nullptr, FTP_OPT_SET_MODTIME_DOWN);
  job.type = FTP_JOB_GET;
  job.protocol = PROTOCOL_SFTP;
  job.SetRemoteDir(wxString::FromUTF8(server.UrlBase() + server.WritableFolder()));
  job.remoteName = "s.bin";
  job.localPath = wxString::FromUTF8(local + "/s.bin");
  FtpCurlInfo info(nullptr);
  ftpWorkerCmdGet command(&info);
  EXPECT_TRUE(command.Run(&job, nullptr, nullptr, "")) << job.message;
  EXPECT_TRUE(testservers::ReadFile(local + "/s.bin") == data);
  struct stat st;
  ASSERT_EQ(0, ::stat((local + "/s.bin").c_str(), &st));
  EXPECT_EQ(1367402400, st.st_mtime);
}

TEST(SftpDownload, FolderTreeOverSsh) {
  testservers::SftpServer server;
  ASSERT_TRUE(server.Start(testenv::MakeTempDir("sftp")));
  std::string root = server.WritableFolder();
  std::filesystem::create_directories(root + "site/s");
  testservers::WriteFile(root + "site/a", "file a");
  testservers::WriteFile(root + "site/s/c", "file c");
  testservers::WriteFile(root + "site/.hidden", "h");
  std::string local = testenv::MakeTempDir("local") + "/copy";
  std::unique_ptr<FtpWorkerEngine> engine = MakeFastEngine();
  JobFamily family(engine.get());
  ftpWorkerMsg* job = new ftpWorkerMsg(engine->NextJobNumber(), nullptr, 0);
  job->type = FTP_JOB_GETFOLDER;
  job->protocol = PROTOCOL_SFTP;
  job->serverId = 3;
  job->SetRemoteDir(wxString::FromUTF8(server.UrlBase() + root));
  job->remoteName = "site";
  job->localPath = wxString::FromUTF8(local);
  family.Attach(job);
  unsigned number = engine->AddJob(job);
  ASSERT_TRUE(family.WaitFinal(3));
  EXPECT_EQ(READY, family.State(number)) << job->message;
  EXPECT_EQ("file a", testservers::ReadFile(local + "/a"));
  EXPECT_EQ("file c", testservers::ReadFile(local + "/s/c"));
  EXPECT_FALSE(std::filesystem::exists(local + "/.hidden"));
  engine.reset();
}

// Python's http.server sends Last-Modified, lighttpd a real index page.
TEST(HttpDownload, LastModifiedAndALighttpdIndexPage) {
  std::string dir = testenv::MakeTempDir("http");
  std::string root = dir + "/root";
  std::filesystem::create_directories(root + "/site/img");
  testservers::WriteFile(root + "/site/a.html", Pattern(3000));
  struct utimbuf times {};
  times.actime = times.modtime = 1367402400;
  ASSERT_EQ(0, ::utime((root + "/site/a.html").c_str(), &times));
  std::string local = testenv::MakeTempDir("local");

  int port = testservers::FreePort();
  testservers::ServerProcess python;
  ASSERT_TRUE(python.Start(
      {"/usr/bin/python3", "-m", "http.server", std::to_string(port), "--bind", "127.0.0.1", "--directory", root},
      dir + "/python.log"));
  ASSERT_TRUE(python.WaitForPort(port));
  ftpWorkerMsg job(1, nullptr, FTP_OPT_SET_MODTIME_DOWN);
  job.type = FTP_JOB_GET;
  job.protocol = PROTOCOL_HTTP;
  job.SetRemoteDir(wxString::Format("http://127.0.0.1:%d/site/", port));
  job.remoteName = "a.html";
  job.localPath = wxString::FromUTF8(local + "/a.html");
  {
    FtpCurlInfo info(nullptr);
    ftpWorkerCmdGet command(&info);
    EXPECT_TRUE(command.Run(&job, nullptr, nullptr, "")) << job.message;
  }
  // A 404 page never becomes the file.
  testservers::WriteFile(local + "/gone.html", "precious");
  ftpWorkerMsg gone(3, nullptr, 0);
  gone.type = FTP_JOB_GET;
  gone.protocol = PROTOCOL_HTTP;
  gone.SetRemoteDir(wxString::Format("http://127.0.0.1:%d/site/", port));
  gone.remoteName = "gone.html";
  gone.localPath = wxString::FromUTF8(local + "/gone.html");
  {
    FtpCurlInfo info(nullptr);
    ftpWorkerCmdGet command(&info);
    EXPECT_FALSE(command.Run(&gone, nullptr, nullptr, ""));
  }
  EXPECT_EQ(JOB_FAILED, gone.GetState());
  EXPECT_EQ(CURLE_HTTP_RETURNED_ERROR, gone.curlCode);
  EXPECT_EQ("precious", testservers::ReadFile(local + "/gone.html"));
  python.Stop();
  struct stat st;
  ASSERT_EQ(0, ::stat((local + "/a.html").c_str(), &st));
  EXPECT_EQ(1367402400, st.st_mtime);

  port = testservers::FreePort();
  testservers::WriteFile(dir + "/lighttpd.conf",
                         "server.document-root = \"" + root + "\"\nserver.port = " + std::to_string(port) +
                             "\nserver.bind = \"127.0.0.1\"\nserver.modules = (\"mod_dirlisting\")\n"
                             "dir-listing.activate = \"enable\"\n");
  testservers::ServerProcess lighttpd;
  ASSERT_TRUE(lighttpd.Start({"/usr/sbin/lighttpd", "-D", "-f", dir + "/lighttpd.conf"}, dir + "/lighttpd.log"));
  ASSERT_TRUE(lighttpd.WaitForPort(port));
  ftpWorkerMsg page(2, nullptr, 0);
  page.type = FTP_JOB_GETBUF;
  page.protocol = PROTOCOL_HTTP;
  page.SetRemoteDir(wxString::Format("http://127.0.0.1:%d/site/", port));
  {
    FtpCurlInfo info(nullptr);
    ftpWorkerCmdGetBuf command(&info);
    EXPECT_TRUE(command.Run(&page, nullptr, nullptr, "")) << page.message;
  }
  FolderEntryList entries;
  EXPECT_TRUE(FolderHelper::getInstance()->parseHttp(page.message, entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "img");
  EXPECT_TRUE(entries[0].isFolder);
  EXPECT_EQ(entries[1].name, "a.html");
  EXPECT_EQ(entries[1].size, 2969u);  // "2.9K"
}

}  // namespace
