// One SQLite connection: opens a database file, runs SQL texts and compiles
// statements. Every SQLite failure is thrown as CppSQLite3Exception. The only
// tuning is a busy time-out of 60 s, so a call waits for another process that
// holds the file's lock before it fails with SQLITE_BUSY.
//
// Threads: no lock inside. A connection, and the queries and statements made
// from it, belong to one thread at a time; users that share a connection
// between threads (the transfer engine's job queue, the settings store) hold
// their own lock around every call and around reading the results.
#pragma once

#include "CppSQLite3Exception.h"
#include "CppSQLite3Query.h"
#include "CppSQLite3Statement.h"

#include <sqlite3.h>

class CppSQLite3DB {
 public:
  static constexpr int kBusyTimeoutMs = 60000;

  CppSQLite3DB();
  CppSQLite3DB(const CppSQLite3DB&) = delete;
  CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;
  virtual ~CppSQLite3DB();

  // UTF-8 file name, created when missing; ":memory:" for a private
  // in-memory database. A read-only connection never creates the file: a
  // missing one fails with SQLITE_CANTOPEN. An already open connection is
  // closed first.
  void Open(const char* fileName, bool readOnly = false);
  // Finalize every query and statement of this connection before closing it:
  // SQLite keeps a connection with live statements open.
  void Close();
  bool IsOpen() const { return m_db != nullptr; }

  // Only the first statement of the text is compiled. A text without any
  // statement (empty, or only a comment) gives a null statement.
  sqlite3_stmt* Compile(const char* sql);
  CppSQLite3Statement CompileStatement(const char* sql);
  // The text may hold several statements; the rows changed by the last one.
  int ExecDML(const char* sql);
  // The first row is current; the query owns its statement. A text without
  // any statement gives an empty query.
  CppSQLite3Query ExecQuery(const char* sql);
  // Column 0 of the first row read as a decimal integer; NULL reads as 0.
  // No row or no column throws CPPSQLITE_ERROR "Invalid scalar query".
  int ExecScalar(const char* sql);
  // The last inserted row id, cut to 32 bits.
  int LastRowId() const;

 private:
  void CheckConnection() const;

  sqlite3* m_db;
  int m_busyTimeoutMs;
};
