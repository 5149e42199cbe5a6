// Support for the logger and preferences receiver tests: a stand-in for the
// file-system receiver that names test paths, and settings files made from the
// project's seed script.
#pragma once

#include "TestEnv.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "core/MessageReceiver.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace settingsbus {

using testenv::ReadFile;

inline void ExecSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
  char* error = nullptr;
  EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error)) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

inline std::vector<std::string> Rows(const std::string& path, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        if (i) row += "|";
        const unsigned char* t = sqlite3_column_text(stmt, i);
        row += t ? reinterpret_cast<const char*>(t) : "<null>";
      }
      rows.push_back(row);
    }
  } else {
    ADD_FAILURE() << sqlite3_errmsg(db);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

// A seed database made from the project's script, in a fresh library folder.
inline std::string MakeSeed() {
  std::string path = testenv::MakeTempDir("lib") + "/SharedSettings.qzs";
  ExecSql(path, ReadFile(testenv::SourceDir() + "/library/settings/SharedSettings.sql"));
  return path;
}

// Receiver 13000 in these tests: PathTo answers from a table, CreateDirectory
// creates the folder and counts the call.
class FakeFileSystem : public MessageReceiver {
 public:
  explicit FakeFileSystem(DispatcherManager* d) : MessageReceiver(d) {
    Register(13102, [this](const std::string& params) {
      Json::Value out(Json::objectValue);
      auto it = paths.find(json::GetInt(ParseJson(params), "path_id"));
      out["path"] = it == paths.end() ? std::string() : it->second;
      return WriteJson(out);
    });
    Register(13109, [this](const std::string& params) {
      ++createDirectoryCalls;
      boost::system::error_code ec;
      boost::filesystem::create_directories(json::GetString(ParseJson(params), "path"), ec);
      return std::string("{\"success\":true}\n");
    });
  }
  std::map<int, std::string> paths;
  int createDirectoryCalls = 0;
};

}  // namespace settingsbus
