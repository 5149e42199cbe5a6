// SharedSettsDB is the one access object of the shared settings database: a
// current query with field readers, statement execution, INSERT/UPDATE
// builders, a cache of TGlobalSettings, and transparent encryption of the
// columns that the database lists in TEncryptedTables/TEncryptedFields.
// Operations never throw: a failure goes to ReportError and the operation
// returns false, 0 or a default.
//
// Threads: none inside. The preferences receiver serialises every use with
// its own mutex; the object is never shared between threads otherwise.
#pragma once

#include <map>
#include <string>
#include <vector>

class CppSQLite3DB;
class CppSQLite3Query;
class CppSQLite3Exception;

namespace dbsettings {

class FieldCipher;

// Decimal text of an int in the classic locale (no digit grouping).
std::string IntToString(int value);

// The leading decimal integer of a text (white space skipped, trailing
// characters ignored), read in the classic locale; fallback when the text
// does not begin with an integer.
int LeadingInt(const std::string& text, int fallback);

// The settings database's own pseudo-random generator behind the field key:
// the classic linear congruential formula, fixed forever because stored
// values can only be read back with the generator that wrote them.
class FieldKeyRandom {
 public:
  explicit FieldKeyRandom(unsigned int seed) : m_state(seed) {}
  int Next() {
    m_state = m_state * 214013u + 2531011u;
    return static_cast<int>((m_state >> 16) & 0x7fff);
  }

 private:
  unsigned int m_state;
};

// The 56-character field key built from a MagicNumber.
std::string BuildFieldKey(int magicNumber);

// The built-in value of the globals key, the default of its setting.
extern const char* const kDefaultGlobalsKey;

struct GlobalSetting {
  bool encrypted = false;
  std::string value;
  int format = 0;
  int id = 0;
};

class SharedSettsDB {
 public:
  SharedSettsDB();
  virtual ~SharedSettsDB();
  SharedSettsDB(const SharedSettsDB&) = delete;
  SharedSettsDB& operator=(const SharedSettsDB&) = delete;

  // The key of encrypted TGlobalSettings rows; set before Open (the default
  // is kDefaultGlobalsKey).
  void SetGlobalsKey(const std::string& key) { m_globalsKey = key; }
  // A read-only connection (the seed): SQLite refuses every write on it and
  // global settings are only cached, never written.
  void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }

  // Opens the file and reads its encrypted fields; a first open makes the
  // fields' key and stores it. With inTransaction the connection begins a
  // transaction first and leaves it open (BeganTransaction()), so that those
  // writes and the caller's share one commit. An open that fails leaves no
  // transaction open.
  bool Open(const std::string& path, bool inTransaction = false);
  bool BeganTransaction() const { return m_inTransaction; }

  bool Query(const std::string& sql, const std::string& table);
  std::string GetStringFieldQuery(const std::string& column, const std::string& defaultValue);
  int GetIntFieldQuery(const std::string& column);
  // True when the column of the current row holds SQL NULL.
  bool IsNullFieldQuery(const std::string& column);
  int NumFieldsQuery();
  std::string GetFieldNameQuery(int index);
  void NextRowQuery();
  bool EndOfQuery();
  void FinalizeQuery();

  int execScalar(const std::string& sql);
  bool ExecDML(const std::string& sql);
  bool ExecDML(const char* sql);

  // One INSERT or UPDATE from parallel lists; listed columns are encrypted.
  // nulls, when given, marks values written as SQL NULL.
  bool InsertRow(const std::string& table, const std::vector<std::string>& columns,
                 const std::vector<std::string>& values, const std::vector<bool>* nulls = nullptr);
  bool UpdateRow(const std::string& table, const std::string& where, const std::vector<std::string>& columns,
                 const std::vector<std::string>& values, const std::vector<bool>* nulls = nullptr);
  int GetLastInsertRowId();

  bool GetGlobalSettingsTable();
  std::string GetGlobalString(const std::string& name, const std::string& defaultValue);
  int GetGlobalInt(const std::string& name, int defaultValue);
  bool SetGlobalSetting(const std::string& name, const std::string& value, int format);

  int GetEncryptedTableIndex(const std::string& table) const;
  bool IsEncryptedField(int tableIndex, const std::string& column) const;

  int LastErrorCode() const { return m_lastErrorCode; }

  // Diagnostics; the default writes to stderr (and to the trace log when it
  // runs). Messages never carry SQL literals, so no stored value shows.
  virtual void ReportError(const std::string& message);

 protected:
  bool LoadEncryptedFields();
  void MakeFieldKey(std::string& key);

 private:
  void Report(const std::string& message, const CppSQLite3Exception& e);
  std::string EncryptIfListed(int tableIndex, const std::string& column, const std::string& value);
  std::string QuotedValue(int tableIndex, const std::string& column, const std::string& value, bool isNull);

  std::vector<std::string> m_encTables;
  std::vector<std::vector<std::string>> m_encFields;
  bool m_globalsLoaded = false;
  std::map<std::string, GlobalSetting> m_globals;
  CppSQLite3DB* m_db = nullptr;
  CppSQLite3Query* m_query = nullptr;
  std::string m_currentTable;
  int m_lastErrorCode = 0;
  FieldCipher* m_fieldCipher = nullptr;
  FieldCipher* m_globalsCipher = nullptr;
  std::string m_globalsKey;
  std::string m_path;
  bool m_inTransaction = false;
  bool m_readOnly = false;
};

// The SQL text with every quoted literal replaced by '?', for messages.
std::string MaskSqlLiterals(const std::string& sql);

}  // namespace dbsettings
