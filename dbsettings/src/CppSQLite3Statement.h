// A prepared SQLite statement that can be bound, run and reset many times.
// Made by CppSQLite3DB::CompileStatement; owns its statement and finalizes it
// when destroyed. Moving a statement moves the prepared statement.
//
// Threads: belongs to the thread that uses its connection; no lock inside.
// Users that share a connection between threads hold their own lock around
// every call and around reading the queries it returns.
#pragma once

#include "CppSQLite3Query.h"

#include <sqlite3.h>

class CppSQLite3Statement {
 public:
  CppSQLite3Statement();
  CppSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt);
  CppSQLite3Statement(CppSQLite3Statement&& other) noexcept;
  // Finalizes a statement this object held before taking the other's.
  CppSQLite3Statement& operator=(CppSQLite3Statement&& other) noexcept;
  CppSQLite3Statement(const CppSQLite3Statement&) = delete;
  CppSQLite3Statement& operator=(const CppSQLite3Statement&) = delete;
  virtual ~CppSQLite3Statement();

  // Runs the statement to its end once and resets it; the rows changed.
  int ExecDML();
  // The first row is current. The query does not own the statement: finish
  // with it before running, resetting or finalizing this statement again.
  CppSQLite3Query ExecQuery();
  // 1-based parameter index. Bindings survive Reset.
  void Bind(int param, int value);
  void Reset();
  void Finalize();

  bool IsEmpty() const noexcept { return m_stmt == nullptr; }

 private:
  void CheckConnection() const;
  void CheckStatement() const;

  sqlite3* m_db;
  sqlite3_stmt* m_stmt;
};
