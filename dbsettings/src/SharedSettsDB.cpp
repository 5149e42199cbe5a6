/*
 * Wraps a CppSQLite3 connection to a settings file. It opens the file, optionally inside one
 * transaction, runs one query at a time through a cursor, executes statements, builds INSERT and
 * UPDATE texts, and caches the TGlobalSettings rows. At open, the join of TEncryptedTables and
 * TEncryptedFields lists which table columns are encrypted. The field cipher for those columns is
 * keyed from the EncryptionKey global or from a key derived from the MagicNumber global, and
 * listed columns are encrypted on write and decrypted on read. Encrypted global rows use a
 * separate cipher built from m_globalsKey. Library exceptions are caught, logged to stderr and the
 * trace with SQL literals masked, and turned into false, zero or default returns.
 */
#include "SharedSettsDB.h"

#include "CppSQLite3DB.h"
#include "FieldCipher.h"
#include "SqlFormatBuffer.h"
#include "trace/TraceSystem.h"

#include <cstdio>
#include <ctime>
#include <locale>
#include <sstream>

namespace dbsettings {

// Initial m_globalsKey of every new SharedSettsDB; the globals cipher is built from m_globalsKey
// the first time an encrypted global is read or written.
const char* const kDefaultGlobalsKey =
    "Q/VoF+mVubj80FvJrallvUV+23BgDuIxG/xZ6Ue2Qx5+Dt1TKzYx1waAvW2I5yBOcOPTHFIaAIAJ0AZeUiJYxyhPN1xXrwuies+";

namespace {

const char kLF = '\n';
const char* const kGlobalsTable = "TGlobalSettings";
const char* const kEncTables = "TEncryptedTables";
const char* const kEncFields = "TEncryptedFields";

}  // namespace

// Uses the classic locale so a user locale cannot add digit grouping: 1234 stays "1234" rather
// than "1,234".
std::string IntToString(int value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << value;
  return out.str();
}

// Reads the integer at the start of text after any leading whitespace: "42abc" gives 42, while
// "abc", "" or an out-of-range number gives fallback.
int LeadingInt(const std::string& text, int fallback) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  int value = 0;
  if (!(in >> value)) return fallback;
  return value;
}

// Seeds FieldKeyRandom with magicNumber and builds 56 characters, each 33 + Next() % 93, so every
// character lies between '!' (33) and '}' (125).
std::string BuildFieldKey(int magicNumber) {
  FieldKeyRandom random(static_cast<unsigned int>(magicNumber));
  std::string key;
  key.reserve(56);
  for (int i = 0; i < 56; ++i) key.push_back(static_cast<char>(33 + random.Next() % 93));
  return key;
}

// Replaces each single-quoted literal with '?' so logged SQL shows its shape but no values. For
// example, UPDATE T SET p='a''b' WHERE id=1 becomes UPDATE T SET p='?' WHERE id=1. An unclosed
// quote masks everything to the end.
std::string MaskSqlLiterals(const std::string& sql) {
  std::string out;
  out.reserve(sql.size());
  for (size_t i = 0; i < sql.size(); ++i) {
    if (sql[i] != '\'') {
      out.push_back(sql[i]);
      continue;
    }
    // Skip to the closing quote; a doubled quote stays inside the literal.
    size_t j = i + 1;
    while (j < sql.size()) {
      if (sql[j] == '\'') {
        if (j + 1 < sql.size() && sql[j + 1] == '\'') {
          j += 2;
          continue;
        }
        break;
      }
      ++j;
    }
    out += "'?'";
    // i lands on the closing quote, which the loop's ++i then steps past.
    i = j;
  }
  return out;
}

SharedSettsDB::SharedSettsDB() : m_globalsKey(kDefaultGlobalsKey) {}

// The query is finalized before the connection closes, since its statement belongs to that
// connection.
SharedSettsDB::~SharedSettsDB() {
  delete m_fieldCipher;
  delete m_globalsCipher;
  FinalizeQuery();
  if (m_db) m_db->Close();
  delete m_db;
}

// Always writes to stderr, and writes to the trace log only once TraceSystem exists and is
// initialized, so errors raised before the trace starts still show.
void SharedSettsDB::ReportError(const std::string& message) {
  std::fprintf(stderr, "%s", message.c_str());
  TraceSystem* trace = TraceSystem::Get();
  if (trace && trace->IsInitialized()) TRACE_MSG(TS_ERROR, message);
}

// Keeps the SQLite error code in m_lastErrorCode, then logs the message and the library's text on
// separate lines.
void SharedSettsDB::Report(const std::string& message, const CppSQLite3Exception& e) {
  m_lastErrorCode = e.ErrorCode();
  ReportError(message + kLF + e.ErrorMessage() + kLF);
}

// Replaces any current connection: the pending query is finalized, the old database object is
// deleted, and m_inTransaction is reset so a failed open holds no transaction. m_readOnly is read
// here, so it must be set before calling Open.
bool SharedSettsDB::Open(const std::string& path, bool inTransaction) {
  FinalizeQuery();
  delete m_db;
  m_db = new CppSQLite3DB();
  m_path = path;
  m_inTransaction = false;
  try {
    // Read-only opens the file as it is: a missing seed stays missing.
    m_db->Open(path.c_str(), m_readOnly);
  } catch (const CppSQLite3Exception& e) {
    Report("Failed to open database file: " + path, e);
    return false;
  }
  // A transaction starts only when asked for, when the file is writable and when BEGIN succeeds;
  // if BEGIN fails, the open continues without one.
  m_inTransaction = inTransaction && !m_readOnly && ExecDML("BEGIN TRANSACTION");
  if (LoadEncryptedFields()) return true;
  // The file is shared with the maker's other programs: a failed open holds
  // no transaction, and with it no lock, on it.
  if (m_inTransaction) ExecDML("ROLLBACK TRANSACTION");
  m_inTransaction = false;
  return false;
}

// Requires a TEncryptedFields table, then fills m_encTables and m_encFields as parallel lists: one
// entry per table name, each holding its distinct encrypted column names. A failed join query is
// only reported; the lists stay partial and the open still succeeds.
bool SharedSettsDB::LoadEncryptedFields() {
  m_encTables.clear();
  m_encFields.clear();
  int count = 0;
  try {
    SqlFormatBuffer sql;
    sql.Format("select count(*) from sqlite_master where type='table' and name=%Q", kEncFields);
    count = m_db->ExecScalar(sql);
  } catch (const CppSQLite3Exception& e) {
    // SQLite notices a file that is not a database only at this first read.
    Report("Failed to open database file: " + m_path, e);
    return false;
  }
  if (count < 1) {
    ReportError(std::string("Table ") + kEncFields + " not found");
    return false;
  }

  SqlFormatBuffer sql;
  sql.Format("SELECT * FROM %s JOIN %s ON %s=%s", kEncTables, kEncFields, "IDEncTable", "IDTable");
  try {
    CppSQLite3Query q = m_db->ExecQuery(sql);
    while (!q.Eof()) {
      std::string table = q.GetStringField("TableName", "");
      std::string field = q.GetStringField("FieldName", "");
      int index = GetEncryptedTableIndex(table);
      // The first row for a table appends to both lists together, keeping m_encTables[i] matched
      // to m_encFields[i].
      if (index < 0) {
        m_encTables.push_back(table);
        m_encFields.push_back({field});
      } else if (!IsEncryptedField(index, field)) {
        m_encFields[index].push_back(field);
      }
      q.NextRow();
    }
  } catch (const CppSQLite3Exception& e) {
    Report(std::string("Exception in query: ") + sql.Text(), e);
  }

  int serverTable = GetEncryptedTableIndex("TServers");
  if (serverTable < 0 || !IsEncryptedField(serverTable, "ServerPass")) {
    ReportError("Warning: the settings database " + m_path +
                " does not list TServers.ServerPass as an encrypted field; server passwords are "
                "stored without encryption.\n");
  }

  std::string key;
  // With UsesPassword set, the stored EncryptionKey keys the cipher. An empty key clears the flag
  // and falls back to the MagicNumber key, the same path taken without a password.
  if (GetGlobalInt("UsesPassword", 0) != 0) {
    key = GetGlobalString("EncryptionKey", "");
    if (key.empty()) {
      SetGlobalSetting("UsesPassword", "0", 0);
      MakeFieldKey(key);
    }
  } else {
    MakeFieldKey(key);
  }
  // The cipher is rebuilt on each open, since the key and the lists may differ from file to file.
  delete m_fieldCipher;
  m_fieldCipher = new FieldCipher(key);
  return true;
}

// A MagicNumber of -1 means unset. A new number is then taken from the current time and stored, so
// later opens of this file derive the same key; in a read-only file it lasts only for this
// session.
void SharedSettsDB::MakeFieldKey(std::string& key) {
  int seed = GetGlobalInt("MagicNumber", -1);
  if (seed == -1) {
    seed = static_cast<int>(static_cast<unsigned int>(std::time(nullptr)));
    SetGlobalSetting("MagicNumber", IntToString(seed), 0);
  }
  key = BuildFieldKey(seed);
}

// Only one query is open at a time, so starting one finalizes the previous one. table is
// remembered so GetStringFieldQuery can decrypt that table's listed columns; pass the table
// actually selected from.
bool SharedSettsDB::Query(const std::string& sql, const std::string& table) {
  FinalizeQuery();
  m_query = new CppSQLite3Query();
  try {
    if (!m_db) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Database not open");
    *m_query = m_db->ExecQuery(sql.c_str());
    m_currentTable = table;
    return true;
  } catch (const CppSQLite3Exception& e) {
    Report("Exception in query: " + MaskSqlLiterals(sql), e);
    return false;
  }
}

// Returns an empty string when no query is open, and defaultValue for a SQL NULL or on an
// exception. Listed encrypted columns of m_currentTable are decrypted before return.
std::string SharedSettsDB::GetStringFieldQuery(const std::string& column, const std::string& defaultValue) {
  if (!m_query) return std::string();
  std::string text;
  try {
    int index = m_query->FieldIndex(column.c_str());
    if (m_query->FieldDataType(index) == SQLITE_NULL) {
      text = defaultValue;
    } else {
      const char* value = m_query->FieldValue(index);
      text = value ? value : "";
    }
  } catch (const CppSQLite3Exception& e) {
    Report("Exception in GetStringFieldQuery: " + column, e);
    return defaultValue;
  }
  int t = GetEncryptedTableIndex(m_currentTable);
  if (t >= 0 && IsEncryptedField(t, column) && m_fieldCipher) text = m_fieldCipher->Decrypt(text);
  return text;
}

// The second argument of GetIntField is the value for NULL, so 0 stands for a stored 0, a NULL, a
// failure or a missing query alike; IsNullFieldQuery tells NULL apart.
int SharedSettsDB::GetIntFieldQuery(const std::string& column) {
  if (!m_query) return 0;
  try {
    return m_query->GetIntField(column.c_str(), 0);
  } catch (const CppSQLite3Exception& e) {
    Report("Exception in GetIntFieldQuery: " + column, e);
    return 0;
  }
}

bool SharedSettsDB::IsNullFieldQuery(const std::string& column) {
  if (!m_query) return false;
  try {
    return m_query->FieldDataType(m_query->FieldIndex(column.c_str())) == SQLITE_NULL;
  } catch (const CppSQLite3Exception& e) {
    Report("Exception in IsNullFieldQuery: " + column, e);
    return false;
  }
}

// Without a query this gives 0 fields, as GetFieldNameQuery gives an empty name, both reported
// through the same path as library errors.
int SharedSettsDB::NumFieldsQuery() {
  try {
    if (!m_query) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
    return m_query->NumFields();
  } catch (const CppSQLite3Exception& e) {
    Report("Exception in NumFieldsQuery", e);
    return 0;
  }
}

std::string SharedSettsDB::GetFieldNameQuery(int index) {
  try {
    if (!m_query) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
    const char* name = m_query->FieldName(index);
    return name ? name : "";
  } catch (const CppSQLite3Exception& e) {
    Report("Exception in GetFieldNameQuery: " + IntToString(index), e);
    return std::string();
  }
}

void SharedSettsDB::NextRowQuery() {
  if (!m_query) return;
  try {
    m_query->NextRow();
  } catch (const CppSQLite3Exception& e) {
    Report("Exception in NextRowQuery", e);
  }
}

// Counts as at the end when no query is open or on an error, so a loop on !EndOfQuery() stops.
bool SharedSettsDB::EndOfQuery() {
  if (!m_query) return true;
  try {
    return m_query->Eof();
  } catch (const CppSQLite3Exception& e) {
    Report("Exception in EndOfQuery", e);
    return true;
  }
}

// Clearing m_currentTable keeps a later query from decrypting columns under the previous table's
// listing. Repeat calls do nothing more, since m_query is reset to null.
void SharedSettsDB::FinalizeQuery() {
  if (m_query) {
    try {
      m_query->Finalize();
    } catch (const CppSQLite3Exception&) {
      // The statement is gone either way; nothing is left to release.
    }
    delete m_query;
    m_query = nullptr;
  }
  m_currentTable.clear();
}

// Returns 0 on failure, the same as a real count of 0.
int SharedSettsDB::execScalar(const std::string& sql) {
  try {
    if (!m_db) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Database not open");
    return m_db->ExecScalar(sql.c_str());
  } catch (const CppSQLite3Exception& e) {
    Report("Exception in execScalar: " + MaskSqlLiterals(sql), e);
    return 0;
  }
}

bool SharedSettsDB::ExecDML(const std::string& sql) { return ExecDML(sql.c_str()); }

// A null sql runs as an empty statement.
bool SharedSettsDB::ExecDML(const char* sql) {
  try {
    if (!m_db) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Database not open");
    m_db->ExecDML(sql ? sql : "");
    return true;
  } catch (const CppSQLite3Exception& e) {
    // The statement's values may be passwords: only its shape is reported.
    Report("Exception in ExecDML: " + MaskSqlLiterals(sql ? sql : ""), e);
    return false;
  }
}

std::string SharedSettsDB::EncryptIfListed(int tableIndex, const std::string& column, const std::string& value) {
  if (tableIndex >= 0 && IsEncryptedField(tableIndex, column) && m_fieldCipher) return m_fieldCipher->Encrypt(value);
  return value;
}

// NULL is emitted unquoted and never encrypted. Other values are encrypted when the column is
// listed for the table, then quoted by %Q so embedded quotes are doubled.
std::string SharedSettsDB::QuotedValue(int tableIndex, const std::string& column, const std::string& value,
                                       bool isNull) {
  if (isNull) return "NULL";
  SqlFormatBuffer quoted;
  quoted.Format("%Q", EncryptIfListed(tableIndex, column, value).c_str());
  return quoted.Text() ? quoted.Text() : "NULL";
}

// Identifiers are quoted: column names may come from another database file.
bool SharedSettsDB::InsertRow(const std::string& table, const std::vector<std::string>& columns,
                              const std::vector<std::string>& values, const std::vector<bool>* nulls) {
  std::string columnsText = "(", valuesText = "(";
  const size_t n = columns.size();
  const int t = GetEncryptedTableIndex(table);
  SqlFormatBuffer name;
  for (size_t i = 0; i < n; ++i) {
    // The last column closes both lists.
    const char* separator = (i + 1 == n) ? ")" : ",";
    const std::string value = i < values.size() ? values[i] : std::string();
    const bool isNull = nulls && i < nulls->size() && (*nulls)[i];
    // %w doubles any double quote inside the name so it stays one identifier.
    name.Format("\"%w\"", columns[i].c_str());
    columnsText += std::string(name.Text()) + separator;
    valuesText += QuotedValue(t, columns[i], value, isNull) + separator;
  }
  SqlFormatBuffer sql;
  sql.Format("INSERT INTO \"%w\" %s VALUES %s", table.c_str(), columnsText.c_str(), valuesText.c_str());
  return ExecDML(sql.Text());
}

// where is inserted as given, so the caller must build it with its values quoted; values and nulls
// are padded as in InsertRow.
bool SharedSettsDB::UpdateRow(const std::string& table, const std::string& where,
                              const std::vector<std::string>& columns, const std::vector<std::string>& values,
                              const std::vector<bool>* nulls) {
  std::string assignments;
  const size_t n = columns.size();
  const int t = GetEncryptedTableIndex(table);
  SqlFormatBuffer name;
  for (size_t i = 0; i < n; ++i) {
    const std::string value = i < values.size() ? values[i] : std::string();
    const bool isNull = nulls && i < nulls->size() && (*nulls)[i];
    name.Format("\"%w\"", columns[i].c_str());
    assignments += std::string(name.Text()) + "=" + QuotedValue(t, columns[i], value, isNull);
    if (i + 1 < n) assignments += ",";
  }
  SqlFormatBuffer sql;
  sql.Format("UPDATE \"%w\" SET %s WHERE %s", table.c_str(), assignments.c_str(), where.c_str());
  return ExecDML(sql.Text());
}

// Gives 0 when no connection is open.
int SharedSettsDB::GetLastInsertRowId() { return m_db ? m_db->LastRowId() : 0; }

// Loads TGlobalSettings once into m_globals, keyed by GlobalName; a later row with the same name
// replaces an earlier one. Encrypted rows are decrypted with the globals cipher, not the field
// cipher. On an exception the loaded flag stays unset, so the next call reads the table again.
bool SharedSettsDB::GetGlobalSettingsTable() {
  if (m_globalsLoaded) return true;
  try {
    if (!m_db) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Database not open");
    SqlFormatBuffer sql;
    sql.Format("SELECT * FROM %s", kGlobalsTable);
    CppSQLite3Query q = m_db->ExecQuery(sql);
    while (!q.Eof()) {
      GlobalSetting entry;
      entry.format = q.GetIntField("GlobalFormat", 0);
      entry.encrypted = q.GetIntField("GlobalEncrypt", 0) == 1;
      entry.id = q.GetIntField("IDGlobal", 0);
      entry.value = q.GetStringField("GlobalValue", "");
      std::string name = q.GetStringField("GlobalName", "");
      if (entry.encrypted) {
        if (!m_globalsCipher) m_globalsCipher = new FieldCipher(m_globalsKey);
        entry.value = m_globalsCipher->Decrypt(entry.value);
      }
      m_globals[name] = entry;
      q.NextRow();
    }
  } catch (const CppSQLite3Exception& e) {
    Report("Exception in GetGlobalSettingsTable", e);
    return false;
  }
  m_globalsLoaded = true;
  return true;
}

// Loads the globals on first use; an unknown name or a failed load gives defaultValue.
std::string SharedSettsDB::GetGlobalString(const std::string& name, const std::string& defaultValue) {
  if (m_globals.empty() && !GetGlobalSettingsTable()) return defaultValue;
  auto it = m_globals.find(name);
  return it == m_globals.end() ? defaultValue : it->second.value;
}

// An empty or non-numeric value gives defaultValue; "7 days" gives 7.
int SharedSettsDB::GetGlobalInt(const std::string& name, int defaultValue) {
  std::string text = GetGlobalString(name, "");
  if (text.empty()) return defaultValue;
  return LeadingInt(text, defaultValue);
}

bool SharedSettsDB::SetGlobalSetting(const std::string& name, const std::string& value, int format) {
  if (m_globals.empty()) GetGlobalSettingsTable();
  auto it = m_globals.find(name);
  if (m_readOnly) {
    // Never written into a read-only database; the value serves this session.
    GlobalSetting& entry = m_globals[name];
    entry.value = value;
    if (it == m_globals.end()) entry.format = format;
    return true;
  }
  SqlFormatBuffer sql;
  // New globals are written unencrypted (GlobalEncrypt 0) and take their id from the inserted row.
  if (it == m_globals.end()) {
    sql.Format("INSERT INTO %s (%s, %s, %s, %s) VALUES ( %d, %Q, %Q, %d );", kGlobalsTable, "GlobalEncrypt",
               "GlobalName", "GlobalValue", "GlobalFormat", 0, name.c_str(), value.c_str(), format);
    if (!ExecDML(sql.Text())) return false;
    GlobalSetting entry;
    entry.value = value;
    entry.format = format;
    entry.id = GetLastInsertRowId();
    m_globals[name] = entry;
    return true;
  }
  // An unchanged value skips the write; the comparison is against the decrypted cached value.
  if (it->second.value == value) return true;
  // An encrypted row stays encrypted: plain text under the flag would be
  // "decrypted" into garbage at the next load.
  std::string stored = value;
  if (it->second.encrypted) {
    if (!m_globalsCipher) m_globalsCipher = new FieldCipher(m_globalsKey);
    stored = m_globalsCipher->Encrypt(value);
  }
  // The cache keeps plain text while the row holds cipher text, and the cache changes only after
  // the write succeeds.
  sql.Format("UPDATE %s SET %s=%Q WHERE %s= %d;", kGlobalsTable, "GlobalValue", stored.c_str(), "IDGlobal",
             it->second.id);
  if (!ExecDML(sql.Text())) return false;
  it->second.value = value;
  return true;
}

// Linear search; gives -1 for an unlisted table.
int SharedSettsDB::GetEncryptedTableIndex(const std::string& table) const {
  for (size_t i = 0; i < m_encTables.size(); ++i)
    if (m_encTables[i] == table) return static_cast<int>(i);
  return -1;
}

// An out-of-range index, including -1, gives false, so callers can pass the result of
// GetEncryptedTableIndex directly.
bool SharedSettsDB::IsEncryptedField(int tableIndex, const std::string& column) const {
  if (tableIndex < 0 || static_cast<size_t>(tableIndex) >= m_encFields.size()) return false;
  for (const std::string& field : m_encFields[tableIndex])
    if (field == column) return true;
  return false;
}

}  // namespace dbsettings
