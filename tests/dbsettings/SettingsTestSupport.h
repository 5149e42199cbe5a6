// Helpers for the settings store tests: databases made from SQL texts (the
// project's own seed script among them) and direct reads of a database file,
// independent of the classes under test.
#pragma once

#include "SharedSettsDB.h"
#include "TestEnv.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace settingstest {

inline std::string SeedSql() {
  std::ifstream in(testenv::SourceDir() + "/library/settings/SharedSettings.sql");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs sql on the database file (created when missing).
inline void Exec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
  char* error = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  EXPECT_EQ(SQLITE_OK, rc) << (error ? error : "") << "\n" << sql;
  sqlite3_free(error);
  sqlite3_close(db);
}

// The rows of a query, each row's columns joined with "|" (NULL as "<null>").
inline std::vector<std::string> Rows(const std::string& path, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    ADD_FAILURE() << "cannot open " << path;
    return rows;
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db) << "\n" << sql;
  } else {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        if (i) row += "|";
        const unsigned char* text = sqlite3_column_text(stmt, i);
        row += text ? reinterpret_cast<const char*>(text) : "<null>";
      }
      rows.push_back(row);
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

inline std::string One(const std::string& path, const std::string& sql) {
  std::vector<std::string> rows = Rows(path, sql);
  return rows.empty() ? std::string("<none>") : rows.front();
}

// A new database file in a fresh folder, made from the seed script plus sql.
inline std::string MakeDatabase(const std::string& extraSql = "", const std::string& name = "db.qzs") {
  std::string path = testenv::MakeTempDir("db") + "/" + name;
  Exec(path, SeedSql() + extraSql);
  return path;
}

// Keeps every report instead of writing it to stderr.
class RecordingDB : public dbsettings::SharedSettsDB {
 public:
  void ReportError(const std::string& message) override { reports.push_back(message); }
  std::string AllReports() const {
    std::string all;
    for (const std::string& r : reports) all += r + "\n";
    return all;
  }
  std::vector<std::string> reports;
};

}  // namespace settingstest
