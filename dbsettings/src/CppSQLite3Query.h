// A result set of one SQLite statement, positioned on its current row.
// Made by CppSQLite3DB::ExecQuery (the query owns and finalizes the statement)
// or CppSQLite3Statement::ExecQuery (the statement stays with its
// CppSQLite3Statement for the next run). Moving a query moves the statement.
//
// Every reading operation, Eof() included, throws CPPSQLITE_ERROR "Null
// Virtual Machine pointer" on a query without a statement. IsEmpty() and
// AtEnd() never throw, for callers that may get an empty result back (such as
// DirectAccBase after a database error).
//
// Threads: belongs to the thread that uses its connection; no lock inside.
// A query made from a CppSQLite3Statement must be finished before that
// statement runs again or is finalized.
#pragma once

#include <sqlite3.h>

class CppSQLite3Query {
 public:
  CppSQLite3Query();
  CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool eof, bool ownsStatement);
  CppSQLite3Query(CppSQLite3Query&& other) noexcept;
  CppSQLite3Query& operator=(CppSQLite3Query&& other) noexcept;
  CppSQLite3Query(const CppSQLite3Query&) = delete;
  CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;
  virtual ~CppSQLite3Query();

  int NumFields() const;
  // Case-sensitive; an unknown or null name throws "Invalid field name requested".
  int FieldIndex(const char* name) const;
  // An index outside 0..NumFields()-1 throws "Invalid field index requested".
  const char* FieldName(int field) const;
  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
  int FieldDataType(int field) const;
  // Null for a NULL value.
  const char* FieldValue(int field) const;
  int GetIntField(int field, int nullValue = 0) const;
  int GetIntField(const char* name, int nullValue = 0) const;
  const char* GetStringField(const char* name, const char* nullValue = "") const;

  bool Eof() const;
  void NextRow();
  void Finalize();

  // True when the query holds no statement (default-made, or released after
  // a failed step). Never throws.
  bool IsEmpty() const noexcept { return m_stmt == nullptr; }
  // True when there is no current row to read: empty, or past the last row.
  // Never throws.
  bool AtEnd() const noexcept { return m_stmt == nullptr || m_eof; }

 private:
  void CheckStatement() const;
  void CheckFieldIndex(int field) const;
  void ReleaseQuietly() noexcept;

  sqlite3* m_db;
  sqlite3_stmt* m_stmt;
  bool m_eof;
  int m_columns;
  bool m_ownsStatement;
};

// Reads the leading decimal integer of a column text the way atoi does
// (leading blanks, an optional sign, digits up to the first other character),
// but a null text or one without digits gives 0 and values beyond the int
// range are clamped. Used for scalar query results.
int SqlTextToInt(const char* text);
