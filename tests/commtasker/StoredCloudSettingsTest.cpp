// The network receiver's settings from the preferences store: a stored extra
// setting counts when its environment variable is unset, the environment
// variable wins when set, and without an open store only the environment and
// the defaults count.
#include "TestEnv.h"
#include "commtasker/NetworkController.h"
#include "core/DispatcherManager.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "core/MessageReceiver.h"
#include "core/PreferencesController.h"
#include "dbsettings/src/ExtraSettings.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

// Receiver 13000: names the seed and the working settings files.
class PathsReceiver : public MessageReceiver {
 public:
  // Message 13102 looks up the parsed "path_id" in paths and answers with that path, or an empty
  // path for an id not in the map; message 13109 answers success for any params.
  explicit PathsReceiver(DispatcherManager* d) : MessageReceiver(d) {
    Register(13102, [this](const std::string& params) {
      Json::Value out(Json::objectValue);
      auto it = paths.find(json::GetInt(ParseJson(params), "path_id"));
      out["path"] = it == paths.end() ? std::string() : it->second;
      return WriteJson(out);
    });
    Register(13109, [](const std::string&) { return std::string("{\"success\":true}\n"); });
  }
  // Keyed by path id; SetUp fills 13206 with the seed database and 13207 with a not yet created
  // file in a fresh folder.
  std::map<int, std::string> paths;
};

// Creates the seed database by running the schema script on a new file. Failures are only
// EXPECTed, so the path is returned even when opening or the script failed.
std::string MakeSeed() {
  const std::string path = testenv::MakeTempDir("seed") + "/SharedSettings.qzs";
  sqlite3* db = nullptr;
  EXPECT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
  const std::string sql = testenv::ReadFile(testenv::SourceDir() + "/library/settings/SharedSettings.sql");
  char* error = nullptr;
  EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error)) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
  return path;
}

// The resolver's environment overrides; SetUp saves and unsets them so the host's environment
// cannot decide a test, and TearDown puts them back.
const char* const kVariables[] = {"LOOMSTEAD_QVAULT_URL", "LOOMSTEAD_CA_FILE", "LOOMSTEAD_QVAULT_WATCHDOG_MS"};

class StoredCloudSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) {
      if (const char* value = std::getenv(name)) saved[name] = value;
      unsetenv(name);
    }
    // The paths are filled before the receiver is attached at 13000, and the resolver is made
    // last, from the controller attached at 20000.
    files.reset(new PathsReceiver(&dispatcher));
    files->paths[13206] = MakeSeed();
    files->paths[13207] = testenv::MakeTempDir("cfg") + "/SharedSettings.qzs";
    dispatcher.Attach(13000, files.get());
    prefs.reset(new PreferencesController(&dispatcher));
    dispatcher.Attach(20000, prefs.get());
    resolve = NetworkController::StoredSettingsResolver(prefs.get());
  }
  void TearDown() override {
    // Both receivers are detached before the controller is freed, so the dispatcher never keeps a
    // pointer to a destroyed receiver.
    dispatcher.Detach(20000);
    dispatcher.Detach(13000);
    prefs.reset();
    // Unsetting all first removes what a test set; only variables that existed before SetUp are
    // restored.
    for (const char* name : kVariables) unsetenv(name);
    for (const auto& entry : saved) setenv(entry.first.c_str(), entry.second.c_str(), 1);
  }

  void OpenStore() {
    std::string payload;
    // Message 20100 to the preferences receiver, with an empty payload, opens the store.
    dispatcher.Dispatch(20000, 20100, payload);
    ASSERT_TRUE(prefs->IsStoreOpen()) << prefs->StoreError();
  }
  void Store(const std::string& name, const std::string& value) {
    bool stored = false;
    prefs->WithExtraSettings([&](dbsettings::ExtraSettings* extra) {
      // With no extra settings object, stored stays false and the assertion names the setting.
      stored = extra && extra->SetString(name, value, dbsettings::ExtraSettings::TextFormat);
    });
    ASSERT_TRUE(stored) << name;
  }

  std::map<std::string, std::string> saved;
  DispatcherManager dispatcher;
  std::unique_ptr<PathsReceiver> files;
  std::unique_ptr<PreferencesController> prefs;
  std::function<QVaultSettings()> resolve;
};

}  // namespace

TEST_F(StoredCloudSettingsTest, StoredValuesCountUnlessTheEnvironmentSetsThem) {
  OpenStore();
  // The stored names differ from the variable names: QVAULT_BASE_URL is overridden by
  // LOOMSTEAD_QVAULT_URL.
  Store("QVAULT_BASE_URL", "https://127.0.0.1:8443/stored/");
  Store("CA_FILE", "/stored/ca.pem");
  Store("QVAULT_WATCHDOG_MS", "4000");

  QVaultSettings stored = resolve();
  EXPECT_EQ("https://127.0.0.1:8443/stored/", stored.baseUrl.utf8_string());
  EXPECT_EQ("/stored/ca.pem", stored.caFile.utf8_string());
  EXPECT_EQ(4000, stored.watchdogMs);

  // Only the URL and watchdog variables are set, so the CA file still comes from the store.
  setenv("LOOMSTEAD_QVAULT_URL", "https://127.0.0.1:9443/env/", 1);
  setenv("LOOMSTEAD_QVAULT_WATCHDOG_MS", "2500", 1);
  QVaultSettings env = resolve();
  EXPECT_EQ("https://127.0.0.1:9443/env/", env.baseUrl.utf8_string());
  EXPECT_EQ("/stored/ca.pem", env.caFile.utf8_string());  // its variable is still unset
  EXPECT_EQ(2500, env.watchdogMs);
}

TEST_F(StoredCloudSettingsTest, WithoutAnOpenStoreOnlyTheEnvironmentAndDefaultsCount) {
  // OpenStore is never called here, so the result must match the resolution without preferences.
  QVaultSettings defaults = resolve();
  EXPECT_EQ(ResolveQVaultSettings(nullptr).baseUrl, defaults.baseUrl);
  EXPECT_TRUE(defaults.caFile.empty());
  EXPECT_EQ(15000, defaults.watchdogMs);

  setenv("LOOMSTEAD_QVAULT_URL", "https://127.0.0.1:9443/env/", 1);
  EXPECT_EQ("https://127.0.0.1:9443/env/", resolve().baseUrl.utf8_string());
}
