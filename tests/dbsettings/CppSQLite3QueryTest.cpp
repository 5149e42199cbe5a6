/*
 * Tests CppSQLite3Query, the row cursor that ExecQuery returns, and the free function
 * SqlTextToInt. The fixture table v holds one row with one column per SQLite storage class, plus
 * an empty table, so type detection, text reads and integer conversion can be checked column by
 * column. A returned query sits on its first row; NextRow advances it, and Eof or AtEnd report the
 * end. Finalize, a failed step and moving out all leave the object empty, and an empty query
 * throws code 1000 on reads but not on IsEmpty, AtEnd or Finalize.
 */
#include "CppSQLite3DB.h"
#include "SqliteTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using sqlitetest::ExpectThrows;

namespace {

class CppSQLite3QueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_db.Open(":memory:");
    m_db.ExecDML(
        "CREATE TABLE v(IDApp INTEGER, r REAL, s TEXT, b BLOB, z);"
        "INSERT INTO v VALUES(7, 2.5, '12 apples', x'0102', NULL);"
        "CREATE TABLE empty(a INTEGER, b TEXT);");
  }
  CppSQLite3DB m_db;
};

}  // namespace

TEST(CppSQLite3Query, EmptyQueryThrowsOnEveryReadButNotOnItsOwnTests) {
  CppSQLite3Query q;
  const std::function<void()> reads[] = {
      [&] { q.Eof(); },
      [&] { q.NextRow(); },
      [&] { q.NumFields(); },
      [&] { q.FieldIndex("a"); },
      [&] { q.FieldName(0); },
      [&] { q.FieldDataType(0); },
      [&] { q.FieldValue(0); },
      [&] { q.GetIntField(0, -1); },
      [&] { q.GetIntField("jobnum", -1); },
      [&] { q.GetStringField("a", ""); },
  };
  // Every read needs the statement that a default-constructed query lacks.
  for (const auto& read : reads) ExpectThrows(read, 1000, "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
  EXPECT_NO_THROW(q.Finalize());
  EXPECT_TRUE(q.IsEmpty());
  // AtEnd reports true for an empty query, whereas Eof throws.
  EXPECT_TRUE(q.AtEnd());
}

TEST_F(CppSQLite3QueryTest, ReadsEachColumnType) {
  CppSQLite3Query q = m_db.ExecQuery("SELECT IDApp, r, s, b, z FROM v");
  ASSERT_FALSE(q.Eof());
  EXPECT_FALSE(q.IsEmpty());
  EXPECT_FALSE(q.AtEnd());
  ASSERT_EQ(5, q.NumFields());
  const struct {
    int field;
    const char* name;
    int type;
    const char* text;  // null for NULL
    int asInt;
  } cases[] = {
      {0, "IDApp", SQLITE_INTEGER, "7", 7}, {1, "r", SQLITE_FLOAT, "2.5", 2},   {2, "s", SQLITE_TEXT, "12 apples", 12},
      {3, "b", SQLITE_BLOB, "\x01\x02", 0}, {4, "z", SQLITE_NULL, nullptr, -9},
  };
  // Integer reads convert like atoi on the text: 2.5 gives 2, '12 apples' gives 12, the blob bytes
  // 01 02 give 0, and NULL returns the given default -9.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(c.name, q.FieldName(c.field));
    EXPECT_EQ(c.field, q.FieldIndex(c.name));
    EXPECT_EQ(c.type, q.FieldDataType(c.field));
    if (c.text)
      EXPECT_STREQ(c.text, q.FieldValue(c.field));
    else
      EXPECT_EQ(nullptr, q.FieldValue(c.field));
    EXPECT_EQ(c.asInt, q.GetIntField(c.field, -9));
    EXPECT_EQ(c.asInt, q.GetIntField(c.name, -9));
  }
  EXPECT_STREQ("12 apples", q.GetStringField("s", "none"));
  EXPECT_STREQ("7", q.GetStringField("IDApp", "none"));
  // A NULL column yields the given default; the one-argument form falls back to an empty string.
  EXPECT_STREQ("none", q.GetStringField("z", "none"));
  EXPECT_STREQ("", q.GetStringField("z"));
  q.NextRow();
  EXPECT_TRUE(q.Eof());
  EXPECT_TRUE(q.AtEnd());
}

TEST_F(CppSQLite3QueryTest, RejectsUnknownFieldsCaseSensitively) {
  CppSQLite3Query q = m_db.ExecQuery("SELECT IDApp, s FROM v");
  const std::function<void()> calls[] = {
      [&] { q.FieldIndex("idapp"); },
      [&] { q.FieldIndex("nothere"); },
      [&] { q.FieldIndex(nullptr); },
      [&] { q.GetIntField("idapp", 0); },
  };
  // Name lookup compares exactly, so idapp does not match IDApp, and a null name counts as
  // unknown.
  for (const auto& call : calls) ExpectThrows(call, 1000, "CPPSQLITE_ERROR[1000]: Invalid field name requested");
  // Valid indexes are 0 and 1 for this two-column query; values on both sides of that range are
  // tried.
  const int badIndexes[] = {-1, 2, 100};
  for (int i : badIndexes) {
    SCOPED_TRACE(i);
    ExpectThrows([&] { q.FieldName(i); }, 1000, "CPPSQLITE_ERROR[1000]: Invalid field index requested");
    ExpectThrows([&] { q.FieldValue(i); }, 1000, "CPPSQLITE_ERROR[1000]: Invalid field index requested");
    ExpectThrows([&] { q.GetIntField(i, 0); }, 1000, "CPPSQLITE_ERROR[1000]: Invalid field index requested");
  }
}

TEST_F(CppSQLite3QueryTest, TableWithoutRowsIsAtItsEndButKeepsItsColumns) {
  CppSQLite3Query q = m_db.ExecQuery("SELECT a, b FROM empty");
  EXPECT_TRUE(q.Eof());
  // Column count and names stay available although no row exists.
  EXPECT_EQ(2, q.NumFields());
  EXPECT_STREQ("b", q.FieldName(1));
}

TEST_F(CppSQLite3QueryTest, WalksEveryRowInOrder) {
  m_db.ExecDML("INSERT INTO empty VALUES(1, 'x'), (2, 'y'), (3, NULL)");
  CppSQLite3Query q = m_db.ExecQuery("SELECT a, b FROM empty ORDER BY a");
  std::string seen;
  // Row 3's NULL b falls back to "-", giving "1x2y3-".
  for (; !q.Eof(); q.NextRow()) seen += std::to_string(q.GetIntField("a", -1)) + q.GetStringField("b", "-");
  EXPECT_EQ("1x2y3-", seen);
}

TEST_F(CppSQLite3QueryTest, AssigningOverAQueryFinalizesItsStatement) {
  CppSQLite3Query q = m_db.ExecQuery("SELECT IDApp FROM v");
  EXPECT_EQ(7, q.GetIntField(0));
  // The assignment takes over the new statement; the old one has to be released at this point, as
  // the DROP below relies on.
  q = m_db.ExecQuery("SELECT s FROM v");
  EXPECT_STREQ("12 apples", q.FieldValue(0));
  // Were the first statement still alive, DROP TABLE would fail as locked.
  q.Finalize();
  EXPECT_TRUE(q.IsEmpty());
  EXPECT_NO_THROW(m_db.ExecDML("DROP TABLE v"));
}

TEST_F(CppSQLite3QueryTest, MovingAQueryLeavesTheSourceEmpty) {
  CppSQLite3Query first = m_db.ExecQuery("SELECT IDApp FROM v");
  CppSQLite3Query second(std::move(first));
  // The moved-from query no longer has a statement, so Eof on it throws.
  EXPECT_TRUE(first.IsEmpty());
  EXPECT_THROW(first.Eof(), CppSQLite3Exception);
  EXPECT_EQ(7, second.GetIntField(0));
}

// A step that fails after the first row releases the query's own statement
// and reports the connection's error text.
TEST_F(CppSQLite3QueryTest, FailingNextRowReleasesTheStatement) {
  CppSQLite3Query q;
  // Value 1 passes through; for value 2, abs of the smallest 64-bit integer overflows, so the
  // error only comes on the second step.
  q = m_db.ExecQuery(
      "SELECT CASE WHEN value = 2 THEN abs(-9223372036854775808) ELSE value END "
      "FROM (SELECT 1 AS value UNION ALL SELECT 2)");
  ASSERT_FALSE(q.Eof());
  EXPECT_EQ(1, q.GetIntField(0));
  ExpectThrows([&] { q.NextRow(); }, 1, "SQLITE_ERROR[1]: integer overflow");
  // After the failed step the query holds no statement, which is why the DROP below succeeds.
  EXPECT_TRUE(q.IsEmpty());
  EXPECT_TRUE(q.AtEnd());
  EXPECT_THROW(q.Eof(), CppSQLite3Exception);
  EXPECT_NO_THROW(m_db.ExecDML("DROP TABLE v"));
}

TEST(SqlTextToInt, ReadsLeadingDecimalDigitsLikeAtoi) {
  const struct {
    const char* text;
    int expected;
  } cases[] = {
      {"42", 42},
      {"  -17x", -17},
      {"+3", 3},
      {"3.9", 3},
      {"abc", 0},
      {"", 0},
      {nullptr, 0},
      {"0x10", 0},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", 2147483647},
      {"-99999999999", -2147483647 - 1},
  };
  // Out-of-range values clamp to INT_MIN or INT_MAX instead of wrapping, "0x10" stops at the x and
  // reads 0, and nullptr and "" both read 0; INT_MIN is written as -2147483647 - 1 because
  // 2147483648 does not fit an int literal.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(c.expected, SqlTextToInt(c.text));
  }
}
