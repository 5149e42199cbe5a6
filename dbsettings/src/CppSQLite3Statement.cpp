#include "CppSQLite3Statement.h"

#include "CppSQLite3Errors.h"

using cppsqlite3::ThrowLayerError;
using cppsqlite3::ThrowSqliteError;

CppSQLite3Statement::CppSQLite3Statement() : m_db(nullptr), m_stmt(nullptr) {}

CppSQLite3Statement::CppSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}

CppSQLite3Statement::CppSQLite3Statement(CppSQLite3Statement&& other) noexcept
    : m_db(other.m_db), m_stmt(other.m_stmt) {
  other.m_stmt = nullptr;
}

CppSQLite3Statement& CppSQLite3Statement::operator=(CppSQLite3Statement&& other) noexcept {
  if (this != &other) {
    // Dropping the old statement without finalizing it would leak it and
    // keep the connection from closing.
    if (m_stmt) sqlite3_finalize(m_stmt);
    m_db = other.m_db;
    m_stmt = other.m_stmt;
    other.m_stmt = nullptr;
  }
  return *this;
}

CppSQLite3Statement::~CppSQLite3Statement() {
  try {
    Finalize();
  } catch (...) {
    // Finalize only repeats the last run's error, already reported.
  }
}

void CppSQLite3Statement::CheckConnection() const {
  if (!m_db) ThrowLayerError("Database not open");
}

void CppSQLite3Statement::CheckStatement() const {
  if (!m_stmt) ThrowLayerError("Null Virtual Machine pointer");
}

int CppSQLite3Statement::ExecDML() {
  CheckConnection();
  CheckStatement();
  int rc = sqlite3_step(m_stmt);
  if (rc == SQLITE_DONE) {
    int changed = sqlite3_changes(m_db);
    rc = sqlite3_reset(m_stmt);
    if (rc != SQLITE_OK) ThrowSqliteError(rc, m_db);
    return changed;
  }
  // A failed step, or a statement that yields rows: reset reports the code
  // (SQLITE_OK for the latter, which still fails the call).
  rc = sqlite3_reset(m_stmt);
  ThrowSqliteError(rc, m_db);
}

CppSQLite3Query CppSQLite3Statement::ExecQuery() {
  CheckConnection();
  CheckStatement();
  int rc = sqlite3_step(m_stmt);
  if (rc == SQLITE_DONE) {
    // Nothing found: leave the statement ready to run again at once.
    sqlite3_reset(m_stmt);
    return CppSQLite3Query(m_db, m_stmt, true, false);
  }
  if (rc == SQLITE_ROW) return CppSQLite3Query(m_db, m_stmt, false, false);
  int resetRc = sqlite3_reset(m_stmt);
  ThrowSqliteError(resetRc != SQLITE_OK ? resetRc : rc, m_db);
}

void CppSQLite3Statement::Bind(int param, int value) {
  CheckStatement();
  int rc = sqlite3_bind_int(m_stmt, param, value);
  if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, "Error binding int param");
}

void CppSQLite3Statement::Reset() {
  if (m_stmt) {
    int rc = sqlite3_reset(m_stmt);
    if (rc != SQLITE_OK) ThrowSqliteError(rc, m_db);
  }
}

void CppSQLite3Statement::Finalize() {
  if (m_stmt) {
    int rc = sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    if (rc != SQLITE_OK) ThrowSqliteError(rc, m_db);
  }
}
