#include "ServersInfo.h"
#include "SettingsHelper.h"
#include "SettingsTestSupport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace settingstest;
using dbsettings::ServerRecord;
using dbsettings::ServersInfo;
using dbsettings::SharedSettsDB;

namespace {

// Other applications of the same database: 2 shares its servers (bit 0x04),
// 3 keeps them private (1), 4 has only bit 0x02 (saved-with but never loaded).
const char* const kOtherApps = R"SQL(
INSERT INTO TApplications (IDApp, AppName, UsesCommonServers, AppVersion) VALUES (2, 'Sharing', 4, '3.0');
INSERT INTO TApplications (IDApp, AppName, UsesCommonServers, AppVersion) VALUES (3, 'Private', 1, '3.0');
INSERT INTO TApplications (IDApp, AppName, UsesCommonServers, AppVersion) VALUES (4, 'BitTwo', 2, '3.0');
INSERT INTO TServers (IDServer, IDApp, ServerName, CurlSwitches) VALUES (10, 2, 'shared one', 5);
INSERT INTO TServers (IDServer, IDApp, ServerName) VALUES (11, 3, 'private one');
INSERT INTO TServers (IDServer, IDApp, ServerName) VALUES (12, 4, 'bit two one');
)SQL";

class Helper : public dbsettings::MySettingsHelper {
 public:
  SharedSettsDB* db = nullptr;

 protected:
  SharedSettsDB* CreateSharedSettsDB() override {
    auto* made = new RecordingDB();
    if (!db) db = made;
    return made;
  }
};

class ServersInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    seed = testenv::MakeTempDir("lib") + "/SharedSettings.qzs";
    Exec(seed, SeedSql());
    work = testenv::MakeTempDir("cfg") + "/SharedSettings.qzs";
    Exec(work, SeedSql() + kOtherApps);
    ASSERT_TRUE(helper.Init("LoomsteadPro", "1.1", work, seed)) << helper.GetLastError();
    ASSERT_EQ(5, helper.GetIDApp());
    ASSERT_TRUE(helper.GetServersInfo(servers));
  }

  std::vector<std::string> Names() {
    return Rows(work, "SELECT IDServer||':'||IDApp||':'||ServerName FROM TServers ORDER BY IDServer");
  }

  static ServerRecord Record(const std::string& name, const std::string& pass = "") {
    ServerRecord r;
    r.ServerName = name;
    r.ServerPass = pass;
    return r;
  }

  std::string seed, work;
  Helper helper;
  ServersInfo* servers = nullptr;
};

}  // namespace

TEST_F(ServersInfoTest, LoadsOwnAndSharedServersOnly) {
  Exec(work, "INSERT INTO TServers (IDServer, IDApp, ServerName) VALUES (20, 5, 'mine');");
  std::vector<ServerRecord> list = servers->GetServers(false);
  ASSERT_EQ(2u, list.size());
  EXPECT_EQ("shared one", list[0].ServerName);
  EXPECT_EQ(1, list[0].CurlSwitches);  // any non-zero value loads as 1
  EXPECT_EQ("mine", list[1].ServerName);
  EXPECT_EQ(5, list[1].IDApp);
}

TEST_F(ServersInfoTest, NewRecordsGetIdsAboveTheHighest) {
  std::vector<ServerRecord> list = servers->GetServers(false);
  ServerRecord spare = Record("spare", "");
  spare.SparePass = "from spare";
  list.push_back(Record("first", "pw1"));
  list.push_back(spare);
  ASSERT_TRUE(servers->SetServers(list));
  EXPECT_EQ(
      std::vector<std::string>({"10:2:shared one", "11:3:private one", "12:4:bit two one", "13:5:first", "14:5:spare"}),
      Names());
  EXPECT_NE("pw1", One(work, "SELECT ServerPass FROM TServers WHERE IDServer=13"));  // enciphered

  std::vector<ServerRecord> back = servers->GetServers(true);
  ASSERT_EQ(3u, back.size());
  EXPECT_EQ("pw1", back[1].ServerPass);
  EXPECT_EQ("from spare", back[2].ServerPass);
  EXPECT_EQ("", back[2].SparePass);
  // Not rewritten when unchanged: the stored 5 stays 5.
  EXPECT_EQ("5", One(work, "SELECT CurlSwitches FROM TServers WHERE IDServer=10"));
}

TEST_F(ServersInfoTest, SaveTouchesOnlyRowsTheLoadReturned) {
  Exec(work,
       "INSERT INTO TServers (IDServer, IDApp, ServerName) VALUES (20, 5, 'mine');"
       "INSERT INTO TServers (IDServer, IDApp, ServerName) VALUES (21, 5, 'mine too');");
  std::vector<ServerRecord> list = servers->GetServers(false);  // 10, 20, 21
  ASSERT_EQ(3u, list.size());

  // Meanwhile another application adds a shared server and edits a loaded one.
  Exec(work,
       "INSERT INTO TServers (IDServer, IDApp, ServerName) VALUES (30, 2, 'added later');"
       "UPDATE TServers SET Url='ftp://edited' WHERE IDServer=20;");

  list.erase(list.begin());             // drop the shared server 10
  list[1].ServerName = "renamed";       // change 21
  list.push_back(Record("brand new"));  // add one
  ASSERT_TRUE(servers->SetServers(list));

  EXPECT_EQ(std::vector<std::string>({"11:3:private one", "12:4:bit two one", "20:5:mine", "21:5:renamed",
                                      "30:2:added later", "31:5:brand new"}),
            Names());
  // The unchanged row was not rewritten, so the other application's edit stays.
  EXPECT_EQ("ftp://edited", One(work, "SELECT Url FROM TServers WHERE IDServer=20"));
  // A second save of the same list writes nothing and keeps the same ids.
  ASSERT_TRUE(servers->SetServers(servers->GetServers(false)));
  EXPECT_EQ(6u, Names().size());
}

TEST_F(ServersInfoTest, FailedWriteRollsBackTheWholeSave) {
  Exec(work,
       "INSERT INTO TServers (IDServer, IDApp, ServerName) VALUES (20, 5, 'mine');"
       "CREATE TRIGGER refuse BEFORE INSERT ON TServers WHEN NEW.ServerName='refused' "
       "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  const std::vector<std::string> before = Names();
  std::vector<ServerRecord> list = servers->GetServers(false);
  list.erase(list.begin());  // a delete that must be undone
  list[0].ServerName = "changed";
  list.push_back(Record("accepted"));
  list.push_back(Record("refused"));
  EXPECT_FALSE(servers->SetServers(list));
  EXPECT_EQ(before, Names());
  for (const ServerRecord& r : servers->GetServers(false)) {
    if (r.ServerName == "accepted" || r.ServerName == "refused") {
      EXPECT_EQ(-1, r.IDServer);
    }
  }

  // Once the obstacle is gone the same list saves.
  Exec(work, "DROP TRIGGER refuse;");
  EXPECT_TRUE(servers->SetServers(list));
  EXPECT_EQ(std::vector<std::string>(
                {"11:3:private one", "12:4:bit two one", "20:5:changed", "21:5:accepted", "22:5:refused"}),
            Names());
}

TEST_F(ServersInfoTest, FullDiskKeepsStoredServersWhole) {
  std::vector<ServerRecord> list = servers->GetServers(false);
  list.push_back(Record("small", "pw"));
  ASSERT_TRUE(servers->SetServers(list));
  const std::vector<std::string> before = Names();

  // No page may be added to the file any more.
  const std::string pages = One(work, "PRAGMA page_count");
  ASSERT_TRUE(helper.db->ExecDML("PRAGMA max_page_count=" + pages));
  list = servers->GetServers(false);
  list[1].comment = std::string(200000, 'c');
  list.push_back(Record("does not fit"));
  EXPECT_FALSE(servers->SetServers(list));
  EXPECT_EQ(before, Names());
  EXPECT_EQ("pw", servers->GetServers(true)[1].ServerPass);
}

// Another process holds the file's write lock while this one saves; the save
// waits for it, and a further process then reads what was saved.
TEST_F(ServersInfoTest, SecondProcessSharesTheFile) {
  // The writer tells through the pipe when it holds the lock: on a busy
  // machine it may start long after the fork.
  int locked[2];
  ASSERT_EQ(0, pipe(locked));
  pid_t writer = fork();
  ASSERT_NE(-1, writer);
  if (writer == 0) {
    ::close(locked[0]);
    sqlite3* db = nullptr;
    int rc = sqlite3_open(work.c_str(), &db);
    rc |= sqlite3_exec(db,
                       "BEGIN IMMEDIATE; INSERT INTO TServers (IDServer, IDApp, ServerName) "
                       "VALUES (50, 2, 'other process');",
                       nullptr, nullptr, nullptr);
    char held = rc == SQLITE_OK ? '1' : '0';
    if (::write(locked[1], &held, 1) != 1) rc = 1;
    ::close(locked[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    rc |= sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    _exit(rc == SQLITE_OK ? 0 : 1);
  }
  ::close(locked[1]);
  char held = 0;
  ASSERT_EQ(1, ::read(locked[0], &held, 1));
  ::close(locked[0]);
  ASSERT_EQ('1', held);
  std::vector<ServerRecord> list = servers->GetServers(false);
  list.push_back(Record("this process", "s3cret"));
  EXPECT_TRUE(servers->SetServers(list));
  int status = 0;
  ASSERT_EQ(writer, waitpid(writer, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The save waited for the other commit, so its new row comes after it.
  std::vector<std::string> names = Names();
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ("50:2:other process", names[names.size() - 2]);
  EXPECT_EQ("51:5:this process", names.back());

  pid_t reader = fork();
  ASSERT_NE(-1, reader);
  if (reader == 0) {
    dbsettings::MySettingsHelper other;
    ServersInfo* theirs = nullptr;
    bool ok = other.Init("LoomsteadPro", "1.1", work, seed) && other.GetServersInfo(theirs);
    bool found = false;
    if (ok)
      for (const ServerRecord& r : theirs->GetServers(false))
        found = found || (r.ServerName == "this process" && r.ServerPass == "s3cret");
    _exit(found ? 0 : 1);
  }
  ASSERT_EQ(reader, waitpid(reader, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(ServersInfoTest, ReloadSeesOtherApplicationsRows) {
  EXPECT_EQ(1u, servers->GetServers(false).size());
  Exec(work, "INSERT INTO TServers (IDServer, IDApp, ServerName) VALUES (40, 2, 'new shared');");
  EXPECT_EQ(1u, servers->GetServers(false).size());  // cached
  EXPECT_EQ(2u, servers->GetServers(true).size());
}

// Another application held the file locked past the busy wait while the
// list was reloaded; the save that followed loaded the rows itself and
// deleted every one of them, since the caller's list (built on the failed
// reload) held none.
TEST_F(ServersInfoTest, FailedReloadNeverCostsStoredRows) {
  Exec(work, "INSERT INTO TServers (IDServer, IDApp, ServerName) VALUES (20, 5, 'mine');");
  ASSERT_EQ(2u, servers->GetServers(false).size());
  const std::vector<std::string> before = Names();

  ASSERT_TRUE(helper.db->ExecDML("PRAGMA busy_timeout=50"));
  sqlite3* other = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(work.c_str(), &other));
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE TServers SET Url='x' WHERE IDServer=10;", nullptr,
                                    nullptr, nullptr));
  std::vector<ServerRecord> list = servers->GetServers(true);
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(servers->IsLoaded());
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr));
  sqlite3_close(other);

  // A list made from the failed reload: only a new record.
  list.push_back(Record("added"));
  EXPECT_TRUE(servers->SetServers(list));
  std::vector<std::string> expected = before;
  expected.push_back("21:5:added");
  EXPECT_EQ(expected, Names());

  // The list is now loaded, so deletes count again.
  list = servers->GetServers(true);
  ASSERT_EQ(3u, list.size());
  list.erase(list.begin());
  EXPECT_TRUE(servers->SetServers(list));
  const std::vector<std::string> after = Names();
  EXPECT_EQ(0, std::count(after.begin(), after.end(), "10:2:shared one"));
}
