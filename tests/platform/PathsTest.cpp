/*
 * Tests where the platform layer puts its files. PathTo maps a run of numeric ids to library,
 * cache, documents and config paths; the library folder comes from LOOMSTEAD_LIBRARY_DIR or else
 * sits beside the executable, and XDG variables count only when absolute. The Ensure functions
 * create 0700 folders and refuse links, plain files and folders of another owner.
 * IsSafeToDeleteWorkingFolder accepts only an absolute path ending in the working folder's exact
 * name.
 */
#include "platform/Paths.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets an environment variable for one test and restores it afterwards.
class EnvGuard {
 public:
  // A null value unsets the variable; the destructor puts the old value back or removes the
  // variable again.
  EnvGuard(const char* name, const char* value) : m_name(name) {
    const char* old = std::getenv(name);
    m_had = old != nullptr;
    if (m_had) m_old = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvGuard() {
    if (m_had)
      setenv(m_name.c_str(), m_old.c_str(), 1);
    else
      unsetenv(m_name.c_str());
  }

 private:
  std::string m_name;
  std::string m_old;
  bool m_had = false;
};

// lstat reports a symlink itself, not its target. 0xFFFF marks a missing path and can never equal
// a masked mode, which is at most 07777.
unsigned ModeOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFF;
}

}  // namespace

TEST(Paths, WellKnownIdsMapToTheLinuxFolders) {
  // The trailing slash here is dropped in every path built on the library folder.
  EnvGuard lib("LOOMSTEAD_LIBRARY_DIR", "/opt/lp/library/");
  const std::string home = testenv::Home();
  const std::string docs = home + "/Documents/Marrowby Software/Loomstead Pro";
  const struct {
    int id;
    std::string path;
  } cases[] = {
      {13200, "/opt/lp/library"},
      {13201, home + "/.cache/LoomsteadPro"},
      {13202, home + "/.cache/LoomsteadPro/compress_folder"},
      {13203, home + "/.cache/LoomsteadPro/decompress_folder"},
      {13204, docs},
      {13205, docs + "/wvxlog.txt"},
      {13206, "/opt/lp/library/SharedSettings.qzs"},
      {13207, home + "/.config/Marrowby Software/Common/SharedSettings.qzs"},
      {13199, ""},
      {13208, ""},
      {0, ""},
  };
  // Ids one below and one above the mapped run, and 0, map to an empty string.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(platform::PathTo(c.id), c.path);
  }
  EXPECT_EQ(platform::KnownHostsFile(), home + "/.config/Marrowby Software/Loomstead Pro/known_hosts");
}

TEST(Paths, LibraryFolderSitsBesideTheExecutableWithoutTheVariable) {
  EnvGuard lib("LOOMSTEAD_LIBRARY_DIR", nullptr);
  char buf[4096];
  // readlink adds no terminator, so the length it returns builds the string.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  ASSERT_GT(n, 0);
  std::string exe(buf, static_cast<size_t>(n));
  EXPECT_EQ(platform::LibraryFolder(), exe.substr(0, exe.rfind('/')) + "/library");
  EXPECT_EQ(platform::SeedSettingsDatabase(), platform::LibraryFolder() + "/SharedSettings.qzs");
}

TEST(Paths, XdgVariablesCountOnlyWhenAbsolute) {
  const std::string home = testenv::Home();
  {
    // Unset and empty both fall back to defaults under home; a relative value is ignored the same
    // way, while an absolute one is used with its trailing slash trimmed.
    EnvGuard cache("XDG_CACHE_HOME", nullptr);
    EnvGuard config("XDG_CONFIG_HOME", "");
    EXPECT_EQ(platform::WorkingFolder(), home + "/.cache/LoomsteadPro");
    EXPECT_EQ(platform::SharedSettingsDatabase(), home + "/.config/Marrowby Software/Common/SharedSettings.qzs");
  }
  {
    EnvGuard cache("XDG_CACHE_HOME", "relative/cache");
    EnvGuard config("XDG_CONFIG_HOME", "/elsewhere/conf/");
    EXPECT_EQ(platform::WorkingFolder(), home + "/.cache/LoomsteadPro");
    EXPECT_EQ(platform::ConfigHome(), "/elsewhere/conf");
  }
}

TEST(Paths, GetFolderKindsAndSuffixes) {
  const std::string home = testenv::Home();
  EXPECT_EQ(platform::GetFolder(0, false, false), home + "/.cache/LoomsteadPro");
  EXPECT_EQ(platform::GetFolder(1, true, true), home + "/Documents/Marrowby Software/Loomstead Pro");
  EXPECT_EQ(platform::GetFolder(2, true, false), home + "/.config/Marrowby Software");
  EXPECT_EQ(platform::GetFolder(3, false, false), platform::ExecutableFolder());
  // Kind 4 lies past the known kinds and gives an empty string.
  EXPECT_EQ(platform::GetFolder(4, true, true), "");
}

// Each case gets its own cache home so the working folder starts in a known state.
class WorkingFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_cache = testenv::MakeTempDir("cache");
    // The fixture owns the guard, so the variable is restored when the fixture is destroyed after
    // the test.
    m_guard.reset(new EnvGuard("XDG_CACHE_HOME", m_cache.c_str()));
    m_folder = m_cache + "/LoomsteadPro";
  }
  std::string m_cache;
  std::string m_folder;
  std::unique_ptr<EnvGuard> m_guard;
};

TEST_F(WorkingFolderTest, IsCreatedPrivateAndAWiderModeIsNarrowed) {
  std::string error;
  ASSERT_TRUE(platform::EnsureWorkingFolder(&error)) << error;
  EXPECT_EQ(ModeOf(m_folder), 0700u);
  // A second call on an existing folder with a wider mode narrows it back to 0700.
  ASSERT_EQ(chmod(m_folder.c_str(), 0777), 0);
  ASSERT_TRUE(platform::EnsureWorkingFolder(&error)) << error;
  EXPECT_EQ(ModeOf(m_folder), 0700u);
}

TEST_F(WorkingFolderTest, MissingCacheHomeIsCreatedToo) {
  m_guard.reset();  // restore first, so the new guard puts the fixture's value back
  m_guard.reset(new EnvGuard("XDG_CACHE_HOME", (m_cache + "/deeper/cache").c_str()));
  std::string error;
  ASSERT_TRUE(platform::EnsureWorkingFolder(&error)) << error;
  EXPECT_EQ(ModeOf(m_cache + "/deeper/cache/LoomsteadPro"), 0700u);
}

TEST_F(WorkingFolderTest, SymlinkFileAndForeignOwnerAreRefused) {
  const std::string elsewhere = testenv::MakeTempDir("planted");
  // A link at the folder's name is refused both for use and for deletion.
  ASSERT_EQ(symlink(elsewhere.c_str(), m_folder.c_str()), 0);
  std::string error;
  EXPECT_FALSE(platform::EnsureWorkingFolder(&error));
  EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
  EXPECT_FALSE(platform::IsSafeToDeleteWorkingFolder(m_folder));
  ASSERT_EQ(unlink(m_folder.c_str()), 0);

  FILE* f = fopen(m_folder.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  // A plain file at that name is refused too.
  EXPECT_FALSE(platform::EnsureWorkingFolder(&error));
  ASSERT_EQ(unlink(m_folder.c_str()), 0);

  if (geteuid() != 0) return;  // only root can hand a folder to another user
  ASSERT_EQ(mkdir(m_folder.c_str(), 0700), 0);
  // Handing the folder to a different uid needs root; the error then names another user.
  ASSERT_EQ(chown(m_folder.c_str(), 65534, 65534), 0);
  EXPECT_FALSE(platform::EnsureWorkingFolder(&error));
  EXPECT_NE(error.find("another user"), std::string::npos) << error;
}

TEST(Paths, SafeToDeleteCheck) {
  const struct {
    const char* path;
    bool safe;
  } cases[] = {
      {"", false},
      {"LoomsteadPro", false},
      {"cache/LoomsteadPro", false},
      {"/LoomsteadPro", true},
      {"/home/u/.cache/LoomsteadPro", true},
      {"/home/u/.cache/LoomsteadPro/", false},
      {"/home/u/.cache/LoomsteadProX", false},
      {"/home/u/.cache/MyLoomsteadPro", false},
      {"/home/u/.cache/../LoomsteadPro", false},
      {"/home/u/./LoomsteadPro", false},
      {"/home/u", false},
  };
  // Accepted paths are absolute, end in exactly the folder name with no trailing slash, and hold
  // no . or .. component; /LoomsteadPro directly under root passes.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(platform::IsSafeToDeleteWorkingFolder(c.path), c.safe);
  }
  EXPECT_TRUE(platform::IsSafeToDeleteWorkingFolder(platform::WorkingFolder()));
}

TEST(Paths, SettingsAndKnownHostsFoldersArePrivate) {
  const std::string conf = testenv::MakeTempDir("conf");
  EnvGuard config("XDG_CONFIG_HOME", conf.c_str());
  std::string error;
  ASSERT_TRUE(platform::EnsureSharedSettingsFolder(&error)) << error;
  ASSERT_TRUE(platform::EnsureKnownHostsFolder(&error)) << error;
  // Both folders come out 0700, and the second call on the existing folders still succeeds.
  EXPECT_EQ(ModeOf(conf + "/Marrowby Software/Common"), 0700u);
  EXPECT_EQ(ModeOf(conf + "/Marrowby Software/Loomstead Pro"), 0700u);
  // A second call on the existing folders succeeds.
  EXPECT_TRUE(platform::EnsureSharedSettingsFolder(&error)) << error;
}

TEST(Paths, CreatePrivateFolderRefusesRelativePaths) {
  std::string error;
  // A relative path is refused, and the reason is written to error.
  EXPECT_FALSE(platform::CreatePrivateFolder("relative/folder", 0700, &error));
  EXPECT_FALSE(error.empty());
}
