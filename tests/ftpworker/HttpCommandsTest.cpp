// Post, HTTP get and the HTTP uploads against the Python stand-in, each
// command run directly on a handle of its own (no pool pacing).
#include "EngineTestSupport.h"
#include "TestEnv.h"
#include "TestServers.h"

#include "ftpWorkerCmd_HTTPGET.h"
#include "ftpWorkerCmd_HTTPPUT.h"
#include "ftpWorkerCmd_HTTPPUTBUF.h"
#include "ftpWorkerCmd_POST.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdlib>
#include <thread>

using namespace enginetest;

namespace {

// Runs one command outside any pool: a fresh FtpCurlInfo built with nullptr, null extra arguments
// and an empty string. The result is Run's return value, and the job's state, message and options
// carry the rest.
template <class Command>
bool RunDirect(ftpWorkerMsg* job) {
  FtpCurlInfo info(nullptr);
  Command command(&info);
  return command.Run(job, nullptr, nullptr, "");
}

class HttpCommands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new testservers::HttpStandin();
    // The HTTPS fixture below passes true for the same parameter.
    ASSERT_TRUE(server->Start(testenv::MakeTempDir("http"), false));
    testservers::WriteFile(server->Root() + "/hello.txt", "hello");
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  // A job whose remoteUrl is the request URL itself.
  std::unique_ptr<ftpWorkerMsg> Job(int type, const std::string& path, unsigned options = 0) {
    // Job number 1 and a null event handler mean SetState posts no event; the unique_ptr owns the
    // job.
    std::unique_ptr<ftpWorkerMsg> job(new ftpWorkerMsg(1, nullptr, options));
    job->type = type;
    job->protocol = PROTOCOL_HTTP;
    // remoteUrl is set directly rather than through SetRemoteDir, which would append a slash to
    // the request path.
    job->remoteUrl = server->BaseUrl() + path;
    return job;
  }
  int LoggedRequests(const std::string& prefix) {
    int n = 0;
    // rfind with position 0 is a starts-with test, and each matching line adds one through the
    // bool-to-int conversion.
    for (const std::string& line : server->LogLines()) n += line.rfind(prefix, 0) == 0;
    return n;
  }
  static testservers::HttpStandin* server;
};
testservers::HttpStandin* HttpCommands::server = nullptr;

TEST_F(HttpCommands, PostSendsTheEscapedPropertiesAsForm) {
  // The value holds a blank, "&", "=", quotes and a two-byte UTF-8 letter, all of which must be
  // percent-escaped in a form body.
  std::string value = "{\"text\":\"a b&c=\xc3\xa9\"}";
  auto job = Job(FTP_JOB_POST, "/echo");
  job->properties = new JobPropertyMap();
  // JobProperty trims the trailing newline, so the expected form value is escaped from value
  // alone.
  job->SetProperty(JobProperty("message", value + "\n"));
  ASSERT_TRUE(RunDirect<ftpWorkerCmdPost>(job.get()));
  EXPECT_EQ(READY, job->GetState());
  // The /echo reply is compared with "message=" plus curl's escaping of the value; the escaped
  // string must be released with curl_free.
  char* escaped = curl_easy_escape(nullptr, value.data(), static_cast<int>(value.size()));
  EXPECT_EQ(wxString("message=") + escaped, job->message);
  curl_free(escaped);
  // The escaped reply is plain ASCII, so JobBuffer finds valid UTF-8 and sets the bit.
  EXPECT_TRUE(job->options & FTP_OPT_UTF8);
  EXPECT_FALSE(job->options & FTP_OPT_REPLY_IN_MEMORY);

  auto empty = Job(FTP_JOB_POST, "/echo");
  ASSERT_TRUE(RunDirect<ftpWorkerCmdPost>(empty.get()));
  EXPECT_TRUE(empty->message.empty());
  // Without a properties map the post still succeeds with an empty message, and exactly one logged
  // line starts with "POST /echo 0 ", which the first, non-empty post does not produce.
  EXPECT_EQ(1, LoggedRequests("POST /echo 0 "));
}

TEST_F(HttpCommands, AttachmentHeldInMemory) {
  auto job = Job(FTP_JOB_POST, "/attach?name=site.zip");
  ASSERT_TRUE(RunDirect<ftpWorkerCmdPost>(job.get()));
  // With no local path the attachment stays in memory, and remoteName takes the file name from the
  // reply.
  EXPECT_TRUE(job->options & FTP_OPT_REPLY_IN_MEMORY);
  EXPECT_EQ(wxString("site.zip"), job->remoteName);
  EXPECT_EQ(wxString("attachment-data"), job->message);

  // The name escapes "../../"; with FTP_OPT_RAW_BYTES the body stays in buffer as bytes and
  // message stays empty.
  auto raw = Job(FTP_JOB_POST, "/attach?name=..%2F..%2Fevil.txt", FTP_OPT_RAW_BYTES);
  ASSERT_TRUE(RunDirect<ftpWorkerCmdPost>(raw.get()));
  EXPECT_TRUE(raw->message.empty());
  ASSERT_NE(nullptr, raw->buffer);
  EXPECT_EQ("attachment-data", std::string(raw->buffer->Data(), raw->buffer->Count()));
  EXPECT_EQ(wxString("evil.txt"), raw->remoteName);  // reduced to a base name
}

TEST_F(HttpCommands, AttachmentSavedToAFileWithTheHeadersAsJson) {
  std::string dir = testenv::MakeTempDir("attach");
  auto job = Job(FTP_JOB_POST, "/attach?name=site.zip");
  // The folders new/sub do not exist yet: the post creates them before writing out.zip.
  job->localPath = wxString::FromUTF8(dir + "/new/sub/out.zip");
  ASSERT_TRUE(RunDirect<ftpWorkerCmdPost>(job.get()));
  EXPECT_EQ("attachment-data", testservers::ReadFile(dir + "/new/sub/out.zip"));
  EXPECT_TRUE(job->options & FTP_OPT_REPLY_TO_FILE);
  EXPECT_EQ(wxString("site.zip"), job->remoteName);
  Json::Value root;
  Json::CharReaderBuilder reader;
  std::string errors;
  // For a saved attachment, message holds JSON with the reply headers instead of the body.
  std::istringstream in(job->message.ToStdString(wxConvUTF8));
  ASSERT_TRUE(Json::parseFromStream(reader, in, &root, &errors)) << errors;
  EXPECT_EQ("attachment; filename=\"site.zip\"", root["headers"]["Content-Disposition"].asString());

  // A reply that is no attachment leaves an existing file alone.
  testservers::WriteFile(dir + "/keep.txt", "old");
  auto plain = Job(FTP_JOB_POST, "/echo");
  plain->localPath = wxString::FromUTF8(dir + "/keep.txt");
  plain->properties = new JobPropertyMap();
  plain->SetProperty(JobProperty("a", "b"));
  ASSERT_TRUE(RunDirect<ftpWorkerCmdPost>(plain.get()));
  EXPECT_EQ("old", testservers::ReadFile(dir + "/keep.txt"));
  EXPECT_EQ(wxString("a=b"), plain->message);
  // The echo reply carries no attachment header, so its body goes to message and
  // FTP_OPT_REPLY_TO_FILE stays clear.
  EXPECT_FALSE(plain->options & FTP_OPT_REPLY_TO_FILE);
}

TEST_F(HttpCommands, RepliesBecomeTextWhateverTheirStatusOrEncoding) {
  auto latin = Job(FTP_JOB_HTTPGET, "/latin1");
  ASSERT_TRUE(RunDirect<ftpWorkerCmdHttpGet>(latin.get()));
  EXPECT_EQ(wxString(L"caf\u00e9"), latin->message);
  // The /latin1 body is not valid UTF-8, so each byte becomes one character and FTP_OPT_UTF8 stays
  // clear.
  EXPECT_FALSE(latin->options & FTP_OPT_UTF8);

  auto error = Job(FTP_JOB_HTTPGET, "/status/500");
  ASSERT_TRUE(RunDirect<ftpWorkerCmdHttpGet>(error.get()));
  // An HTTP 500 is not a command failure: the job ends READY and the body becomes the message.
  EXPECT_EQ(READY, error->GetState());
  EXPECT_EQ(wxString("status 500"), error->message);
}

TEST_F(HttpCommands, RedirectsAreFollowedOnlyWithHead) {
  auto plain = Job(FTP_JOB_HTTPGET, "/redirect");
  ASSERT_TRUE(RunDirect<ftpWorkerCmdHttpGet>(plain.get()));
  // Without switches the redirect's own body is kept; the "--head" switch makes the command follow
  // it to the content of hello.txt.
  EXPECT_EQ(wxString("moved"), plain->message);
  auto follow = Job(FTP_JOB_HTTPGET, "/redirect");
  follow->curlSwitches = "--head";
  ASSERT_TRUE(RunDirect<ftpWorkerCmdHttpGet>(follow.get()));
  EXPECT_EQ(wxString("hello"), follow->message);
}

TEST_F(HttpCommands, AuthenticationSchemeFollowsTheSwitches) {
  std::string withLogin = server->BaseUrl();
  // Puts the user and password right after the scheme separator, in front of the host.
  withLogin.insert(withLogin.find("://") + 3, "user:secret@");
  struct Case {
    const char* switches;
    const char* path;
    const char* reply;
    const char* scheme;
  } cases[] = {{"--basic", "/basic", "basic-ok", "Basic"}, {"--digest", "/digest", "digest-ok", "Digest"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.switches);
    auto job = Job(FTP_JOB_HTTPGET, c.path);
    job->remoteUrl = withLogin + c.path;
    job->curlSwitches = c.switches;
    ASSERT_TRUE(RunDirect<ftpWorkerCmdHttpGet>(job.get()));
    EXPECT_EQ(wxString(c.reply), job->message);
    // The server log must show exactly one GET of the path under the chosen scheme, so each switch
    // picks the method and not just any that works.
    EXPECT_EQ(1, LoggedRequests(std::string("GET ") + c.path + " 0 " + c.scheme));
  }
}

TEST_F(HttpCommands, AFailedRequestGetsTheEngineText) {
  auto job = Job(FTP_JOB_POST, "/echo");
  // FreePort gives a port with nothing listening, so connecting fails; the URL carries a password
  // to check that the text leaves it out.
  job->remoteUrl = wxString::Format("http://u:pw@127.0.0.1:%d/x", testservers::FreePort());
  EXPECT_FALSE(RunDirect<ftpWorkerCmdPost>(job.get()));
  EXPECT_EQ(JOB_FAILED, job->GetState());
  EXPECT_EQ(CURLE_COULDNT_CONNECT, job->curlCode);
  EXPECT_TRUE(job->message.StartsWith("There was a problem connecting"));
  EXPECT_TRUE(job->message.Contains("Additional information:"));
  EXPECT_FALSE(job->message.Contains("pw"));
}

TEST_F(HttpCommands, PutUploadsAFileAndReturnsTheReply) {
  std::string dir = testenv::MakeTempDir("put");
  std::string data;
  // 5000 bytes cycling through the values 0 to 250, zero included.
  for (int i = 0; i < 5000; ++i) data += static_cast<char>(i % 251);
  testservers::WriteFile(dir + "/src.bin", data);
  auto job = Job(FTP_JOB_PUT, "/put/");
  job->localPath = wxString::FromUTF8(dir + "/src.bin");
  job->remoteName = wxString(L"sub dir/\u00e4.bin");
  ASSERT_TRUE(RunDirect<ftpWorkerCmdHttpPut>(job.get()));
  EXPECT_EQ(READY, job->GetState());
  EXPECT_EQ(wxString("stored 5000"), job->message);
  // The blank, the subfolder and the non-ASCII letter arrive as UTF-8 under the server root, and
  // the reply reports the 5000 bytes stored.
  EXPECT_EQ(data, testservers::ReadFile(server->Root() + "/sub dir/\xc3\xa4.bin"));
  EXPECT_EQ(5000, job->bytesTransferred);

  auto missing = Job(FTP_JOB_PUT, "/put/");
  missing->localPath = wxString::FromUTF8(dir + "/none.bin");
  missing->remoteName = "none.bin";
  EXPECT_FALSE(RunDirect<ftpWorkerCmdHttpPut>(missing.get()));
  EXPECT_EQ(JOB_FAILED, missing->GetState());
  EXPECT_TRUE(missing->message.StartsWith("An error occurred while trying to read a local file"));
  // A missing local file fails before any request: no PUT for it is logged.
  EXPECT_EQ(0, LoggedRequests("PUT /put/none.bin"));

  auto hostile = Job(FTP_JOB_PUT, "/put/");
  hostile->localPath = wxString::FromUTF8(dir + "/src.bin");
  // A remote name that climbs out of the folder with ".." makes the job fail.
  hostile->remoteName = "../escape.bin";
  EXPECT_FALSE(RunDirect<ftpWorkerCmdHttpPut>(hostile.get()));
  EXPECT_EQ(JOB_FAILED, hostile->GetState());
}

TEST_F(HttpCommands, PutBufferSendsTheTextAsUtf8) {
  // With or without FTP_OPT_UTF8 the wide text goes out as UTF-8: h, l, l, o and the blank take 1
  // byte each, the accented e takes 2 and the euro sign 3, which gives the 10 in "stored 10".
  for (unsigned options : {0u, static_cast<unsigned>(FTP_OPT_UTF8)}) {
    SCOPED_TRACE(options);
    auto job = Job(FTP_JOB_PUTBUF, "/put/", options);
    job->remoteName = "text.txt";
    job->message = wxString(L"h\u00e9llo \u20ac");
    ASSERT_TRUE(RunDirect<ftpWorkerCmdHttpPutBuf>(job.get()));
    EXPECT_EQ("h\xc3\xa9llo \xe2\x82\xac", testservers::ReadFile(server->Root() + "/text.txt"));
    EXPECT_EQ(wxString("stored 10"), job->message);
  }
}

// Regression: the buffer went in text mode, so libcurl turned every LF into
// CR LF while the Content-Length stayed the original size: the server
// stored altered text cut short, and the job ended READY.
TEST_F(HttpCommands, PutBufferSendsTheBytesUnchanged) {
  // Lone LF, CR LF and a double LF together make any line-ending translation change both the bytes
  // and the length.
  const std::string text = "<html>\n<p>one</p>\r\n<p>two</p>\n\n</html>\n";
  auto job = Job(FTP_JOB_PUTBUF, "/put/", FTP_OPT_UTF8);
  job->remoteName = "page.html";
  job->message = wxString::FromUTF8(text);
  ASSERT_TRUE(RunDirect<ftpWorkerCmdHttpPutBuf>(job.get())) << job->message;
  EXPECT_EQ(READY, job->GetState());
  EXPECT_EQ(text, testservers::ReadFile(server->Root() + "/page.html"));
  // The stored count must equal text.size(); a translated body would change it.
  EXPECT_EQ(wxString::Format("stored %d", static_cast<int>(text.size())), job->message);

  // A file in ASCII transfer mode goes as bytes too: HTTP has no text mode.
  std::string dir = testenv::MakeTempDir("ascii");
  testservers::WriteFile(dir + "/page.html", text);
  auto file = Job(FTP_JOB_PUT, "/put/");
  file->transferMode = 0;
  file->localPath = wxString::FromUTF8(dir + "/page.html");
  file->remoteName = "file.html";
  ASSERT_TRUE(RunDirect<ftpWorkerCmdHttpPut>(file.get())) << file->message;
  EXPECT_EQ(text, testservers::ReadFile(server->Root() + "/file.html"));
}

class HttpsCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start(testenv::MakeTempDir("https"), true));
    testservers::WriteFile(server.Root() + "/hello.txt", "hello");
    unsetenv("LOOMSTEAD_CA_FILE");
    FtpWorkerEngine::SetCaFile(wxString());
  }
  void TearDown() override {
    unsetenv("LOOMSTEAD_CA_FILE");
    FtpWorkerEngine::SetCaFile(wxString());
  }
  std::unique_ptr<ftpWorkerMsg> Get(unsigned options = 0, const char* switches = "") {
    std::unique_ptr<ftpWorkerMsg> job(new ftpWorkerMsg(1, nullptr, options));
    job->type = FTP_JOB_HTTPGET;
    job->protocol = PROTOCOL_HTTPS;
    // Options and switches default to none, so certificate verification stays on.
    job->remoteUrl = server.BaseUrl() + "/file/hello.txt";
    job->curlSwitches = switches;
    return job;
  }
  testservers::HttpStandin server;
};

TEST_F(HttpsCommands, CertificatesAreVerifiedUnlessTheUserTurnedItOff) {
  auto untrusted = Get();
  EXPECT_FALSE(RunDirect<ftpWorkerCmdHttpGet>(untrusted.get()));
  EXPECT_EQ(CURLE_PEER_FAILED_VERIFICATION, untrusted->curlCode);
  EXPECT_EQ(FtpWorkerEngine::ErrorMessage(60), untrusted->message);

  // Trusting the server's own certificate file lets the same request succeed.
  FtpWorkerEngine::SetCaFile(wxString::FromUTF8(server.Cert().certFile));
  auto trusted = Get();
  ASSERT_TRUE(RunDirect<ftpWorkerCmdHttpGet>(trusted.get()));
  EXPECT_EQ(wxString("hello"), trusted->message);

  // The environment variable wins over the setting.
  setenv("LOOMSTEAD_CA_FILE", "/nonexistent/ca.pem", 1);
  auto envWins = Get();
  EXPECT_FALSE(RunDirect<ftpWorkerCmdHttpGet>(envWins.get()));
  unsetenv("LOOMSTEAD_CA_FILE");
  // Clearing both again makes the insecure cases run with no CA at all, so the option or the
  // switch alone must turn verification off.
  FtpWorkerEngine::SetCaFile(wxString());

  struct Case {
    unsigned options;
    const char* switches;
  } insecure[] = {{FTP_OPT_INSECURE, ""}, {0, "--insecure"}};
  for (const Case& c : insecure) {
    SCOPED_TRACE(c.switches);
    auto job = Get(c.options, c.switches);
    ASSERT_TRUE(RunDirect<ftpWorkerCmdHttpGet>(job.get()));
    EXPECT_EQ(wxString("hello"), job->message);
  }
}

}  // namespace
