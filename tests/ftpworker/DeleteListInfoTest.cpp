// Delete, raw listing and info commands against proftpd (command log) and a
// scripted pyftpdlib server that answers like older or odder servers.
#include "EngineTestSupport.h"
#include "TestEnv.h"
#include "TestServers.h"

#include "ftpWorkerCmd_DELE.h"
#include "ftpWorkerCmd_INFO.h"
#include "ftpWorkerCmd_RDIR.h"

#include <gtest/gtest.h>

#include <utime.h>

#include <algorithm>
#include <filesystem>

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

bool Has(const std::vector<std::string>& list, const std::string& line) {
  return std::find(list.begin(), list.end(), line) != list.end();
}

std::unique_ptr<ftpWorkerMsg> MakeJob(int type, const std::string& folderUrl, const std::string& name,
                                      unsigned options = 0) {
  std::unique_ptr<ftpWorkerMsg> job(new ftpWorkerMsg(1, nullptr, options | FTP_OPT_PASSIVE));
  job->type = type;
  job->protocol = PROTOCOL_FTP;
  job->SetRemoteDir(wxString::FromUTF8(folderUrl));
  job->remoteName = wxString::FromUTF8(name);
  return job;
}

// The info query as the upload runs it: outcome, size and time.
struct InfoOutcome {
  int result;
  int64_t size = -1;
  int64_t time = -1;
};
InfoOutcome Query(ftpWorkerMsg* job, bool record) {
  FtpCurlInfo info(nullptr);
  ftpWorkerCmdInfo command(&info);
  InfoOutcome out{0};
  if (!command.Init(job, nullptr, nullptr, "")) return out;
  out.result = command.Query(record, &out.size, &out.time);
  return out;
}

class FtpDeleteListInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start(testenv::MakeTempDir("ftp"), false));
    testservers::WriteFile(server.Root() + "/x.txt", std::string(2048, 'x'));
    fs::create_directories(server.Root() + "/dir");
  }
  std::unique_ptr<ftpWorkerMsg> Job(int type, const std::string& name, unsigned options = 0) {
    return MakeJob(type, server.UrlWithLogin(), name, options);
  }
  template <class Command>
  bool Run(ftpWorkerMsg* job) { return enginetest::RunCommand<Command>(job); }
  testservers::FtpServer server;
};

TEST_F(FtpDeleteListInfo, DeleteRemovesTheFileOrKeepsTheServersReply) {
  auto blank = Job(FTP_JOB_DELE, "   ");
  EXPECT_TRUE(Run<ftpWorkerCmdDele>(blank.get()));
  EXPECT_EQ(READY, blank->GetState());
  auto existing = Job(FTP_JOB_DELE, "x.txt");
  EXPECT_TRUE(Run<ftpWorkerCmdDele>(existing.get())) << existing->message;
  EXPECT_FALSE(fs::exists(server.Root() + "/x.txt"));
  auto commands = server.Commands();
  EXPECT_EQ(
      1, std::count_if(commands.begin(), commands.end(), [](const std::string& c) { return c.rfind("DELE", 0) == 0; }));

  auto missing = Job(FTP_JOB_DELE, "nope.txt");
  EXPECT_FALSE(Run<ftpWorkerCmdDele>(missing.get()));
  EXPECT_EQ(JOB_FAILED, missing->GetState());
  EXPECT_TRUE(missing->message.StartsWith("[550] nope.txt")) << missing->message;
}

TEST_F(FtpDeleteListInfo, ListingSendsLibcurlsCommandOrTheHiddenFilesOne) {
  auto plain = Job(FTP_JOB_RDIR, "");
  EXPECT_TRUE(Run<ftpWorkerCmdRdir>(plain.get())) << plain->message;
  EXPECT_TRUE(plain->message.Contains(" x.txt")) << plain->message;
  EXPECT_TRUE(Has(server.Commands(), "LIST"));
  EXPECT_FALSE(Has(server.Commands(), "LIST -a"));

  server.ClearCommands();
  testservers::WriteFile(server.Root() + "/.htaccess", "h");
  auto hidden = Job(FTP_JOB_RDIR, "", FTP_OPT_SHOW_HIDDEN);
  EXPECT_TRUE(Run<ftpWorkerCmdRdir>(hidden.get())) << hidden->message;
  EXPECT_TRUE(Has(server.Commands(), "LIST -a"));
  EXPECT_TRUE(hidden->message.Contains(".htaccess"));
}

TEST_F(FtpDeleteListInfo, InfoTellsFilesFoldersAndMissingNamesApart) {
  struct utimbuf times {};
  times.actime = times.modtime = 1358242200;  // 2013-01-15 09:30:00 UTC
  ASSERT_EQ(0, ::utime((server.Root() + "/x.txt").c_str(), &times));
  auto file = Job(FTP_JOB_INFO, "x.txt");
  InfoOutcome found = Query(file.get(), true);
  EXPECT_EQ(CONFLICT_FILE_EXISTS, found.result);
  EXPECT_EQ(2048, found.size);
  EXPECT_EQ(1358242200, found.time);  // MDTM is UTC
  EXPECT_EQ(CONFLICT_FILE_EXISTS, file->conflict);
  EXPECT_EQ(2048, file->fileSize);
  EXPECT_EQ(int64_t(1358242200) * 1000, file->fileTime);

  // proftpd: "550 dir: not a regular file".
  auto folder = Job(FTP_JOB_INFO, "dir");
  EXPECT_EQ(CONFLICT_NAME_EXISTS, Query(folder.get(), true).result);
  auto upload = Job(FTP_JOB_PUT, "dir");
  EXPECT_EQ(CONFLICT_NO_FILE, Query(upload.get(), true).result);

  auto missing = Job(FTP_JOB_INFO, "nothing.txt");
  EXPECT_EQ(CONFLICT_NO_FILE, Query(missing.get(), true).result);
  EXPECT_EQ(CONFLICT_NO_FILE, missing->conflict);
}

class ScriptedServer : public ::testing::Test {
 protected:
  void Start(const std::vector<std::string>& extra) {
    ASSERT_TRUE(server.Start(testenv::MakeTempDir("scripted"), extra));
    fs::create_directories(server.Root() + "/empty");
    testservers::WriteFile(server.Root() + "/a.txt", "aaaa");
  }
  std::string Url() const { return server.UrlWithLogin(); }
  std::string Log() const {
    std::string all;
    for (const std::string& line : server.Commands()) all += line + "\n";
    return all;
  }
  testservers::ScriptedFtpServer server;
};

TEST_F(ScriptedServer, InfoFallsBackToTheListingWhenSizeIsUnknown) {
  Start({"--reply", "SIZE=500 Unknown command"});
  auto job = MakeJob(FTP_JOB_INFO, Url(), "a.txt");
  EXPECT_EQ(CONFLICT_NAME_EXISTS, Query(job.get(), false).result);
  std::string commands = Log();
  EXPECT_NE(std::string::npos, commands.find("SIZE a.txt"));
  EXPECT_NE(std::string::npos, commands.find("LIST a.txt"));
}

TEST_F(ScriptedServer, AnEmptyHiddenListingOfTnftpdIsExplained) {
  Start({"--banner", "tnftpd 20100324+GSSAPI ready."});
  auto job = MakeJob(FTP_JOB_RDIR, Url() + "empty/", "", FTP_OPT_SHOW_HIDDEN);
  FtpCurlInfo info(nullptr);
  ftpWorkerCmdRdir command(&info);
  EXPECT_FALSE(command.Run(job.get(), nullptr, nullptr, ""));
  EXPECT_EQ(-1, job->curlCode);
  EXPECT_EQ(JOB_FAILED, job->GetState());
  EXPECT_TRUE(job->message.StartsWith("Received an empty directory listing.")) << job->message;
  EXPECT_NE(std::string::npos, Log().find("LIST -a"));
}

}  // namespace
