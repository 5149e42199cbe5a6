/*
 * Checks SqlFormatBuffer, which formats SQL with SQLite-style conversions into a buffer it keeps.
 * %Q quotes text as a literal with doubled apostrophes, or writes NULL for a null pointer, while
 * %s and %d insert their arguments as they are. One test passes quoted texts through an in-memory
 * database to show they store and read back unchanged.
 */
#include "CppSQLite3DB.h"
#include "SqlFormatBuffer.h"

#include <gtest/gtest.h>

#include <string>

TEST(SqlFormatBuffer, QuotesTextsAsSqlLiterals) {
  const struct {
    const char* value;
    const char* expected;
  } cases[] = {
      {"abc", "'abc'"},
      {"", "''"},
      {"it's", "'it''s'"},
      {"''", "''''''"},
      {"x'); DROP TABLE t; --", "'x''); DROP TABLE t; --'"},
      {"\"double\"", "'\"double\"'"},
      {"100%", "'100%'"},
      {"Zürich", "'Zürich'"},
      {nullptr, "NULL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    SqlFormatBuffer buffer;
    // Format returns the same text that Text() gives afterwards.
    EXPECT_STREQ(c.expected, buffer.Format("%Q", c.value));
    EXPECT_STREQ(c.expected, buffer.Text());
  }
}

TEST(SqlFormatBuffer, QuotedValuesRoundTripThroughTheDatabase) {
  CppSQLite3DB db;
  db.Open(":memory:");
  db.ExecDML("CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT)");
  const char* values[] = {"it's", "x'); DROP TABLE t; --", "a''b", "tab\there", "Zürich"};
  // One buffer is reused, and each Format replaces the previous text.
  SqlFormatBuffer sql;
  int id = 0;
  for (const char* v : values) {
    SCOPED_TRACE(v);
    ++id;
    db.ExecDML(sql.Format("INSERT INTO t(id, v) VALUES(%d, %Q)", id, v));
    CppSQLite3Query q = db.ExecQuery(sql.Format("SELECT v FROM t WHERE id=%d", id));
    ASSERT_FALSE(q.Eof());
    EXPECT_STREQ(v, q.GetStringField("v"));
  }
  db.ExecDML(sql.Format("INSERT INTO t(id, v) VALUES(%d, %Q)", 99, static_cast<const char*>(nullptr)));
  CppSQLite3Query q = db.ExecQuery("SELECT v FROM t WHERE id=99");
  EXPECT_EQ(SQLITE_NULL, q.FieldDataType(0));
  // Five of the six rows hold text; the NULL row at id 99 is not counted.
  EXPECT_EQ(5, db.ExecScalar("SELECT COUNT(*) FROM t WHERE v IS NOT NULL"));
}

TEST(SqlFormatBuffer, InsertsTextsAndNumbersAsTheyAre) {
  SqlFormatBuffer buffer;
  EXPECT_STREQ("SELECT * FROM TServers WHERE IDServer=-7",
               buffer.Format("SELECT * FROM %s WHERE IDServer=%d", "TServers", -7));
  // "%w" doubles double quotes, for identifiers written inside "...".
  EXPECT_STREQ("DROP TABLE \"a\"\"; x\"", buffer.Format("DROP TABLE \"%w\"", "a\"; x"));
  buffer.Clear();
  // After Clear no text is held, so Text() is null.
  EXPECT_EQ(nullptr, buffer.Text());
}
