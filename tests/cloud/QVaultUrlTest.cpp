#include "cloud/QVaultLib.h"
#include "cloud/QVaultSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(QVaultUrlTest, BuildUrlKeepsTheAuthorityAndInsertsCredentialsOnlyWhereSafe) {
  QVaultLib session;
  session.SetCredentials("ann@x.org", "p w:/%");
  struct Case {
    const char* url;
    const char* expected;
  } cases[] = {
      {"no-scheme/api", ""},
      {"file:///etc/passwd", ""},
      {"https://127.0.0.1:8443/api/q/", "https://ann%40x.org:p%20w%3A%2F%25@127.0.0.1:8443/api/q/"},
      {"https://[::1]:9/a%20b/?x=%41", "https://ann%40x.org:p%20w%3A%2F%25@[::1]:9/a b/?x=%41"},
      {"http://other.example/upload/1", "http://other.example/upload/1"},  // plain http elsewhere: none
      {"https://old:pw@h/p", "https://ann%40x.org:p%20w%3A%2F%25@h/p"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(session.BuildUrl(c.url, ""), c.expected);
  }
  EXPECT_EQ(session.BuildUrl("https://h", "index.json"), "https://ann%40x.org:p%20w%3A%2F%25@h/index.json");
  session.SetCredentials("ann", "");
  EXPECT_EQ(session.BuildUrl("https://h/", ""), "https://ann@h/");
  session.SetCredentials("", "");
  EXPECT_EQ(session.BuildUrl("https://h/", ""), "https://h/");
}

TEST(QVaultUrlTest, PathRulesByMode) {
  QVaultLib session;
  struct Case {
    const char* path;
    bool read, change, upload;
  } cases[] = {
      {"/", true, false, false},     {"/site", true, false, true},     {"/a", true, false, false},
      {"/site/x", true, true, true}, {"nothing", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(session.IsPathAllowed(0, c.path), c.read);
    EXPECT_EQ(session.IsPathAllowed(1, c.path), c.change);
    EXPECT_EQ(session.IsPathAllowed(2, c.path), c.upload);
  }
}

TEST(QVaultUrlTest, RequestsRefusedBeforeTheyAreSent) {
  QVaultLib session;
  EXPECT_EQ(session.Connect("https://h/api/", 1), QV_ERR_NO_CALLBACKS);
  EXPECT_EQ(session.ListFolder("/site/", -1, 1), QV_ERR_NOT_CONNECTED);
  EXPECT_EQ(session.StartTransaction(TransferRequest()), QV_ERR_NOT_CONNECTED);
  EXPECT_EQ(QVaultLib::GetErrorText(-15), "The selected account has \"Suspended\" status.");
  EXPECT_EQ(QVaultLib::GetErrorText(-99), "No error description available.");
}

TEST(QVaultUrlTest, SettingsComeFromTheEnvironmentElseTheDefaults) {
  const char* names[] = {"LOOMSTEAD_QVAULT_URL", "LOOMSTEAD_CA_FILE", "LOOMSTEAD_QVAULT_WATCHDOG_MS"};
  std::string saved[3];
  bool had[3];
  for (int i = 0; i < 3; ++i) {
    const char* v = std::getenv(names[i]);
    had[i] = v != nullptr;
    if (v) saved[i] = v;
    unsetenv(names[i]);
  }
  QVaultSettings defaults = ResolveQVaultSettings(nullptr);
  EXPECT_EQ(defaults.baseUrl, "https://www.marrowby.com/api/qvault/");
  EXPECT_EQ(defaults.caFile, "");
  EXPECT_EQ(defaults.watchdogMs, 15000);
  setenv("LOOMSTEAD_QVAULT_URL", "http://127.0.0.1:1/api/qvault/", 1);
  setenv("LOOMSTEAD_QVAULT_WATCHDOG_MS", "nonsense", 1);
  QVaultSettings env = ResolveQVaultSettings(nullptr);
  EXPECT_EQ(env.baseUrl, "http://127.0.0.1:1/api/qvault/");
  EXPECT_EQ(env.watchdogMs, 15000);
  for (int i = 0; i < 3; ++i) {
    if (had[i])
      setenv(names[i], saved[i].c_str(), 1);
    else
      unsetenv(names[i]);
  }
}
