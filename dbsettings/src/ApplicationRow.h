// ApplicationRow: this application's own row of TApplications, which gives
// the IDApp that every other settings table is keyed by and keeps the
// application version.
//
// Threads: none inside; used by SettingsHelper::Init only.
#pragma once

#include <cstdint>
#include <string>

namespace dbsettings {

class SharedSettsDB;

class ApplicationRow {
 public:
  ApplicationRow() = default;
  ~ApplicationRow();
  ApplicationRow(const ApplicationRow&) = delete;
  ApplicationRow& operator=(const ApplicationRow&) = delete;

  void SetDatabase(SharedSettsDB* db, bool ownsDatabase) {
    m_db = db;
    m_ownsDatabase = ownsDatabase;
  }
  void SetAppName(const std::string& name) { m_appName = name; }

  // Reads the row of AppName once; later duplicates of the name are deleted.
  void Load();
  // Creates the row (with 1 in each UsesCommon column) or stores a new
  // version. false when the write failed.
  bool SetAppVersion(const std::string& version);
  // Forgets what was read, so that the next Load reads the row again.
  void Reset() { m_loaded = false; }

  int32_t GetIDApp() const { return m_idApp; }
  const std::string& GetAppVersion() const { return m_appVersion; }
  bool IsLoaded() const { return m_loaded; }

 private:
  SharedSettsDB* m_db = nullptr;
  bool m_ownsDatabase = false;
  bool m_loaded = false;
  int32_t m_idApp = -1;
  std::string m_appName;
  std::string m_appVersion;
};

}  // namespace dbsettings
