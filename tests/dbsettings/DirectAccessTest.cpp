/*
 * Tests DirectAccBase, which opens a database, keeps precompiled statements under integer numbers
 * and runs them with integer parameters given as a std::list. Its calls do not throw: failures
 * return -1 or an empty query and write an error line to the trace log, so each test points
 * TraceSystem at its own file and reads back the lines tagged with DirectAccess.cpp. MakeQueue
 * creates a job table and six numbered statements shared by the tests. A statement whose text
 * fails to compile is traced and never stored, and calls with an unknown number fail without a
 * trace line, except ExecScalar.
 */
#include "DirectAccess.h"
#include "TestEnv.h"
#include "trace/TraceSystem.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The text ExecScalar traces when its statement gives no row, matched verbatim against the log.
const char kInvalidScalar[] = "Invalid precompiled scalar query: no result set or no fileds in result.";

// Each test writes the trace log into its own file and reads back the lines
// this class wrote.
class DirectAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own temporary directory, so lines from earlier tests never reach
    // TraceLines.
    m_logPath = testenv::MakeTempDir("direct") + "/trace.txt";
    TraceSystem::Get()->Init(false, 0, wxS("dbtest"), wxString::FromUTF8(m_logPath), true, true, false, false);
  }
  // Destroying the trace system after each test lets the next SetUp start a new log file.
  void TearDown() override { TraceSystem::Destroy(); }

  // The error lines of DirectAccBase, each from its "[" on.
  std::vector<std::string> TraceLines() const {
    std::ifstream in(m_logPath);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
      // Lines from other sources are skipped; every line that is kept must be an error line.
      if (line.find(":DirectAccess.cpp:") == std::string::npos) continue;
      EXPECT_NE(std::string::npos, line.find("Error: [")) << line;
      // Cutting at the first '[' drops whatever the log writes before the bracket, so the line
      // starts with the thread id.
      lines.push_back(line.substr(line.find('[')));
    }
    return lines;
  }

  // "[tid:DirectAccess.cpp:<function>:<line>]: <message>" without the line number.
  static void ExpectLine(const std::string& line, const std::string& function, const std::string& message) {
    EXPECT_NE(std::string::npos, line.find(":DirectAccess.cpp:" + function + ":")) << line;
    const std::string tail = "]: " + message;
    // Only the end is compared because the line number inside the bracket changes whenever
    // DirectAccess.cpp is edited.
    EXPECT_TRUE(line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
        << line << "\nexpected end: " << tail;
  }

  // A small job queue as the engine keeps one.
  void MakeQueue(DirectAccBase& db) {
    ASSERT_TRUE(db.Init(wxS(":memory:"), false));
    ASSERT_EQ(0, db.ExecDML(wxS("CREATE TABLE q(jobnum INTEGER PRIMARY KEY, server INTEGER, mode INTEGER)")));
    // Numbers 1 to 6 are the keys the tests pass to ExecDML, ExecQuery and ExecScalar.
    db.AddCompiledStatement(1, wxS("INSERT INTO q VALUES(?, ?, ?)"));
    db.AddCompiledStatement(2, wxS("SELECT COUNT(*) FROM q"));
    db.AddCompiledStatement(3, wxS("SELECT jobnum FROM q WHERE server = ? ORDER BY jobnum"));
    db.AddCompiledStatement(4, wxS("DELETE FROM q WHERE jobnum = ?"));
    db.AddCompiledStatement(5, wxS("SELECT MAX(jobnum) FROM q"));
    db.AddCompiledStatement(6, wxS("SELECT jobnum FROM q WHERE jobnum = ?"));
  }

  std::string m_logPath;
};

}  // namespace

TEST_F(DirectAccessTest, RunsNumberedStatementsWithIntegerParameters) {
  DirectAccBase db;
  MakeQueue(db);
  EXPECT_EQ(0, db.ExecScalar(2, nullptr));
  EXPECT_EQ(0, db.ExecScalar(5, nullptr));  // MAX over no rows is NULL: reads as 0

  // Parameters bind in list order to the placeholders: jobnum 7, server 3, mode 1.
  std::list<int> job{7, 3, 1};
  EXPECT_EQ(1, db.ExecDML(1, &job));
  job = {8, 3, 0};
  EXPECT_EQ(1, db.ExecDML(1, &job));
  job = {9, 4, 0};
  EXPECT_EQ(1, db.ExecDML(1, &job));
  EXPECT_EQ(3, db.ExecScalar(2, nullptr));
  EXPECT_EQ(9, db.ExecScalar(5, nullptr));

  std::list<int> server{3};
  std::string seen;
  // AtEnd is used as the loop test because it also holds for an empty query, where Eof would
  // throw.
  for (CppSQLite3Query q = db.ExecQuery(3, &server); !q.AtEnd(); q.NextRow())
    seen += std::to_string(q.GetIntField("jobnum", -1)) + ",";
  EXPECT_EQ("7,8,", seen);

  // Running the same number again starts from the first row.
  CppSQLite3Query first = db.ExecQuery(3, &server);
  EXPECT_EQ(7, first.GetIntField(0, -1));
  // Assigning the new query releases the old one; the rerun starts again at jobnum 7.
  first = db.ExecQuery(3, &server);
  EXPECT_EQ(7, first.GetIntField(0, -1));
  // Releasing the query here lets later statements change the table.
  first = CppSQLite3Query();

  std::list<int> gone{8};
  EXPECT_EQ(1, db.ExecDML(4, &gone));
  // The second delete finds nothing, which is 0 changed rows, not a failure.
  EXPECT_EQ(0, db.ExecDML(4, &gone));
  // Job 8 is gone, so statement 6 yields no row: ExecScalar returns -1 and writes the one trace
  // line checked below.
  EXPECT_EQ(-1, db.ExecScalar(6, &gone));
  EXPECT_EQ(2, db.ExecScalar(2, nullptr));

  const auto lines = TraceLines();
  ASSERT_EQ(1u, lines.size());
  ExpectLine(lines[0], "DirectAccBase::ExecScalar", kInvalidScalar);
}

TEST_F(DirectAccessTest, NullParameterListKeepsTheEarlierBindings) {
  DirectAccBase db;
  MakeQueue(db);
  std::list<int> job{1, 5, 0};
  db.ExecDML(1, &job);
  std::list<int> partial{2};  // binds only the key; server and mode stay 5 and 0
  db.ExecDML(1, &partial);
  std::list<int> server{5};
  CppSQLite3Query q = db.ExecQuery(3, &server);
  EXPECT_EQ(1, q.GetIntField(0));
  q.NextRow();
  EXPECT_EQ(2, q.GetIntField(0));
  q = db.ExecQuery(3, nullptr);  // server still bound to 5
  EXPECT_EQ(1, q.GetIntField(0));
}

TEST_F(DirectAccessTest, UnknownNumbersFailQuietlyWithoutThrowing) {
  DirectAccBase db;
  MakeQueue(db);
  std::list<int> params{1, 2, 3};
  // Number 99 was never added, so both forms return -1 and leave no trace line.
  EXPECT_EQ(-1, db.ExecDML(99, &params));
  EXPECT_EQ(-1, db.ExecDML(99, nullptr));
  CppSQLite3Query q = db.ExecQuery(99, &params);
  EXPECT_TRUE(q.IsEmpty());
  EXPECT_TRUE(q.AtEnd());
  EXPECT_TRUE(TraceLines().empty());
  // The scalar form reports that it found no row.
  EXPECT_EQ(-1, db.ExecScalar(99, nullptr));
  const auto lines = TraceLines();
  ASSERT_EQ(1u, lines.size());
  ExpectLine(lines[0], "DirectAccBase::ExecScalar", kInvalidScalar);
}

TEST_F(DirectAccessTest, DatabaseErrorsAreTracedAndGiveFailureValues) {
  DirectAccBase db;
  MakeQueue(db);
  db.AddCompiledStatement(7, wxS("SELECT CASE WHEN ? = 1 THEN abs(-9223372036854775808) ELSE 5 END"));
  std::list<int> job{1, 1, 1};
  ASSERT_EQ(1, db.ExecDML(1, &job));
  std::list<int> one{1};

  EXPECT_EQ(-1, db.ExecDML(1, &job));  // duplicate key
  CppSQLite3Query q = db.ExecQuery(7, &one);
  EXPECT_TRUE(q.IsEmpty());
  EXPECT_TRUE(q.AtEnd());
  EXPECT_EQ(-1, db.ExecScalar(7, &one));  // only the query's line, no scalar line
  EXPECT_EQ(-1, db.ExecDML(wxS("INSERT INTO nothere VALUES(1)")));
  db.AddCompiledStatement(8, wxS("SELEC 1"));
  EXPECT_EQ(-1, db.ExecScalar(8, nullptr));      // never stored
  db.AddCompiledStatement(2, wxS("SELECT 42"));  // number taken: the first text stays
  // Statement 2 still counts the single stored row instead of returning 42.
  EXPECT_EQ(1, db.ExecScalar(2, nullptr));

  // The statements still work after their errors.
  std::list<int> two{2};
  // 2 does not hit the overflowing branch, so statement 7 yields 5 after its error.
  EXPECT_EQ(5, db.ExecScalar(7, &two));
  job = {2, 1, 1};
  EXPECT_EQ(1, db.ExecDML(1, &job));

  const auto lines = TraceLines();
  // Six lines: the duplicate insert, the overflow from ExecQuery and again from the query that
  // ExecScalar runs, the unknown table, the failed compile, and the scalar over statement 8 that
  // was never stored.
  ASSERT_EQ(6u, lines.size());
  ExpectLine(lines[0], "DirectAccBase::ExecDML", "19 : SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: q.jobnum");
  ExpectLine(lines[1], "DirectAccBase::ExecQuery", "1 : SQLITE_ERROR[1]: integer overflow");
  ExpectLine(lines[2], "DirectAccBase::ExecQuery", "1 : SQLITE_ERROR[1]: integer overflow");
  ExpectLine(lines[3], "DirectAccBase::ExecDML", "1 : SQLITE_ERROR[1]: no such table: nothere");
  // A compile error carries only the code, with nothing after the colon.
  ExpectLine(lines[4], "DirectAccBase::AddCompiledStatement", "1 : SQLITE_ERROR[1]: ");
  ExpectLine(lines[5], "DirectAccBase::ExecScalar", kInvalidScalar);
  // The line carries the thread id in front.
  const std::string tid = std::to_string(static_cast<unsigned long>(wxThread::GetCurrentId()));
  EXPECT_EQ("[" + tid + ":", lines[0].substr(0, tid.size() + 2));
}

TEST_F(DirectAccessTest, DatabaseThatCannotBeOpenedFailsEveryCall) {
  const std::string dir = testenv::MakeTempDir("noopen");
  const std::string paths[] = {dir + "/missing/queue.db", dir};
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    DirectAccBase db;
    // Both the missing directory and the directory path make Init fail with code 14.
    EXPECT_FALSE(db.Init(wxString::FromUTF8(path), false));
    EXPECT_EQ(-1, db.ExecDML(wxS("CREATE TABLE t(x)")));
    db.AddCompiledStatement(1, wxS("SELECT 1"));
    // Statement 1 was never stored, so the numbered ExecDML and ExecQuery fail without a trace
    // line.
    EXPECT_EQ(-1, db.ExecDML(1, nullptr));
    EXPECT_TRUE(db.ExecQuery(1, nullptr).AtEnd());
    EXPECT_EQ(-1, db.ExecScalar(1, nullptr));
  }
  const auto lines = TraceLines();
  // Each path writes four lines, from Init, the direct ExecDML, AddCompiledStatement and
  // ExecScalar, which makes eight; the first five are checked.
  ASSERT_EQ(8u, lines.size());
  ExpectLine(lines[0], "DirectAccBase::Init", "14 : SQLITE_CANTOPEN[14]: unable to open database file");
  ExpectLine(lines[1], "DirectAccBase::ExecDML", "1000 : CPPSQLITE_ERROR[1000]: Database not open");
  ExpectLine(lines[2], "DirectAccBase::AddCompiledStatement", "1000 : CPPSQLITE_ERROR[1000]: Database not open");
  ExpectLine(lines[3], "DirectAccBase::ExecScalar", kInvalidScalar);
  ExpectLine(lines[4], "DirectAccBase::Init", "14 : SQLITE_CANTOPEN[14]: unable to open database file");
}

TEST_F(DirectAccessTest, InitOnAFileCanStartAfresh) {
  const std::string path = testenv::MakeTempDir("fresh") + "/queue.db";
  {
    DirectAccBase db;
    ASSERT_TRUE(db.Init(wxString::FromUTF8(path), true));
    db.ExecDML(wxS("CREATE TABLE t(x); INSERT INTO t VALUES(1);"));
  }
  {
    DirectAccBase db;
    // With false, Init keeps the file's contents, so the count is the one row inserted above.
    ASSERT_TRUE(db.Init(wxString::FromUTF8(path), false));
    db.AddCompiledStatement(1, wxS("SELECT COUNT(*) FROM t"));
    EXPECT_EQ(1, db.ExecScalar(1, nullptr));
  }
  DirectAccBase db;
  // With true, Init starts from an empty database: the table written earlier is gone, so
  // sqlite_master counts 0.
  ASSERT_TRUE(db.Init(wxString::FromUTF8(path), true));
  db.AddCompiledStatement(1, wxS("SELECT COUNT(*) FROM sqlite_master"));
  EXPECT_EQ(0, db.ExecScalar(1, nullptr));
  // ":memory:" is never a file to delete.
  EXPECT_TRUE(db.Init(wxS(":memory:"), true));
  EXPECT_TRUE(TraceLines().empty());
}

TEST_F(DirectAccessTest, NonAsciiSqlTextReachesSqliteAsUnderscores) {
  DirectAccBase db;
  ASSERT_TRUE(db.Init(wxS(":memory:"), false));
  db.ExecDML(wxString::FromUTF8("CREATE TABLE t(v TEXT); INSERT INTO t VALUES('Zürich €');"));
  // The non-ASCII characters of the inserted value were turned into underscores as well, one per
  // character, so this ASCII text matches the stored row.
  db.AddCompiledStatement(1, wxS("SELECT COUNT(*) FROM t WHERE v = 'Z_rich _'"));
  EXPECT_EQ(1, db.ExecScalar(1, nullptr));
}

// The engine's workers share one object under the queue lock; each call and
// each read of a returned query stays inside that lock.
TEST_F(DirectAccessTest, WorksFromSeveralThreadsUnderTheOwnersLock) {
  DirectAccBase db;
  MakeQueue(db);
  std::mutex queueLock;
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&, w] {
      for (int i = 0; i < 100; ++i) {
        // The query is declared after the guard, so it is destroyed while the lock is still held.
        std::lock_guard<std::mutex> lock(queueLock);
        // Keys w * 1000 + i stay distinct across the four workers because i stays below 100.
        std::list<int> job{w * 1000 + i, w, 0};
        db.ExecDML(1, &job);
        std::list<int> server{w};
        CppSQLite3Query q = db.ExecQuery(3, &server);
        EXPECT_FALSE(q.AtEnd());
      }
    });
  }
  for (auto& t : workers) t.join();
  // Four workers each inserted 100 jobs, with no failure traced.
  EXPECT_EQ(400, db.ExecScalar(2, nullptr));
  EXPECT_TRUE(TraceLines().empty());
}
