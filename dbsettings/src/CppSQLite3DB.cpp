/*
 * Holds one SQLite connection handle. Open replaces any open connection and sets the busy timeout.
 * The compile and exec methods check the handle, run SQL through the SQLite C API, and turn
 * failure codes into thrown exceptions that carry the code and SQLite's message when there is one.
 */
#include "CppSQLite3DB.h"

#include "CppSQLite3Errors.h"

using cppsqlite3::ThrowLayerError;
using cppsqlite3::ThrowSqliteError;

CppSQLite3DB::CppSQLite3DB() : m_db(nullptr), m_busyTimeoutMs(kBusyTimeoutMs) {}

CppSQLite3DB::~CppSQLite3DB() { Close(); }

void CppSQLite3DB::CheckConnection() const {
  if (!m_db) ThrowLayerError("Database not open");
}

void CppSQLite3DB::Open(const char* fileName, bool readOnly) {
  Close();
  // Read-only never creates the file; otherwise a missing file is created.
  const int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  int rc = sqlite3_open_v2(fileName ? fileName : "", &m_db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a handle even on failure; it is kept for
    // its error text and released by Close. Calls on it fail cleanly.
    ThrowSqliteError(rc, m_db);
  }
  // Waits up to m_busyTimeoutMs while another connection holds a lock, instead of failing at once
  // with SQLITE_BUSY.
  sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
}

void CppSQLite3DB::Close() {
  if (m_db) {
    sqlite3_close(m_db);
    m_db = nullptr;
  }
}

sqlite3_stmt* CppSQLite3DB::Compile(const char* sql) {
  CheckConnection();
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, "");
  return stmt;
}

CppSQLite3Statement CppSQLite3DB::CompileStatement(const char* sql) {
  CheckConnection();
  sqlite3_stmt* stmt = Compile(sql);
  return CppSQLite3Statement(m_db, stmt);
}

int CppSQLite3DB::ExecDML(const char* sql) {
  CheckConnection();
  char* error = nullptr;
  int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    CppSQLite3Exception e(rc, error ? error : "");
    sqlite3_free(error);
    throw e;
  }
  return sqlite3_changes(m_db);
}

CppSQLite3Query CppSQLite3DB::ExecQuery(const char* sql) {
  CheckConnection();
  sqlite3_stmt* stmt = Compile(sql);
  // Empty or comment-only SQL compiles without error to a null statement, which gives a query that
  // is already at its end.
  if (!stmt) return CppSQLite3Query(m_db, nullptr, true, false);
  int rc = sqlite3_step(stmt);
  // The first step shows whether the query starts at its end (DONE) or on a row.
  if (rc == SQLITE_DONE) return CppSQLite3Query(m_db, stmt, true, true);
  if (rc == SQLITE_ROW) return CppSQLite3Query(m_db, stmt, false, true);
  // The statement is released before throwing, and its finalize code is used when it reports an
  // error.
  int finalizeRc = sqlite3_finalize(stmt);
  ThrowSqliteError(finalizeRc != SQLITE_OK ? finalizeRc : rc, m_db);
}

int CppSQLite3DB::ExecScalar(const char* sql) {
  CppSQLite3Query query = ExecQuery(sql);
  if (query.AtEnd() || query.NumFields() < 1) ThrowLayerError("Invalid scalar query");
  // A NULL first column (MAX over no rows, say) has no text: it reads as 0.
  return SqlTextToInt(query.FieldValue(0));
}

int CppSQLite3DB::LastRowId() const { return m_db ? static_cast<int>(sqlite3_last_insert_rowid(m_db)) : 0; }
