/*
 * Tests CppSQLite3Statement, the precompiled statement that CompileStatement returns and that can
 * be bound and run again and again. ExecDML and ExecQuery each run the statement with its current
 * bindings, and bindings persist between runs, so a caller rebinds only the parameters that
 * change. A query taken from a statement does not own it: the statement stays with its owner, and
 * a query left mid-way is followed by Reset before the next run. Errors from a run are thrown but
 * leave the statement reusable, and moving hands the single statement to the new owner.
 */
#include "CppSQLite3DB.h"
#include "SqliteTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using sqlitetest::ExpectThrows;

namespace {

class CppSQLite3StatementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_db.Open(":memory:");
    m_db.ExecDML("CREATE TABLE jobs(jobnum INTEGER PRIMARY KEY, server INTEGER, mode INTEGER)");
  }
  CppSQLite3DB m_db;
};

}  // namespace

TEST_F(CppSQLite3StatementTest, RunsAgainAndAgainWithNewBindings) {
  CppSQLite3Statement insert = m_db.CompileStatement("INSERT INTO jobs VALUES(?, ?, ?)");
  for (int i = 1; i <= 3; ++i) {
    // Parameter indexes count from 1, as in SQLite; i % 2 alternates the mode between 1 and 0.
    insert.Bind(1, i);
    insert.Bind(2, 10 * i);
    insert.Bind(3, i % 2);
    EXPECT_EQ(1, insert.ExecDML());
  }
  // Bindings survive the reset: only the key changes here.
  insert.Bind(1, 4);
  EXPECT_EQ(1, insert.ExecDML());
  // Server 30 is still bound from the third pass of the loop (10 * 3).
  EXPECT_EQ(30, m_db.ExecScalar("SELECT server FROM jobs WHERE jobnum = 4"));

  CppSQLite3Statement update = m_db.CompileStatement("UPDATE jobs SET mode = ? WHERE server >= ?");
  update.Bind(1, 7);
  update.Bind(2, 20);
  // Rows 2, 3 and 4 have servers 20, 30 and 30, all at least 20, so three rows change.
  EXPECT_EQ(3, update.ExecDML());
  update.Bind(2, 1000);
  EXPECT_EQ(0, update.ExecDML());
}

TEST_F(CppSQLite3StatementTest, QueryWithoutRowsLeavesTheStatementReadyToRunAgain) {
  CppSQLite3Statement select = m_db.CompileStatement("SELECT jobnum FROM jobs WHERE server = ?");
  select.Bind(1, 5);
  {
    CppSQLite3Query q = select.ExecQuery();
    // No job has server 5; reaching the end this way leaves the statement ready for another run.
    EXPECT_TRUE(q.Eof());
  }
  m_db.ExecDML("INSERT INTO jobs VALUES(9, 5, 0)");
  // The row inserted in the meantime shows the statement ran again rather than reusing the earlier
  // empty result.
  CppSQLite3Query q = select.ExecQuery();
  ASSERT_FALSE(q.Eof());
  EXPECT_EQ(9, q.GetIntField("jobnum", -1));
}

TEST_F(CppSQLite3StatementTest, QueryWithRowsStaysPositionedUntilReset) {
  m_db.ExecDML("INSERT INTO jobs VALUES(1, 1, 0), (2, 1, 0)");
  CppSQLite3Statement select = m_db.CompileStatement("SELECT jobnum FROM jobs ORDER BY jobnum");
  {
    CppSQLite3Query q = select.ExecQuery();
    EXPECT_EQ(1, q.GetIntField(0));
  }
  // The query did not own the statement: it is still there, mid-way.
  EXPECT_FALSE(select.IsEmpty());
  // Reset rewinds the statement to before its first row, so the next query starts again at jobnum
  // 1.
  select.Reset();
  CppSQLite3Query q = select.ExecQuery();
  EXPECT_EQ(1, q.GetIntField(0));
  q.NextRow();
  EXPECT_EQ(2, q.GetIntField(0));
  q.NextRow();
  EXPECT_TRUE(q.Eof());
}

TEST_F(CppSQLite3StatementTest, ErrorsKeepTheStatementUsable) {
  m_db.ExecDML("INSERT INTO jobs VALUES(1, 1, 0)");
  CppSQLite3Statement insert = m_db.CompileStatement("INSERT INTO jobs VALUES(?, 2, 0)");
  insert.Bind(1, 1);
  // Job 1 already exists, so binding 1 violates the primary key.
  ExpectThrows([&] { insert.ExecDML(); }, 19, "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: jobs.jobnum");
  insert.Bind(1, 2);
  EXPECT_EQ(1, insert.ExecDML());

  // The statement has one parameter, so index 4 is past the end and 0 is below SQLite's first
  // index; both give SQLITE_RANGE.
  ExpectThrows([&] { insert.Bind(4, 1); }, 25, "SQLITE_RANGE[25]: Error binding int param");
  ExpectThrows([&] { insert.Bind(0, 1); }, 25, "SQLITE_RANGE[25]: Error binding int param");
}

TEST_F(CppSQLite3StatementTest, FailingStepsAreReportedAndTheStatementStaysWithItsOwner) {
  CppSQLite3Statement overflow = m_db.CompileStatement(
      "SELECT CASE WHEN value = ? THEN abs(-9223372036854775808) ELSE value END "
      "FROM (SELECT 1 AS value UNION ALL SELECT 2)");
  overflow.Bind(1, 1);
  // Binding 1 makes the first row overflow, and ExecQuery steps to that row before returning, so
  // it throws.
  ExpectThrows([&] { overflow.ExecQuery(); }, 1, "SQLITE_ERROR[1]: integer overflow");

  overflow.Bind(1, 2);
  // With 2 bound the first row reads 1 and the overflow only comes on the second row.
  CppSQLite3Query q = overflow.ExecQuery();
  EXPECT_EQ(1, q.GetIntField(0));
  ExpectThrows([&] { q.NextRow(); }, 1, "SQLITE_ERROR[1]: integer overflow");
  EXPECT_TRUE(q.IsEmpty());
  EXPECT_FALSE(overflow.IsEmpty());
  // Reset repeats the failed run's code once; after it the statement runs.
  EXPECT_THROW(overflow.Reset(), CppSQLite3Exception);
  overflow.Bind(1, 3);
  // Binding 3 matches neither value, so both rows pass through and the first reads 1.
  CppSQLite3Query again = overflow.ExecQuery();
  EXPECT_EQ(1, again.GetIntField(0));
}

TEST_F(CppSQLite3StatementTest, DmlThatYieldsRowsFails) {
  CppSQLite3Statement select = m_db.CompileStatement("SELECT 1");
  // ExecDML rejects a statement that yields a row, and the thrown code is 0 with SQLite's text for
  // that code.
  ExpectThrows([&] { select.ExecDML(); }, 0, "SQLITE_OK[0]: not an error");
}

TEST(CppSQLite3Statement, EmptyStatementThrows) {
  CppSQLite3Statement empty;
  // An empty statement reports "Database not open" when run, but a null machine pointer when
  // bound.
  ExpectThrows([&] { empty.ExecDML(); }, 1000, "CPPSQLITE_ERROR[1000]: Database not open");
  ExpectThrows([&] { empty.ExecQuery(); }, 1000, "CPPSQLITE_ERROR[1000]: Database not open");
  ExpectThrows([&] { empty.Bind(1, 1); }, 1000, "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
  EXPECT_NO_THROW(empty.Reset());
  EXPECT_NO_THROW(empty.Finalize());

  CppSQLite3DB db;
  db.Open(":memory:");
  // A text holding only a comment compiles to no statement, so the result is empty.
  CppSQLite3Statement nothing = db.CompileStatement("-- only a comment");
  EXPECT_TRUE(nothing.IsEmpty());
  ExpectThrows([&] { nothing.ExecQuery(); }, 1000, "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
}

TEST_F(CppSQLite3StatementTest, MovingAndAssigningKeepOneOwner) {
  CppSQLite3Statement a = m_db.CompileStatement("SELECT COUNT(*) FROM jobs");
  CppSQLite3Statement b(std::move(a));
  EXPECT_TRUE(a.IsEmpty());
  CppSQLite3Statement c = m_db.CompileStatement("SELECT 1");
  c = std::move(b);  // finalizes c's own statement
  EXPECT_TRUE(b.IsEmpty());
  CppSQLite3Query q = c.ExecQuery();
  // COUNT over the still empty jobs table gives 0.
  EXPECT_EQ(0, q.GetIntField(0));
  // The query is released before Finalize, so no statement on jobs is left.
  q = CppSQLite3Query();
  c.Finalize();
  EXPECT_TRUE(c.IsEmpty());
  // With every statement gone, the schema can change freely.
  EXPECT_NO_THROW(m_db.ExecDML("DROP TABLE jobs"));
}
