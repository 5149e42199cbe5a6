/*
 * Exercises the window, recent-project and extra-settings tables through the settings helper,
 * checking both what the objects return and the rows in the database file. Each test starts from a
 * working file next to a seed file built from the project's SQL script. Reopen builds a new helper
 * over the same files, so a test can tell what was persisted from what was only held in memory.
 * Some tests add SQLite triggers that abort updates or inserts, to show which calls issue SQL and
 * how a failed write is handled.
 */
#include "ApplicationRow.h"
#include "ExtraSettings.h"
#include "RecentProjects.h"
#include "SettingsHelper.h"
#include "SettingsTestSupport.h"
#include "WindowsInfo.h"

#include <gtest/gtest.h>

using namespace settingstest;
using dbsettings::ExtraSettings;
using dbsettings::RecentProjectRecord;
using dbsettings::RecentProjects;
using dbsettings::WindowRecord;
using dbsettings::WindowsInfo;

namespace {

// Swaps the helper's connection for a RecordingDB, so error reports are collected in memory
// instead of going to stderr.
class Helper : public dbsettings::MySettingsHelper {
 protected:
  dbsettings::SharedSettsDB* CreateSharedSettsDB() override { return new RecordingDB(); }
};

class SettingsTablesTest : public ::testing::Test {
 protected:
  // The seed and work files sit in separate temporary folders, and only the seed is written here.
  // Init receives both paths.
  void SetUp() override {
    seed = testenv::MakeTempDir("lib") + "/SharedSettings.qzs";
    Exec(seed, SeedSql());
    work = testenv::MakeTempDir("cfg") + "/SharedSettings.qzs";
    Reopen();
  }
  // Replaces the helper and fetches the three table objects again from the new one. A fatal ASSERT
  // here returns only from Reopen, not from the calling test.
  void Reopen() {
    helper.reset(new Helper());
    ASSERT_TRUE(helper->Init("LoomsteadPro", "1.1", work, seed));
    ASSERT_TRUE(helper->GetExtraSettings(extra));
    ASSERT_TRUE(helper->GetWindowsInfo(windows));
    ASSERT_TRUE(helper->GetRecentProjects(recent));
  }

  std::string seed, work;
  std::unique_ptr<Helper> helper;
  // Set by Reopen from the current helper and null until then.
  ExtraSettings* extra = nullptr;
  WindowsInfo* windows = nullptr;
  RecentProjects* recent = nullptr;
};

}  // namespace

// A second save for window number 7 replaces the first rather than adding a row. After reopening,
// the row keeps the first save's IDWin and holds the second save's geometry.
TEST_F(SettingsTablesTest, WindowGeometry) {
  EXPECT_EQ(nullptr, windows->GetWindow(7));
  WindowRecord r;
  r.Set(7, 10, 20, 1175, 725);
  ASSERT_TRUE(windows->SaveWindow(r));
  // SaveWindow is expected to write the assigned row id back into r.
  EXPECT_NE(-1, r.IDWin);
  WindowRecord moved;
  moved.Set(7, 11, 21, 800, 600);
  ASSERT_TRUE(windows->SaveWindow(moved));
  EXPECT_EQ("1", One(work, "SELECT COUNT(*) FROM tWindows"));

  Reopen();
  const WindowRecord* back = windows->GetWindow(7);
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(r.IDWin, back->IDWin);
  EXPECT_EQ(11, back->topPos);
  EXPECT_EQ(21, back->leftPos);
  EXPECT_EQ(800, back->width);
  EXPECT_EQ(600, back->height);
}

// Project ids grow with each save. Saving a record whose path is already listed returns the
// existing id, renames that entry where it stands and fills the record's IDProject.
TEST_F(SettingsTablesTest, RecentProjects) {
  // The list starts empty, so there is nothing to remove.
  EXPECT_FALSE(recent->RemoveOldest());
  RecentProjectRecord a, b, c;
  a.Set("a.wvxp", "/home/u/a.wvxp");
  b.Set("b.wvxp", "/home/u/b.wvxp");
  c.Set("A.wvxp", "/home/u/A.wvxp");  // another file: paths compare byte for byte
  const int idA = recent->SaveProject(a);
  const int idB = recent->SaveProject(b);
  ASSERT_GT(idA, 0);
  ASSERT_GT(idB, idA);
  ASSERT_GT(recent->SaveProject(c), idB);

  RecentProjectRecord again;
  again.Set("renamed.wvxp", "/home/u/a.wvxp");
  EXPECT_EQ(idA, recent->SaveProject(again));
  EXPECT_EQ(idA, again.IDProject);
  ASSERT_EQ(3, recent->GetCount());
  EXPECT_EQ("renamed.wvxp", recent->GetProjects()[0].GetName());  // keeps its place

  // An unknown id yields a record with IDProject -1 and an empty path rather than a failure.
  EXPECT_EQ(-1, recent->FindProject(999).IDProject);
  EXPECT_EQ("", recent->FindProject(999).GetPath());
  EXPECT_FALSE(recent->DeleteProject(999));
  // The oldest entry is a (idA) even after its rename, because the rename kept its place. Removing
  // it leaves b first, which the reopened list confirms with two entries.
  EXPECT_TRUE(recent->RemoveOldest());
  EXPECT_EQ(-1, recent->FindProject(idA).IDProject);

  Reopen();
  ASSERT_EQ(2, recent->GetCount());
  EXPECT_EQ("/home/u/b.wvxp", recent->GetProjects()[0].GetPath());
}

// Each value is stored with its format code and read back as an integer (default -5) and as text
// (default "dflt"). Format 0 parses the leading integer and reads as the text default. Format 2
// reads as text, even when empty, and gives the integer default. Format 1 gives both defaults. The
// second pass repeats the checks after Reopen, so they hold for the file as well as for memory.
TEST_F(SettingsTablesTest, ExtraSettingsOfEveryFormat) {
  struct Case {
    const char* name;
    std::string value;
    int format;
    int asInt;           // GetInt with default -5
    std::string asText;  // GetString with default "dflt"
  } cases[] = {
      {"INT", "19203", 0, 19203, "dflt"},
      {"LEADING", " 42abc", 0, 42, "dflt"},
      {"NOT_A_NUMBER", "abc", 0, -5, "dflt"},
      {"TEXT", "{\"grid\": \"DDP\"}", 2, -5, "{\"grid\": \"DDP\"}"},
      {"UTF8", "caf\xc3\xa9 \xe2\x82\xac", 2, -5, "caf\xc3\xa9 \xe2\x82\xac"},
      {"QUOTES", "it's \"x\"", 2, -5, "it's \"x\""},
      {"EMPTY", "", 2, -5, ""},
      {"OTHER_FORMAT", "7", 1, -5, "dflt"},
  };
  for (const Case& c : cases) ASSERT_TRUE(extra->SetString(c.name, c.value, c.format)) << c.name;
  for (int pass = 0; pass < 2; ++pass) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (pass ? " after reopening" : ""));
      EXPECT_EQ(c.asInt, extra->GetInt(c.name, -5));
      EXPECT_EQ(c.asText, extra->GetString(c.name, "dflt"));
    }
    Reopen();
  }
}

// SetInt on "5" stored as format 2 rewrites the row as format 0, so equal text with another format
// still counts as a change.
TEST_F(SettingsTablesTest, ExtraSettingsWritesChangesOnly) {
  ASSERT_TRUE(extra->SetString("N", "5", 2));
  // A change of format alone is a change.
  ASSERT_TRUE(extra->SetInt("N", 5));
  EXPECT_EQ(5, extra->GetInt("N", 0));
  // Value and format are joined with '|' so one query checks both.
  EXPECT_EQ("5|0", One(work, "SELECT ESValue||'|'||ESFormat FROM TExtraSettings WHERE ESName='N'"));

  // The same value and format issue no SQL (any UPDATE would now fail).
  Exec(work, "CREATE TRIGGER no_updates BEFORE UPDATE ON TExtraSettings BEGIN SELECT RAISE(ABORT, 'no'); END;");
  // With the abort trigger in place, true shows that an unchanged value and format skip the
  // UPDATE. False for 6 shows that a real change reaches it and the failure is returned.
  EXPECT_TRUE(extra->SetInt("N", 5));
  EXPECT_FALSE(extra->SetInt("N", 6));
  Exec(work, "DROP TRIGGER no_updates;");
  // The failed value is written by the next call.
  EXPECT_TRUE(extra->SetInt("N", 6));
  // The format stays 0 because SetInt writes integer format.
  EXPECT_EQ("6|0", One(work, "SELECT ESValue||'|'||ESFormat FROM TExtraSettings WHERE ESName='N'"));
}

// A failed insert still sets the value for this run. The next SetInt with the same value must
// retry the INSERT rather than treat it as unchanged, and exactly one row results under IDApp 1.
TEST_F(SettingsTablesTest, FailedInsertIsRetried) {
  Exec(work, "CREATE TRIGGER no_inserts BEFORE INSERT ON TExtraSettings BEGIN SELECT RAISE(ABORT, 'no'); END;");
  EXPECT_FALSE(extra->SetInt("SHOW_GET_STARTED", 0));
  EXPECT_EQ(0, extra->GetInt("SHOW_GET_STARTED", 1));  // the value serves this run
  Exec(work, "DROP TRIGGER no_inserts;");
  EXPECT_TRUE(extra->SetInt("SHOW_GET_STARTED", 0));
  EXPECT_EQ("1", One(work, "SELECT COUNT(*) FROM TExtraSettings WHERE ESName='SHOW_GET_STARTED' AND IDApp=1"));
  // Reopening reads from the file, which shows the retried insert persisted.
  Reopen();
  EXPECT_EQ(0, extra->GetInt("SHOW_GET_STARTED", 1));
}

// With three TApplications rows sharing a name, Load picks IDApp 7 and its version. Afterwards
// only row 7 remains under that name, so rows 8 and 9 are gone.
TEST_F(SettingsTablesTest, ApplicationRowKeepsTheFirstOfDuplicates) {
  Exec(work,
       "INSERT INTO TApplications (IDApp, AppName, AppVersion) VALUES (7, 'Twin', '1');"
       "INSERT INTO TApplications (IDApp, AppName, AppVersion) VALUES (8, 'Twin', '2');"
       "INSERT INTO TApplications (IDApp, AppName, AppVersion) VALUES (9, 'Twin', '3');");
  RecordingDB db;
  ASSERT_TRUE(db.Open(work));
  dbsettings::ApplicationRow row;
  row.SetDatabase(&db, false);
  row.SetAppName("Twin");
  row.Load();
  EXPECT_EQ(7, row.GetIDApp());
  EXPECT_EQ("1", row.GetAppVersion());
  EXPECT_EQ("7", One(work, "SELECT group_concat(IDApp) FROM TApplications WHERE AppName='Twin'"));
  EXPECT_TRUE(row.SetAppVersion("1"));  // unchanged: nothing written
  // The new version is written to row 7, the row that was kept.
  EXPECT_TRUE(row.SetAppVersion("4"));
  EXPECT_EQ("4", One(work, "SELECT AppVersion FROM TApplications WHERE IDApp=7"));
}
