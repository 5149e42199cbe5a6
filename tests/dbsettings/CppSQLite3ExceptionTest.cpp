/*
 * Checks how CppSQLite3Exception turns a result code into a name and builds its message. The name
 * table covers SQLite's primary codes 0 through 25, the row and done codes 100 and 101 and the
 * wrapper's own 1000; every other value listed, extended codes included, maps to UNKNOWN_ERROR.
 * Messages take the form NAME[code]: detail.
 */
#include "CppSQLite3Exception.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <utility>

TEST(CppSQLite3Exception, NamesEveryKnownCodeAndCallsTheRestUnknown) {
  const std::pair<int, const char*> cases[] = {
      {0, "SQLITE_OK"},
      {1, "SQLITE_ERROR"},
      {2, "SQLITE_INTERNAL"},
      {3, "SQLITE_PERM"},
      {4, "SQLITE_ABORT"},
      {5, "SQLITE_BUSY"},
      {6, "SQLITE_LOCKED"},
      {7, "SQLITE_NOMEM"},
      {8, "SQLITE_READONLY"},
      {9, "SQLITE_INTERRUPT"},
      {10, "SQLITE_IOERR"},
      {11, "SQLITE_CORRUPT"},
      {12, "SQLITE_NOTFOUND"},
      {13, "SQLITE_FULL"},
      {14, "SQLITE_CANTOPEN"},
      {15, "SQLITE_PROTOCOL"},
      {16, "SQLITE_EMPTY"},
      {17, "SQLITE_SCHEMA"},
      {18, "SQLITE_TOOBIG"},
      {19, "SQLITE_CONSTRAINT"},
      {20, "SQLITE_MISMATCH"},
      {21, "SQLITE_MISUSE"},
      {22, "SQLITE_NOLFS"},
      {23, "SQLITE_AUTH"},
      {24, "SQLITE_FORMAT"},
      {25, "SQLITE_RANGE"},
      {100, "SQLITE_ROW"},
      {101, "SQLITE_DONE"},
      {1000, "CPPSQLITE_ERROR"},
      // Everything else, extended result codes included.
      {26, "UNKNOWN_ERROR"},
      {27, "UNKNOWN_ERROR"},
      {99, "UNKNOWN_ERROR"},
      {102, "UNKNOWN_ERROR"},
      {999, "UNKNOWN_ERROR"},
      {1001, "UNKNOWN_ERROR"},
      {-1, "UNKNOWN_ERROR"},
      {SQLITE_CONSTRAINT_UNIQUE, "UNKNOWN_ERROR"},
      {SQLITE_IOERR_READ, "UNKNOWN_ERROR"},
  };
  // Extended codes carry extra bits above the low byte, so SQLITE_CONSTRAINT_UNIQUE (2067) does
  // not match 19 and reads as unknown.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    EXPECT_STREQ(c.second, CppSQLite3Exception::ErrorCodeAsString(c.first));
  }
}

TEST(CppSQLite3Exception, MessageIsNameCodeAndDetail) {
  const struct {
    int code;
    const char* detail;
    const char* message;
  } cases[] = {
      {1000, "Null Virtual Machine pointer", "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer"},
      {1, "no such table: t", "SQLITE_ERROR[1]: no such table: t"},
      {1, "", "SQLITE_ERROR[1]: "},
      {1, nullptr, "SQLITE_ERROR[1]: "},
      {26, "file is not a database", "UNKNOWN_ERROR[26]: file is not a database"},
      {-3, "100% odd", "UNKNOWN_ERROR[-3]: 100% odd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // A nullptr detail gives the same message as an empty one, and "100% odd" passes through
    // unchanged, so the detail is not treated as a format string.
    CppSQLite3Exception e(c.code, c.detail);
    EXPECT_EQ(c.code, e.ErrorCode());
    EXPECT_STREQ(c.message, e.ErrorMessage());
  }
}

TEST(CppSQLite3Exception, CopiesOwnTheirMessage) {
  auto* original = new CppSQLite3Exception(5, "database is locked");
  CppSQLite3Exception copy(*original);
  CppSQLite3Exception assigned(1, "other");
  assigned = *original;
  // Deleting the source before reading shows that the copy and the assigned object each keep their
  // own message text.
  delete original;
  EXPECT_EQ(5, copy.ErrorCode());
  EXPECT_STREQ("SQLITE_BUSY[5]: database is locked", copy.ErrorMessage());
  EXPECT_EQ(5, assigned.ErrorCode());
  EXPECT_STREQ("SQLITE_BUSY[5]: database is locked", assigned.ErrorMessage());
}
