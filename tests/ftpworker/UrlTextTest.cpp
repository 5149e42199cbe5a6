#include "AutoTransferModeManager.h"
#include "FtpCurlInfo.h"
#include "FtpWorkerMessages.h"
#include "ftpUrlText.h"
#include "ftpWorkerCmdBase.h"

#include <gtest/gtest.h>

namespace {

TEST(UrlText, UrlEncodeKeepsSafeCharactersAndEncodesUtf8Bytes) {
  struct Case {
    const wchar_t* in;
    const char* out;
  } cases[] = {{L"a b/\u00e4.txt", "a%20b/%C3%A4.txt"},
               {L"\u20ac", "%E2%82%AC"},
               {L"100%", "100%25"},
               {L"x~y_z-1.htm", "x~y_z-1.htm"},
               {L"q?#&", "q%3F%23%26"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(wxString(c.out), UrlEncode(c.in));
  }
}

TEST(UrlText, CredentialEscapingCoversEverythingButUnreserved) {
  EXPECT_EQ(wxString("p%40ss%3Aw%2Frd%20%21%23%25%3F"), EscapeUrlCredential("p@ss:w/rd !#%?"));
  EXPECT_EQ(wxString("user.name_1~-"), EscapeUrlCredential("user.name_1~-"));
}

TEST(UrlText, MaskHidesUserInformationOnly) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"ftp://joe:secret@host:21/a/", "ftp://***:***@host:21/a/"},
               {"ftp://host/a@b/", "ftp://host/a@b/"},
               {"https://host/", "https://host/"},
               {"no url at all", "no url at all"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(wxString(c.out), MaskUrl(c.in));
  }
  EXPECT_EQ(wxString("failed on sftp://***:***@h/x and ftp://***:***@k/ ok"),
            MaskUrlsInText("failed on sftp://u:p@h/x and ftp://a:b@k/ ok"));
}

TEST(UrlText, SplitUserInfoDecodesTheCredentials) {
  wxString url;
  std::string user, password;
  ASSERT_TRUE(SplitUserInfo("ftp://jo%40e:p%20w%3A@127.0.0.1:2121/x/", &url, &user, &password));
  EXPECT_EQ(wxString("ftp://127.0.0.1:2121/x/"), url);
  EXPECT_EQ("jo@e", user);
  EXPECT_EQ("p w:", password);
  EXPECT_FALSE(SplitUserInfo("http://host/a@b", &url, &user, &password));
  EXPECT_EQ(wxString("http://host/a@b"), url);
}

TEST(UrlText, RemoteNamesMayNotLeaveTheFolderOrCarryLineBreaks) {
  struct Case {
    const wchar_t* name;
    bool ok;
  } cases[] = {{L"a.txt", true},        {L"sub/b.txt", true}, {L"\u00e4 b.html", true}, {L"", false},
               {L"/etc/passwd", false}, {L"../x", false},     {L"a/../../x", false},    {L"a/./b", false},
               {L"a\r\nDELE x", false}, {L"a\\b", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(wxString(c.name).ToStdString());
    EXPECT_EQ(c.ok, IsSafeRemoteName(c.name));
  }
  wxString withNul("a");
  withNul += wxUniChar(0);
  EXPECT_FALSE(IsSafeCommandText(withNul));
  EXPECT_EQ(wxString("a\\\"b\\\\c"), SftpQuoteEscape("a\"b\\c"));
}

TEST(CommandBase, EncodeUrlEncodesThePathAndKeepsTheRest) {
  FtpCurlInfo info(nullptr);
  ftpWorkerCmdBase cmd(&info);
  struct Case {
    const wchar_t* in;
    const char* out;
  } cases[] = {
      {L"ftp://u:p@host:2121/my site/\u00e4/", "ftp://u:p@host:2121/my%20site/%C3%A4/"},
      {L"http://host/a b/api?x=1&y=2#frag", "http://host/a%20b/api?x=1&y=2"},
      {L"https://host", "https://host/"},
      {L"sftp://host/~/www/", "sftp://host/~/www/"},
      // Regression: "#" ended every address, so "C#/" named the folder "C".
      {L"ftp://u:p@127.0.0.1:21/C#/", "ftp://u:p@127.0.0.1:21/C%23/"},
      {L"ftp://h//pub/a?b #1%/", "ftp://h//pub/a%3Fb%20%231%25/"},
      {L"sftp://ann@h:2222/a@b/x#y?z/", "sftp://ann@h:2222/a%40b/x%23y%3Fz/"},
      {L"http://h?x=1#top", "http://h/?x=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(wxString(c.out), cmd.EncodeUrl(c.in));
  }
}

// Regression: the path was cut after the last "@" of the whole address,
// so a folder "a@b" lost everything before it, and an address without user
// information kept its server in the path.
TEST(CommandBase, SftpPathIsEverythingAfterTheServer) {
  struct Case {
    const wchar_t* folder;
    const wchar_t* path;
  } cases[] = {
      {L"sftp://127.0.0.1:2222/www/", L"/www/"},
      {L"sftp://ann@127.0.0.1:2222/www/", L"/www/"},
      {L"sftp://ann:p%40ss@127.0.0.1:2222/a@b/www/", L"/a@b/www/"},
      {L"sftp://127.0.0.1:2222/a@b/", L"/a@b/"},
      {L"sftp://127.0.0.1:2222//srv/C#?%/", L"//srv/C#?%/"},
      {L"sftp://127.0.0.1", L"/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(wxString(c.folder).utf8_string());
    EXPECT_EQ(wxString(c.path), UrlPathText(c.folder));
    FtpCurlInfo info(nullptr);
    ftpWorkerMsg job(1, nullptr, 0);
    job.type = FTP_JOB_DELE;
    job.protocol = PROTOCOL_SFTP;
    job.remoteUrl = c.folder;
    ftpWorkerCmdBase command(&info);
    ASSERT_TRUE(command.Init(&job, nullptr, nullptr, ""));
    EXPECT_EQ(wxString(c.path), command.SftpPath());
  }
}

// Only a leading "/~/" or a path of "/~" is the home folder; every other
// "~" is part of a name.
TEST(UrlText, OnlyALeadingTildeNamesTheHomeFolder) {
  const struct {
    const char* path;
    bool home;
    const char* expanded;
  } cases[] = {
      {"/~", true, "/home/u"},
      {"/~/", true, "/home/u/"},
      {"/~/www/~/a~", true, "/home/u/www/~/a~"},
      {"/~tilde@/", false, "/~tilde@/"},
      {"/~user/www/", false, "/~user/www/"},
      {"/srv/~/x/", false, "/srv/~/x/"},
      {"/index.html~", false, "/index.html~"},
      {"~/x", false, "~/x"},
      {"/", false, "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(SftpPathNamesHome(c.path), c.home);
    EXPECT_EQ(ExpandSftpHome(c.path, "home/u"), wxString(c.expanded));
  }
}

TEST(CommandBase, QuoteCommandsWithLineBreaksAreRefused) {
  FtpCurlInfo info(nullptr);
  ftpWorkerCmdBase cmd(&info);
  curl_slist* list = nullptr;
  EXPECT_TRUE(cmd.AddQuote(&list, "DELE a.txt"));
  EXPECT_FALSE(cmd.AddQuote(&list, "DELE a\r\nRMD /"));
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(nullptr, list->next);
  curl_slist_free_all(list);
}

TEST(TransferMode, AutomaticModeIsDecidedOnceByJobKind) {
  struct Case {
    int type;
    int mode;
    const char* url;
    const char* name;
    int expected;
  } cases[] = {
      {FTP_JOB_GET, 2, "ftp://h/notes.txt", "", 1},  // the manager answers binary
      {FTP_JOB_GET, 2, "ftp://h/dir/", "", 1},       // no name: binary, no question
      {FTP_JOB_PUT, 0, "ftp://h/", "a.txt", 0},      // an explicit mode stays
      {FTP_JOB_PUT, 2, "ftp://h/", "a.txt", 1},     {FTP_JOB_RDIR, 1, "ftp://h/", "", 0},  // listings always ASCII
      {FTP_JOB_DELE, 2, "ftp://h/", "a", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    FtpCurlInfo info(nullptr);
    ftpWorkerMsg job(1, nullptr, 0);
    job.type = c.type;
    job.transferMode = c.mode;
    job.remoteUrl = c.url;
    job.remoteName = c.name;
    ftpWorkerCmdBase cmd(&info);
    ASSERT_TRUE(cmd.Init(&job, nullptr, nullptr, ""));
    EXPECT_EQ(c.expected, cmd.GetTransferMode());
    if (c.type == FTP_JOB_GET || c.type == FTP_JOB_PUT) {
      EXPECT_EQ(c.expected, job.transferMode);
    }
  }
  CAutoTransferModeManager::Release();
}

// The progress throttle: the first report notifies, then at most one per
// 300 ms.
TEST(Progress, NotificationsAreThrottledTo300Ms) {
  struct Recorder {
    int calls = 0;
    static void Callback(unsigned, void* self) { ++static_cast<Recorder*>(self)->calls; }
  } recorder;
  FtpCurlInfo info(nullptr);
  ftpWorkerMsg job(1, nullptr, 0);
  job.type = FTP_JOB_GET;
  job.remoteUrl = "ftp://h/f";
  ftpWorkerCmdBase cmd(&info);
  ASSERT_TRUE(cmd.Init(&job, nullptr, nullptr, ""));
  job.callback = &Recorder::Callback;
  job.userData = &recorder;
  int64_t now = 1000;
  cmd.SetClock([&] { return now; });

  EXPECT_EQ(0, ftpWorkerCmdBase::ProgressCallback(&cmd, 0, 0, 0, 0));
  EXPECT_EQ(1, recorder.calls);  // RUNNING -> TRANSFERRING at once
  EXPECT_EQ(JOB_TRANSFERRING, job.GetState());
  now += 100;
  ftpWorkerCmdBase::ProgressCallback(&cmd, 4000, 100, 0, 0);
  EXPECT_EQ(1, recorder.calls);
  EXPECT_EQ(4000, job.bytesTotal);  // the first known total sticks
  now += 200;
  ftpWorkerCmdBase::ProgressCallback(&cmd, 5000, 300, 0, 0);
  EXPECT_EQ(2, recorder.calls);
  EXPECT_EQ(4000, job.bytesTotal);
  EXPECT_EQ(300, job.bytesDone);

  // A pause set by another thread is not overwritten by progress.
  job.SetStateSilently(JOB_PAUSED);
  now += 1000;
  EXPECT_EQ(0, ftpWorkerCmdBase::ProgressCallback(&cmd, 5000, 400, 0, 0));
  EXPECT_EQ(JOB_PAUSED, job.GetState());
  // A kill makes libcurl abort.
  job.SetStateSilently(KILLED);
  EXPECT_EQ(1, ftpWorkerCmdBase::ProgressCallback(&cmd, 5000, 500, 0, 0));
}

TEST(Progress, JobsWithoutTargetsKeepTheirCountersAtZero) {
  FtpCurlInfo info(nullptr);
  ftpWorkerMsg job(1, nullptr, 0);
  job.type = FTP_JOB_GET;
  job.remoteUrl = "ftp://h/f";
  ftpWorkerCmdBase cmd(&info);
  ASSERT_TRUE(cmd.Init(&job, nullptr, nullptr, ""));
  ftpWorkerCmdBase::ProgressCallback(&cmd, 100, 50, 0, 0);
  EXPECT_EQ(0, job.bytesTotal);
  EXPECT_EQ(0, job.bytesDone);
  EXPECT_EQ(JOB_RUNNING, job.GetState());
}

TEST(Callbacks, ReplyLinesCollectByCodeAndBufferUploadCounts) {
  std::map<int, wxString> replies;
  std::string lines[] = {"230-Welcome\r\n", "230 Logged in\r\n", "213 1024\r\n", "ab\r\n", "  continued\r\n"};
  for (std::string& l : lines) FtpHeaderCallback(&l[0], 1, l.size(), &replies);
  EXPECT_EQ(wxString("Welcome\r\nLogged in\r\n"), replies[230]);
  EXPECT_EQ(wxString("1024\r\n"), replies[213]);
  EXPECT_EQ(wxString("ntinued\r\n"), replies[0]);
  EXPECT_EQ(3u, replies.size());

  ftpWorkerMsg job(1, nullptr, 0);
  UploadBuffer source;
  ASSERT_TRUE(source.Assign(wxString('x', 1000), &job));
  char chunk[400];
  size_t total = 0, n;
  double doneBeforeLast = 0;
  while ((n = ReadBufferCallback(chunk, 1, sizeof(chunk), &source)) > 0) {
    total += n;
    EXPECT_EQ(1000, job.bytesTotal);
    doneBeforeLast = job.bytesDone;
  }
  EXPECT_EQ(1000u, total);
  EXPECT_EQ(800, doneBeforeLast);
  job.SetStateSilently(JOB_PAUSED);
  ASSERT_TRUE(source.Assign("more", &job));
  EXPECT_EQ(static_cast<size_t>(CURL_READFUNC_ABORT), ReadBufferCallback(chunk, 1, 10, &source));
}

}  // namespace
