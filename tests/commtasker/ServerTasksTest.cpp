// The server tasks against real servers on loopback: proftpd (FTP and
// explicit FTPS) and OpenSSH's sshd (SFTP). Files, a folder and a buffer go
// up, are listed, come back, are renamed, given permissions and deleted;
// the zip task packs a download; listings with links or unsafe names fail
// their download cleanly.
#include "TestEnv.h"
#include "TestServers.h"
#include "EngineTasker.h"

#include "commtasker/CommTasker.h"
#include "commtasker/ServerTasks.h"

#include "ftpworker/FtpWorkerEngine.h"
#include "ftpworker/FtpWorkerMessages.h"
#include "ftpworker/ftpWorkerThreadPool.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = boost::filesystem;

// A server task is over once final with its engine jobs ended.
const EngineTasker::Until kUntil = EngineTasker::Until::FinalAndJobsEnded;

FolderEntry Entry(const std::string& name, uint64_t size, bool folder = false) {
  FolderEntry e;
  e.Set(wxString::FromUTF8(name.c_str()), size, wxDateTime::Now(), folder, false, -1, false);
  return e;
}

std::vector<std::string> ResultNames(CommTaskerDat& task, const std::string& action) {
  std::vector<std::string> names;
  TaskGuard lock(task);
  for (const auto& item : task.results)
    if (item->action == action) names.push_back(item->name.utf8_string());
  std::sort(names.begin(), names.end());
  return names;
}

// The same steps against one server: FTP, FTPS or SFTP.
// The record of a stand-in FTP server, passive, in the given protocol.
ServerRecord FtpRecord(const testservers::FtpServer& server, int protocol) {
  ServerRecord record;
  record.IDServer = 1;
  record.Url = "127.0.0.1";
  record.port = server.Port();
  record.ServerUser = server.User();
  record.ServerPass = server.Password();
  record.Protocol = protocol;
  record.PassiveMode = true;
  return record;
}

void RoundTrip(EngineTasker& tasker, const std::string& remote, const std::string& serverFolder) {
  std::string local = testenv::MakeTempDir("local");
  testenv::WriteFile(local + "/a.txt", "alpha");
  testenv::WriteFile(local + "/b.html", "<p>beta</p>");
  testenv::WriteFile(local + "/site/c.css", "body{}");

  // Upload: two files and a folder, names relative to the local folder.
  auto put = tasker.Run(11, [&](CommTaskerDat& t) {
    t.SetRemotePaths(wxString::FromUTF8(remote.c_str()), wxString());
    t.SetLocalPaths(wxString::FromUTF8(local.c_str()), wxString());
    t.files = {Entry("a.txt", 5), Entry("b.html", 11), Entry("site", 0, true)};
  });
  ASSERT_NE(put, nullptr) << tasker.lastError;
  EXPECT_EQ(put->GetState(), READY) << put->GetErrorText();
  EXPECT_EQ(ResultNames(*put, "add"), (std::vector<std::string>{"a.txt", "b.html", "site"}));
  if (!serverFolder.empty()) {
    EXPECT_EQ(testenv::ReadFile(serverFolder + "/a.txt"), "alpha");
    EXPECT_EQ(testenv::ReadFile(serverFolder + "/site/c.css"), "body{}");
  }

  // Listing.
  auto dir = tasker.Run(19, [&](CommTaskerDat& t) { t.SetRemotePaths(wxString::FromUTF8(remote.c_str()), ""); });
  ASSERT_NE(dir, nullptr);
  EXPECT_EQ(dir->GetState(), READY) << dir->GetErrorText();
  std::vector<std::string> listed;
  for (const FolderEntry& e : dir->files) listed.push_back(e.name.utf8_string() + (e.isFolder ? "/" : ""));
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"a.txt", "b.html", "site/"}));

  // Download back.
  std::string back = testenv::MakeTempDir("back");
  auto get = tasker.Run(4, [&](CommTaskerDat& t) {
    t.SetRemotePaths(wxString::FromUTF8(remote.c_str()), "");
    t.SetLocalPaths(wxString::FromUTF8(back.c_str()), "");
    t.files = {Entry("a.txt", 5), Entry("b.html", 11)};
  });
  ASSERT_NE(get, nullptr);
  EXPECT_EQ(get->GetState(), READY) << get->GetErrorText();
  EXPECT_EQ(testenv::ReadFile(back + "/a.txt"), "alpha");
  EXPECT_EQ(testenv::ReadFile(back + "/b.html"), "<p>beta</p>");

  // A folder that exists already: a warning, not a failure.
  auto mkd = tasker.Run(13, [&](CommTaskerDat& t) { t.SetRemotePaths(wxString::FromUTF8(remote.c_str()), "site"); });
  ASSERT_NE(mkd, nullptr);
  EXPECT_TRUE(mkd->GetState() == READY_WITH_WARNING || mkd->GetState() == READY) << mkd->GetErrorText();
  auto fresh = tasker.Run(13, [&](CommTaskerDat& t) { t.SetRemotePaths(wxString::FromUTF8(remote.c_str()), "new"); });
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetState(), READY) << fresh->GetErrorText();

  // Permissions.
  auto chmod = tasker.Run(18, [&](CommTaskerDat& t) {
    t.SetRemotePaths(wxString::FromUTF8(remote.c_str()), "a.txt");
    t.itemMode = "755";
  });
  ASSERT_NE(chmod, nullptr);
  EXPECT_EQ(chmod->GetState(), READY) << chmod->GetErrorText();
  {
    TaskGuard lock(*chmod);
    ASSERT_EQ(chmod->results.size(), 1u);
    EXPECT_EQ(chmod->results[0]->permissions.utf8_string(), "-rwxr-xr-x");
    EXPECT_EQ(chmod->results[0]->action, "chg");
  }
  if (!serverFolder.empty()) EXPECT_EQ(fs::status(serverFolder + "/a.txt").permissions() & 0777, 0755);
  // Digits that would carry a command never reach the server.
  bool started = true;
  tasker.Run(
      18,
      [&](CommTaskerDat& t) {
        t.SetRemotePaths(wxString::FromUTF8(remote.c_str()), "a.txt");
        t.itemMode = "755\r\nDELE b.html";
      },
      &started);
  EXPECT_FALSE(started);

  // Rename within the folder, then delete.
  auto rename = tasker.Run(14, [&](CommTaskerDat& t) {
    t.SetRemotePaths(wxString::FromUTF8(remote.c_str()), "b.html");
    t.SetLocalPaths(wxString(), "renamed.html");
    t.localFolder.clear();
  });
  ASSERT_NE(rename, nullptr);
  EXPECT_EQ(rename->GetState(), READY) << rename->GetErrorText();
  auto del =
      tasker.Run(15, [&](CommTaskerDat& t) { t.SetRemotePaths(wxString::FromUTF8(remote.c_str()), "renamed.html"); });
  ASSERT_NE(del, nullptr);
  EXPECT_EQ(del->GetState(), READY) << del->GetErrorText();
  if (!serverFolder.empty()) {
    EXPECT_FALSE(fs::exists(serverFolder + "/b.html"));
    EXPECT_FALSE(fs::exists(serverFolder + "/renamed.html"));
  }

  // A folder with its content.
  auto rmd = tasker.Run(17, [&](CommTaskerDat& t) { t.SetRemotePaths(wxString::FromUTF8(remote.c_str()), "site"); });
  ASSERT_NE(rmd, nullptr);
  EXPECT_EQ(rmd->GetState(), READY) << rmd->GetErrorText();
  if (!serverFolder.empty()) EXPECT_FALSE(fs::exists(serverFolder + "/site"));
  // A folder that is not there: the removal fails, it is no success.
  auto gone =
      tasker.Run(17, [&](CommTaskerDat& t) { t.SetRemotePaths(wxString::FromUTF8(remote.c_str()), "nothere"); });
  ASSERT_NE(gone, nullptr);
  EXPECT_GE(gone->GetState(), JOB_FAILED);
}

}  // namespace

TEST(ServerTasks, FtpAndFtpsRoundTrip) {
  testservers::FtpServer server;
  ASSERT_TRUE(server.Start(testenv::MakeTempDir("ftp"), true));
  setenv("LOOMSTEAD_CA_FILE", server.Cert().certFile.c_str(), 1);
  for (int protocol : {PROTOCOL_FTP, PROTOCOL_FTPS_TLS}) {
    SCOPED_TRACE(protocol);
    EngineTasker tasker(FtpRecord(server, protocol), kUntil);
    std::string folder = protocol == PROTOCOL_FTP ? "plain" : "secure";
    fs::create_directories(server.Root() + "/" + folder);
    RoundTrip(tasker, "/" + folder + "/", server.Root() + "/" + folder);
  }
  unsetenv("LOOMSTEAD_CA_FILE");
}

// Regression: the leading "/" of a remote folder was dropped, so on a
// server that does not lock its users into their home an absolute folder
// was looked for below the home folder, and "/" listed the home folder.
TEST(ServerTasks, AnAbsoluteFolderIsListedFromTheServersRoot) {
  testservers::FtpServer server;
  server.SetChroot(false);
  ASSERT_TRUE(server.Start(testenv::MakeTempDir("ftpnochroot"), false));
  testenv::WriteFile(server.Root() + "/home-marker.txt", "home");
  testenv::WriteFile(server.Root() + "/pub/a.txt", "a");
  EngineTasker tasker(FtpRecord(server, PROTOCOL_FTP), kUntil);
  auto list = [&](const std::string& folder) {
    std::vector<std::string> names;
    auto dir = tasker.Run(19, [&](CommTaskerDat& t) { t.SetRemotePaths(wxString::FromUTF8(folder.c_str()), ""); });
    EXPECT_NE(dir, nullptr) << tasker.lastError;
    if (!dir) return names;
    EXPECT_EQ(dir->GetState(), READY) << folder << ": " << dir->GetErrorText();
    for (const FolderEntry& e : dir->files) names.push_back(e.name.utf8_string());
    std::sort(names.begin(), names.end());
    return names;
  };
  EXPECT_EQ(list(server.Root() + "/pub/"), std::vector<std::string>{"a.txt"});
  // A relative folder is read from the login folder.
  EXPECT_EQ(list("pub/"), std::vector<std::string>{"a.txt"});
  // "/" is the server's root, not the home folder.
  std::vector<std::string> root = list("/");
  std::string names;
  for (const std::string& name : root) names += name + " ";
  EXPECT_TRUE(std::count(root.begin(), root.end(), "home-marker.txt") == 0) << names;
  EXPECT_TRUE(std::count(root.begin(), root.end(), "tmp") == 1) << names;
}

TEST(ServerTasks, SftpRoundTrip) {
  testservers::SftpServer server;
  if (!server.Start(testenv::MakeTempDir("sftp"))) GTEST_SKIP() << "sshd could not be started here";
  ServerRecord record;
  record.IDServer = -1;  // key login: no password to ask for
  record.Url = server.User() + "@127.0.0.1";
  record.port = server.Port();
  record.Protocol = PROTOCOL_SFTP;
  EngineTasker tasker(record, kUntil);
  std::string folder = server.WritableFolder() + "tasks";
  fs::create_directories(folder);
  RoundTrip(tasker, folder + "/", folder);
}

TEST(ServerTasks, ZipTaskPacksADownloadAndDownloadsRefuseLinksAndUnsafeNames) {
  testservers::FtpServer server;
  ASSERT_TRUE(server.Start(testenv::MakeTempDir("ftpzip"), false));
  testenv::WriteFile(server.Root() + "/pack/one.txt", "1");
  testenv::WriteFile(server.Root() + "/pack/two.txt", "22");
  testenv::WriteFile(server.Root() + "/pack/sub/three.txt", "333");
  EngineTasker tasker(FtpRecord(server, PROTOCOL_FTP), kUntil);

  std::string out = testenv::MakeTempDir("zipout");
  auto zip = tasker.Run(3, [&](CommTaskerDat& t) {
    t.SetRemotePaths("/pack/", "");
    t.SetLocalPaths(wxString::FromUTF8(out.c_str()), "pack.zip");
    t.files = {Entry("one.txt", 1), Entry("two.txt", 2), Entry("sub", 0, true)};
  });
  ASSERT_NE(zip, nullptr) << tasker.lastError;
  EXPECT_EQ(zip->GetState(), READY) << zip->GetErrorText();
  std::string listing = out + "/list.txt";
  ASSERT_EQ(testservers::RunProgram({"/usr/bin/unzip", "-l", out + "/pack.zip"}, testwait::kEventWaitMs, listing), 0);
  std::string names = testenv::ReadFile(listing);
  for (const char* name : {"one.txt", "two.txt", "three.txt"}) EXPECT_NE(names.find(name), std::string::npos) << names;
  EXPECT_EQ(names.find(".."), std::string::npos);

  // A zip target that cannot be made fails the task at once.
  bool started = true;
  tasker.Run(
      3,
      [&](CommTaskerDat& t) {
        t.SetRemotePaths("/pack/", "");
        t.SetLocalPaths("/nonexistent-folder-for-sure", "x.zip");
        t.files = {Entry("one.txt", 1)};
      },
      &started);
  EXPECT_FALSE(started);

  // A link cannot be downloaded; a name from a listing never leaves the
  // local folder.
  FolderEntry link = Entry("link -> one.txt", 0);
  link.SetPermissions("lrwxrwxrwx");
  tasker.Run(
      4,
      [&](CommTaskerDat& t) {
        t.SetRemotePaths("/pack/", "");
        t.SetLocalPaths(wxString::FromUTF8(out.c_str()), "");
        t.files = {link};
      },
      &started);
  EXPECT_FALSE(started);
  EXPECT_NE(tasker.lastError.find("symbolic links"), std::string::npos) << tasker.lastError;
  tasker.Run(
      4,
      [&](CommTaskerDat& t) {
        t.SetRemotePaths("/pack/", "");
        t.SetLocalPaths(wxString::FromUTF8(out.c_str()), "");
        t.files = {Entry("..", 1)};
      },
      &started);
  EXPECT_FALSE(started);
  EXPECT_FALSE(fs::exists(fs::path(out).parent_path() / "one.txt"));
}
