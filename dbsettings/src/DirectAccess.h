// Numbered-statement access to one SQLite database: the caller compiles each
// statement once under a number of its choosing and then runs it by number
// with integer parameters. The transfer engine keeps its job queue this way,
// on a private ":memory:" database.
//
// No exception leaves this class: a database error is written to the trace
// log as an error line "<code> : <message>" and becomes a failure value
// (false, -1, or an empty query that reports its end through AtEnd()).
//
// Threads: no lock inside. The owner may call it from any thread, but holds
// its own lock (the engine's job-queue lock) around every call and around
// reading a returned query, and finishes with that query before the same
// statement number runs again.
#pragma once

#include "CppSQLite3DB.h"

#include <wx/string.h>

#include <list>
#include <map>

class DirectAccBase {
 public:
  DirectAccBase();
  ~DirectAccBase();
  DirectAccBase(const DirectAccBase&) = delete;
  DirectAccBase& operator=(const DirectAccBase&) = delete;

  // Opens the database at path (":memory:" for a private in-memory one).
  // With deleteExisting, a file already at the path is deleted first, so the
  // database starts empty. false after an error.
  bool Init(const wxString& path, bool deleteExisting);

  // Runs an SQL text (several statements allowed); rows changed, or -1.
  int ExecDML(const wxString& sql);
  // Binds params (null: keep the earlier bindings) as parameters 1, 2, ...
  // and runs the statement; rows changed, or -1 for an unknown number or an
  // error.
  int ExecDML(int number, const std::list<int>* params);
  // The rows, positioned on the first one. An unknown number or an error
  // gives an empty query: test it with AtEnd() or IsEmpty(), which never
  // throw (Eof() would). The query does not own the statement.
  CppSQLite3Query ExecQuery(int number, const std::list<int>* params);
  // Column 0 of the first row as a decimal integer (NULL reads as 0); -1 when
  // there is no row or no column, for an unknown number or after an error.
  int ExecScalar(int number, const std::list<int>* params);
  // Compiles sql under number; a number already taken keeps its statement.
  void AddCompiledStatement(int number, const wxString& sql);

 private:
  CppSQLite3Query RunQuery(int number, const std::list<int>* params, bool* failed);
  CppSQLite3Statement* Find(int number);
  void DropStatements();

  CppSQLite3DB m_db;
  std::map<int, CppSQLite3Statement> m_statements;
};
