// Folder commands (make, remove with and without content, rename,
// permissions) and the folder upload, against proftpd with its command log
// and OpenSSH's sftp server.
#include "EngineTestSupport.h"
#include "TestEnv.h"
#include "TestServers.h"

#include "ftpWorkerCmd_CHMOD.h"
#include "ftpWorkerCmd_DELE.h"
#include "ftpWorkerCmd_MKD.h"
#include "ftpWorkerCmd_PUTFOLDER.h"
#include "ftpWorkerCmd_RMD.h"
#include "ftpWorkerCmd_RN.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <thread>

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

// Returns the position of the first entry equal to command, or -1 when it is absent. The tests
// compare two positions to check the order of sending: DELE at 3 and RMD at 5 gives 3 < 5.
long Index(const std::vector<std::string>& list, const std::string& command) {
  auto it = std::find(list.begin(), list.end(), command);
  return it == list.end() ? -1 : it - list.begin();
}

// Keeps the permission bits together with the setuid, setgid and sticky bits (mask 07777), so
// chmod 755 reads back as 0755. A path that cannot be stat'ed gives -1, which matches no expected
// mode.
int Mode(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// Runs commands straight on a handle of their own, with no engine or pool, against a plain FTP
// server (TLS off) started in a fresh temporary folder for each test.
class FtpFolderCommands : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.Start(testenv::MakeTempDir("ftp"), false)); }
  // Every job gets number 1 and passive mode. Its folder URL carries the login and the optional
  // folder, which is relative to the server's root.
  std::unique_ptr<ftpWorkerMsg> Job(int type, const std::string& name, const std::string& folder = "") {
    std::unique_ptr<ftpWorkerMsg> job(new ftpWorkerMsg(1, nullptr, FTP_OPT_PASSIVE));
    job->type = type;
    job->protocol = PROTOCOL_FTP;
    job->SetRemoteDir(wxString::FromUTF8(server.UrlWithLogin() + folder));
    job->remoteName = wxString::FromUTF8(name);
    return job;
  }
  // The rmd command alone takes the with-content switch. if constexpr keeps that call out of the
  // other command types, which need not have the method.
  template <class Command>
  bool Run(ftpWorkerMsg* job, bool withContent = false) {
    FtpCurlInfo info(nullptr);
    Command command(&info);
    if constexpr (std::is_same<Command, ftpWorkerCmdRmd>::value) command.SetWithContent(withContent);
    return command.Run(job, nullptr, nullptr, "");
  }
  // Maps a path on the server onto the local disk, so each test can check the effect of a command
  // on the files themselves.
  std::string Root(const std::string& path = "") { return server.Root() + "/" + path; }
  testservers::FtpServer server;
};

TEST_F(FtpFolderCommands, PermissionsAreSetAndOnlyDigitsAreSent) {
  testservers::WriteFile(Root("index.html"), "x");
  ::chmod(Root("index.html").c_str(), 0644);
  auto job = Job(FTP_JOB_CHMOD, "index.html");
  job->localPath = "755";
  EXPECT_TRUE(Run<ftpWorkerCmdChmod>(job.get())) << job->message;
  EXPECT_EQ(READY, job->GetState());
  auto commands = server.Commands();  // proftpd logs the SITE verb twice
  EXPECT_TRUE(std::any_of(commands.begin(), commands.end(), [](const std::string& c) {
    return c.rfind("SITE ", 0) == 0 && c.find("CHMOD 755 index.html") != std::string::npos;
  }));
  EXPECT_EQ(0755, Mode(Root("index.html")));

  // Four bad modes: a line break followed by a second command, a symbolic mode, too few digits and
  // too many. Each must fail before any command reaches the server, which the empty log proves,
  // and the file stays.
  for (const char* mode : {"755 x\r\nDELE index.html", "u+x", "75", "99999"}) {
    SCOPED_TRACE(mode);
    server.ClearCommands();
    auto bad = Job(FTP_JOB_CHMOD, "index.html");
    bad->localPath = wxString::FromUTF8(mode);
    EXPECT_FALSE(Run<ftpWorkerCmdChmod>(bad.get()));
    EXPECT_EQ(JOB_FAILED, bad->GetState());
    EXPECT_TRUE(server.Commands().empty());
  }
  EXPECT_TRUE(fs::exists(Root("index.html")));
}

// Without the content switch only RMD is sent. Progress counts items, not bytes: one folder gives
// a total of 1 and 1 done.
TEST_F(FtpFolderCommands, RemovingAnEmptyFolderSendsNoListing) {
  fs::create_directories(Root("old"));
  auto job = Job(FTP_JOB_RMD, "old");
  EXPECT_TRUE(Run<ftpWorkerCmdRmd>(job.get())) << job->message;
  auto commands = server.Commands();
  EXPECT_NE(-1, Index(commands, "RMD old"));
  EXPECT_EQ(-1, Index(commands, "LIST"));
  // bytesTotal and bytesDone hold item counts here.
  EXPECT_EQ(1, job->bytesTotal);
  EXPECT_EQ(1, job->bytesDone);
  EXPECT_FALSE(fs::exists(Root("old")));
}

TEST_F(FtpFolderCommands, RemovingWithContentGoesDepthFirst) {
  fs::create_directories(Root("old/img"));
  testservers::WriteFile(Root("old/img/b.png"), "b");
  testservers::WriteFile(Root("old/a.txt"), "a");
  // A link is removed as a link; what it points to stays.
  std::string outside = testenv::MakeTempDir("outside");
  testservers::WriteFile(outside + "/keep.txt", "keep");
  fs::create_directory_symlink(outside, Root("old/link"));
  auto job = Job(FTP_JOB_RMD_CONTENT, "old");
  StateRecorder recorder;
  recorder.Attach(job.get());
  EXPECT_TRUE(Run<ftpWorkerCmdRmd>(job.get(), true)) << job->message;
  EXPECT_EQ(READY, job->GetState());
  EXPECT_FALSE(fs::exists(Root("old")));
  EXPECT_EQ("keep", testservers::ReadFile(outside + "/keep.txt"));
  auto commands = server.Commands();
  // Depth first: a folder's entries go before the folder itself, at every level.
  EXPECT_LT(Index(commands, "DELE b.png"), Index(commands, "RMD img"));
  EXPECT_LT(Index(commands, "RMD img"), Index(commands, "RMD old"));
  EXPECT_LT(Index(commands, "DELE a.txt"), Index(commands, "RMD old"));
  EXPECT_NE(-1, Index(commands, "DELE link"));
  EXPECT_EQ(5, job->bytesTotal);  // old, its 3 entries, the 1 entry of img
  EXPECT_EQ(5, job->bytesDone);
  // The walk notifies its progress. The recorder knows the job under number 1, the number Job()
  // gives it.
  EXPECT_GT(recorder.Count(1, JOB_TRANSFERRING), 0);
}

TEST_F(FtpFolderCommands, AFailedRemovalEndsFailedWithTheServersReply) {
  // Without hidden entries the folder looks empty; the server refuses.
  fs::create_directories(Root("hidden"));
  testservers::WriteFile(Root("hidden/.htaccess"), "x");
  auto job = Job(FTP_JOB_RMD_CONTENT, "hidden");
  EXPECT_FALSE(Run<ftpWorkerCmdRmd>(job.get(), true));
  EXPECT_EQ(JOB_FAILED, job->GetState());
  // The failure message starts with the server's reply code in brackets.
  EXPECT_TRUE(job->message.StartsWith("[550]")) << job->message;
  EXPECT_TRUE(fs::exists(Root("hidden/.htaccess")));

  // With them it goes.
  auto shown = Job(FTP_JOB_RMD_CONTENT, "hidden");
  // The hidden-entries option lets the listing show .htaccess, so the file is deleted before its
  // folder.
  shown->options |= FTP_OPT_SHOW_HIDDEN;
  EXPECT_TRUE(Run<ftpWorkerCmdRmd>(shown.get(), true)) << shown->message;
  EXPECT_FALSE(fs::exists(Root("hidden")));

  // A file that cannot be deleted stops the walk in a final state.
  fs::create_directories(Root("locked/sub"));
  testservers::WriteFile(Root("locked/sub/f.txt"), "x");
  auto locked = Job(FTP_JOB_RMD_CONTENT, "locked");
  // Owner read and exec but no write on sub, so f.txt cannot be deleted. The permissions are
  // restored right after the run, before any check, so the tree stays removable whatever the
  // outcome.
  fs::permissions(Root("locked/sub"), fs::perms::owner_read | fs::perms::owner_exec);
  bool ok = Run<ftpWorkerCmdRmd>(locked.get(), true);
  fs::permissions(Root("locked/sub"), fs::perms::owner_all);
  EXPECT_FALSE(ok);
  EXPECT_EQ(JOB_FAILED, locked->GetState());
  // The message names the item's URL with its login masked as ***:***.
  EXPECT_TRUE(locked->message.StartsWith("Failed to delete (21) ftp://***:***@")) << locked->message.utf8_string();
  EXPECT_TRUE(fs::exists(Root("locked/sub/f.txt")));
}

// An existing folder counts as success with a name conflict, and no MKD is sent. A file of that
// name, or a missing parent, makes the server refuse.
TEST_F(FtpFolderCommands, MakeFolderAcceptsOnlyAFolderThatIsReallyThere) {
  fs::create_directories(Root("www/there"));
  testservers::WriteFile(Root("www/afile"), "x");

  auto exists = Job(FTP_JOB_MKD, "there", "www/");
  EXPECT_TRUE(Run<ftpWorkerCmdMkd>(exists.get())) << exists->message;
  EXPECT_EQ(CONFLICT_NAME_EXISTS, exists->conflict);
  EXPECT_EQ("Remote directory \"there\" already exists.", exists->message);
  EXPECT_EQ(-1, Index(server.Commands(), "MKD there"));

  auto fresh = Job(FTP_JOB_MKD, "new", "www/");
  EXPECT_TRUE(Run<ftpWorkerCmdMkd>(fresh.get())) << fresh->message;
  EXPECT_TRUE(fs::is_directory(Root("www/new")));

  // A file of that name, or a missing parent: the 550 is a failure.
  for (const char* name : {"afile", "nope/new"}) {
    SCOPED_TRACE(name);
    auto refused = Job(FTP_JOB_MKD, name, "www/");
    EXPECT_FALSE(Run<ftpWorkerCmdMkd>(refused.get()));
    EXPECT_EQ(JOB_FAILED, refused->GetState());
    EXPECT_TRUE(refused->message.StartsWith(wxString("Ftp response 550 on Create Directory \"") + name))
        << refused->message;
  }

  // A name that carries a line break and a second command is refused: afile stays, and no DELE
  // shows in the log.
  server.ClearCommands();
  auto injected = Job(FTP_JOB_MKD, "x\r\nDELE afile", "www/");
  EXPECT_FALSE(Run<ftpWorkerCmdMkd>(injected.get()));
  EXPECT_EQ(JOB_FAILED, injected->GetState());
  EXPECT_TRUE(fs::exists(Root("www/afile")));
  EXPECT_EQ(-1, Index(server.Commands(), "DELE afile"));
}

TEST_F(FtpFolderCommands, RenameReplacesMovesAndTracesItsCommands) {
  testservers::WriteFile(Root("a.txt"), "a");
  testservers::WriteFile(Root("b.txt"), "old b");
  fs::create_directories(Root("sub"));

  // With a name conflict set, the target is deleted first, then RNFR and RNTO replace it.
  auto replace = Job(FTP_JOB_RENAME, "b.txt");
  replace->localPath = "a.txt";
  replace->conflict = CONFLICT_NAME_EXISTS;
  EXPECT_TRUE(Run<ftpWorkerCmdRename>(replace.get())) << replace->message;
  auto commands = server.Commands();
  EXPECT_LT(Index(commands, "DELE b.txt"), Index(commands, "RNFR a.txt"));
  EXPECT_LT(Index(commands, "RNFR a.txt"), Index(commands, "RNTO b.txt"));
  EXPECT_EQ("a", testservers::ReadFile(Root("b.txt")));

  // A target with a folder in it moves the file there. RNTO names it from the root of the login,
  // as /sub/c.txt.
  auto move = Job(FTP_JOB_RENAME, "sub/c.txt");
  move->localPath = "b.txt";
  EXPECT_TRUE(Run<ftpWorkerCmdRename>(move.get())) << move->message;
  EXPECT_NE(-1, Index(server.Commands(), "RNTO /sub/c.txt"));
  EXPECT_EQ("a", testservers::ReadFile(Root("sub/c.txt")));

  // A missing source ends failed with the server's 550 reply in brackets.
  auto missing = Job(FTP_JOB_RENAME, "d.txt");
  missing->localPath = "nothing.txt";
  EXPECT_FALSE(Run<ftpWorkerCmdRename>(missing.get()));
  EXPECT_EQ(JOB_FAILED, missing->GetState());
  EXPECT_TRUE(missing->message.StartsWith("[550]")) << missing->message;
}

// Regression: rename sent any name: "../x" went out as "RNTO /../x" and the
// file left its folder. Absolute paths, as the rename task passes them, stay
// allowed.
TEST_F(FtpFolderCommands, RenameRefusesNamesThatLeaveTheirFolder) {
  testservers::WriteFile(Root("a.txt"), "a");
  // Refused pairs: parent steps written with slashes or backslashes, a line break, an empty name
  // on either side, and a "." segment in an absolute path.
  struct Case {
    const char* from;
    const char* to;
  } refused[] = {{"a.txt", "../x.txt"},
                 {"a.txt", "/../x.txt"},
                 {"a.txt", "sub/../../x.txt"},
                 {"../a.txt", "b.txt"},
                 {"a.txt", "b\\..\\x.txt"},
                 {"a.txt", "b.txt\r\nDELE a.txt"},
                 {"a.txt", ""},
                 {"", "b.txt"},
                 {"/sub/./a.txt", "/b.txt"}};
  // For each pair the job fails with "not allowed", and neither an RN command nor a DELE reaches
  // the server.
  for (const Case& c : refused) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    server.ClearCommands();
    auto job = Job(FTP_JOB_RENAME, c.to);
    job->localPath = wxString::FromUTF8(c.from);
    EXPECT_FALSE(Run<ftpWorkerCmdRename>(job.get()));
    EXPECT_EQ(JOB_FAILED, job->GetState());
    EXPECT_TRUE(job->message.Contains("not allowed")) << job->message;
    for (const std::string& command : server.Commands())
      EXPECT_TRUE(command.rfind("RN", 0) != 0 && command.rfind("DELE", 0) != 0) << command;
  }
  EXPECT_EQ("a", testservers::ReadFile(Root("a.txt")));

  // Absolute paths that stay inside the tree still rename.
  fs::create_directories(Root("sub"));
  auto absolute = Job(FTP_JOB_RENAME, "/sub/b.txt");
  absolute->localPath = "/a.txt";
  EXPECT_TRUE(Run<ftpWorkerCmdRename>(absolute.get())) << absolute->message;
  EXPECT_EQ("a", testservers::ReadFile(Root("sub/b.txt")));
}

// The same commands over explicit TLS: the quote commands travel on the
// encrypted control connection.
TEST(FtpsFolderCommands, MakeRenameAndRemoveOverExplicitTls) {
  // The second argument switches TLS on for the control connection.
  testservers::FtpServer server;
  ASSERT_TRUE(server.Start(testenv::MakeTempDir("ftps"), true));
  // Points verification at the test server's certificate. It is set through a static call, so it
  // is cleared again once the test is done.
  FtpWorkerEngine::SetCaFile(wxString::FromUTF8(server.Cert().certFile));
  auto job = [&](int type, const std::string& name) {
    std::unique_ptr<ftpWorkerMsg> j(new ftpWorkerMsg(1, nullptr, FTP_OPT_PASSIVE));
    j->type = type;
    j->protocol = PROTOCOL_FTPS_TLS;
    j->SetRemoteDir(wxString::FromUTF8(server.UrlWithLogin()));
    j->remoteName = wxString::FromUTF8(name);
    return j;
  };
  // The three commands share one handle. Each is built in a scope of its own and destroyed before
  // the next one is made.
  FtpCurlInfo info(nullptr);
  auto mkd = job(FTP_JOB_MKD, "secure");
  {
    ftpWorkerCmdMkd c(&info);
    EXPECT_TRUE(c.Run(mkd.get(), nullptr, nullptr, "")) << mkd->message;
  }
  EXPECT_TRUE(fs::is_directory(server.Root() + "/secure"));
  testservers::WriteFile(server.Root() + "/secure/f.txt", "f");
  auto rename = job(FTP_JOB_RENAME, "renamed");
  rename->localPath = "secure";
  {
    ftpWorkerCmdRename c(&info);
    EXPECT_TRUE(c.Run(rename.get(), nullptr, nullptr, "")) << rename->message;
  }
  auto rmd = job(FTP_JOB_RMD_CONTENT, "renamed");
  {
    ftpWorkerCmdRmd c(&info);
    c.SetWithContent(true);
    EXPECT_TRUE(c.Run(rmd.get(), nullptr, nullptr, "")) << rmd->message;
  }
  EXPECT_FALSE(fs::exists(server.Root() + "/renamed"));
  auto commands = server.Commands();
  // AUTH TLS in the log shows the connection was upgraded explicitly.
  EXPECT_NE(-1, Index(commands, "AUTH TLS"));
  EXPECT_NE(-1, Index(commands, "RNTO renamed"));
  FtpWorkerEngine::SetCaFile(wxString());
}

// Adds an engine, because the folder upload command is built with one. The local tree holds
// a.html, css/s.css, a hidden file and a link back to its parent folder.
class FolderUpload : public FtpFolderCommands {
 protected:
  void SetUp() override {
    FtpFolderCommands::SetUp();
    engine = MakeFastEngine();
    local = testenv::MakeTempDir("local") + "/site";
    fs::create_directories(local + "/css");
    testservers::WriteFile(local + "/a.html", "<p>a</p>");
    testservers::WriteFile(local + "/css/s.css", "p{}");
    testservers::WriteFile(local + "/.hidden", "h");
    fs::create_directory_symlink("..", local + "/css/loop");  // would never end if followed
    // The remote parent folder www exists before the upload.
    fs::create_directories(Root("www"));
  }
  void TearDown() override { engine.reset(); }
  std::unique_ptr<FtpWorkerEngine> engine;
  std::string local;
};

// Goes through the engine. The struct is shared with the job callback through userData and guarded
// by its own mutex.
TEST_F(FolderUpload, TreeIsMadeLevelByLevelAndFilesAreQueued) {
  struct Queued {
    std::mutex lock;
    std::vector<std::string> puts;
    std::map<unsigned, int> states;
    std::condition_variable cv;
    FtpWorkerEngine* engine;
  } queued;
  queued.engine = engine.get();
  ftpWorkerMsg* job = new ftpWorkerMsg(engine->NextJobNumber(), nullptr, FTP_OPT_PASSIVE);
  job->type = FTP_JOB_PUTFOLDER;
  job->protocol = PROTOCOL_FTP;
  job->serverId = 1;
  job->SetRemoteDir(wxString::FromUTF8(server.UrlWithLogin() + "www/"));
  job->remoteName = "site";
  job->localPath = wxString::FromUTF8(local);
  job->userData = &queued;
  job->callback = [](unsigned number, void* data) {
    Queued* q = static_cast<Queued*>(data);
    ftpWorkerMsg* j = q->engine->FindJob(number);
    if (!j) return;
    std::lock_guard<std::mutex> hold(q->lock);
    if (j->type == FTP_JOB_PUT && !q->states.count(number))
      q->puts.push_back((j->remoteUrl.AfterFirst('@').AfterFirst('/') + j->remoteName).utf8_string());
    q->states[number] = j->GetState();
    q->cv.notify_all();
  };
  unsigned number = engine->AddJob(job);
  {
    std::unique_lock<std::mutex> hold(queued.lock);
    // Three finished jobs are awaited: the folder job and its two file uploads.
    ASSERT_TRUE(queued.cv.wait_for(hold, std::chrono::milliseconds(testwait::kEventWaitMs), [&] {
      int done = 0;
      for (auto& s : queued.states) done += s.second >= READY;
      return done >= 3;
    }));
    EXPECT_EQ(READY, queued.states[number]) << job->message;
    // The file in css is queued before a.html.
    EXPECT_EQ(queued.puts, (std::vector<std::string>{"www/site/css/s.css", "www/site/a.html"}));
  }
  EXPECT_EQ(2, job->bytesDone);
  EXPECT_EQ(1, job->bytesTransferred);
  EXPECT_EQ("<p>a</p>", testservers::ReadFile(Root("www/site/a.html")));
  EXPECT_EQ("p{}", testservers::ReadFile(Root("www/site/css/s.css")));
  // Without the hidden-entries option, .hidden is not uploaded.
  EXPECT_FALSE(fs::exists(Root("www/site/.hidden")));
}

// The command runs directly and fails with a read error. Its message starts with the local path,
// and nothing is made on the server.
TEST_F(FolderUpload, AMissingLocalFolderFailsWithoutTouchingTheServer) {
  FtpCurlInfo info(nullptr);
  ftpWorkerCmdPutFolder command(&info, engine.get());
  auto job = Job(FTP_JOB_PUTFOLDER, "site", "www/");
  job->localPath = wxString::FromUTF8(local + "-missing");
  EXPECT_FALSE(command.Run(job.get(), nullptr, nullptr, ""));
  EXPECT_EQ(JOB_FAILED, job->GetState());
  EXPECT_EQ(CURLE_READ_ERROR, job->curlCode);
  EXPECT_TRUE(job->message.StartsWith(wxString::FromUTF8(local + "-missing"))) << job->message;
  EXPECT_FALSE(fs::exists(Root("www/site")));
}

// An existing remote folder is reported as a name conflict, and the upload still goes on.
TEST_F(FolderUpload, AnExistingRemoteFolderDoesNotStopTheUpload) {
  fs::create_directories(Root("www/site"));
  FtpCurlInfo info(nullptr);
  ftpWorkerCmdPutFolder command(&info, engine.get());
  auto job = Job(FTP_JOB_PUTFOLDER, "site", "www/");
  job->localPath = wxString::FromUTF8(local);
  job->options |= FTP_OPT_SHOW_HIDDEN;
  EXPECT_TRUE(command.Run(job.get(), nullptr, nullptr, "")) << job->message;
  EXPECT_EQ(READY, job->GetState());
  EXPECT_EQ(CONFLICT_NAME_EXISTS, job->conflict);
  // The hidden-entries option brings .hidden in, so three files are counted.
  EXPECT_EQ(3, job->bytesDone);  // a.html, .hidden and s.css
  EXPECT_TRUE(job->remoteUrl.EndsWith("/www/site/"));
}

TEST_F(FolderUpload, AKillDuringTheWalkStopsItWithResult42) {
  FtpCurlInfo info(nullptr);
  ftpWorkerCmdPutFolder command(&info, engine.get());
  auto job = Job(FTP_JOB_PUTFOLDER, "site", "www/");
  job->localPath = wxString::FromUTF8(local);
  StateRecorder recorder;
  recorder.Attach(job.get());
  // Kills the job silently on its first transferring notice, so the walk sees the kill at its next
  // item.
  recorder.onNotify = [&](unsigned, int state) {
    if (state == JOB_TRANSFERRING) job->SetStateSilently(KILLED);
  };
  EXPECT_FALSE(command.Run(job.get(), nullptr, nullptr, ""));
  EXPECT_EQ(CURLE_ABORTED_BY_CALLBACK, job->curlCode);
  EXPECT_EQ(KILLED, job->GetState());
  // It stops at the next item after the kill: nothing is queued.
  EXPECT_LE(job->bytesTransferred + job->bytesDone, 2);
  // Gives any upload that was queued time to land before checking that none did.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(Root("www/site/a.html")));
  EXPECT_FALSE(fs::exists(Root("www/site/css/s.css")));
}

// Regression (second folder): an "@" in a folder name was taken for the end
// of the user information, so every command named a path without the part
// before it.
TEST(SftpFolderCommands, MakeChmodRenameAndRemoveOverSsh) {
  testservers::SftpServer server;
  ASSERT_TRUE(server.Start(testenv::MakeTempDir("sftp")));
  // Runs the whole sequence twice: once in a plain writable folder, once in a folder whose name
  // holds '@'.
  for (std::string root : {server.WritableFolder(), server.WritableFolder() + "a@b/"}) {
    SCOPED_TRACE(root);
    fs::create_directories(root);
    auto job = [&](int type, const std::string& name) {
      std::unique_ptr<ftpWorkerMsg> j(new ftpWorkerMsg(1, nullptr, 0));
      j->type = type;
      j->protocol = PROTOCOL_SFTP;
      j->SetRemoteDir(wxString::FromUTF8(server.UrlBase() + root));
      j->remoteName = wxString::FromUTF8(name);
      return j;
    };
    // Takes the common base class, so every command type is run through the same call.
    auto run = [](ftpWorkerCmdBase& command, ftpWorkerMsg* j) { return command.Run(j, nullptr, nullptr, ""); };
    FtpCurlInfo info(nullptr);

    // The folder name has a space and double quotes in it.
    auto mkd = job(FTP_JOB_MKD, "dir \"q\"");
    {
      ftpWorkerCmdMkd c(&info);
      EXPECT_TRUE(run(c, mkd.get())) << mkd->message;
    }
    EXPECT_TRUE(fs::is_directory(root + "dir \"q\""));
    // Making the same folder again succeeds and sets a name conflict.
    auto again = job(FTP_JOB_MKD, "dir \"q\"");
    {
      ftpWorkerCmdMkd c(&info);
      EXPECT_TRUE(run(c, again.get())) << again->message;
    }
    EXPECT_EQ(CONFLICT_NAME_EXISTS, again->conflict);

    testservers::WriteFile(root + "f.txt", "f");
    ::chmod((root + "f.txt").c_str(), 0600);
    auto chmod = job(FTP_JOB_CHMOD, "f.txt");
    chmod->localPath = "751";
    {
      ftpWorkerCmdChmod c(&info);
      EXPECT_TRUE(run(c, chmod.get())) << chmod->message;
    }
    EXPECT_EQ(0751, Mode(root + "f.txt"));

    testservers::WriteFile(root + "g.txt", "old g");
    // The rename is given absolute paths on both sides.
    auto rename = job(FTP_JOB_RENAME, root + "g.txt");
    rename->localPath = wxString::FromUTF8(root + "f.txt");
    rename->conflict = CONFLICT_NAME_EXISTS;  // OpenSSH does not overwrite by itself
    {
      ftpWorkerCmdRename c(&info);
      EXPECT_TRUE(run(c, rename.get())) << rename->message;
    }
    EXPECT_EQ("f", testservers::ReadFile(root + "g.txt"));
    EXPECT_FALSE(fs::exists(root + "f.txt"));

    auto dele = job(FTP_JOB_DELE, "g.txt");
    {
      ftpWorkerCmdDele c(&info);
      EXPECT_TRUE(run(c, dele.get())) << dele->message;
    }
    EXPECT_FALSE(fs::exists(root + "g.txt"));

    fs::create_directories(root + "tree/sub");
    testservers::WriteFile(root + "tree/sub/x.txt", "x");
    testservers::WriteFile(root + "tree/y.txt", "y");
    auto rmd = job(FTP_JOB_RMD_CONTENT, "tree");
    {
      ftpWorkerCmdRmd c(&info);
      c.SetWithContent(true);
      EXPECT_TRUE(run(c, rmd.get())) << rmd->message;
    }
    EXPECT_FALSE(fs::exists(root + "tree"));
    // Four items: tree, its two entries sub and y.txt, and the one entry of sub, x.txt.
    EXPECT_EQ(4, rmd->bytesDone);
    // The quoted folder is empty, so it is removed without the content switch.
    auto empty = job(FTP_JOB_RMD, "dir \"q\"");
    {
      ftpWorkerCmdRmd c(&info);
      EXPECT_TRUE(run(c, empty.get())) << empty->message;
    }
    EXPECT_FALSE(fs::exists(root + "dir \"q\""));
  }
}

}  // namespace
