#include "CppSQLite3Errors.h"

namespace cppsqlite3 {

void ThrowSqliteError(int code, sqlite3* db) {
  // sqlite3_errmsg(nullptr) answers "out of memory", which would be wrong
  // here: without a connection there is simply no detail.
  const char* text = db ? sqlite3_errmsg(db) : nullptr;
  throw CppSQLite3Exception(code, text ? text : "");
}

void ThrowLayerError(const char* detail) { throw CppSQLite3Exception(CPPSQLITE_ERROR, detail); }

}  // namespace cppsqlite3
