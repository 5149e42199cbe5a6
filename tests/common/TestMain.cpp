/*
 * Implements the testenv helpers and the test program's entry point. main fills in default
 * environment settings, makes a private temporary home with mkdtemp, points HOME and the XDG
 * folders into it, runs every test inside a wxInitializer, then removes the home. g_home and
 * g_counter are shared by the helpers, so Home and MakeTempDir only give usable paths once main
 * has set g_home.
 */
#include "TestEnv.h"

#include <gtest/gtest.h>
#include <wx/init.h>

#include <boost/filesystem.hpp>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {
std::string g_home;
// Numbers each MakeTempDir folder so names never repeat in one run: prefix "unzip" gives
// tmp/unzip1, then tmp/unzip2.
int g_counter = 0;
}  // namespace

namespace testenv {

const std::string& Home() { return g_home; }

std::string MakeTempDir(const std::string& prefix) {
  std::string dir = g_home + "/tmp/" + prefix + std::to_string(++g_counter);
  boost::filesystem::create_directories(dir);
  return dir;
}

std::string SourceDir() {
  const char* s = std::getenv("LOOMSTEAD_SOURCE_DIR");
  // main sets this variable by default, so "." is reached only when that value was cleared later.
  return s ? s : ".";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  boost::filesystem::create_directories(boost::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

size_t FilesIn(const std::string& folder) {
  boost::system::error_code ec;
  size_t n = 0;
  // The error_code overloads end the count instead of throwing, so a missing or unreadable folder
  // answers 0.
  for (boost::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++n;
  return n;
}

}  // namespace testenv

int main(int argc, char** argv) {
  // Headless Qt at a fixed DPI, and the build's library and source folders,
  // unless the caller chose otherwise.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The final 0 keeps any value the caller already set.
  setenv("QT_FONT_DPI", "96", 0);
  setenv("LOOMSTEAD_LIBRARY_DIR", LOOMSTEAD_TEST_LIBRARY_DIR, 0);
  setenv("LOOMSTEAD_SOURCE_DIR", LOOMSTEAD_TEST_SOURCE_DIR, 0);
  // The test programs live apart from the program: its picture helper is
  // the build's.
  setenv("LOOMSTEAD_PICTURE_HELPER", LOOMSTEAD_TEST_PICTURE_HELPER, 0);
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/lp-test-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, and a failure exits with 2 before any test runs.
  if (!mkdtemp(&tmpl[0])) return 2;
  g_home = tmpl;
  setenv("HOME", g_home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (g_home + "/.config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (g_home + "/.cache").c_str(), 1);
  setenv("XDG_DATA_HOME", (g_home + "/.local/share").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (g_home + "/run").c_str(), 1);
  boost::filesystem::create_directories(g_home + "/run");
  // owner_all gives mode 0700, the mode the XDG runtime folder is expected to have.
  boost::filesystem::permissions(g_home + "/run", boost::filesystem::owner_all);
  // Documents folder for QStandardPaths.
  boost::filesystem::create_directories(g_home + "/Documents");

  ::testing::InitGoogleTest(&argc, argv);
  int rc = 1;
  {
    // Scoping the initializer ends wx before the home is removed.
    wxInitializer wx;
    rc = RUN_ALL_TESTS();
  }
  boost::system::error_code ec;
  // A failed removal is ignored and never changes the tests' result.
  boost::filesystem::remove_all(g_home, ec);
  return rc;
}
