/*
 * Brings up the settings database for one application and hands out its table objects. Init makes
 * sure a working copy exists, copying the seed when the copy is missing or empty, narrows its
 * permissions, opens it with the globals key and registers the application's row. When the stored
 * DataBaseVersion is older than kDataBaseVersion, Init migrates from the seed: tables missing from
 * the working file are copied whole, and existing tables gain the seed's new columns and rows,
 * steered by the seed's <table>Model rule tables. After a migration or a newer application
 * version, the rule tables are dropped from the working file, and the Get accessors work only
 * after Init has succeeded.
 */
#include "SettingsHelper.h"

#include "CppSQLite3Query.h"
#include "ExtraSettings.h"
#include "FSWin.h"
#include "RecentProjects.h"
#include "ServersInfo.h"
#include "SharedSettsDB.h"
#include "SqlFormatBuffer.h"
#include "WindowsInfo.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace dbsettings {

// The schema version the seed carries; a working file with an older DataBaseVersion is migrated at
// start.
const char* const SettingsHelper::kDataBaseVersion = "1.0.10";
// The globals key is looked for first in this environment variable, then in this file in the
// seed's folder.
const char* const SettingsHelper::kGlobalsKeyVariable = "LOOMSTEAD_GLOBALS_KEY";
const char* const SettingsHelper::kGlobalsKeyFileName = "SharedSettings.key";

namespace {

// These are the map keys for m_tables; GetTable casts the stored object back to the requested
// type, so each key must stay paired with one type.
enum TableKey { kExtraSettingsKey = 2, kServersInfoKey = 7, kRecentProjectsKey = 15, kWindowsInfoKey = 17 };

std::string Trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

std::string Upper(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Splits on dots and keeps empty parts: "1.0.10" gives 1, 0 and 10, "1." gives 1 and an empty
// part, and an empty text gives one empty part.
std::vector<std::string> SplitVersion(const std::string& version) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    std::string::size_type dot = version.find('.', start);
    parts.push_back(version.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

// The database file and its folder are private to the user; an existing file
// of ours with a wider mode is narrowed.
void NarrowMode(const std::string& path, mode_t mode) {
  // lstat and the link and owner checks keep chmod away from symbolic links and other users'
  // files; for example, mode 0644 masked with 0600 becomes 0600, and a failing chmod is ignored.
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && st.st_uid == geteuid() &&
      (st.st_mode & 07777 & ~mode) != 0)
    chmod(path.c_str(), st.st_mode & mode);
}

// Accepts an optional sign, then either 0x with hex digits or decimal digits with an optional
// fraction and exponent: "-12.5e3", "+.5" and "0x1F" pass, while ".", "1e" and "0x" fail.
bool IsNumberLiteral(const std::string& t) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  if (t.size() > i + 2 && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    for (size_t j = i + 2; j < t.size(); ++j)
      if (!std::isxdigit(static_cast<unsigned char>(t[j]))) return false;
    return true;
  }
  size_t digits = 0;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t exp = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++exp;
    if (exp == 0) return false;
  }
  return i == t.size();
}

// Accepts a quoted text running to the last character, in which any inner quote must be doubled:
// 'it''s' passes and 'a'b' fails; the pair test stops short of the closing quote, so ''' fails
// while '''' passes.
bool IsQuotedLiteral(const std::string& t, size_t start) {
  if (t.size() < start + 2 || t[start] != '\'' || t.back() != '\'') return false;
  for (size_t i = start + 1; i + 1 < t.size(); ++i) {
    if (t[i] != '\'') continue;
    if (i + 2 < t.size() && t[i + 1] == '\'') {
      ++i;
      continue;
    }
    return false;
  }
  return true;
}

// TGlobalSettings is keyed by name in practice: a seed row whose name the
// working file already holds is not a new setting.
bool IsKnownGlobal(SharedSettsDB* work, const std::string& table, SharedSettsDB* seed) {
  // Relies on the seed query standing on the row being migrated, because the name comes from that
  // row's GlobalName field.
  if (table != "TGlobalSettings") return false;
  SqlFormatBuffer sql;
  sql.Format("SELECT COUNT(*) FROM TGlobalSettings WHERE GlobalName=%Q",
             seed->GetStringFieldQuery("GlobalName", "").c_str());
  return work->execScalar(sql.Text()) > 0;
}

// Ends the open transaction; a commit that fails is rolled back.
bool CommitOrRollBack(SharedSettsDB* db) {
  if (db->ExecDML("COMMIT TRANSACTION")) return true;
  db->ExecDML("ROLLBACK TRANSACTION");
  return false;
}

}  // namespace

// Letters, digits, blanks and the punctuation of types such as VARCHAR(255) or DECIMAL(10,2) pass,
// while a semicolon or a quote fails; an empty type passes, and the column is then added without
// one.
bool IsSafeColumnType(const std::string& type) {
  for (char c : type) {
    if (std::isalnum(static_cast<unsigned char>(c))) continue;
    if (c == ' ' || c == '(' || c == ')' || c == ',' || c == '+' || c == '-' || c == '_' || c == '.') continue;
    return false;
  }
  return true;
}

bool IsSingleLiteral(const std::string& text) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  const std::string upper = Upper(t);
  // Keywords match after trimming and in any case, so " null " passes.
  if (upper == "NULL" || upper == "TRUE" || upper == "FALSE") return true;
  if (IsNumberLiteral(t)) return true;
  if (t[0] == '\'') return IsQuotedLiteral(t, 0);
  if ((t[0] == 'x' || t[0] == 'X') && IsQuotedLiteral(t, 1)) {
    // This is a blob literal X'..': the size minus the X and the two quotes is the number of hex
    // digits, which must be even, so X'0A' has 5 characters and 2 digits.
    if ((t.size() - 3) % 2 != 0) return false;
    for (size_t i = 2; i + 1 < t.size(); ++i)
      if (!std::isxdigit(static_cast<unsigned char>(t[i]))) return false;
    return true;
  }
  return false;
}

bool IsSingleCreateTable(const std::string& sql, const std::string& table) {
  // "CREATE" and "TABLE" as the first two words: no TEMP table, no view,
  // no trigger, no index.
  const std::string upper = Upper(Trim(sql));
  // The word test runs on the trimmed, uppercased text, so "create  table t(a)" passes it.
  if (upper.compare(0, 6, "CREATE") != 0) return false;
  size_t i = 6;
  if (i >= upper.size() || !std::isspace(static_cast<unsigned char>(upper[i]))) return false;
  while (i < upper.size() && std::isspace(static_cast<unsigned char>(upper[i]))) ++i;
  if (upper.compare(i, 5, "TABLE") != 0) return false;

  // Compiled and run on a scratch database: exactly one statement with
  // nothing after it, and it must create exactly the named table.
  sqlite3* db = nullptr;
  // A failed open can still leave a handle, so it is closed on this path as well.
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
    sqlite3_close(db);
    return false;
  }
  bool ok = false;
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, &tail) == SQLITE_OK && stmt) {
    sqlite3_stmt* rest = nullptr;
    const char* restTail = nullptr;
    // Whatever follows the statement must compile to nothing, as blanks or comments do; a second
    // statement makes single false.
    bool single = tail == nullptr || *tail == '\0' ||
                  (sqlite3_prepare_v2(db, tail, -1, &rest, &restTail) == SQLITE_OK && rest == nullptr);
    sqlite3_finalize(rest);
    if (single && sqlite3_step(stmt) == SQLITE_DONE) {
      sqlite3_stmt* check = nullptr;
      // Indexes are left out because a UNIQUE or PRIMARY KEY clause creates one of its own; the
      // name must equal the table name exactly, letter case included.
      if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type<>'index'", -1, &check, nullptr) ==
          SQLITE_OK) {
        int rows = 0;
        bool named = false;
        while (sqlite3_step(check) == SQLITE_ROW) {
          ++rows;
          const unsigned char* name = sqlite3_column_text(check, 0);
          named = name && table == reinterpret_cast<const char*>(name);
        }
        ok = rows == 1 && named;
      }
      sqlite3_finalize(check);
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return ok;
}

SettingsHelper::SettingsHelper() = default;

// Owns and deletes the database, the application row, every table object and the file system
// object.
SettingsHelper::~SettingsHelper() {
  delete m_db;
  m_db = nullptr;
  delete m_appRow;
  m_appRow = nullptr;
  for (auto& entry : m_tables) delete entry.second;
  m_tables.clear();
  delete m_fs;
  m_fs = nullptr;
  m_idApp = -1;
  m_initialized = false;
}

SharedSettsDB* SettingsHelper::CreateSharedSettsDB() { return new SharedSettsDB(); }

// Only as many parts as the shorter version has are compared, each as the integer SqlTextToInt
// gives: "1.0.10" against "1.0.9" gives 1, while "1.0" against "1.0.10" gives 0.
int SettingsHelper::CompareVersions(const std::string& a, const std::string& b) {
  if (a == b) return 0;
  std::vector<std::string> pa = SplitVersion(a), pb = SplitVersion(b);
  size_t n = std::min(pa.size(), pb.size());
  for (size_t i = 0; i < n; ++i) {
    int x = SqlTextToInt(pa[i].c_str()), y = SqlTextToInt(pb[i].c_str());
    if (x != y) return x > y ? 1 : -1;
  }
  return 0;
}

std::string SettingsHelper::ToLower(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Looks the key up in this order: a non-empty environment variable, then the trimmed key file
// beside the seed, then kDefaultGlobalsKey; an empty or unreadable file falls through to the next.
std::string SettingsHelper::ReadGlobalsKey(const std::string& seedPath) {
  const char* env = std::getenv(kGlobalsKeyVariable);
  if (env && *env) return env;
  FSWin fs;
  std::string folder = fs.GetParentFolder(seedPath);
  std::string text;
  if (!folder.empty() && fs.ReadFile(folder + "/" + kGlobalsKeyFileName, text)) {
    text = Trim(text);
    if (!text.empty()) return text;
  }
  return kDefaultGlobalsKey;
}

bool SettingsHelper::Init(const std::string& appName, const std::string& appVersion, const std::string& workPath,
                          const std::string& seedPath) {
  // After one successful Init, later calls do nothing, whatever their arguments.
  if (m_initialized) return true;
  m_lastError.clear();

  delete m_fs;
  m_fs = new FSWin();
  if (!m_fs) {
    m_lastError = "Failed to initialize the file system interface.";
    return false;
  }

  std::string work = workPath;
  m_fs->PreparePath(work);
  // A size of 0 means an empty file, which the seed replaces; a size of -1 for an existing but
  // unreadable path does not lead to a copy.
  if (!m_fs->Exists(work) || m_fs->GetFileSize(work) == 0) {
    std::string folder = m_fs->GetParentFolder(work);
    if (!m_fs->Exists(folder) && !m_fs->CreateFolder(folder)) {
      m_lastError = "Failed to create the directory for the settings database.";
      return false;
    }
    std::string seed = seedPath;
    m_fs->PreparePath(seed);
    if (!m_fs->CopyFile(seed, work)) {
      m_lastError = "Failed to copy the seed database to the target directory.";
      return false;
    }
  }
  // Runs on every start, so a folder or file of ours that was given a wider mode elsewhere is
  // narrowed as well.
  NarrowMode(m_fs->GetParentFolder(work), 0700);
  NarrowMode(work, 0600);

  m_globalsKey = ReadGlobalsKey(seedPath);
  delete m_appRow;
  m_appRow = nullptr;
  delete m_db;
  m_db = CreateSharedSettsDB();
  m_db->SetGlobalsKey(m_globalsKey);
  // What the start writes (on a first start the fields' key, the
  // application's row, its version and the seed's rule tables dropped) is
  // one transaction: one journal and one set of syncs, not one per
  // statement. Nothing written, nothing synced.
  if (!m_db->Open(work, true)) return false;
  // batched tells whether a transaction is open that this method must end; every later failure
  // goes through fail so that the transaction is rolled back.
  bool batched = m_db->BeganTransaction();
  auto fail = [&]() {
    if (batched) m_db->ExecDML("ROLLBACK TRANSACTION");
    return false;
  };

  m_appRow = new ApplicationRow();
  m_appRow->SetDatabase(m_db, false);
  m_appRow->SetAppName(appName);

  m_dbVersion = m_db->GetGlobalString("DataBaseVersion", "");
  bool migrated = false;
  // Example: a stored "1.0.9" against "1.0.10" starts the migration, while an equal or newer
  // stored version skips it.
  if (CompareVersions(kDataBaseVersion, m_dbVersion) == 1) {
    // The migration copies table by table, each in a transaction of its own.
    if (batched && !CommitOrRollBack(m_db)) return false;
    // On failure the version is not written, so the next start migrates again; tables already
    // handled keep their changes.
    if (!MigrateFromSeed(seedPath)) return false;
    m_db->SetGlobalSetting("DataBaseVersion", kDataBaseVersion, 2);
    migrated = true;
    // The rest of the start runs in a new transaction; if BEGIN failed, batched is false and the
    // writes below run outside a transaction.
    batched = m_db->ExecDML("BEGIN TRANSACTION");
  }

  m_appRow->Load();
  m_appVersion = m_appRow->GetAppVersion();
  if (m_appVersion.empty()) {
    m_appRow->SetAppVersion("0.0");
    m_appRow->Reset();
    m_appRow->Load();
  }
  m_idApp = m_appRow->GetIDApp();
  // Without its own row the application would write every setting under
  // IDApp -1, mixed with nobody's and never found again.
  if (m_idApp == -1) {
    m_lastError = "Failed to register the application in the settings database.";
    return fail();
  }

  // Application versions are compared as plain strings, byte by byte, unlike DataBaseVersion,
  // which goes through CompareVersions.
  if (migrated || m_appVersion < appVersion) {
    OnUpgrade();
    m_appRow->SetAppVersion(appVersion);
    // Drops the *Model tables that the copied seed file brought into the working file; the
    // migration reads its rules from the seed, not from these tables.
    if (!DropModelTables()) return fail();
  }
  // A failed commit is rolled back, so m_initialized stays false and the next Init starts over.
  if (batched && !CommitOrRollBack(m_db)) {
    m_lastError = "Failed to register the application in the settings database.";
    return false;
  }

  m_initialized = true;
  return true;
}

template <class T>
bool SettingsHelper::GetTable(int key, T*& out) {
  // Before a successful Init there is no database or IDApp to hand on, so no object is made.
  if (!m_initialized) return false;
  auto it = m_tables.find(key);
  if (it == m_tables.end()) {
    // Each table object is created once per key and owned by m_tables; later calls return the same
    // object, cache included.
    T* table = new T();
    table->SetDatabase(m_db, false);
    table->SetIDApp(m_idApp);
    it = m_tables.emplace(key, table).first;
  }
  out = static_cast<T*>(it->second);
  return true;
}

bool SettingsHelper::GetServersInfo(ServersInfo*& out) { return GetTable(kServersInfoKey, out); }
bool SettingsHelper::GetWindowsInfo(WindowsInfo*& out) { return GetTable(kWindowsInfoKey, out); }
bool SettingsHelper::GetRecentProjects(RecentProjects*& out) { return GetTable(kRecentProjectsKey, out); }
bool SettingsHelper::GetExtraSettings(ExtraSettings*& out) { return GetTable(kExtraSettingsKey, out); }

bool SettingsHelper::MigrateFromSeed(const std::string& seedPath) {
  SharedSettsDB* seed = CreateSharedSettsDB();
  seed->SetGlobalsKey(m_globalsKey);
  seed->SetReadOnly(true);  // the seed is only read, whatever its folder allows
  if (!seed->Open(seedPath)) {
    delete seed;
    m_lastError = "Failed to open the seed database for reading.";
    return false;
  }
  std::vector<std::string> names;
  if (!ListSeedTables(seed, names)) {
    delete seed;
    m_lastError = "Failed to read the table structure from the seed database.";
    return false;
  }
  // Tables are handled in name order, each in its own transaction; the first failure stops the
  // loop and leaves the earlier tables migrated.
  for (const std::string& name : names) {
    if (TableExists(m_db, name)) {
      if (!UpgradeTable(m_db, name, seed)) {
        delete seed;
        m_lastError = "Failed to alter a table in the settings database using a structure read from the seed database.";
        return false;
      }
    } else if (!CopyTable(seed, m_db, name)) {
      delete seed;
      m_lastError = "Failed to copy a table structure from the seed database to the target database.";
      return false;
    }
  }
  delete seed;
  return true;
}

bool SettingsHelper::ListSeedTables(SharedSettsDB* seed, std::vector<std::string>& names) {
  names.clear();
  // System tables and the *Model rule tables are not migrated as tables; LIKE ignores ASCII letter
  // case, so a name ending in "model" is left out too.
  if (!seed->Query("SELECT * FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite%' AND name NOT "
                   "LIKE '%Model' ORDER BY name",
                   "sqlite_master")) {
    m_lastError = "Failed to query the master table for table names.";
    return false;
  }
  while (!seed->EndOfQuery()) {
    names.push_back(seed->GetStringFieldQuery("name", ""));
    seed->NextRowQuery();
  }
  seed->FinalizeQuery();
  return true;
}

bool SettingsHelper::TableExists(SharedSettsDB* db, const std::string& table) {
  SqlFormatBuffer sql;
  // Any sqlite_master entry with this name counts, in any letter case.
  sql.Format("SELECT COUNT(*) FROM sqlite_master WHERE name=%Q COLLATE NOCASE", table.c_str());
  return db->execScalar(sql.Text()) > 0;
}

bool SettingsHelper::RowExists(SharedSettsDB* db, const std::string& table, const std::string& column, int id) {
  SqlFormatBuffer sql;
  sql.Format("SELECT COUNT(*) FROM \"%w\" WHERE \"%w\"=%d", table.c_str(), column.c_str(), id);
  return db->execScalar(sql.Text()) > 0;
}

void SettingsHelper::ReadRow(SharedSettsDB* db, const std::vector<std::string>& columns,
                             std::vector<std::string>& values, std::vector<bool>& nulls) {
  values.clear();
  nulls.clear();
  for (const std::string& column : columns) {
    // NULL stays NULL in the working copy instead of becoming an empty text.
    bool isNull = db->IsNullFieldQuery(column);
    nulls.push_back(isNull);
    values.push_back(isNull ? std::string() : db->GetStringFieldQuery(column, ""));
  }
}

bool SettingsHelper::CopyTable(SharedSettsDB* seed, SharedSettsDB* work, const std::string& table) {
  SqlFormatBuffer sql;
  sql.Format("SELECT sql FROM sqlite_master WHERE name=%Q", table.c_str());
  if (!seed->Query(sql.Text(), "sqlite_master")) return false;
  // No row means the seed has no such table; the stored SQL is checked before it runs in the
  // working file.
  std::string create = seed->EndOfQuery() ? std::string() : seed->GetStringFieldQuery("sql", "");
  seed->FinalizeQuery();
  if (create.empty()) return false;
  if (!IsSingleCreateTable(create, table)) {
    work->ReportError("The seed's definition of table " + table + " is not a single CREATE TABLE statement.\n");
    return false;
  }
  // The CREATE runs outside the row transaction below, so if the row copy fails the empty table
  // stays, and the next migration takes the UpgradeTable path for it.
  if (!work->ExecDML(create)) return false;

  sql.Format("SELECT * FROM \"%w\"", table.c_str());
  if (!seed->Query(sql.Text(), table)) return false;
  std::vector<std::string> columns;
  const int count = seed->NumFieldsQuery();
  // Column names come from the result of SELECT *, so rows are inserted in the seed's own column
  // order.
  for (int i = 0; i < count; ++i) columns.push_back(seed->GetFieldNameQuery(i));

  if (!work->ExecDML("BEGIN TRANSACTION")) {
    seed->FinalizeQuery();
    return false;
  }
  std::vector<std::string> values;
  std::vector<bool> nulls;
  while (!seed->EndOfQuery()) {
    ReadRow(seed, columns, values, nulls);
    // The nulls vector marks which values are written as NULL rather than as text.
    if (!work->InsertRow(table, columns, values, &nulls)) {
      work->ExecDML("ROLLBACK TRANSACTION");
      seed->FinalizeQuery();
      return false;
    }
    seed->NextRowQuery();
  }
  seed->FinalizeQuery();
  return CommitOrRollBack(work);
}

bool SettingsHelper::GetTableColumns(SharedSettsDB* db, const std::string& table, std::vector<ColumnInfo>& columns) {
  columns.clear();
  SqlFormatBuffer sql;
  sql.Format("PRAGMA table_info(\"%w\")", table.c_str());
  if (!db->Query(sql.Text(), "")) {
    m_lastError = "Failed to get fields names for table: " + table;
    return false;
  }
  while (!db->EndOfQuery()) {
    ColumnInfo c;
    c.name = db->GetStringFieldQuery("name", "");
    c.type = db->GetStringFieldQuery("type", "");
    // table_info gives pk as the column's position in the key, from 1 up; any non-zero value
    // becomes true, so a composite key marks each of its columns.
    c.notnull = db->GetIntFieldQuery("notnull") != 0;
    // A NULL default reads as empty text, which AddColumn treats as having no default.
    c.dflt_value = db->GetStringFieldQuery("dflt_value", "");
    c.pk = db->GetIntFieldQuery("pk") != 0;
    columns.push_back(c);
    db->NextRowQuery();
  }
  db->FinalizeQuery();
  return true;
}

bool SettingsHelper::AddColumn(SharedSettsDB* work, const std::string& table, const ColumnInfo& column) {
  // A NOT NULL column without a default is refused before any SQL runs, since SQLite does not add
  // such a column to an existing table.
  if (column.notnull && column.dflt_value.empty()) return false;
  // The declared type and the default come from another file: only a plain
  // type and a single literal default are written into the statement.
  if (!IsSafeColumnType(column.type)) return false;
  if (!column.dflt_value.empty() && !IsSingleLiteral(column.dflt_value)) return false;
  std::string nn = column.notnull ? "NOT NULL" : "";
  std::string def = column.dflt_value.empty() ? "" : "DEFAULT " + Trim(column.dflt_value);
  SqlFormatBuffer sql;
  // Example: type INTEGER, NOT NULL and default 0 give ALTER TABLE "T" ADD COLUMN "C" INTEGER NOT
  // NULL DEFAULT 0; empty parts leave only extra blanks.
  sql.Format("ALTER TABLE \"%w\" ADD COLUMN \"%w\" %s %s %s", table.c_str(), column.name.c_str(), column.type.c_str(),
             nn.c_str(), def.c_str());
  return work->ExecDML(sql.Text());
}

bool SettingsHelper::UpgradeTable(SharedSettsDB* work, const std::string& table, SharedSettsDB* seed) {
  std::vector<ColumnInfo> seedColumns, workColumns;
  if (!GetTableColumns(seed, table, seedColumns) || !GetTableColumns(work, table, workColumns)) return false;

  std::vector<std::string> all, added;
  std::string key, keyType;
  int keyCount = 0;
  for (const ColumnInfo& c : seedColumns) {
    all.push_back(c.name);
    if (c.pk) {
      key = c.name;
      keyType = c.type;
      ++keyCount;
    }
    // Names match in any letter case, and a matched working column is removed so it cannot match a
    // second seed column.
    auto match = std::find_if(workColumns.begin(), workColumns.end(),
                              [&](const ColumnInfo& w) { return ToLower(w.name) == ToLower(c.name); });
    if (match != workColumns.end()) {
      workColumns.erase(match);
      continue;
    }
    if (!AddColumn(work, table, c)) {
      m_lastError = "Failed to add a field [" + c.name + "] to table: " + table;
      return false;
    }
    added.push_back(c.name);
  }

  // Rows are told apart by a single integer key; without one every seed row
  // would look new and be inserted again at every migration.
  if (keyCount != 1 || ToLower(keyType).find("int") == std::string::npos) {
    // keyType passes when it contains "int" in any case, as INTEGER or BIGINT do; a composite key
    // gives keyCount above 1, and a table without a key gives 0.
    work->ReportError("Table " + table +
                      " has no single-column integer primary key: its structure was upgraded, its rows were not "
                      "migrated.\n");
    // Returning true keeps the migration going; the new columns stay added.
    return true;
  }

  const std::string model = table + "Model";
  const bool hasModel = TableExists(seed, model);
  std::vector<int> overwrite;
  SqlFormatBuffer sql;
  if (hasModel) {
    // These are the ids whose rows the seed replaces in full; the key column is read from the
    // model table under the same name it has in the table.
    sql.Format("SELECT * FROM \"%w\" WHERE \"%w\" <> 0", model.c_str(), "Overwrite");
    if (!seed->Query(sql.Text(), model)) return false;
    while (!seed->EndOfQuery()) {
      overwrite.push_back(seed->GetIntFieldQuery(key));
      seed->NextRowQuery();
    }
    seed->FinalizeQuery();
  }

  sql.Format("SELECT * FROM \"%w\"", table.c_str());
  if (!seed->Query(sql.Text(), table)) return false;
  if (!work->ExecDML("BEGIN TRANSACTION")) {
    seed->FinalizeQuery();
    return false;
  }
  auto rollback = [&]() {
    work->ExecDML("ROLLBACK TRANSACTION");
    seed->FinalizeQuery();
    return false;
  };
  SqlFormatBuffer where;
  std::vector<std::string> values;
  std::vector<bool> nulls;
  while (!seed->EndOfQuery()) {
    const int id = seed->GetIntFieldQuery(key);
    // An existing row is overwritten in full when the model lists it; otherwise only the columns
    // added above are filled from the seed, and with no added columns the row is left as it is.
    if (RowExists(work, table, key, id)) {
      where.Format("\"%w\"=%d", key.c_str(), id);
      auto hit = std::find(overwrite.begin(), overwrite.end(), id);
      if (hit != overwrite.end()) {
        // Each id is removed once it has been used, so the list shrinks as rows are handled.
        overwrite.erase(hit);
        ReadRow(seed, all, values, nulls);
        if (!work->UpdateRow(table, where.Text(), all, values, &nulls)) return rollback();
      } else if (!added.empty()) {
        ReadRow(seed, added, values, nulls);
        if (!work->UpdateRow(table, where.Text(), added, values, &nulls)) return rollback();
      }
    } else if (IsKnownGlobal(work, table, seed)) {
      // Kept as the working file has it: a second MagicNumber or EncryptionKey
      // row would change the key of every value already stored.
    } else {
      ReadRow(seed, all, values, nulls);
      // A constraint violation only means the row cannot live here; skip it.
      if (!work->InsertRow(table, all, values, &nulls) && work->LastErrorCode() != SQLITE_CONSTRAINT) return rollback();
    }
    seed->NextRowQuery();
  }
  seed->FinalizeQuery();

  if (hasModel) {
    // Removals run after the merge, so a row that the seed both holds and marks for removal ends
    // up deleted.
    sql.Format("SELECT * FROM \"%w\" WHERE \"%w\" <> 0", model.c_str(), "Remove");
    if (!seed->Query(sql.Text(), model)) return rollback();
    while (!seed->EndOfQuery()) {
      SqlFormatBuffer del;
      del.Format("DELETE FROM \"%w\" WHERE \"%w\"=%d", table.c_str(), key.c_str(), seed->GetIntFieldQuery(key));
      if (!work->ExecDML(del.Text())) return rollback();
      seed->NextRowQuery();
    }
    seed->FinalizeQuery();
  }
  // Rows the seed neither holds nor lists for removal are left as they are.
  return CommitOrRollBack(work);
}

bool SettingsHelper::DropModelTables() {
  // Only tables: an index or view whose name ends in "model" is not a rule table.
  if (!m_db->Query("SELECT name FROM sqlite_master WHERE type='table' AND name LIKE '%Model' ORDER BY name",
                   "sqlite_master")) {
    m_lastError = "Failed to query the master table for existance of model tables.";
    return false;
  }
  std::vector<std::string> names;
  while (!m_db->EndOfQuery()) {
    names.push_back(m_db->GetStringFieldQuery("name", ""));
    m_db->NextRowQuery();
  }
  // All names are read and the query is finalized before the first DROP, so no reading statement
  // is still open on this connection while tables are dropped.
  m_db->FinalizeQuery();
  SqlFormatBuffer sql;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    sql.Format("DROP TABLE \"%w\"", name.c_str());
    if (!m_db->ExecDML(sql.Text())) {
      m_lastError = "Failed to drop model tables.";
      return false;
    }
  }
  return true;
}

}  // namespace dbsettings
