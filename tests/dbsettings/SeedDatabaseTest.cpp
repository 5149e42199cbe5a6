// The seed settings database as the build writes it into the library folder.
#include "SettingsHelper.h"
#include "SettingsTestSupport.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace settingstest;

TEST(SeedDatabase, BuiltSeedHoldsWhatTheProgramReliesOn) {
  const std::string seed = platform::SeedSettingsDatabase();
  struct stat st;
  ASSERT_EQ(0, stat(seed.c_str(), &st)) << seed << " was not built";

  EXPECT_EQ("1.0.10|2",
            One(seed, "SELECT GlobalValue, GlobalFormat FROM TGlobalSettings WHERE GlobalName='DataBaseVersion'"));
  EXPECT_EQ(
      std::vector<std::string>({"TServers|ServerPass"}),
      Rows(seed, "SELECT TableName, FieldName FROM TEncryptedTables JOIN TEncryptedFields ON IDEncTable=IDTable"));
  EXPECT_EQ("0", One(seed, "SELECT COUNT(*) FROM TGlobalSettings WHERE GlobalEncrypt<>0"));
  EXPECT_EQ("0", One(seed, "SELECT COUNT(*) FROM TGlobalSettings WHERE GlobalName='MagicNumber'"));

  // Every table's rows can be migrated: one integer primary key each.
  for (const std::string& table : Rows(seed, "SELECT name FROM sqlite_master WHERE type='table'")) {
    SCOPED_TRACE(table);
    EXPECT_EQ("1|INTEGER",
              One(seed, "SELECT COUNT(*), group_concat(type) FROM pragma_table_info('" + table + "') WHERE pk>0"));
  }

  RecordingDB db;
  db.SetReadOnly(true);
  ASSERT_TRUE(db.Open(seed));
  EXPECT_TRUE(db.reports.empty()) << db.AllReports();

  // The globals key setting sits beside it with the built-in value.
  EXPECT_EQ(dbsettings::kDefaultGlobalsKey, dbsettings::SettingsHelper::ReadGlobalsKey(seed));
}
