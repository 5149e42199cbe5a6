// Folder and file names with characters that mean something in an address
// ("#", "?", "%"), blanks and non-ASCII letters, over FTP, FTPS and SFTP:
// an upload (through a temporary name), a download and a delete reach the
// file the name says, and nothing lands anywhere else on the server.
#include "EngineTestSupport.h"
#include "TestEnv.h"
#include "TestServers.h"

#include "ftpWorkerCmd_DELE.h"
#include "ftpWorkerCmd_GET.h"
#include "ftpWorkerCmd_PUT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

struct NameCase {
  const char* folder;
  const char* file;
};

// Regression: "#" cut every FTP and SFTP address, so an upload into "C#/"
// failed, or with a temporary name ended READY with the file at the root.
const NameCase kNames[] = {
    {"C#", "a#b.txt"},
    {"what?", "q?x=1.txt"},
    {"100%", "50%25 off.txt"},
    {"my site", "a b.txt"},
    {"Gr\xc3\xbc\xc3\x9f" "e", "\xc3\xb1" "and\xc3\xba \xe2\x82\xac.txt"},
    {"#?% \xc3\xa4", "#1?%2F \xc3\xbc.txt"},
};

// Every file and folder below root, relative, sorted.
std::vector<std::string> Tree(const std::string& root) {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    out.push_back(fs::relative(entry.path(), root).string() + (entry.is_directory() ? "/" : ""));
  std::sort(out.begin(), out.end());
  return out;
}

bool RunCommand(ftpWorkerCmdBase& command, ftpWorkerMsg* job) { return command.Run(job, nullptr, nullptr, ""); }

// Runs the three commands for every name below folderUrl, whose files the
// test sees at serverRoot.
void RoundTripNames(int protocol, const std::string& folderUrl, const std::string& serverRoot) {
  std::string local = testenv::MakeTempDir("names-local");
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(std::string(c.folder) + " / " + c.file);
    fs::create_directories(serverRoot + c.folder);
    std::string data = std::string("bytes of ") + c.file;
    testservers::WriteFile(local + "/source", data);
    auto job = [&](int type) {
      std::unique_ptr<ftpWorkerMsg> j(new ftpWorkerMsg(1, nullptr, FTP_OPT_PASSIVE | FTP_OPT_TEMP_NAME));
      j->type = type;
      j->protocol = protocol;
      j->SetRemoteDir(wxString::FromUTF8(folderUrl + c.folder + "/"));
      j->remoteName = wxString::FromUTF8(c.file);
      return j;
    };
    FtpCurlInfo info(nullptr);
    info.SetUseTempName(true);

    auto put = job(FTP_JOB_PUT);
    put->localPath = wxString::FromUTF8(local + "/source");
    put->conflict = CONFLICT_NAME_EXISTS;
    {
      ftpWorkerCmdPut command(&info);
      EXPECT_TRUE(RunCommand(command, put.get())) << put->message;
    }
    EXPECT_EQ(READY, put->GetState()) << put->message;
    EXPECT_EQ(data, testservers::ReadFile(serverRoot + c.folder + "/" + c.file));
    EXPECT_EQ(Tree(serverRoot),
              (std::vector<std::string>{std::string(c.folder) + "/", std::string(c.folder) + "/" + c.file}));

    auto get = job(FTP_JOB_GET);
    get->localPath = wxString::FromUTF8(local + "/back");
    {
      ftpWorkerCmdGet command(&info);
      EXPECT_TRUE(RunCommand(command, get.get())) << get->message;
    }
    EXPECT_EQ(data, testservers::ReadFile(local + "/back"));
    ::unlink((local + "/back").c_str());

    auto dele = job(FTP_JOB_DELE);
    {
      ftpWorkerCmdDele command(&info);
      EXPECT_TRUE(RunCommand(command, dele.get())) << dele->message;
    }
    EXPECT_EQ(Tree(serverRoot), (std::vector<std::string>{std::string(c.folder) + "/"}));
    fs::remove_all(serverRoot + c.folder);
  }
}

TEST(RemoteNames, FtpAndFtpsPutTheBytesWhereTheNameSays) {
  testservers::FtpServer server;
  ASSERT_TRUE(server.Start(testenv::MakeTempDir("ftp"), true));
  FtpWorkerEngine::SetCaFile(wxString::FromUTF8(server.Cert().certFile));
  for (int protocol : {PROTOCOL_FTP, PROTOCOL_FTPS_TLS}) {
    SCOPED_TRACE(protocol);
    RoundTripNames(protocol, server.UrlWithLogin(), server.Root() + "/");
  }
  FtpWorkerEngine::SetCaFile(wxString());
}

TEST(RemoteNames, SftpPutsTheBytesWhereTheNameSays) {
  testservers::SftpServer server;
  ASSERT_TRUE(server.Start(testenv::MakeTempDir("sftp")));
  RoundTripNames(PROTOCOL_SFTP, server.UrlBase() + server.WritableFolder(), server.WritableFolder());
}

}  // namespace
