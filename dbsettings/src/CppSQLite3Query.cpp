/*
 * Implements the result-set cursor. A query gets a statement already stepped onto its first row
 * (or at its end), reads columns of the current row with index checks, and advances with
 * sqlite3_step in NextRow. Finalize and the destructor finalize the statement only when
 * m_ownsStatement is set; a borrowed statement is just dropped. Moves hand the statement over and
 * clear it in the source, so only one object can finalize it. SqlTextToInt turns a column text
 * into an int for scalar results.
 */
#include "CppSQLite3Query.h"

#include "CppSQLite3Errors.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

using cppsqlite3::ThrowLayerError;
using cppsqlite3::ThrowSqliteError;

CppSQLite3Query::CppSQLite3Query()
    : m_db(nullptr), m_stmt(nullptr), m_eof(true), m_columns(0), m_ownsStatement(false) {}

CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool eof, bool ownsStatement)
    : m_db(db),
      m_stmt(stmt),
      m_eof(eof),
      m_columns(stmt ? sqlite3_column_count(stmt) : 0),
      m_ownsStatement(ownsStatement) {}

CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
    : m_db(other.m_db),
      m_stmt(other.m_stmt),
      m_eof(other.m_eof),
      m_columns(other.m_columns),
      m_ownsStatement(other.m_ownsStatement) {
  // Only the statement is cleared in the source, so its destructor finds nothing to finalize. Its
  // other fields keep their values, but every reader checks m_stmt first.
  other.m_stmt = nullptr;
}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) noexcept {
  if (this != &other) {
    // The old statement is released first. Any finalize error is swallowed, because a noexcept
    // move must not throw.
    ReleaseQuietly();
    m_db = other.m_db;
    m_stmt = other.m_stmt;
    m_eof = other.m_eof;
    m_columns = other.m_columns;
    m_ownsStatement = other.m_ownsStatement;
    other.m_stmt = nullptr;
  }
  return *this;
}

CppSQLite3Query::~CppSQLite3Query() { ReleaseQuietly(); }

void CppSQLite3Query::ReleaseQuietly() noexcept {
  try {
    Finalize();
  } catch (...) {
    // A finalize error only repeats the last step's error, already reported.
  }
}

void CppSQLite3Query::CheckStatement() const {
  if (!m_stmt) ThrowLayerError("Null Virtual Machine pointer");
}

void CppSQLite3Query::CheckFieldIndex(int field) const {
  if (field < 0 || field >= m_columns) ThrowLayerError("Invalid field index requested");
}

int CppSQLite3Query::NumFields() const {
  CheckStatement();
  return m_columns;
}

int CppSQLite3Query::FieldIndex(const char* name) const {
  CheckStatement();
  if (name) {
    for (int i = 0; i < m_columns; ++i) {
      const char* column = sqlite3_column_name(m_stmt, i);
      if (column && std::strcmp(column, name) == 0) return i;
    }
  }
  // Reached with a null name or no match. When names repeat, the first column with that name wins.
  ThrowLayerError("Invalid field name requested");
}

const char* CppSQLite3Query::FieldName(int field) const {
  CheckStatement();
  CheckFieldIndex(field);
  return sqlite3_column_name(m_stmt, field);
}

int CppSQLite3Query::FieldDataType(int field) const {
  CheckStatement();
  CheckFieldIndex(field);
  return sqlite3_column_type(m_stmt, field);
}

const char* CppSQLite3Query::FieldValue(int field) const {
  CheckStatement();
  CheckFieldIndex(field);
  return reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, field));
}

int CppSQLite3Query::GetIntField(int field, int nullValue) const {
  // NULL is tested first, because sqlite3_column_int reads NULL as 0 and would hide the caller's
  // nullValue.
  if (FieldDataType(field) == SQLITE_NULL) return nullValue;
  return sqlite3_column_int(m_stmt, field);
}

int CppSQLite3Query::GetIntField(const char* name, int nullValue) const {
  return GetIntField(FieldIndex(name), nullValue);
}

const char* CppSQLite3Query::GetStringField(const char* name, const char* nullValue) const {
  int field = FieldIndex(name);
  if (FieldDataType(field) == SQLITE_NULL) return nullValue;
  return reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, field));
}

bool CppSQLite3Query::Eof() const {
  CheckStatement();
  return m_eof;
}

void CppSQLite3Query::NextRow() {
  CheckStatement();
  int rc = sqlite3_step(m_stmt);
  if (rc == SQLITE_DONE) {
    m_eof = true;
  } else if (rc == SQLITE_ROW) {
    // the new row is current
  } else {
    // The statement is given up either way; one we own is finalized, whose
    // result repeats the failed step's code. One that belongs to a
    // CppSQLite3Statement stays with it (for Reset or Finalize there).
    if (m_ownsStatement) {
      int finalizeRc = sqlite3_finalize(m_stmt);
      // A failing finalize answers the step's error again, and that code replaces rc.
      if (finalizeRc != SQLITE_OK) rc = finalizeRc;
    }
    // Cleared before the throw, so the destructor does not finalize the statement a second time
    // and IsEmpty() turns true.
    m_stmt = nullptr;
    ThrowSqliteError(rc, m_db);
  }
}

void CppSQLite3Query::Finalize() {
  if (m_stmt && m_ownsStatement) {
    int rc = sqlite3_finalize(m_stmt);
    // Cleared before any throw, so a second Finalize or the destructor does nothing.
    m_stmt = nullptr;
    if (rc != SQLITE_OK) ThrowSqliteError(rc, m_db);
  }
}

int SqlTextToInt(const char* text) {
  if (!text) return 0;
  errno = 0;
  char* end = nullptr;
  // Parsed as long long so values beyond int can be clamped. "3000000000" gives INT_MAX, "12abc"
  // gives 12, and "abc" leaves end at text and gives 0.
  long long value = std::strtoll(text, &end, 10);
  if (end == text) return 0;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}
