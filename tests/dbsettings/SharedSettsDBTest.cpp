/*
 * Tests the shared settings connection directly. It covers open failures and their reports, and
 * the MagicNumber and password setup done on open. It also covers encryption of the columns listed
 * in TEncryptedFields, global settings, report masking, read-only mode and the query readers'
 * behaviour with no statement. Most tests build a fresh file from the seed script plus extra SQL.
 * They check results by reading the file through plain SQLite rather than through the connection.
 * Expected ciphertexts are fixed strings, so any change to the key or the cipher changes them.
 */
#include "FieldCipher.h"
#include "SettingsTestSupport.h"
#include "SharedSettsDB.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace settingstest;
using dbsettings::BuildFieldKey;
using dbsettings::FieldCipher;

namespace {
// A fixed MagicNumber, so tests without a password get the same field key, and the same
// ciphertexts, on every run.
const char* const kMagic12345 =
    "INSERT INTO TGlobalSettings (GlobalName, GlobalValue, GlobalFormat) VALUES ('MagicNumber','12345',0);";
}

// Open must return false and leave a report containing the given text in two cases: a file that is
// not SQLite, and a database without TEncryptedFields.
TEST(SharedSettsDB, OpenFailures) {
  struct Case {
    const char* name;
    std::string content;  // file content; "" means a database made by sql
    std::string sql;
    const char* report;
  } cases[] = {
      {"not a database", "This is plain text, certainly not SQLite.\n", "", "Failed to open database file: "},
      {"no encrypted fields table", "", "CREATE TABLE TGlobalSettings (IDGlobal INTEGER PRIMARY KEY);",
       "Table TEncryptedFields not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = testenv::MakeTempDir("open") + "/x.qzs";
    // Non-empty content is written as a raw file; otherwise the case's SQL creates the database.
    if (!c.content.empty()) {
      std::ofstream(path) << c.content;
    } else {
      Exec(path, c.sql);
    }
    RecordingDB db;
    EXPECT_FALSE(db.Open(path));
    EXPECT_NE(std::string::npos, db.AllReports().find(c.report)) << db.AllReports();
  }
}

// Covers three setups on open. A missing MagicNumber is generated and stored as format 0. A stored
// "-1" is replaced the same way, and UsesPassword 1 with no EncryptionKey is reset to 0. With
// UsesPassword 1 and an EncryptionKey, the stored ServerPass is one fixed ciphertext on every run.
TEST(SharedSettsDB, MagicNumberAndPasswordKeySetUp) {
  // No MagicNumber: one is taken from the clock and stored.
  std::string path = MakeDatabase();
  {
    RecordingDB db;
    ASSERT_TRUE(db.Open(path));
    // A clean open leaves no reports.
    EXPECT_TRUE(db.reports.empty()) << db.AllReports();
  }
  std::string stored =
      One(path, "SELECT GlobalValue||'/'||GlobalFormat FROM TGlobalSettings WHERE GlobalName='MagicNumber'");
  EXPECT_NE("<none>", stored);
  // Only the part from the '/' is compared, since the generated number differs between runs.
  EXPECT_EQ("/0", stored.substr(stored.find('/')));

  // "-1" counts as missing; UsesPassword without EncryptionKey falls back to 0.
  path = MakeDatabase(
      "INSERT INTO TGlobalSettings (GlobalName, GlobalValue, GlobalFormat) VALUES ('MagicNumber','-1',0);"
      "UPDATE TGlobalSettings SET GlobalValue='1' WHERE GlobalName='UsesPassword';");
  {
    RecordingDB db;
    ASSERT_TRUE(db.Open(path));
  }
  EXPECT_NE("-1", One(path, "SELECT GlobalValue FROM TGlobalSettings WHERE GlobalName='MagicNumber'"));
  EXPECT_EQ("0", One(path, "SELECT GlobalValue FROM TGlobalSettings WHERE GlobalName='UsesPassword'"));

  // With a password, it is the field key.
  path = MakeDatabase(
      "UPDATE TGlobalSettings SET GlobalValue='1' WHERE GlobalName='UsesPassword';"
      "INSERT INTO TGlobalSettings (GlobalName, GlobalValue, GlobalFormat) VALUES ('EncryptionKey','password',2);");
  {
    RecordingDB db;
    ASSERT_TRUE(db.Open(path));
    // The value contains non-ASCII UTF-8 bytes, so the expected ciphertext covers multibyte input.
    ASSERT_TRUE(db.InsertRow("TServers", {"IDApp", "ServerPass"}, {"1", "p\xc3\xa4ss w\xc3\xb6rd"}));
  }
  EXPECT_EQ("gRECY/eSQ3FitUjsljPT0A==", One(path, "SELECT ServerPass FROM TServers"));
}

// ServerPass in TServers is stored encrypted while ServerUser is stored as given. Updates are
// encrypted too, and reading through Query with the table named returns plaintext.
TEST(SharedSettsDB, ListedColumnsAreStoredEncrypted) {
  std::string path = MakeDatabase(kMagic12345);
  RecordingDB db;
  ASSERT_TRUE(db.Open(path));
  ASSERT_TRUE(db.InsertRow("TServers", {"IDServer", "IDApp", "ServerUser", "ServerPass"},
                           {"7", "1", "it's me", "Secret pass 1"}));
  // The table name must match exactly: "tservers" is not the listed table.
  ASSERT_TRUE(db.InsertRow("tservers", {"IDServer", "IDApp", "ServerPass"}, {"8", "1", "plain"}));
  EXPECT_EQ("it's me|/Zaf97ufII6eRZVSR0Mi0Q==",
            One(path, "SELECT ServerUser, ServerPass FROM TServers WHERE IDServer=7"));
  EXPECT_EQ("plain", One(path, "SELECT ServerPass FROM TServers WHERE IDServer=8"));

  // UpdateRow encrypts the new value as InsertRow did.
  ASSERT_TRUE(db.UpdateRow("TServers", "IDServer=7", {"ServerPass"}, {"12345678"}));
  EXPECT_EQ("n8HPsevdN8ZxK+zdAD8Pdw==", One(path, "SELECT ServerPass FROM TServers WHERE IDServer=7"));

  // With TServers named as the query's table, ServerPass reads back as its plaintext.
  ASSERT_TRUE(db.Query("SELECT * FROM TServers ORDER BY IDServer", "TServers"));
  EXPECT_EQ("12345678", db.GetStringFieldQuery("ServerPass", ""));
  EXPECT_EQ("it's me", db.GetStringFieldQuery("ServerUser", ""));
  EXPECT_EQ("", db.GetStringFieldQuery("localDir", "dflt"));  // empty text, not NULL
  // There are two rows, IDServer 7 and 8. One step reaches row 8 and the next passes the end.
  db.NextRowQuery();
  EXPECT_FALSE(db.EndOfQuery());
  db.NextRowQuery();
  EXPECT_TRUE(db.EndOfQuery());
  db.FinalizeQuery();
  EXPECT_EQ("", db.GetStringFieldQuery("ServerPass", "default"));  // no current query
}

// Covers three failures: a unique-index violation, an unknown table and an unknown column. Each
// must add one report, and no report may contain the written or queried values. Literals are
// masked, while the statement kind and quoted table name remain at the start of the first report.
TEST(SharedSettsDB, ReportsNeverShowStoredValues) {
  // The unique index on ServerUser makes the second insert for bob fail.
  std::string path = MakeDatabase(kMagic12345 + std::string("CREATE UNIQUE INDEX one_user ON TServers(ServerUser);"));
  RecordingDB db;
  ASSERT_TRUE(db.Open(path));
  ASSERT_TRUE(db.InsertRow("TServers", {"IDApp", "ServerUser", "ServerPass"}, {"1", "bob", "hunter2"}));
  EXPECT_FALSE(db.InsertRow("TServers", {"IDApp", "ServerUser", "ServerPass"}, {"1", "bob", "Top-Secret-42"}));
  EXPECT_FALSE(db.UpdateRow("NoSuchTable", "IDServer=1", {"ServerPass"}, {"Top-Secret-42"}));
  EXPECT_FALSE(db.Query("SELECT * FROM TServers WHERE ServerUser='bob' AND nosuchcolumn='Top-Secret-42'", "TServers"));
  ASSERT_EQ(3u, db.reports.size());
  const std::string all = db.AllReports();
  EXPECT_EQ(std::string::npos, all.find("Top-Secret-42")) << all;
  EXPECT_EQ(std::string::npos, all.find("bob")) << all;
  EXPECT_EQ(0u, all.find("Exception in ExecDML: INSERT INTO \"TServers\"")) << all;
}

// The nulls vector marks which values are written as NULL, here the third. ProjectPath is
// therefore NULL although "x" is given, and the apostrophes check quoting.
TEST(SharedSettsDB, ApostrophesAndNullsInRows) {
  std::string path = MakeDatabase();
  RecordingDB db;
  ASSERT_TRUE(db.Open(path));
  std::vector<bool> nulls = {false, false, true};
  ASSERT_TRUE(
      db.InsertRow("TRecentProjects", {"IDApp", "ProjectName", "ProjectPath"}, {"3", "O'Brien's site", "x"}, &nulls));
  EXPECT_EQ("O'Brien's site|<null>", One(path, "SELECT ProjectName, ProjectPath FROM TRecentProjects"));
  ASSERT_TRUE(db.Query("SELECT * FROM TRecentProjects", "TRecentProjects"));
  EXPECT_EQ("dflt", db.GetStringFieldQuery("ProjectPath", "dflt"));  // NULL gives the default
  EXPECT_TRUE(db.IsNullFieldQuery("ProjectPath"));
  db.FinalizeQuery();
  // Empty lists make no valid statement: reported, false.
  EXPECT_FALSE(db.InsertRow("TRecentProjects", {}, {}));
  EXPECT_NE(std::string::npos, db.AllReports().find("Exception in ExecDML: "));
}

// Every reader must cope with no prepared statement, both before any query and after a failed one.
// EndOfQuery is true, and the readers return 0, the default or an empty name. The errors go to
// reports naming the reader, with the requested index for GetFieldNameQuery.
TEST(SharedSettsDB, QueryReadersWithoutAStatement) {
  std::string path = MakeDatabase();
  RecordingDB db;
  ASSERT_TRUE(db.Open(path));
  EXPECT_TRUE(db.EndOfQuery());  // no query at all
  EXPECT_FALSE(db.Query("SELECT * FROM NoSuchTable", "NoSuchTable"));
  EXPECT_TRUE(db.EndOfQuery());  // a read loop after a failed query ends at once
  EXPECT_EQ(0, db.GetIntFieldQuery("IDApp"));
  EXPECT_EQ("dflt", db.GetStringFieldQuery("AppName", "dflt"));
  EXPECT_EQ(0, db.NumFieldsQuery());
  EXPECT_EQ("", db.GetFieldNameQuery(3));
  // NextRowQuery without a statement must not throw.
  db.NextRowQuery();
  EXPECT_NE(std::string::npos,
            db.AllReports().find("Exception in EndOfQuery\nCPPSQLITE_ERROR[1000]: Null Virtual Machine pointer\n"))
      << db.AllReports();
  EXPECT_NE(std::string::npos, db.AllReports().find("Exception in GetFieldNameQuery: 3\n"));
  // execScalar on invalid SQL returns 0 instead of failing the test.
  EXPECT_EQ(0, db.execScalar("SELECT nonsense FROM nowhere"));
}

// A format 0 value is read by its leading integer after spaces, and a non-number gives the
// default. Of two rows with the same name, the later insert wins. A row with GlobalEncrypt 1 is
// decrypted with the default globals key.
TEST(SharedSettsDB, GlobalSettings) {
  std::string path = MakeDatabase(
      "INSERT INTO TGlobalSettings (GlobalName, GlobalValue, GlobalFormat) VALUES ('Count','  42 apples',0);"
      "INSERT INTO TGlobalSettings (GlobalName, GlobalValue, GlobalFormat) VALUES ('Word','apples',0);"
      "INSERT INTO TGlobalSettings (GlobalName, GlobalValue, GlobalFormat) VALUES ('Twice','first',2);"
      "INSERT INTO TGlobalSettings (GlobalName, GlobalValue, GlobalFormat) VALUES ('Twice','second',2);"
      // written by another application under the globals key
      "INSERT INTO TGlobalSettings (GlobalName, GlobalValue, GlobalFormat, GlobalEncrypt) VALUES "
      "('Hidden','36RdlnBeuiQ=',2,1);");
  {
    RecordingDB db;
    ASSERT_TRUE(db.Open(path));
    EXPECT_EQ(42, db.GetGlobalInt("Count", -1));
    EXPECT_EQ(-1, db.GetGlobalInt("Word", -1));  // not an integer: the default
    EXPECT_EQ(7, db.GetGlobalInt("Missing", 7));
    EXPECT_EQ("second", db.GetGlobalString("Twice", ""));  // the later row wins
    EXPECT_EQ("1.0.10", db.GetGlobalString("Hidden", ""));
    // DataBaseVersion comes from the seed script, since the extra SQL does not insert it.
    EXPECT_EQ("1.0.10", db.GetGlobalString("DataBaseVersion", ""));

    // An encrypted row stays encrypted when this program changes it.
    ASSERT_TRUE(db.SetGlobalSetting("Hidden", "new value", 2));
    // A name not yet present is inserted as a plain row.
    ASSERT_TRUE(db.SetGlobalSetting("Fresh", "v", 2));
  }
  std::string hidden =
      One(path, "SELECT GlobalValue||'|'||GlobalEncrypt FROM TGlobalSettings WHERE GlobalName='Hidden'");
  // The expected value is computed with the same cipher and key, so this check does not depend on
  // a fixed ciphertext.
  EXPECT_EQ(FieldCipher(dbsettings::kDefaultGlobalsKey).Encrypt("new value") + "|1", hidden);
  EXPECT_EQ(
      "v|2|0",
      One(path,
          "SELECT GlobalValue||'|'||GlobalFormat||'|'||GlobalEncrypt FROM TGlobalSettings WHERE GlobalName='Fresh'"));

  // A second connection reads both values back, which shows they persisted.
  RecordingDB again;
  ASSERT_TRUE(again.Open(path));
  EXPECT_EQ("new value", again.GetGlobalString("Hidden", ""));
  EXPECT_EQ("v", again.GetGlobalString("Fresh", ""));
}

// With TEncryptedFields emptied, Open still succeeds but warns that TServers.ServerPass is not
// listed.
TEST(SharedSettsDB, WarnsWhenServerPasswordsAreNotListed) {
  std::string path = MakeDatabase("DELETE FROM TEncryptedFields;");
  RecordingDB db;
  ASSERT_TRUE(db.Open(path));
  EXPECT_NE(std::string::npos, db.AllReports().find("does not list TServers.ServerPass")) << db.AllReports();
}

// In read-only mode ExecDML refuses to change data, and the unchanged row count also shows Open
// wrote nothing.
TEST(SharedSettsDB, ReadOnlyConnectionNeverWrites) {
  std::string path = MakeDatabase();
  std::string before = One(path, "SELECT COUNT(*) FROM TGlobalSettings");
  RecordingDB db;
  db.SetReadOnly(true);
  ASSERT_TRUE(db.Open(path));  // would otherwise store a new MagicNumber
  EXPECT_FALSE(db.ExecDML("DELETE FROM TGlobalSettings"));
  EXPECT_EQ(before, One(path, "SELECT COUNT(*) FROM TGlobalSettings"));
}

// Every single-quoted literal becomes '?', including ones with doubled quotes inside and empty
// ones. An unterminated literal is closed, and double-quoted identifiers stay as they are.
TEST(SqlLiteralMask, HidesEveryLiteral) {
  EXPECT_EQ("UPDATE \"T\" SET \"a\"='?',\"b\"='?' WHERE x=1",
            dbsettings::MaskSqlLiterals("UPDATE \"T\" SET \"a\"='it''s',\"b\"='' WHERE x=1"));
  EXPECT_EQ("INSERT INTO t VALUES ('?'", dbsettings::MaskSqlLiterals("INSERT INTO t VALUES ('unterminated"));
}

// IntToString adds no digit grouping. LeadingInt skips leading spaces and reads the digits before
// the first non-digit, returning the default when there are none, the empty string included.
TEST(IntTexts, ClassicLocaleAndLeadingInteger) {
  EXPECT_EQ("-1234567", dbsettings::IntToString(-1234567));
  EXPECT_EQ(42, dbsettings::LeadingInt(" 42abc", 0));
  EXPECT_EQ(5, dbsettings::LeadingInt("abc", 5));
  EXPECT_EQ(5, dbsettings::LeadingInt("", 5));
}
