#include "ExtraSettings.h"
#include "ServersInfo.h"
#include "SettingsHelper.h"
#include "SettingsTestSupport.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

using namespace settingstest;
using dbsettings::SettingsHelper;
using dbsettings::SharedSettsDB;

namespace {

// Counts upgrades, keeps reports, and can hand out a working database that
// refuses every write (a read-only file, also for a root test run).
class TestHelper : public SettingsHelper {
 public:
  int upgrades = 0;
  bool readOnlyWorkingDb = false;
  std::vector<std::string> reports;

 protected:
  bool OnUpgrade() override {
    ++upgrades;
    return true;
  }
  SharedSettsDB* CreateSharedSettsDB() override {
    auto* db = new Recording(this);
    if (readOnlyWorkingDb && ++m_made == 1) db->SetReadOnly(true);
    return db;
  }

 private:
  struct Recording : SharedSettsDB {
    explicit Recording(TestHelper* owner) : m_owner(owner) {}
    void ReportError(const std::string& message) override { m_owner->reports.push_back(message); }
    TestHelper* m_owner;
  };
  int m_made = 0;
};

struct Files {
  std::string seed;
  std::string work;
};

// A seed (the project's script plus extra) in its own library folder, and a
// working path below a folder that does not exist yet.
Files MakeFiles(const std::string& seedExtra = "") {
  Files f;
  f.seed = testenv::MakeTempDir("lib") + "/SharedSettings.qzs";
  Exec(f.seed, SeedSql() + seedExtra);
  f.work = testenv::MakeTempDir("cfg") + "/Marrowby Software/Common/SharedSettings.qzs";
  return f;
}

int Mode(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char* const kApp = "LoomsteadPro";

}  // namespace

TEST(SettingsHelper, FreshStartCopiesSeedAndRegisters) {
  Files f = MakeFiles(
      "CREATE TABLE TServersModel (IDServer INTEGER PRIMARY KEY, Overwrite INTEGER, Remove INTEGER);"
      "INSERT INTO TApplications (AppName, UsesCommonServers, AppVersion) VALUES ('OtherApp', 4, '2.0');");
  const std::string seedBefore = FileText(f.seed);
  {
    TestHelper helper;
    ASSERT_TRUE(helper.Init(kApp, "1.1", f.work, f.seed)) << helper.GetLastError();
    EXPECT_EQ(1, helper.upgrades);
    EXPECT_EQ("1.0.10", helper.GetDatabaseVersion());
    EXPECT_EQ("", helper.GetAppVersion());
    EXPECT_EQ(2, helper.GetIDApp());
    EXPECT_TRUE(helper.Init(kApp, "1.1", f.work, f.seed));  // once initialised, nothing more
  }
  EXPECT_EQ(0600, Mode(f.work));
  EXPECT_EQ(0700, Mode(f.work.substr(0, f.work.rfind('/'))));
  EXPECT_EQ("2|LoomsteadPro|1|1|1|1|1.1", One(f.work, "SELECT * FROM TApplications WHERE AppName='LoomsteadPro'"));
  EXPECT_EQ("0", One(f.work, "SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '%Model'"));
  EXPECT_NE("<none>", One(f.work, "SELECT GlobalValue FROM TGlobalSettings WHERE GlobalName='MagicNumber'"));
  EXPECT_EQ(seedBefore, FileText(f.seed));  // the seed is only ever read

  // The next start with the same version changes nothing.
  TestHelper again;
  ASSERT_TRUE(again.Init(kApp, "1.1", f.work, f.seed));
  EXPECT_EQ(0, again.upgrades);
  EXPECT_EQ("1.1", again.GetAppVersion());
  EXPECT_EQ(2, again.GetIDApp());
  EXPECT_EQ("2", One(f.work, "SELECT COUNT(*) FROM TApplications"));
}

// Each write transaction opens the rollback journal: a first start that
// writes in one transaction opens it once (and syncs once).
TEST(SettingsHelper, FirstStartWritesInOneTransaction) {
  Files f = MakeFiles();
  const std::string folder = f.work.substr(0, f.work.rfind('/'));
  ASSERT_EQ(0, system(("mkdir -p '" + folder + "'").c_str()));
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_OPEN), 0);
  {
    TestHelper helper;
    ASSERT_TRUE(helper.Init(kApp, "1.1", f.work, f.seed)) << helper.GetLastError();
  }
  int journals = 0;
  alignas(struct inotify_event) char buffer[16384];
  for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* p = buffer; p < buffer + n;) {
      const auto* event = reinterpret_cast<const struct inotify_event*>(p);
      if (event->len && std::string(event->name) == "SharedSettings.qzs-journal") ++journals;
      p += sizeof(struct inotify_event) + event->len;
    }
  }
  close(watch);
  EXPECT_EQ(1, journals);
  // Everything the start writes is there: the fields' key and the
  // application's registration.
  EXPECT_NE("<none>", One(f.work, "SELECT GlobalValue FROM TGlobalSettings WHERE GlobalName='MagicNumber'"));
  EXPECT_EQ("1|LoomsteadPro|1|1|1|1|1.1", One(f.work, "SELECT * FROM TApplications WHERE AppName='LoomsteadPro'"));
}

TEST(SettingsHelper, WorkingFileStates) {
  struct Case {
    const char* name;
    std::string content;  // written at the working path first; "-" for no file
    bool seedExists;
    bool ok;
    const char* error;
    bool keepsContent;
  } cases[] = {
      {"empty file is replaced", "", true, true, "", false},
      {"not a database is kept", "important bytes that are not SQLite", true, false, "", true},
      {"missing seed", "-", false, false, "Failed to copy the seed database to the target directory.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Files f = MakeFiles();
    if (!c.seedExists) std::remove(f.seed.c_str());
    if (c.content != "-") {
      mkdir(f.work.substr(0, f.work.rfind("/Marrowby")).c_str(), 0700);
      mkdir(f.work.substr(0, f.work.rfind("/Common")).c_str(), 0700);
      mkdir(f.work.substr(0, f.work.rfind('/')).c_str(), 0700);
      std::ofstream(f.work) << c.content;
    }
    TestHelper helper;
    EXPECT_EQ(c.ok, helper.Init(kApp, "1.1", f.work, f.seed));
    EXPECT_EQ(c.error, helper.GetLastError());
    if (c.keepsContent) {
      EXPECT_EQ(c.content, FileText(f.work));
    }
    if (!c.seedExists) {
      struct stat st;
      EXPECT_NE(0, stat(f.work.c_str(), &st));  // nothing half-copied is left behind
    }
    dbsettings::ServersInfo* servers = nullptr;
    EXPECT_EQ(c.ok, helper.GetServersInfo(servers));
  }
}

TEST(SettingsHelper, CompareVersions) {
  struct Case {
    const char* a;
    const char* b;
    int result;
  } cases[] = {
      {"1.0.10", "1.0.10", 0}, {"1.0.10", "1.0.9", 1}, {"1.0.9", "1.0.10", -1}, {"1.0.10", "", 1},
      {"1.0.10", "1.0", 0},    {"2", "10", -1},        {"1.x", "1.0", 0},       {"0.9", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(c.result, SettingsHelper::CompareVersions(c.a, c.b));
  }
}

namespace {

// A working database of an older structure: no tWindows table, TExtraSettings
// without ESNote, a UNIQUE index on ESName, stored version 1.0.9.
const char* const kOldWorking = R"SQL(
CREATE TABLE TApplications (IDApp INTEGER PRIMARY KEY, AppName TEXT, UsesCommonEditor INTEGER,
  UsesCommonServers INTEGER, UsesCommonProxies INTEGER, UsesCommonTemplates INTEGER, AppVersion TEXT);
CREATE TABLE TServers (IDServer INTEGER PRIMARY KEY, IDApp INTEGER, ServerName TEXT, Url TEXT, ServerUser TEXT,
  ServerPass TEXT, Protocol INTEGER, localDir TEXT, remoteDir TEXT, port INTEGER, connections INTEGER,
  comment TEXT, IDProxy INTEGER, PassiveMode INTEGER, ModDateSet INTEGER, ModDateGet INTEGER, CurlSwitches INTEGER);
CREATE TABLE TRecentProjects (IDProject INTEGER PRIMARY KEY, IDApp INTEGER, ProjectName TEXT, ProjectPath TEXT);
CREATE TABLE TExtraSettings (IDExtraSettings INTEGER PRIMARY KEY, IDApp INTEGER, ESName TEXT, ESValue TEXT, ESFormat INTEGER);
CREATE UNIQUE INDEX es_name ON TExtraSettings(ESName);
CREATE TABLE TGlobalSettings (IDGlobal INTEGER PRIMARY KEY, GlobalName TEXT, GlobalValue TEXT, GlobalFormat INTEGER, GlobalEncrypt INTEGER);
CREATE TABLE TEncryptedTables (IDTable INTEGER PRIMARY KEY, TableName TEXT);
CREATE TABLE TEncryptedFields (IDField INTEGER PRIMARY KEY, IDEncTable INTEGER, FieldName TEXT);
CREATE TABLE TNoKey (a TEXT, b TEXT);
INSERT INTO TNoKey VALUES ('x', 'y');
INSERT INTO TEncryptedTables VALUES (1, 'TServers');
INSERT INTO TEncryptedFields VALUES (1, 1, 'ServerPass');
INSERT INTO TGlobalSettings VALUES (1, 'DataBaseVersion', '1.0.9', 2, 0);
INSERT INTO TGlobalSettings VALUES (2, 'MagicNumber', '777', 0, 0);
INSERT INTO TApplications VALUES (1, 'LoomsteadPro', 1, 1, 1, 1, '1.1');
INSERT INTO TExtraSettings VALUES (1, 1, 'LOG_LEVEL', '19203', 0);
INSERT INTO TExtraSettings VALUES (3, 1, 'KEEP', 'mine', 2);
INSERT INTO TExtraSettings VALUES (5, 1, 'GONE', 'old', 2);
INSERT INTO TExtraSettings VALUES (9, 1, 'dup', 'working', 2);
)SQL";

// The seed of the new structure: ESNote with a text default, migration rules,
// rows under the seed's own field key (MagicNumber 12345).
const char* const kNewSeedExtra = R"SQL(
ALTER TABLE TExtraSettings ADD COLUMN ESNote TEXT DEFAULT 'abc';
CREATE TABLE TExtraSettingsModel (IDExtraSettings INTEGER PRIMARY KEY, Overwrite INTEGER, Remove INTEGER);
INSERT INTO TExtraSettingsModel VALUES (1, 1, 0);
INSERT INTO TExtraSettingsModel VALUES (5, 0, 1);
INSERT INTO TExtraSettings VALUES (1, 1, 'LOG_LEVEL', '19200', 0, 'seeded');
INSERT INTO TExtraSettings VALUES (2, 1, 'NEW_ONE', NULL, 2, NULL);
INSERT INTO TExtraSettings VALUES (3, 1, 'KEEP', 'seed', 2, 'note3');
INSERT INTO TExtraSettings VALUES (4, 1, 'dup', 'seed', 2, 'x');
CREATE TABLE TNoKey (a TEXT, b TEXT);
INSERT INTO TNoKey VALUES ('x', 'y');
INSERT INTO TGlobalSettings (GlobalName, GlobalValue, GlobalFormat) VALUES ('MagicNumber', '12345', 0);
INSERT INTO TServers (IDServer, IDApp, ServerName, ServerPass) VALUES (40, 1, 'seeded server', '/Zaf97ufII6eRZVSR0Mi0Q==');
)SQL";

}  // namespace

TEST(SettingsHelper, UpgradeFromOlderWorkingDatabase) {
  Files f = MakeFiles(kNewSeedExtra);
  f.work = testenv::MakeTempDir("old") + "/SharedSettings.qzs";
  Exec(f.work, kOldWorking);

  TestHelper helper;
  ASSERT_TRUE(helper.Init(kApp, "1.1", f.work, f.seed)) << helper.GetLastError();
  EXPECT_EQ(1, helper.upgrades);  // a migration took place
  EXPECT_EQ("1.0.10", One(f.work, "SELECT GlobalValue FROM TGlobalSettings WHERE GlobalName='DataBaseVersion'"));

  // New table created from the seed's own text; new column added with its
  // default written as a value, not as a quoted text.
  EXPECT_EQ("1", One(f.work, "SELECT COUNT(*) FROM sqlite_master WHERE name='tWindows' AND type='table'"));
  EXPECT_EQ("abc", One(f.work, "SELECT ESNote FROM TExtraSettings WHERE IDExtraSettings=9"));

  EXPECT_EQ(std::vector<std::string>({
                "1|LOG_LEVEL|19200|seeded",  // Overwrite rule: every column from the seed
                "2|NEW_ONE|<null>|<null>",   // new row, NULL kept as NULL
                "3|KEEP|mine|note3",         // existing row: only the added column filled in
                "9|dup|working|abc",         // the seed's row 4 violates the unique name: skipped
            }),
            Rows(f.work, "SELECT IDExtraSettings, ESName, ESValue, ESNote FROM TExtraSettings ORDER BY 1"));
  // Row 5 was removed by the Remove rule (above, absent); the table without an
  // integer key had its rows left alone instead of duplicated.
  EXPECT_EQ("1", One(f.work, "SELECT COUNT(*) FROM TNoKey"));
  EXPECT_EQ("0", One(f.work, "SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '%Model'"));

  // The working file keeps its own key: the seed's MagicNumber is not taken.
  EXPECT_EQ("777", One(f.work, "SELECT group_concat(GlobalValue) FROM TGlobalSettings WHERE GlobalName='MagicNumber'"));
  // The seed's password passed from the seed's key to the working key.
  EXPECT_NE("/Zaf97ufII6eRZVSR0Mi0Q==", One(f.work, "SELECT ServerPass FROM TServers WHERE IDServer=40"));
  RecordingDB work;
  ASSERT_TRUE(work.Open(f.work));
  ASSERT_TRUE(work.Query("SELECT * FROM TServers WHERE IDServer=40", "TServers"));
  EXPECT_EQ("Secret pass 1", work.GetStringFieldQuery("ServerPass", ""));
}

TEST(SettingsHelper, StoredVersionOneZeroCountsAsCurrent) {
  Files f = MakeFiles();
  f.work = testenv::MakeTempDir("v10") + "/SharedSettings.qzs";
  Exec(f.work,
       SeedSql() +
           "DROP TABLE tWindows; UPDATE TGlobalSettings SET GlobalValue='1.0' WHERE GlobalName='DataBaseVersion';");
  TestHelper helper;
  ASSERT_TRUE(helper.Init(kApp, "1.1", f.work, f.seed));
  EXPECT_EQ("0", One(f.work, "SELECT COUNT(*) FROM sqlite_master WHERE name='tWindows'"));
}

TEST(SettingsHelper, UpgradeFailures) {
  // A seed column NOT NULL without a default cannot be added to old rows.
  Files f = MakeFiles();
  Exec(f.seed, "CREATE TABLE TStrict (ID INTEGER PRIMARY KEY, v TEXT NOT NULL);");
  f.work = testenv::MakeTempDir("strict") + "/SharedSettings.qzs";
  Exec(f.work, SeedSql() +
                   "UPDATE TGlobalSettings SET GlobalValue='1.0.9' WHERE GlobalName='DataBaseVersion';"
                   "CREATE TABLE TStrict (ID INTEGER PRIMARY KEY);");
  TestHelper helper;
  EXPECT_FALSE(helper.Init(kApp, "1.1", f.work, f.seed));
  EXPECT_EQ("Failed to alter a table in the settings database using a structure read from the seed database.",
            helper.GetLastError());
  // Nothing was registered, and the next start migrates again.
  EXPECT_EQ("1.0.9", One(f.work, "SELECT GlobalValue FROM TGlobalSettings WHERE GlobalName='DataBaseVersion'"));
}

// A migration whose seed had gone missing used to create an empty seed file
// in the library folder, which every later start then copied.
TEST(SettingsHelper, MissingSeedStaysMissingWhenAMigrationNeedsIt) {
  Files f = MakeFiles();
  f.work = testenv::MakeTempDir("noseed") + "/SharedSettings.qzs";
  Exec(f.work, SeedSql() + "UPDATE TGlobalSettings SET GlobalValue='1.0.9' WHERE GlobalName='DataBaseVersion';");
  std::remove(f.seed.c_str());
  TestHelper helper;
  EXPECT_FALSE(helper.Init(kApp, "1.1", f.work, f.seed));
  EXPECT_EQ("Failed to open the seed database for reading.", helper.GetLastError());
  struct stat st;
  EXPECT_NE(0, stat(f.seed.c_str(), &st));
  EXPECT_EQ("1.0.9", One(f.work, "SELECT GlobalValue FROM TGlobalSettings WHERE GlobalName='DataBaseVersion'"));
}

TEST(SettingsHelper, HostileNamesInTheWorkingFile) {
  Files f = MakeFiles();
  f.work = testenv::MakeTempDir("evil") + "/SharedSettings.qzs";
  Exec(f.work, SeedSql() +
                   "INSERT INTO TServers (IDServer, IDApp, ServerName) VALUES (1, 9, 'keep me');"
                   "CREATE TABLE \"x; DELETE FROM TServers; --Model\" (a INTEGER);"
                   "CREATE TABLE \"quote\"\"Model\" (a INTEGER);"
                   "CREATE INDEX idxModel ON TServers(ServerName);"
                   "CREATE VIEW someModel AS SELECT 1;");
  TestHelper helper;
  ASSERT_TRUE(helper.Init(kApp, "1.1", f.work, f.seed)) << helper.GetLastError();
  EXPECT_EQ("1", One(f.work, "SELECT COUNT(*) FROM TServers"));
  EXPECT_EQ(std::vector<std::string>({"idxModel|index", "someModel|view"}),
            Rows(f.work, "SELECT name, type FROM sqlite_master WHERE name LIKE '%Model' ORDER BY name"));
}

TEST(SettingsHelper, ApplicationThatCannotRegisterWritesNothing) {
  Files f = MakeFiles();
  TestHelper helper;
  helper.readOnlyWorkingDb = true;
  EXPECT_FALSE(helper.Init(kApp, "1.1", f.work, f.seed));
  EXPECT_EQ("Failed to register the application in the settings database.", helper.GetLastError());
  dbsettings::ExtraSettings* extra = nullptr;
  EXPECT_FALSE(helper.GetExtraSettings(extra));
  EXPECT_EQ("0", One(f.work, "SELECT COUNT(*) FROM TApplications"));

  // Registered before: a read-only file still serves its settings.
  {
    TestHelper writer;
    ASSERT_TRUE(writer.Init(kApp, "1.1", f.work, f.seed));
    ASSERT_TRUE(writer.GetExtraSettings(extra));
    ASSERT_TRUE(extra->SetInt("LOG_LEVEL", 19204));
  }
  TestHelper reader;
  reader.readOnlyWorkingDb = true;
  ASSERT_TRUE(reader.Init(kApp, "1.1", f.work, f.seed));
  ASSERT_TRUE(reader.GetExtraSettings(extra));
  EXPECT_EQ(19204, extra->GetInt("LOG_LEVEL", 19200));
  EXPECT_FALSE(extra->SetInt("LOG_LEVEL", 19205));  // the write fails and says so
}

// A start that failed on the list of encrypted fields kept its transaction
// open, and with it a lock that refused the writes of the maker's other
// programs sharing the file.
TEST(SettingsHelper, FailedStartLeavesTheSharedFileAsItFoundIt) {
  struct Case {
    const char* name;
    const char* damage;
  } cases[] = {
      {"the list of encrypted fields is missing", "DROP TABLE TEncryptedFields;"},
      {"the list of encrypted fields is a view",
       "DROP TABLE TEncryptedFields; CREATE VIEW TEncryptedFields AS SELECT 1 AS IDEncTable;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Files f = MakeFiles();
    f.work = testenv::MakeTempDir("damaged") + "/SharedSettings.qzs";
    Exec(f.work, SeedSql() + c.damage);
    const std::string before = FileText(f.work);
    TestHelper helper;
    EXPECT_FALSE(helper.Init(kApp, "1.1", f.work, f.seed));
    EXPECT_EQ(before, FileText(f.work));
    // Another program writes at once, while this one is still running.
    Exec(f.work, "CREATE TABLE TOtherProgram (a INTEGER);");
    EXPECT_EQ("1", One(f.work, "SELECT COUNT(*) FROM sqlite_master WHERE name='TOtherProgram'"));
  }
}

TEST(SettingsHelper, GettersReturnOneObjectEach) {
  Files f = MakeFiles();
  TestHelper helper;
  dbsettings::ServersInfo* a = nullptr;
  EXPECT_FALSE(helper.GetServersInfo(a));
  EXPECT_EQ(nullptr, a);
  ASSERT_TRUE(helper.Init(kApp, "1.1", f.work, f.seed));
  dbsettings::ServersInfo* b = nullptr;
  ASSERT_TRUE(helper.GetServersInfo(a));
  ASSERT_TRUE(helper.GetServersInfo(b));
  EXPECT_EQ(a, b);
}

TEST(SettingsHelper, GlobalsKeySetting) {
  std::string lib = testenv::MakeTempDir("keys");
  std::string seed = lib + "/SharedSettings.qzs";
  unsetenv(SettingsHelper::kGlobalsKeyVariable);
  EXPECT_EQ(dbsettings::kDefaultGlobalsKey, SettingsHelper::ReadGlobalsKey(seed));
  std::ofstream(lib + "/SharedSettings.key") << "FileKey+/\n";
  EXPECT_EQ("FileKey+/", SettingsHelper::ReadGlobalsKey(seed));
  setenv(SettingsHelper::kGlobalsKeyVariable, "EnvKey", 1);
  EXPECT_EQ("EnvKey", SettingsHelper::ReadGlobalsKey(seed));
  unsetenv(SettingsHelper::kGlobalsKeyVariable);

  // The shipped key file holds the built-in value.
  EXPECT_EQ(dbsettings::kDefaultGlobalsKey,
            SettingsHelper::ReadGlobalsKey(testenv::SourceDir() + "/library/settings/SharedSettings.qzs"));
}

TEST(SettingsHelper, SqlChecksForNamesFromFiles) {
  struct Create {
    const char* sql;
    const char* table;
    bool ok;
  } creates[] = {
      {"CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT)", "t", true},
      {"  create   table \"t\" (a)  ", "t", true},
      {"CREATE TABLE t (a); DELETE FROM TServers", "t", false},
      {"CREATE TABLE t (a); CREATE TABLE u (b)", "t", false},
      {"CREATE TABLE u (a)", "t", false},
      {"CREATE TEMP TABLE t (a)", "t", false},
      {"CREATE VIEW t AS SELECT 1", "t", false},
      {"DROP TABLE TServers", "t", false},
      {"CREATE TABLE t (a) -- trailing comment", "t", true},
  };
  for (const Create& c : creates) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(c.ok, dbsettings::IsSingleCreateTable(c.sql, c.table));
  }
  struct Literal {
    const char* text;
    bool ok;
  } literals[] = {
      {"0", true},      {"-1", true},          {"1.5e3", true}, {"0x1F", true},
      {"'abc'", true},  {"'it''s'", true},     {"NULL", true},  {"X'00ff'", true},
      {"''", true},     {"'a' || 'b'", false}, {"(1)", false},  {"1; DROP TABLE x", false},
      {"'a'' ", false}, {"abc", false},        {"X'0'", false},
  };
  for (const Literal& l : literals) {
    SCOPED_TRACE(l.text);
    EXPECT_EQ(l.ok, dbsettings::IsSingleLiteral(l.text));
  }
  EXPECT_TRUE(dbsettings::IsSafeColumnType("VARCHAR(255)"));
  EXPECT_TRUE(dbsettings::IsSafeColumnType(""));
  EXPECT_FALSE(dbsettings::IsSafeColumnType("TEXT); DROP TABLE x; --"));
}
