// The pure pieces of the publishing tasks: server URLs and allowed
// switches, error texts, result items, permission texts, upload paths,
// the published page's address, cloud error pages and the factory.
#include "commtasker/CloudTasks.h"
#include "commtasker/CommTasker.h"
#include "commtasker/PublishAddress.h"
#include "commtasker/ServerTasks.h"

#include "text/JsonText.h"
#include "ftpworker/FtpWorkerEngine.h"
#include "ftpworker/FtpWorkerMessages.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// A task manager with no engine work: enough for the factory and texts.
class PlainTasker : public CommTasker {
 public:
  ServerRecord GetServer(int) override { return ServerRecord(); }
  wxString GetProxy(const ServerRecord&) override { return wxString(); }
  bool ShowHiddenFiles() override { return hidden; }
  bool AllowPortFallback() override { return true; }
  FtpWorkerEngine* GetEngine() override { return nullptr; }
  wxString GetAppTag() override { return "WVX"; }
  bool AskCredentials(ServerRecord&) override { return false; }
  void ShowError(const wxString& text, int style) override {
    shown.push_back(text.utf8_string());
    styles.push_back(style);
  }
  bool hidden = false;
  std::vector<std::string> shown;
  std::vector<int> styles;
};

ServerRecord Server(const std::string& url, const std::string& user, const std::string& pass, int port,
                    int protocol = PROTOCOL_FTP) {
  ServerRecord r;
  r.Url = url;
  r.ServerUser = user;
  r.ServerPass = pass;
  r.port = port;
  r.Protocol = protocol;
  return r;
}

}  // namespace

TEST(TaskPieces, ServerUrlTable) {
  struct Case {
    ServerRecord server;
    std::string folder;
    std::string expected;
  } cases[] = {
      // An absolute folder stays absolute ("//"): a relative path would be
      // read from the login folder.
      {Server("example.org", "ann", "pw", 21), "/pub/", "ftp://ann:pw@example.org:21//pub/"},
      {Server("example.org/", "ann", "pw", 2121), "pub/", "ftp://ann:pw@example.org:2121/pub/"},
      {Server("example.org", "a@b:c/d", "p:w@", 21), "", "ftp://a%40b%3Ac%2Fd:p%3Aw%40@example.org:21/"},
      {Server("example.org", "", "pw", 22, PROTOCOL_SFTP), "home", "sftp://example.org:22/home"},
      {Server("", "ann", "pw", 21), "x", ""},
      {Server("ftp://example.org", "ann", "pw", 990, PROTOCOL_FTPS_TLS), "/", ""},
  };
  cases[5].expected =
      (FtpWorkerEngine::GetProtocolScheme(PROTOCOL_FTPS_TLS) + "://ann:pw@example.org:990//").utf8_string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server.Url + " " + c.server.ServerUser);
    EXPECT_EQ(CommTaskerDat::BuildServerUrl(c.server, wxString::FromUTF8(c.folder.c_str())).utf8_string(), c.expected);
  }
  // An empty password falls back to the spare one.
  ServerRecord spare = Server("h", "u", "", 21);
  spare.SparePass = "sp";
  EXPECT_EQ(CommTaskerDat::BuildServerUrl(spare, "").utf8_string(), "ftp://u:sp@h:21/");
}

TEST(TaskPieces, OnlyAllowedCommentSwitchesAndNeverForTheCloud) {
  struct Case {
    std::string comment;
    int protocol;
    std::string expected;
  } cases[] = {
      {"--basic --ignore-content-length", PROTOCOL_HTTPS, "--basic --ignore-content-length"},
      {"--insecure --basic", PROTOCOL_FTPS_TLS, "--basic"},
      {"--cacert /tmp/x --proxy http://evil", PROTOCOL_FTP, ""},
      {"Insert a comment about the server here", PROTOCOL_FTP, ""},
      {"--basic", PROTOCOL_QVAULT, ""},
      {"--digest\t--head", PROTOCOL_HTTP, "--digest --head"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    ServerRecord r;
    r.comment = c.comment;
    r.Protocol = c.protocol;
    EXPECT_EQ(CommTaskerDat::AllowedSwitches(r).utf8_string(), c.expected);
  }
}

TEST(TaskPieces, ErrorsAreKeptOnceAndTheLevelRises) {
  CommTaskerDat_RDIR task(nullptr, nullptr);
  task.AddError(2, "one");
  task.AddError(1, "one");
  task.AddError(3, "");
  task.AddError(1, "two");
  EXPECT_EQ(task.errors.size(), 2u);
  EXPECT_EQ(task.errorLevel, 3);
  EXPECT_EQ(task.GetErrorText().utf8_string(), "one\ntwo");

  CommTaskerDat_RDIR denied(nullptr, nullptr);
  denied.remoteFolder = "/pub";
  for (int code : {9, 78}) {
    denied.resultCode = code;
    EXPECT_NE(denied.GetErrorText().Find("could not open \"/pub\""), wxNOT_FOUND) << code;
  }
  denied.resultCode = 7;
  EXPECT_EQ(denied.GetErrorText(), FtpWorkerEngine::ErrorMessage(7));

  QVaultTaskBase* cloud = new CommTaskerDat_RDIR_QVAULT(nullptr, nullptr);
  cloud->resultCode = TASK_ERR_NO_CONNECTION;
  EXPECT_TRUE(cloud->GetErrorText().StartsWith("The program failed to connect to your Q-Vault account."));
  delete cloud;
}

TEST(TaskPieces, ResultItemFromReplyTable) {
  struct Case {
    const char* text;
    bool parsed;
    const char* action;
    const char* name;
    const char* uploaded;
    const char* source;
    int errorCode;
    bool folder;
  } cases[] = {
      {R"j({"action":"add","path":"/site/css","name":"a.css","size":12,"date":1700000000,"status":"success"})j", true,
       "add", "a.css", "", "", 0, false},
      {R"j({"action":"add","name":"b","uploaded_name":"b (1)","source_path":"/tmp/x"})j", true, "add", "b", "b (1)",
       "/tmp/x", 0, false},
      {R"j({"action":"add","name":"c","source_path":"/tmp/x"})j", true, "add", "c", "", "", 0, false},
      {R"j({"action":"add","name":"d","folder":true,"error_code":"507","error_description":"Quota"})j", true, "add",
       "d", "", "", 507, true},
      {"not json", false, "", "", "", "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TaskResultItem item(4);
    EXPECT_EQ(item.FromJson(c.text), c.parsed);
    EXPECT_EQ(item.parsed, c.parsed);
    EXPECT_EQ(item.action, c.action);
    EXPECT_EQ(item.name.utf8_string(), c.name);
    EXPECT_EQ(item.uploadedName.utf8_string(), c.uploaded);
    EXPECT_EQ(item.sourcePath.utf8_string(), c.source);
    EXPECT_EQ(item.errorCode, c.errorCode);
    EXPECT_EQ(item.isFolder, c.folder);
    EXPECT_EQ(item.reserved, 4);
  }
}

TEST(TaskPieces, PermissionTextTable) {
  struct Case {
    const char* digits;
    bool folder;
    const char* text;
  } cases[] = {
      {"0755", true, "drwxr-xr-x"}, {"644", false, "-rw-r--r--"}, {"7", false, "-------rwx"},
      {"", false, "----------"},    {"7a5", false, "-rwx---r-x"}, {"10777", true, "drwxrwxrwx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    EXPECT_EQ(CommTaskerDat_RDIR_QVAULT::PermissionText(c.digits, c.folder).utf8_string(), c.text);
  }
  EXPECT_TRUE(CommTaskerDat_CHMOD::IsValidMode("755"));
  EXPECT_TRUE(CommTaskerDat_CHMOD::IsValidMode("0644"));
  for (const char* bad : {"75", "789", "755\r\nDELE x", "7 5 5", "07555"})
    EXPECT_FALSE(CommTaskerDat_CHMOD::IsValidMode(bad)) << bad;
}

TEST(TaskPieces, UploadItemPathsRelativeToTheRemoteFolder) {
  struct Case {
    const char* remote;
    const char* path;
    const char* expected;
  } cases[] = {
      {"/s1/site", "/site/css", "css"},
      {"/site", "/site/css", "site/css"},
      {"/s1/site", "/site/layouts/a/b", "layouts/a/b"},
      {"/s1/site/layouts", "/site/layouts/a", "a"},
      {"/s1/other", "/site/css", "site/css"},
      {"/s1/site", "/site", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.remote) + " " + c.path);
    EXPECT_EQ(CommTaskerDat_PUTFILES_QVAULT::RelativePath(c.remote, c.path).utf8_string(), c.expected);
  }
}

TEST(TaskPieces, DownloadSourcesStayOneStringPerName) {
  CommTaskerDat_GETFILES_QVAULT task(nullptr, nullptr);
  FolderEntry a, b;
  a.name = wxString::FromUTF8("x\",\"type\":\"dir\\");
  a.size = 3;
  b.name = wxString::FromUTF8("Ordner \xC3\xA4");
  b.isFolder = true;
  task.files = {a, b};
  Json::Value parsed = ParseJson(task.BuildSources(false).utf8_string());
  ASSERT_EQ(parsed["files"].size(), 2u);
  EXPECT_EQ(parsed["files"][0]["name"].asString(), "x\",\"type\":\"dir\\");
  EXPECT_EQ(parsed["files"][0]["type"].asString(), "file");
  EXPECT_EQ(parsed["files"][0]["size"].asUInt64(), 3u);
  EXPECT_EQ(parsed["files"][1]["name"].asString(), "Ordner \xC3\xA4");
  EXPECT_EQ(parsed["files"][1]["type"].asString(), "dir");
  // Buffers leave folders out.
  EXPECT_EQ(ParseJson(task.BuildSources(true).utf8_string())["files"].size(), 1u);
}

TEST(TaskPieces, DownloadNamesNeverLeaveTheFolder) {
  wxString path;
  EXPECT_TRUE(CommTaskerDat_GETFILES::LocalPathFor("/tmp/t", "", "a.txt", &path));
  EXPECT_EQ(path.utf8_string(), "/tmp/t/a.txt");
  EXPECT_TRUE(CommTaskerDat_GETFILES::LocalPathFor("/tmp/t/", "sub", "a.txt", &path));
  EXPECT_EQ(path.utf8_string(), "/tmp/t/sub/a.txt");
  for (const char* bad : {"..", "../x", "/etc/passwd", "a\nb", ""})
    EXPECT_FALSE(CommTaskerDat_GETFILES::LocalPathFor("/tmp/t", "", bad, &path)) << bad;
  EXPECT_FALSE(CommTaskerDat_GETFILES::LocalPathFor("/tmp/t", "..", "a", &path));
}

TEST(TaskPieces, PublishedPageAddress) {
  std::string site;
  ASSERT_TRUE(publishaddress::CheckedSiteUrl("https://s.example/sites/my/", &site));
  EXPECT_EQ(site, "https://s.example/sites/my/");
  ASSERT_TRUE(publishaddress::CheckedSiteUrl("http://s.example", &site));
  EXPECT_EQ(site, "http://s.example/");
  for (const char* bad :
       {"", "javascript:alert(1)", "file:///etc/passwd", "https://", "https:///x", "https://a\"><script>"})
    EXPECT_FALSE(publishaddress::CheckedSiteUrl(bad, &site)) << bad;

  Json::Value model = ParseJson(R"j({"pages":[{"name":"Home"},{"name":"About Us","pages":[
      {"name":"Team"},{"name":"Caf\u00e9 Menu"},{"name":"Jobs"}]}]})j");
  struct Case {
    const char* position;
    const char* page;
  } cases[] = {{"[0]", "Home"}, {"[1,2]", "Jobs"}, {"[1,1]", "Caf\xC3\xA9 Menu"},
               {"[5]", ""},     {"[1,9]", ""},     {"[]", ""},
               {"[\"0\"]", ""}, {"[0,0,0]", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(publishaddress::PageNameAt(model, ParseJson(c.position)), c.page);
  }
  EXPECT_EQ(publishaddress::Build("https://s/sites/my/", "My Site", "About Us"),
            "https://s/sites/my/layouts/My%20Site/about%20us.html");
  // Only ASCII capitals are lowered; other bytes are encoded as they are.
  EXPECT_EQ(publishaddress::Build("https://s/", "x", "Caf\xC3\x89 Menu"), "https://s/layouts/x/caf%C3%89%20menu.html");
}

TEST(TaskPieces, CloudErrorPagesBecomeReadable) {
  EXPECT_EQ(CommTasker::ReadableCloudError("<h2>Whoops! We can't seem to find that page.</h2>").utf8_string(),
            "Internal Q-Vault error:\nURL could not be found.");
  EXPECT_EQ(
      CommTasker::ReadableCloudError("<html><!-- Start Exception Message --><div class=\"full\">Disk full</div></html>")
          .utf8_string(),
      "Internal Q-Vault error:\nDisk full");
  // Without the block: the text behind the marker, tags out.
  EXPECT_EQ(CommTasker::ReadableCloudError("<!-- Start Exception Message --><p>Bad <b>thing</b></p>").utf8_string(),
            "Internal Q-Vault error:\nBad thing");
  EXPECT_EQ(CommTasker::ReadableCloudError("plain").utf8_string(), "plain");
}

TEST(TaskPieces, FactoryMakesEveryClassByTypeAndFamily) {
  PlainTasker tasker;
  ServerRecord cloud;
  cloud.Protocol = PROTOCOL_QVAULT;
  cloud.IDServer = 4;
  ServerRecord ftp;
  struct Case {
    int type;
    const ServerRecord* server;
    const std::type_info* cls;
    int stored;
  } cases[] = {
      {0, &cloud, &typeid(CommTaskerDat_GET_QVAULT), 0},
      {1, &cloud, &typeid(CommTaskerDat_GET_QVAULT), 0},
      {4, &cloud, &typeid(CommTaskerDat_GETFILES_QVAULT), 4},
      {5, &cloud, &typeid(CommTaskerDat_GETBUFFERS_QVAULT), 4},
      {9, &cloud, &typeid(CommTaskerDat_PUTFILE_QVAULT), 9},
      {10, &cloud, &typeid(CommTaskerDat_PUTFILE_QVAULT), 9},
      {12, &cloud, &typeid(CommTaskerDat_PUTFILE_QVAULT), 9},
      {11, &cloud, &typeid(CommTaskerDat_PUTFILES_QVAULT), 11},
      {13, &cloud, &typeid(CommTaskerDat_PUTNEWDIR_QVAULT), 13},
      {14, &cloud, &typeid(CommTaskerDat_RENAME_QVAULT), 14},
      {15, &cloud, &typeid(CommTaskerDat_REMOVEFILE_QVAULT), 15},
      {17, &cloud, &typeid(CommTaskerDat_REMOVEFILE_QVAULT), 15},
      {19, &cloud, &typeid(CommTaskerDat_RDIR_QVAULT), 19},
      {0, &ftp, &typeid(CommTaskerDat_GET), 0},
      {3, &ftp, &typeid(CommTaskerDat_ZIP), 3},
      {4, &ftp, &typeid(CommTaskerDat_GETFILES), 4},
      {5, &ftp, &typeid(CommTaskerDat_GETBUFFERS), 4},
      {9, &ftp, &typeid(CommTaskerDat_PUTFILE), 9},
      {12, &ftp, &typeid(CommTaskerDat_PUTFILE), 9},
      {11, &ftp, &typeid(CommTaskerDat_PUTFILES), 11},
      {13, &ftp, &typeid(CommTaskerDat_PUTNEWDIR), 13},
      {14, &ftp, &typeid(CommTaskerDat_RENAME), 14},
      {15, &ftp, &typeid(CommTaskerDat_REMOVEFILE), 15},
      {17, &ftp, &typeid(CommTaskerDat_REMOVEDIRWITHCONTENT), 17},
      {18, &ftp, &typeid(CommTaskerDat_CHMOD), 18},
      {19, &ftp, &typeid(CommTaskerDat_RDIR), 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + (c.server == &cloud ? " cloud" : " ftp"));
    std::unique_ptr<CommTaskerDat> task(tasker.CreateTask(c.type, *c.server, nullptr, nullptr, 3));
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(typeid(*task), *c.cls);
    EXPECT_EQ(task->type, c.stored);
    EXPECT_EQ(task->serverId, c.server->IDServer);
    EXPECT_EQ(task->account, 3);
    EXPECT_EQ(task->IsCloudTask(), c.server == &cloud);
    EXPECT_TRUE(task->options & FTP_OPT_PORT_PASV_FALLBACK);
    EXPECT_FALSE(task->options & FTP_OPT_SHOW_HIDDEN);
    EXPECT_EQ(task->transferMode, 2);
  }
  EXPECT_TRUE(tasker.shown.empty());
  for (int type : {3, 18, 2, 6, 7, 8, 16, 20}) {
    EXPECT_EQ(tasker.CreateTask(type, cloud, nullptr, nullptr, -1), nullptr) << type;
  }
  for (int type : {10, 2, 6, 7, 8, 16, 20}) {
    EXPECT_EQ(tasker.CreateTask(type, ftp, nullptr, nullptr, -1), nullptr) << type;
  }
  ASSERT_EQ(tasker.shown.size(), 15u);
  EXPECT_EQ(tasker.shown[0], "The operation you selected is not available in this context.");
  EXPECT_EQ(tasker.styles[0], 0);
}

TEST(TaskPieces, UnknownTaskAndMissingCredentialsFailTheStart) {
  PlainTasker tasker;
  wxString text;
  EXPECT_FALSE(tasker.RunTask(99));
  EXPECT_EQ(tasker.GetLastError(&text), TASK_ERR_REFUSED);

  // A stored server without a password cannot start, and says so.
  class Stored : public PlainTasker {
   public:
    ServerRecord GetServer(int) override {
      ServerRecord r;
      r.IDServer = 5;
      r.ServerUser = "ann";
      r.Protocol = PROTOCOL_QVAULT;
      return r;
    }
  } stored;
  ServerRecord cloud;
  cloud.Protocol = PROTOCOL_QVAULT;
  cloud.IDServer = 5;
  int code = 0;
  EXPECT_FALSE(stored.StartTask(stored.CreateTask(19, cloud, nullptr, nullptr, -1), &code, &text));
  EXPECT_EQ(code, TASK_ERR_NO_CREDENTIALS);
  EXPECT_EQ(text.utf8_string(), "Can't connect to a server if userid and password are not specified");
  EXPECT_EQ(stored.TaskCount(), 0);
}
