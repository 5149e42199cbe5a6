// The one exception type of the SQLite access classes. It carries an SQLite
// result code (or CPPSQLITE_ERROR for this layer's own errors) and the message
// "<code name>[<code>]: <detail>", e.g. "SQLITE_ERROR[1]: no such table: t".
//
// Threads: a plain value. A copy may be handed to any thread; the message is
// owned by each copy.
#pragma once

// Code of the errors the access classes find themselves (no connection, no
// statement, bad field, bad scalar query).
constexpr int CPPSQLITE_ERROR = 1000;

class CppSQLite3Exception {
 public:
  CppSQLite3Exception(int code, const char* detail);
  CppSQLite3Exception(const CppSQLite3Exception& other);
  CppSQLite3Exception& operator=(const CppSQLite3Exception& other);
  virtual ~CppSQLite3Exception();

  int ErrorCode() const { return m_code; }
  // Never null: "" when SQLite could not allocate the message.
  const char* ErrorMessage() const;

  // "SQLITE_OK" .. "SQLITE_RANGE", "SQLITE_ROW", "SQLITE_DONE",
  // "CPPSQLITE_ERROR"; every other value (extended codes included) is
  // "UNKNOWN_ERROR".
  static const char* ErrorCodeAsString(int code);

 private:
  int m_code;
  char* m_message;  // from sqlite3_mprintf, released with sqlite3_free
};
