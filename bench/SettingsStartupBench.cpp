// Start-up cost of the settings store: opening the shared settings database,
// the schema version check and registering the application, on a file the
// size of a long-used one (several applications, hundreds of servers, recent
// projects and extra settings), plus the first start that copies the seed.
#include "buscodes/LoggerControllerCodes.h"
#include "dbsettings/src/ExtraSettings.h"
#include "dbsettings/src/ServersInfo.h"
#include "dbsettings/src/SettingsHelper.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Source root from this file's compile-time path, cut before "/bench/", e.g.
// "/src/app/bench/SettingsStartupBench.cpp" gives "/src/app"; without "/bench/" rfind gives npos
// and the whole path comes back.
std::string SourceDir() {
  std::string file = __FILE__;
  return file.substr(0, file.rfind("/bench/"));
}

// Made once and kept in a static; uses $TMPDIR when set and non-empty, else /tmp. If mkdtemp fails
// dir stays empty and the next call tries again.
std::string TempDir() {
  static std::string dir;
  if (dir.empty()) {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/lp-bench-XXXXXX";
    if (mkdtemp(&tmpl[0])) dir = tmpl;
  }
  return dir;
}

// Runs sql on the file at path, which sqlite3_open creates when missing; the results of open and
// exec are not checked.
void Exec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// Builds the seed database once from the SQL script in the source tree, removing any older file
// first so the script runs on an empty database; later calls return the cached path.
std::string SeedPath() {
  static std::string seed;
  if (seed.empty()) {
    std::ifstream in(SourceDir() + "/library/settings/SharedSettings.sql");
    std::stringstream sql;
    sql << in.rdbuf();
    seed = TempDir() + "/SharedSettings.qzs";
    std::remove(seed.c_str());
    Exec(seed, sql.str());
  }
  return seed;
}

// A working file as years of use leave it.
std::string RealisticWorkingFile() {
  // Cached after the first call, so every benchmark in the process shares one file.
  static std::string work;
  if (!work.empty()) return work;
  work = TempDir() + "/work.qzs";
  std::remove(work.c_str());
  {
    dbsettings::MySettingsHelper helper;
    helper.Init("LoomsteadPro", "1.1", work, SeedPath());
    dbsettings::ServersInfo* servers = nullptr;
    dbsettings::ExtraSettings* extra = nullptr;
    helper.GetServersInfo(servers);
    helper.GetExtraSettings(extra);
    std::vector<dbsettings::ServerRecord> list;
    // 200 servers for this application, then 100 extra integer settings alternating 0 and 1.
    for (int i = 0; i < 200; ++i) {
      dbsettings::ServerRecord r;
      r.ServerName = "server " + std::to_string(i);
      r.Url = "ftp://host" + std::to_string(i) + ".example.com";
      r.ServerUser = "user";
      r.ServerPass = "password " + std::to_string(i);
      list.push_back(r);
    }
    servers->SetServers(list);
    for (int i = 0; i < 100; ++i) extra->SetInt("ALERT_" + std::to_string(i), i % 2);
  }
  // Raw rows in one transaction: 5 other applications, 300 servers spread over IDApp 2 to 6 by
  // i%5, and 50 recent projects for IDApp 1.
  std::string sql = "BEGIN;";
  for (int app = 0; app < 5; ++app)
    sql += "INSERT INTO TApplications (AppName, UsesCommonServers, AppVersion) VALUES ('Other" + std::to_string(app) +
           "', 4, '2.0');";
  for (int i = 0; i < 300; ++i)
    sql += "INSERT INTO TServers (IDApp, ServerName) VALUES (" + std::to_string(2 + i % 5) + ", 'theirs');";
  for (int i = 0; i < 50; ++i)
    sql += "INSERT INTO TRecentProjects (IDApp, ProjectName, ProjectPath) VALUES (1, 'p', '/p/" + std::to_string(i) +
           "');";
  sql += "COMMIT;";
  Exec(work, sql);
  return work;
}

// Init on the filled file, where the application is already registered.
void BM_OpenRegisterExisting(benchmark::State& state) {
  const std::string work = RealisticWorkingFile();
  for (auto _ : state) {
    dbsettings::MySettingsHelper helper;
    benchmark::DoNotOptimize(helper.Init("LoomsteadPro", "1.1", work, SeedPath()));
  }
}
BENCHMARK(BM_OpenRegisterExisting)->Unit(benchmark::kMillisecond);

// What the preferences receiver does at 20100: the above plus the working
// server list and the first settings read.
void BM_InitSettingsWithServerList(benchmark::State& state) {
  const std::string work = RealisticWorkingFile();
  for (auto _ : state) {
    dbsettings::MySettingsHelper helper;
    helper.Init("LoomsteadPro", "1.1", work, SeedPath());
    dbsettings::ServersInfo* servers = nullptr;
    dbsettings::ExtraSettings* extra = nullptr;
    helper.GetServersInfo(servers);
    helper.GetExtraSettings(extra);
    benchmark::DoNotOptimize(servers->GetServers(false).size());
    benchmark::DoNotOptimize(extra->GetInt("LOG_LEVEL", logger::kLevelNone));
  }
}
BENCHMARK(BM_InitSettingsWithServerList)->Unit(benchmark::kMillisecond);

// The file is removed with timing paused before each iteration, so every timed Init starts without
// a working file and has only the seed.
void BM_FirstStartFromSeed(benchmark::State& state) {
  const std::string work = TempDir() + "/first.qzs";
  for (auto _ : state) {
    state.PauseTiming();
    std::remove(work.c_str());
    state.ResumeTiming();
    dbsettings::MySettingsHelper helper;
    benchmark::DoNotOptimize(helper.Init("LoomsteadPro", "1.1", work, SeedPath()));
  }
}
BENCHMARK(BM_FirstStartFromSeed)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
