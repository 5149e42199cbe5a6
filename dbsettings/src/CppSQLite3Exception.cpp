/*
 * Builds and copies the exception's message. Each object owns its own sqlite3_mprintf buffer: a
 * copy duplicates it, and the destructor releases it with sqlite3_free. ErrorCodeAsString supplies
 * the code name at the start of the message.
 */
#include "CppSQLite3Exception.h"

#include <sqlite3.h>

CppSQLite3Exception::CppSQLite3Exception(int code, const char* detail)
    : m_code(code), m_message(sqlite3_mprintf("%s[%d]: %s", ErrorCodeAsString(code), code, detail ? detail : "")) {}

CppSQLite3Exception::CppSQLite3Exception(const CppSQLite3Exception& other)
    : m_code(other.m_code), m_message(other.m_message ? sqlite3_mprintf("%s", other.m_message) : nullptr) {}

CppSQLite3Exception& CppSQLite3Exception::operator=(const CppSQLite3Exception& other) {
  if (this != &other) {
    // The copy is made before the old buffer is freed. A failed allocation then leaves m_message
    // null rather than pointing at freed memory.
    char* copy = other.m_message ? sqlite3_mprintf("%s", other.m_message) : nullptr;
    sqlite3_free(m_message);
    m_message = copy;
    m_code = other.m_code;
  }
  return *this;
}

CppSQLite3Exception::~CppSQLite3Exception() { sqlite3_free(m_message); }

const char* CppSQLite3Exception::ErrorMessage() const { return m_message ? m_message : ""; }

const char* CppSQLite3Exception::ErrorCodeAsString(int code) {
  // Only the primary result codes have names here; extended codes (which
  // carry extra bits above the low byte) fall through to UNKNOWN_ERROR.
  static const char* const kNames[] = {
      "SQLITE_OK",       "SQLITE_ERROR",      "SQLITE_INTERNAL", "SQLITE_PERM",      "SQLITE_ABORT", "SQLITE_BUSY",
      "SQLITE_LOCKED",   "SQLITE_NOMEM",      "SQLITE_READONLY", "SQLITE_INTERRUPT", "SQLITE_IOERR", "SQLITE_CORRUPT",
      "SQLITE_NOTFOUND", "SQLITE_FULL",       "SQLITE_CANTOPEN", "SQLITE_PROTOCOL",  "SQLITE_EMPTY", "SQLITE_SCHEMA",
      "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT", "SQLITE_MISMATCH", "SQLITE_MISUSE",    "SQLITE_NOLFS", "SQLITE_AUTH",
      "SQLITE_FORMAT",   "SQLITE_RANGE",
  };
  // Codes 0 to 25 index the table directly, so 5 gives "SQLITE_BUSY". Negative codes and larger
  // ones skip the table and go to the switch.
  if (code >= 0 && code < static_cast<int>(sizeof(kNames) / sizeof(kNames[0]))) return kNames[code];
  switch (code) {
    case 100:
      return "SQLITE_ROW";
    case 101:
      return "SQLITE_DONE";
    case CPPSQLITE_ERROR:
      return "CPPSQLITE_ERROR";
    default:
      return "UNKNOWN_ERROR";
  }
}
