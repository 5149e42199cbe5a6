// The code headers under buscodes/ are the one place a receiver id or method
// code is defined. These tests read them as text: every value once, every
// code inside its receiver's range, and no copy defined anywhere else.
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

struct Code {
  std::string header;
  std::string name;
  int value;
};

std::vector<std::string> Headers() {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(testenv::SourceDir() + "/buscodes"))
    if (e.path().extension() == ".h") out.push_back(e.path().string());
  return out;
}

std::vector<Code> CodesIn(const std::string& header) {
  static const std::regex kDefinition(R"(constexpr int (k\w+) = (\d+);)");
  std::vector<Code> out;
  const std::string text = testenv::ReadFile(header);
  for (std::sregex_iterator it(text.begin(), text.end(), kDefinition), end; it != end; ++it)
    out.push_back({fs::path(header).filename().string(), (*it)[1], std::stoi((*it)[2])});
  return out;
}

TEST(BusCodes, EveryValueIsDefinedOnceAndBelongsToItsReceiver) {
  const std::vector<std::string> headers = Headers();
  ASSERT_EQ(26u, headers.size());  // 25 receivers and the editor page
  std::map<int, std::string> seen;
  for (const std::string& header : headers) {
    SCOPED_TRACE(header);
    const std::vector<Code> codes = CodesIn(header);
    ASSERT_FALSE(codes.empty());
    int id = 0;
    for (const Code& c : codes)
      if (c.name == "kId") id = c.value;
    // The page's methods have no receiver of their own: 14201-14242, and
    // 14243, the program's notice shown over the canvas.
    const bool page = id == 0;
    if (!page) EXPECT_EQ(0, id % 1000);
    for (const Code& c : codes) {
      SCOPED_TRACE(c.name);
      const auto [where, added] = seen.emplace(c.value, c.header + " " + c.name);
      EXPECT_TRUE(added) << "also " << where->second;
      if (page)
        EXPECT_TRUE(c.value >= 14201 && c.value <= 14243);
      else if (c.name != "kId")
        EXPECT_TRUE(c.value >= id + 100 && c.value < id + 300);
    }
  }
}

TEST(BusCodes, NoOtherSourceFileDefinesACode) {
  std::set<int> values;
  for (const std::string& header : Headers())
    for (const Code& c : CodesIn(header)) values.insert(c.value);

  // A named constant or an enumerator with a code's value.
  static const std::regex kDefinition(R"((?:constexpr int \w+|^\s*[A-Z][A-Z0-9_]*) = (\d{5})\b)",
                                      std::regex::ECMAScript | std::regex::multiline);
  const char* folders[] = {"core", "interfaces", "shell", "commtasker", "cloud", "ftpworker", "platform",
                           "text", "src",        "trace", "dbsettings", "bench", "tests"};
  for (const char* folder : folders) {
    const fs::path root = fs::path(testenv::SourceDir()) / folder;
    if (!fs::exists(root)) continue;
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
      const std::string ext = it->path().extension().string();
      if (ext != ".h" && ext != ".cpp") continue;
      const std::string text = testenv::ReadFile(it->path().string());
      for (std::sregex_iterator m(text.begin(), text.end(), kDefinition), stop; m != stop; ++m)
        if (values.count(std::stoi((*m)[1]))) ADD_FAILURE() << it->path().string() << ": " << (*m)[0];
    }
  }
}

}  // namespace
