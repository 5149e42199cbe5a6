#include "platform/Paths.h"
#include "platform/ScratchFile.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testenv::ReadFile;

void Write(const std::string& path, const std::string& data) { std::ofstream(path, std::ios::binary) << data; }

std::string EveryByte() {
  std::string data;
  for (int i = 0; i < 3 * 65536 + 7; ++i) data += static_cast<char>(i % 256);
  return data;
}

}  // namespace

TEST(ScratchFile, OnlyPathsInsideTheWorkingFolderAreScratch) {
  const std::string work = platform::WorkingFolder();
  struct Case {
    std::string path;
    bool scratch;
  };
  const Case cases[] = {
      {work + "/editor/index.html", true},
      {work + "/compress_folder/project.json", true},
      {work + "/a/../b.txt", true},
      {work, false},
      {work + "/", false},
      {work + "/a/../..", false},
      {work + "/../LoomsteadPro2/x", false},
      {work + "2/x", false},
      {testenv::Home() + "/Documents/x.wvxp", false},
      {"LoomsteadPro/x", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(platform::IsScratchPath(c.path), c.scratch);
  }
}

// Write and copy both: a new file, an old one replaced whole, and a link or
// hard link at the target replaced rather than written through.
TEST(ScratchFile, WritesReplaceTheTargetAndNeverWriteThroughLinks) {
  const std::string dir = testenv::MakeTempDir("scratch");
  const std::string data = EveryByte();
  Write(dir + "/source.bin", data);
  using Put = bool (*)(const std::string& dir, const std::string& target, const std::string& data);
  const struct {
    const char* name;
    Put put;
  } ways[] = {
      {"write",
       [](const std::string&, const std::string& t, const std::string& d) { return platform::WriteScratchFile(t, d); }},
      {"copy", [](const std::string& dir, const std::string& t,
                  const std::string&) { return platform::CopyScratchFile(dir + "/source.bin", t); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    const std::string target = dir + "/" + way.name + ".bin";
    EXPECT_TRUE(way.put(dir, target, data));
    EXPECT_EQ(ReadFile(target), data);

    Write(target, data + data);
    EXPECT_TRUE(way.put(dir, target, data));
    EXPECT_EQ(ReadFile(target), data);

    Write(dir + "/kept.txt", "kept");
    ::unlink(target.c_str());
    ASSERT_EQ(::symlink((dir + "/kept.txt").c_str(), target.c_str()), 0);
    EXPECT_TRUE(way.put(dir, target, data));
    struct stat st;
    ASSERT_EQ(::lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadFile(dir + "/kept.txt"), "kept");

    ::unlink(target.c_str());
    ASSERT_EQ(::link((dir + "/kept.txt").c_str(), target.c_str()), 0);
    EXPECT_TRUE(way.put(dir, target, data));
    EXPECT_EQ(ReadFile(target), data);
    EXPECT_EQ(ReadFile(dir + "/kept.txt"), "kept");
  }
}

TEST(ScratchFile, FailuresAreReportedWithAReason) {
  const std::string dir = testenv::MakeTempDir("scratch");
  std::string error;
  EXPECT_FALSE(platform::WriteScratchFile(dir + "/no/such/folder/x", "x", &error));
  EXPECT_NE(error.find("no/such/folder/x"), std::string::npos);
  error.clear();
  EXPECT_FALSE(platform::CopyScratchFile(dir + "/missing", dir + "/x", &error));
  EXPECT_NE(error.find("missing"), std::string::npos);
  EXPECT_NE(::access((dir + "/x").c_str(), F_OK), 0);
  error.clear();
  EXPECT_EQ(platform::CreateScratchFile(dir + "/no/such/x", &error), -1);
  EXPECT_FALSE(error.empty());
}
