/*
 * Exercises the CppSQLite3DB connection wrapper against real SQLite databases, either in memory or
 * in temporary files. The fixture opens a fresh in-memory database with a three-row table t whose
 * n column holds 5, NULL and -3, so the count and scalar tests can reason on known values. Tests
 * that need several connections or a file on disk build their own objects outside the fixture.
 * Failures are checked with ExpectThrows against a numeric code and the full expected message.
 */
#include "CppSQLite3DB.h"
#include "SqliteTestSupport.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

using sqlitetest::ExpectThrows;

namespace {

class CppSQLite3DBTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_db.Open(":memory:");
    m_db.ExecDML(
        "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, n INTEGER);"
        "INSERT INTO t(name, n) VALUES('a', 5), ('b', NULL), ('c', -3);");
  }
  CppSQLite3DB m_db;
};

}  // namespace

TEST_F(CppSQLite3DBTest, SetsTheBusyTimeOutOnOpen) {
  EXPECT_EQ(60000, CppSQLite3DB::kBusyTimeoutMs);
  EXPECT_EQ(60000, m_db.ExecScalar("PRAGMA busy_timeout"));
}

// A second connection waits for the lock of the first one instead of failing
// at once with SQLITE_BUSY.
TEST(CppSQLite3DB, WaitsForAnotherConnectionsLock) {
  std::string path = testenv::MakeTempDir("busy") + "/shared.db";
  CppSQLite3DB holder;
  holder.Open(path.c_str());
  holder.ExecDML("CREATE TABLE t(x)");
  // BEGIN EXCLUSIVE holds the write lock with the insert still uncommitted, so the waiter's insert
  // cannot proceed until the COMMIT in the thread.
  holder.ExecDML("BEGIN EXCLUSIVE; INSERT INTO t VALUES(1);");

  std::thread release([&holder] {
    // 300 ms is far below the 60000 ms busy timeout, so the waiter should block and then succeed
    // rather than give up.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    holder.ExecDML("COMMIT");
  });
  CppSQLite3DB waiter;
  waiter.Open(path.c_str());
  EXPECT_NO_THROW(waiter.ExecDML("INSERT INTO t VALUES(2)"));
  release.join();
  // Two rows: the holder's committed 1 and the waiter's 2.
  EXPECT_EQ(2, waiter.ExecScalar("SELECT COUNT(*) FROM t"));
}

TEST(CppSQLite3DB, OpenFailsWithCantOpenForUnusablePaths) {
  std::string dir = testenv::MakeTempDir("open");
  // A path under directories that do not exist, and a directory itself: SQLite cannot open either
  // as a database file.
  const std::string paths[] = {dir + "/missing/folder/x.db", dir};
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    CppSQLite3DB db;
    ExpectThrows([&] { db.Open(path.c_str()); }, 14, "SQLITE_CANTOPEN[14]: unable to open database file");
    // Later calls fail cleanly as well, and Close releases the handle.
    EXPECT_THROW(db.ExecDML("CREATE TABLE t(x)"), CppSQLite3Exception);
    db.Close();
    EXPECT_FALSE(db.IsOpen());
  }
}

TEST(CppSQLite3DB, FileThatIsNoDatabaseFailsAtTheFirstRead) {
  std::string path = testenv::MakeTempDir("notdb") + "/text.qzs";
  // 200 bytes of 'x' give a file without a valid database header.
  std::ofstream(path) << std::string(200, 'x');
  CppSQLite3DB db;
  // SQLite does not read the file on open, so the bad header only shows at the first statement, as
  // code 26 (SQLITE_NOTADB), which the exception names UNKNOWN_ERROR.
  EXPECT_NO_THROW(db.Open(path.c_str()));
  ExpectThrows([&] { db.ExecDML("SELECT * FROM sqlite_master"); }, 26, "UNKNOWN_ERROR[26]: file is not a database");
}

TEST(CppSQLite3DB, EveryCallBeforeOpenThrowsDatabaseNotOpen) {
  CppSQLite3DB db;
  const std::function<void()> calls[] = {
      [&] { db.Compile("SELECT 1"); },   [&] { db.CompileStatement("SELECT 1"); }, [&] { db.ExecDML("SELECT 1"); },
      [&] { db.ExecQuery("SELECT 1"); }, [&] { db.ExecScalar("SELECT 1"); },
  };
  // Each entry point checks for an open handle first and throws code 1000 before touching SQLite.
  for (const auto& call : calls) ExpectThrows(call, 1000, "CPPSQLITE_ERROR[1000]: Database not open");
  db.Open(":memory:");
  db.Close();
  // After Close the object is back in the not-open state and rejects calls the same way.
  ExpectThrows([&] { db.ExecDML("SELECT 1"); }, 1000, "CPPSQLITE_ERROR[1000]: Database not open");
}

TEST_F(CppSQLite3DBTest, SqlErrorsCarrySqliteTextOnlyThroughExecDML) {
  ExpectThrows([&] { m_db.ExecDML("SELEC 1"); }, 1, "SQLITE_ERROR[1]: near \"SELEC\": syntax error");
  ExpectThrows([&] { m_db.ExecDML("INSERT INTO nothere VALUES(1)"); }, 1, "SQLITE_ERROR[1]: no such table: nothere");
  // Compiling gives the code only.
  ExpectThrows([&] { m_db.ExecQuery("SELEC 1"); }, 1, "SQLITE_ERROR[1]: ");
  ExpectThrows([&] { m_db.CompileStatement("SELECT * FROM nothere"); }, 1, "SQLITE_ERROR[1]: ");
  // The fixture already holds id 1, so the primary key rejects a second row with it, code 19.
  ExpectThrows([&] { m_db.ExecDML("INSERT INTO t(id) VALUES(1)"); }, 19,
               "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: t.id");
  // A run-time error in the first step releases the statement and reports.
  ExpectThrows([&] { m_db.ExecQuery("SELECT abs(-9223372036854775808)"); }, 1, "SQLITE_ERROR[1]: integer overflow");
  // The connection is still usable.
  EXPECT_EQ(3, m_db.ExecScalar("SELECT COUNT(*) FROM t"));
}

TEST_F(CppSQLite3DBTest, ExecDMLRunsEveryStatementAndCountsChanges) {
  // Rows a and c have a non-NULL n; b's NULL fails IS NOT NULL, giving 2.
  EXPECT_EQ(2, m_db.ExecDML("UPDATE t SET n = 0 WHERE n IS NOT NULL"));
  // The insert and the delete each change one row, yet the result is 1, so the returned count is
  // that of the last statement in the text.
  EXPECT_EQ(1, m_db.ExecDML("INSERT INTO t(name) VALUES('d'); DELETE FROM t WHERE name='a';"));
  // Three rows remain: a was deleted and d added.
  EXPECT_EQ(3, m_db.ExecScalar("SELECT COUNT(*) FROM t"));
  EXPECT_EQ(0, m_db.ExecScalar("SELECT COUNT(*) FROM t WHERE name='a'"));
}

TEST_F(CppSQLite3DBTest, ExecScalarReadsTheFirstColumnAsADecimalInteger) {
  const struct {
    const char* sql;
    int expected;
  } cases[] = {
      {"SELECT COUNT(*) FROM t", 3},
      {"SELECT MAX(id) FROM t", 3},
      {"SELECT n FROM t WHERE name='c'", -3},
      {"SELECT ' 42abc'", 42},
      {"SELECT '+7'", 7},
      {"SELECT 'abc'", 0},
      {"SELECT 3.9", 3},
      {"SELECT 99999999999", 2147483647},
      // NULL reads as 0: a maximum over no rows, or a NULL column.
      {"SELECT MAX(id) FROM t WHERE id > 100", 0},
      {"SELECT n FROM t WHERE name='b'", 0},
      // Only the first statement of the text runs.
      {"SELECT 1; SELECT 2", 1},
  };
  // Conversion works like atoi on the text: ' 42abc' skips the blank and stops at 'a', 3.9
  // truncates to 3, and 99999999999 clamps to 2147483647.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(c.expected, m_db.ExecScalar(c.sql));
  }
}

TEST_F(CppSQLite3DBTest, ExecScalarWithoutARowIsInvalid) {
  ExpectThrows([&] { m_db.ExecScalar("SELECT id FROM t WHERE id > 100"); }, 1000,
               "CPPSQLITE_ERROR[1000]: Invalid scalar query");
  // A DELETE yields no row at all, so it counts as a scalar query without a result.
  ExpectThrows([&] { m_db.ExecScalar("DELETE FROM t WHERE id > 100"); }, 1000,
               "CPPSQLITE_ERROR[1000]: Invalid scalar query");
  // A text without any statement compiles to nothing: an empty query.
  ExpectThrows([&] { m_db.ExecScalar("  -- nothing"); }, 1000, "CPPSQLITE_ERROR[1000]: Invalid scalar query");
  // ExecQuery on an empty text returns an empty query object instead of throwing, and Compile
  // returns a null pointer.
  CppSQLite3Query empty = m_db.ExecQuery("");
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(nullptr, m_db.Compile("   "));
}

TEST_F(CppSQLite3DBTest, LastRowIdIsTheLastInsertedKey) {
  m_db.ExecDML("INSERT INTO t(id, name) VALUES(41, 'x')");
  // 41 was given explicitly; the next insert without an id gets 42, one above the largest key.
  EXPECT_EQ(41, m_db.LastRowId());
  m_db.ExecDML("INSERT INTO t(name) VALUES('y')");
  EXPECT_EQ(42, m_db.LastRowId());
}

TEST(CppSQLite3DB, ReopensAFileWithItsData) {
  std::string path = testenv::MakeTempDir("reopen") + "/data.db";
  {
    // The scope closes this first connection, so the value read below must come from the file.
    CppSQLite3DB db;
    db.Open(path.c_str());
    db.ExecDML("CREATE TABLE t(x); INSERT INTO t VALUES(7);");
  }
  CppSQLite3DB db;
  db.Open(path.c_str());
  EXPECT_EQ(7, db.ExecScalar("SELECT x FROM t"));
  // Opening again closes the old connection first.
  db.Open(":memory:");
  // The in-memory database has no table t, so the query fails.
  EXPECT_THROW(db.ExecScalar("SELECT x FROM t"), CppSQLite3Exception);
}
