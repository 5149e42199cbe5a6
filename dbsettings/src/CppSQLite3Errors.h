// Throw helpers shared by the SQLite access classes (not for other callers).
#pragma once

#include "CppSQLite3Exception.h"

#include <sqlite3.h>

namespace cppsqlite3 {

// Throws `code` with the connection's last error text as detail (empty when
// there is no connection or no text).
[[noreturn]] void ThrowSqliteError(int code, sqlite3* db);

// Throws CPPSQLITE_ERROR with a fixed detail ("Database not open", ...).
[[noreturn]] void ThrowLayerError(const char* detail);

}  // namespace cppsqlite3
