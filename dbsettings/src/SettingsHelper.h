// SettingsHelper makes the shared settings database usable for one
// application: it creates the working file from the seed that ships with the
// program when the file is missing or empty, opens it, brings an older
// structure up to date from the seed (new tables, new columns, migration
// rules of the seed's <table>Model tables), registers the application in
// TApplications and hands out the table objects, which it owns.
//
// Names read from either file (tables, columns, types, defaults, the seed's
// CREATE texts) are quoted or checked before they reach SQL: any application
// sharing the working file can write its sqlite_master.
//
// Threads: none inside; the preferences receiver serialises every use.
#pragma once

#include "ApplicationRow.h"

#include <map>
#include <string>
#include <vector>

namespace dbsettings {

class ExtraSettings;
class IFileSystem;
class RecentProjects;
class ServersInfo;
class SettsBase;
class SharedSettsDB;
class WindowsInfo;

// One column as PRAGMA table_info reports it.
struct ColumnInfo {
  std::string name;
  std::string type;
  bool notnull = false;
  std::string dflt_value;
  bool pk = false;
};

class SettingsHelper {
 public:
  // The structure this program expects.
  static const char* const kDataBaseVersion;  // "1.0.10"
  // Where the globals key is read from before the database opens: the
  // environment variable, else the key file beside the seed, else the
  // built-in default.
  static const char* const kGlobalsKeyVariable;  // "LOOMSTEAD_GLOBALS_KEY"
  static const char* const kGlobalsKeyFileName;  // "SharedSettings.key"

  SettingsHelper();
  virtual ~SettingsHelper();
  SettingsHelper(const SettingsHelper&) = delete;
  SettingsHelper& operator=(const SettingsHelper&) = delete;

  bool Init(const std::string& appName, const std::string& appVersion, const std::string& workPath,
            const std::string& seedPath);

  bool GetServersInfo(ServersInfo*& out);
  bool GetWindowsInfo(WindowsInfo*& out);
  bool GetRecentProjects(RecentProjects*& out);
  bool GetExtraSettings(ExtraSettings*& out);

  bool IsInitialized() const { return m_initialized; }
  int GetIDApp() const { return m_idApp; }
  const std::string& GetLastError() const { return m_lastError; }
  const std::string& GetDatabaseVersion() const { return m_dbVersion; }
  const std::string& GetAppVersion() const { return m_appVersion; }

  // 1 when a is newer, -1 when older, 0 when equal; parts compared as
  // integers up to the end of the shorter list ("1.0" equals "1.0.10").
  static int CompareVersions(const std::string& a, const std::string& b);
  static std::string ToLower(const std::string& text);
  // The globals key for a seed at seedPath (see kGlobalsKeyVariable).
  static std::string ReadGlobalsKey(const std::string& seedPath);

 protected:
  virtual bool OnUpgrade() = 0;
  virtual SharedSettsDB* CreateSharedSettsDB();

  bool MigrateFromSeed(const std::string& seedPath);
  bool ListSeedTables(SharedSettsDB* seed, std::vector<std::string>& names);
  bool TableExists(SharedSettsDB* db, const std::string& table);
  bool RowExists(SharedSettsDB* db, const std::string& table, const std::string& column, int id);
  bool CopyTable(SharedSettsDB* seed, SharedSettsDB* work, const std::string& table);
  bool UpgradeTable(SharedSettsDB* work, const std::string& table, SharedSettsDB* seed);
  bool GetTableColumns(SharedSettsDB* db, const std::string& table, std::vector<ColumnInfo>& columns);
  bool AddColumn(SharedSettsDB* work, const std::string& table, const ColumnInfo& column);
  bool DropModelTables();

 private:
  template <class T>
  bool GetTable(int key, T*& out);
  // Reads every column of the current row of db's query (NULL kept apart).
  void ReadRow(SharedSettsDB* db, const std::vector<std::string>& columns, std::vector<std::string>& values,
               std::vector<bool>& nulls);

  std::string m_dbVersion;
  std::string m_appVersion;
  SharedSettsDB* m_db = nullptr;
  ApplicationRow* m_appRow = nullptr;
  bool m_initialized = false;
  std::string m_lastError;
  int m_idApp = -1;
  std::map<int, SettsBase*> m_tables;
  IFileSystem* m_fs = nullptr;
  std::string m_globalsKey;
};

// This application's helper: nothing to do on an upgrade.
class MySettingsHelper : public SettingsHelper {
 protected:
  bool OnUpgrade() override { return true; }
};

// Checks used by the upgrade, exposed for tests: a declared column type made
// of plain words, numbers and (n,m); a default that is one literal (number,
// quoted text, NULL, TRUE/FALSE or blob); a CREATE text that is exactly one
// CREATE TABLE statement creating the named table.
bool IsSafeColumnType(const std::string& type);
bool IsSingleLiteral(const std::string& text);
bool IsSingleCreateTable(const std::string& sql, const std::string& table);

}  // namespace dbsettings
