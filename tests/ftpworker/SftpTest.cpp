// SFTP against OpenSSH's sshd on loopback: the home folder behind "~",
// uploads through a temporary name onto an existing file (OpenSSH's rename
// does not overwrite), and the host-key check against our known_hosts.
#include "EngineTestSupport.h"
#include "TestEnv.h"
#include "TestServers.h"

#include "ftpWorkerCmdBase.h"
#include "ftpWorkerCmd_DELE.h"
#include "ftpWorkerCmd_GET.h"
#include "ftpWorkerCmd_PUT.h"
#include "platform/Paths.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

using namespace enginetest;

namespace {

class Sftp : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start(testenv::MakeTempDir("sshd")));
    local = testenv::MakeTempDir("local");
  }
  std::unique_ptr<ftpWorkerMsg> PutJob(const std::string& name, const std::string& data) {
    testservers::WriteFile(local + "/" + name, data);
    std::unique_ptr<ftpWorkerMsg> job(new ftpWorkerMsg(1, nullptr, FTP_OPT_TEMP_NAME));
    job->type = FTP_JOB_PUT;
    job->protocol = PROTOCOL_SFTP;
    job->SetRemoteDir(wxString::FromUTF8(server.UrlBase() + server.WritableFolder()));
    job->remoteName = wxString::FromUTF8(name);
    job->localPath = wxString::FromUTF8(local + "/" + name);
    return job;
  }
  bool Run(ftpWorkerMsg* job) { return enginetest::RunCommand<ftpWorkerCmdPut>(job); }
  std::string Remote(const std::string& name) { return testservers::ReadFile(server.WritableFolder() + name); }
  testservers::SftpServer server;
  std::string local;
};

// Also with a "~" in the password (the server takes the key and ignores
// it): the home look-up once cut the address at the first "~" of the whole
// address, the password's, and failed.
TEST_F(Sftp, TildeResolvesToTheHomeFolder) {
  struct passwd* pw = ::getpwuid(::getuid());
  ASSERT_NE(nullptr, pw);
  std::string home = pw->pw_dir;
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  const std::string withPassword =
      "sftp://" + server.User() + ":pa~ss@127.0.0.1:" + std::to_string(server.Port());
  for (const std::string& base : {server.UrlBase(), withPassword}) {
    SCOPED_TRACE(base);
    FtpCurlInfo info(nullptr);
    ftpWorkerMsg job(1, nullptr, 0);
    job.type = FTP_JOB_RDIR;
    job.protocol = PROTOCOL_SFTP;
    job.SetRemoteDir(wxString::FromUTF8(base + "/~/www/"));
    ftpWorkerCmdBase command(&info);
    ASSERT_TRUE(command.Init(&job, nullptr, nullptr, "")) << job.message << " " << command.Result();
    EXPECT_EQ(wxString::FromUTF8(home + "/www/"), command.SftpPath());
  }
}

// Only a path that starts with "/~/", or is "/~", means the home folder;
// every other "~" is part of a name. Every "~" used to become the home
// folder: an upload into "~tilde@" failed ("rename command failed") and left
// ".#qz#f~@.txt" on the server, and download and delete failed too.
TEST_F(Sftp, OnlyALeadingTildeMeansTheHomeFolder) {
  struct passwd* pw = ::getpwuid(::getuid());
  ASSERT_NE(nullptr, pw);
  std::string home = pw->pw_dir;
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  const std::string tilde = server.WritableFolder() + "~tilde@/";
  const struct {
    std::string path;
    std::string sftpPath;
  } paths[] = {
      {"/~/www/", home + "/www/"},
      {"/~/", home + "/"},
      {tilde, tilde},
      {"/srv/a~b/~/x~/", "/srv/a~b/~/x~/"},
      {"/~user/www/", "/~user/www/"},
      {"/www~/", "/www~/"},
  };
  for (const auto& p : paths) {
    SCOPED_TRACE(p.path);
    FtpCurlInfo info(nullptr);
    ftpWorkerMsg job(1, nullptr, 0);
    job.type = FTP_JOB_RDIR;
    job.protocol = PROTOCOL_SFTP;
    job.SetRemoteDir(wxString::FromUTF8(server.UrlBase() + p.path));
    ftpWorkerCmdBase command(&info);
    ASSERT_TRUE(command.Init(&job, nullptr, nullptr, "")) << job.message << " " << command.Result();
    EXPECT_EQ(wxString::FromUTF8(p.sftpPath), command.SftpPath());
  }

  // Upload (through the temporary name), download and delete in "~tilde@".
  boost::filesystem::create_directories(tilde);
  testservers::WriteFile(tilde + "keep", "k");
  for (const std::string& name : {std::string("f~@.txt"), std::string("index.html~")}) {
    SCOPED_TRACE(name);
    auto put = PutJob(name, "tilde " + name);
    put->SetRemoteDir(wxString::FromUTF8(server.UrlBase() + tilde));
    ASSERT_TRUE(Run(put.get())) << put->message;
    EXPECT_EQ("tilde " + name, Remote("~tilde@/" + name));
    EXPECT_EQ("", Remote("~tilde@/.#qz#" + name));

    std::unique_ptr<ftpWorkerMsg> get(new ftpWorkerMsg(1, nullptr, 0));
    get->type = FTP_JOB_GET;
    get->protocol = PROTOCOL_SFTP;
    get->SetRemoteDir(wxString::FromUTF8(server.UrlBase() + tilde));
    get->remoteName = wxString::FromUTF8(name);
    get->localPath = wxString::FromUTF8(local + "/down");
    ASSERT_TRUE(enginetest::RunCommand<ftpWorkerCmdGet>(get.get())) << get->message;
    EXPECT_EQ("tilde " + name, testservers::ReadFile(local + "/down"));

    std::unique_ptr<ftpWorkerMsg> dele(new ftpWorkerMsg(1, nullptr, 0));
    dele->type = FTP_JOB_DELE;
    dele->protocol = PROTOCOL_SFTP;
    dele->SetRemoteDir(wxString::FromUTF8(server.UrlBase() + tilde));
    dele->remoteName = wxString::FromUTF8(name);
    ASSERT_TRUE(enginetest::RunCommand<ftpWorkerCmdDele>(dele.get())) << dele->message;
    EXPECT_FALSE(boost::filesystem::exists(tilde + name));
  }
  EXPECT_EQ("k", Remote("~tilde@/keep"));
}

TEST_F(Sftp, UploadReplacesAnExistingFileThroughTheTemporaryName) {
  testservers::WriteFile(server.WritableFolder() + "a.txt", "old");
  auto job = PutJob("a.txt", "new content");
  // No conflict given: the target check lists the folder and finds the file.
  ASSERT_TRUE(Run(job.get())) << job->message;
  EXPECT_EQ(READY, job->GetState());
  EXPECT_EQ(CONFLICT_FILE_EXISTS, job->conflict);
  EXPECT_EQ(3, job->fileSize);
  EXPECT_EQ("new content", Remote("a.txt"));
  EXPECT_EQ("", Remote(".#qz#a.txt"));

  auto fresh = PutJob("quote\"d name.txt", "q");
  ASSERT_TRUE(Run(fresh.get())) << fresh->message;
  EXPECT_EQ("q", Remote("quote\"d name.txt"));
}

TEST_F(Sftp, HostKeysAreRecordedAndAChangedKeyIsRefused) {
  std::string knownHosts = platform::KnownHostsFile();
  ::unlink(knownHosts.c_str());
  auto first = PutJob("k.txt", "one");
  ASSERT_TRUE(Run(first.get())) << first->message;
  std::string recorded = testservers::ReadFile(knownHosts);
  EXPECT_EQ(0u, recorded.find("[127.0.0.1]:" + std::to_string(server.Port()) + " ssh-ed25519 ")) << recorded;
  auto again = PutJob("k.txt", "one");  // a known host connects without a change
  ASSERT_TRUE(Run(again.get())) << again->message;
  EXPECT_EQ(recorded, testservers::ReadFile(knownHosts));

  ASSERT_TRUE(server.RestartWithNewHostKey());
  auto second = PutJob("k.txt", "two");
  EXPECT_FALSE(Run(second.get()));
  EXPECT_EQ(JOB_FAILED, second->GetState());
  EXPECT_TRUE(second->message.Contains("host key")) << second->message;
  EXPECT_EQ("one", Remote("k.txt"));
  EXPECT_EQ(recorded, testservers::ReadFile(knownHosts));
}

}  // namespace
