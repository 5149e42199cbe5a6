#include "platform/SafeFile.h"

#include "TestEnv.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <dirent.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testenv::ReadFile;

void WriteFile(const std::string& path, const std::string& data) { std::ofstream(path, std::ios::binary) << data; }

unsigned ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFF;
}

// Names in the folder, so a stray temporary file shows up.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* d = opendir(folder.c_str());
  while (dirent* e = d ? readdir(d) : nullptr) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  if (d) closedir(d);
  return names;
}

}  // namespace

TEST(SafeFile, WritesNewFileAndReplacesKeepingTheMode) {
  const std::string dir = testenv::MakeTempDir("safe");
  const std::string path = dir + "/project.wvxp";
  std::string error;
  ASSERT_TRUE(platform::SafeWriteFile(path, std::string("first\0bytes", 11), &error)) << error;
  EXPECT_EQ(ReadFile(path), std::string("first\0bytes", 11));

  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(platform::SafeWriteFile(path, "second", &error)) << error;
  EXPECT_EQ(ReadFile(path), "second");
  EXPECT_EQ(ModeOf(path), 0640u);

  ASSERT_TRUE(platform::SafeWriteFile(path, "third", &error, 0600)) << error;
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"project.wvxp"});
}

// Both kinds of flush: a copy the program seeds again (unsynced) goes
// through the temporary name just as a file the user keeps does.
TEST(SafeFile, FailedWriteLeavesTheOldFileWholeAndNoTemporary) {
  for (const platform::SafeFlush flush : {platform::SafeFlush::Synced, platform::SafeFlush::Unsynced}) {
    SCOPED_TRACE(flush == platform::SafeFlush::Synced ? "synced" : "unsynced");
    const std::string dir = testenv::MakeTempDir("safe");
    const std::string path = dir + "/settings.qzs";
    WriteFile(path, "old content");
    std::string error;
    const bool ok = platform::SafeReplaceFile(
        path,
        [](const std::string& temp, std::string* err) {
          std::ofstream(temp) << "half";
          *err = "disk full";
          return false;
        },
        &error, platform::kKeepOrDefaultMode, platform::LinkAtTarget::Follow, flush);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "disk full");
    EXPECT_EQ(ReadFile(path), "old content");
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"settings.qzs"});

    ASSERT_TRUE(platform::SafeReplaceFile(
        path,
        [](const std::string& temp, std::string*) {
          std::ofstream(temp) << "new content";
          return true;
        },
        &error, platform::kKeepOrDefaultMode, platform::LinkAtTarget::Follow, flush))
        << error;
    EXPECT_EQ(ReadFile(path), "new content");
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"settings.qzs"});
  }
}

// A save killed after it made its temporary file left that file for ever;
// the next successful write of the same file removes it, and nothing else.
TEST(SafeFile, NextWriteRemovesTheTemporaryFileOfAKilledWrite) {
  const std::string dir = testenv::MakeTempDir("safe");
  const std::string path = dir + "/site.wvxp";
  WriteFile(path, "saved before");

  const pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    platform::SafeReplaceFile(path, [](const std::string& temp, std::string*) {
      std::ofstream(temp, std::ios::binary) << std::string(4096, 'x');
      raise(SIGKILL);
      return true;
    });
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFSIGNALED(status));
  std::vector<std::string> left = Entries(dir);
  ASSERT_EQ(2u, left.size());
  EXPECT_EQ(ReadFile(path), "saved before");

  // Neighbours that only look alike stay.
  const std::vector<std::string> others = {".site.wvxp.part-Ab12Cd", ".other.wvxp.Ab12Cd",   ".site.wvxp.Ab12C",
                                           ".site.wvxp.Ab12Cde",     "site.wvxp.Ab12Cd",     ".site.wvxp.Ab-2Cd",
                                           ".site.wvx.Ab12Cd",       ".site.wvxp.Ab12Cd.bak"};
  for (const std::string& name : others) WriteFile(dir + "/" + name, "keep");
  ASSERT_EQ(0, mkdir((dir + "/.site.wvxp.Folder").c_str(), 0700));

  // A failed write removes nothing.
  EXPECT_FALSE(platform::SafeReplaceFile(path, [](const std::string&, std::string* err) {
    *err = "refused";
    return false;
  }));
  EXPECT_EQ(left.size() + others.size() + 1, Entries(dir).size());

  std::string error;
  ASSERT_TRUE(platform::SafeWriteFile(path, "saved again", &error)) << error;
  EXPECT_EQ(ReadFile(path), "saved again");
  std::vector<std::string> expected = others;
  expected.push_back(".site.wvxp.Folder");
  expected.push_back("site.wvxp");
  std::vector<std::string> now = Entries(dir);
  std::sort(expected.begin(), expected.end());
  std::sort(now.begin(), now.end());
  EXPECT_EQ(expected, now);
}

// An export of n files read its folder after each of them, n times n
// entries. Within one operation the folders are swept once, at its end: the
// leftovers of every name written go then, and nothing else.
TEST(SafeFile, AnOperationSweepsEachFolderOnceAtItsEnd) {
  const std::string dir = testenv::MakeTempDir("safe");
  ASSERT_EQ(mkdir((dir + "/images").c_str(), 0700), 0);
  const std::vector<std::string> stale = {"/.home.html.Ab12Cd", "/.about.html.zz9ZZ9", "/images/.a.png.QQQQQQ"};
  const std::vector<std::string> kept = {"/.other.html.Ab12Cd", "/.home.html.Ab12C", "/images/.b.png.QQQQQQ"};
  for (const std::string& name : stale) WriteFile(dir + name, "left by a killed write");
  for (const std::string& name : kept) WriteFile(dir + name, "keep");
  const auto present = [&](const std::vector<std::string>& names) {
    size_t n = 0;
    for (const std::string& name : names) n += access((dir + name).c_str(), F_OK) == 0;
    return n;
  };
  {
    const platform::StaleTemporarySweep sweep;
    {
      const platform::StaleTemporarySweep inner;  // nested: the outer one sweeps
      ASSERT_TRUE(platform::SafeWriteFile(dir + "/home.html", "home"));
    }
    ASSERT_TRUE(platform::SafeWriteFile(dir + "/about.html", "about"));
    ASSERT_TRUE(platform::SafeWriteFile(dir + "/images/a.png", "png"));
    EXPECT_EQ(present(stale), stale.size());
  }
  EXPECT_EQ(present(stale), 0u);
  EXPECT_EQ(present(kept), kept.size());
  // Without a sweep a write sweeps for itself, as before.
  WriteFile(dir + "/.home.html.Ab12Cd", "left again");
  ASSERT_TRUE(platform::SafeWriteFile(dir + "/home.html", "home"));
  EXPECT_EQ(present({"/.home.html.Ab12Cd"}), 0u);
}

// errno after the refusal: the system's reason, told to the user, or 0
// where the refusal is the program's own.
TEST(SafeFile, RefusedTargets) {
  const std::string dir = testenv::MakeTempDir("safe");
  const std::string folderTarget = dir + "/sub";
  ASSERT_EQ(mkdir(folderTarget.c_str(), 0700), 0);
  WriteFile(dir + "/plain", "a file");
  const struct {
    std::string path;
    int mode;
    int err;
  } cases[] = {
      {"", -1, 0},
      {dir + "/", -1, 0},
      {"/stray-name.html", -1, 0},    // an empty folder joined with a name
      {folderTarget, -1, EISDIR},     // not a regular file
      {folderTarget, 0600, EISDIR},   // the rename over a folder fails
      {dir + "/missing/x.txt", -1, ENOENT},
      {dir + "/plain/x.txt", -1, ENOTDIR},  // a folder that is a file
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    errno = 12345;
    EXPECT_FALSE(platform::SafeWriteFile(c.path, "x", &error, c.mode));
    EXPECT_EQ(errno, c.err);
    EXPECT_FALSE(error.empty());
  }
  EXPECT_NE(access("/stray-name.html", F_OK), 0);
  std::vector<std::string> left = Entries(dir);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"plain", "sub"}));
  EXPECT_TRUE(Entries(folderTarget).empty());
}

TEST(SafeFile, SymlinkStaysAndItsTargetIsReplaced) {
  const std::string dir = testenv::MakeTempDir("safe");
  WriteFile(dir + "/real.txt", "old");
  ASSERT_EQ(symlink("real.txt", (dir + "/link.txt").c_str()), 0);
  std::string error;
  ASSERT_TRUE(platform::SafeWriteFile(dir + "/link.txt", "new", &error)) << error;
  struct stat st;
  ASSERT_EQ(lstat((dir + "/link.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFile(dir + "/real.txt"), "new");
}

// An export into a folder whose home.html and images/<photo> were links to
// files elsewhere wrote the page and the photo into those files. Where the
// program fills the folder, a link at the target is replaced by the file;
// a hard link is never written through in either form.
TEST(SafeFile, ALinkAtTheTargetIsReplacedWhereTheProgramFillsTheFolder) {
  enum Kind { FileLink, FolderLink, Dangling, HardLink };
  const struct {
    const char* label;
    Kind kind;
  } kinds[] = {{"a link to a file", FileLink},
               {"a link to a folder", FolderLink},
               {"a dangling link", Dangling},
               {"a hard link", HardLink}};
  for (const auto& kind : kinds) {
    for (const bool copy : {false, true}) {
      SCOPED_TRACE(std::string(kind.label) + (copy ? ", copied" : ", written"));
      const std::string dir = testenv::MakeTempDir("safe");
      const std::string outside = testenv::MakeTempDir("outside");
      WriteFile(outside + "/kept.html", "KEPT");
      ASSERT_EQ(chmod((outside + "/kept.html").c_str(), 0600), 0);
      ASSERT_EQ(mkdir((outside + "/folder").c_str(), 0700), 0);
      WriteFile(dir + "/source.html", "EXPORTED");
      const std::string target = dir + "/home.html";
      switch (kind.kind) {
        case FileLink: ASSERT_EQ(symlink((outside + "/kept.html").c_str(), target.c_str()), 0); break;
        case FolderLink: ASSERT_EQ(symlink((outside + "/folder").c_str(), target.c_str()), 0); break;
        case Dangling: ASSERT_EQ(symlink((outside + "/gone.html").c_str(), target.c_str()), 0); break;
        case HardLink: ASSERT_EQ(link((outside + "/kept.html").c_str(), target.c_str()), 0); break;
      }
      std::string error;
      const bool done =
          copy ? platform::SafeCopyFile(dir + "/source.html", target, &error, platform::kKeepOrDefaultMode,
                                        platform::LinkAtTarget::Replace)
               : platform::SafeWriteFile(target, "EXPORTED", &error, platform::kKeepOrDefaultMode,
                                         platform::LinkAtTarget::Replace);
      ASSERT_TRUE(done) << error;
      struct stat st;
      ASSERT_EQ(lstat(target.c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(ReadFile(target), "EXPORTED");
      EXPECT_EQ(ModeOf(target), kind.kind == HardLink ? 0600u : ModeOf(dir + "/source.html"));
      EXPECT_EQ(ReadFile(outside + "/kept.html"), "KEPT");
      EXPECT_FALSE(boost::filesystem::exists(outside + "/gone.html"));
      EXPECT_TRUE(boost::filesystem::is_empty(outside + "/folder"));
    }
  }
}

TEST(SafeFile, CopyReplacesTargetAndMissingSourceKeepsIt) {
  const std::string dir = testenv::MakeTempDir("safe");
  std::string big(300000, 'a');
  for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>(i);
  WriteFile(dir + "/seed.qzs", big);
  WriteFile(dir + "/work.qzs", "old");
  std::string error;
  ASSERT_TRUE(platform::SafeCopyFile(dir + "/seed.qzs", dir + "/work.qzs", &error, 0600)) << error;
  EXPECT_EQ(ReadFile(dir + "/work.qzs"), big);
  EXPECT_EQ(ModeOf(dir + "/work.qzs"), 0600u);

  EXPECT_FALSE(platform::SafeCopyFile(dir + "/none.qzs", dir + "/work.qzs", &error));
  EXPECT_NE(error.find("none.qzs"), std::string::npos);
  EXPECT_EQ(ReadFile(dir + "/work.qzs"), big);
}

TEST(SafeFile, ReadWholeFileReadsEveryByteOfAnySize) {
  const std::string dir = testenv::MakeTempDir("read-whole");
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  // Sizes around the block the reader goes on with when the size it was told runs out.
  for (size_t size : {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{65537}, size_t{3} << 20}) {
    SCOPED_TRACE(size);
    std::string data;
    while (data.size() < size) data += every;
    data.resize(size);
    WriteFile(dir + "/f", data);
    std::string content = "stale";
    ASSERT_TRUE(platform::ReadWholeFile(dir + "/f", content));
    EXPECT_TRUE(content == data);
  }
  // A file whose size the system does not know ahead.
  std::string status;
  EXPECT_TRUE(platform::ReadWholeFile("/proc/self/status", status));
  EXPECT_NE(status.find("Name:"), std::string::npos);

  std::string missing = "stale";
  EXPECT_FALSE(platform::ReadWholeFile(dir + "/none", missing));
  EXPECT_TRUE(missing.empty());
  std::string folder = "stale";
  EXPECT_FALSE(platform::ReadWholeFile(dir, folder));
  EXPECT_TRUE(folder.empty());
}

// A capped read refuses a file above the cap before taking room for it, and
// a file whose size the system does not tell once the bytes pass the cap.
TEST(SafeFile, ReadWholeFileRefusesWhatIsAboveItsCap) {
  const std::string dir = testenv::MakeTempDir("read-capped");
  WriteFile(dir + "/f", std::string(100000, 'x'));
  struct Case {
    std::string path;
    size_t cap;
    bool read;
  } cases[] = {{dir + "/f", 100000, true}, {dir + "/f", 99999, false}, {dir + "/f", 10, false},
               {"/proc/self/status", 1 << 20, true}, {"/proc/self/status", 10, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " cap " + std::to_string(c.cap));
    std::string content = "stale";
    bool tooLarge = !c.read;
    EXPECT_EQ(platform::ReadWholeFile(c.path, content, c.cap, &tooLarge), c.read);
    EXPECT_EQ(tooLarge, !c.read);
    if (!c.read) {
      EXPECT_TRUE(content.empty());
    }
  }
  bool tooLarge = true;
  std::string missing;
  EXPECT_FALSE(platform::ReadWholeFile(dir + "/none", missing, 10, &tooLarge));
  EXPECT_FALSE(tooLarge) << "a file that is not there is not too large";
}

// What a capped read takes from a pipe stops one byte past the cap: the rest
// stays in the pipe, unread.
TEST(SafeFile, ReadWholeFileTakesAtMostOneBytePastItsCap) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string fed(5000, 'p');
  ASSERT_EQ(::write(ends[1], fed.data(), fed.size()), static_cast<ssize_t>(fed.size()));
  ::close(ends[1]);
  std::string content;
  bool tooLarge = false;
  EXPECT_FALSE(platform::ReadWholeFile("/proc/self/fd/" + std::to_string(ends[0]), content, 1000, &tooLarge));
  EXPECT_TRUE(tooLarge);
  char rest[8192];
  EXPECT_EQ(::read(ends[0], rest, sizeof(rest)), 5000 - 1001);
  ::close(ends[0]);
}

// The temporary name added 8 bytes: a final name of 248 to 255 bytes could
// not be written at all ("File name too long"). Every name that fits as the
// final name is written and replaced, and leaves no temporary file.
TEST(SafeFile, LongestFileNamesAreWrittenAndReplaced) {
  std::string accents;
  while (accents.size() < 250) accents += "\xc3\xa9";  // é, 2 bytes
  const std::string names[] = {std::string(247, 'a') + ".wvxp", std::string(243, 'b') + ".wvxp",
                               std::string(250, 'c') + ".wvxp", accents.substr(0, 250) + ".wvxp",
                               std::string(255, 'd')};
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    const std::string dir = testenv::MakeTempDir("long");
    const std::string path = dir + "/" + name;
    std::string error;
    ASSERT_TRUE(platform::SafeWriteFile(path, "first", &error)) << error;
    ASSERT_TRUE(platform::SafeWriteFile(path, "second", &error)) << error;
    EXPECT_EQ(ReadFile(path), "second");
    EXPECT_EQ(Entries(dir), std::vector<std::string>{name});
  }
}

TEST(SafeFile, OneSyncAtTheEndReportsWhetherTheFilesAreOnTheDisk) {
  const std::string dir = testenv::MakeTempDir("sync-at-end");
  const std::string source = testenv::MakeTempDir("sync-source") + "/photo.png";
  WriteFile(source, std::string(100000, 'p'));
  platform::SyncAtEnd sync(dir);
  for (const char* name : {"a.png", "b.png"})
    ASSERT_TRUE(platform::SafeCopyFile(source, dir + "/" + name, nullptr, platform::kKeepOrDefaultMode,
                                       platform::LinkAtTarget::Replace, platform::SafeFlush::Unsynced));
  std::string error;
  EXPECT_TRUE(sync.finish(&error)) << error;
  EXPECT_EQ(ReadFile(dir + "/b.png"), ReadFile(source));

  // A folder that is not there: nothing can be known to be on the disk.
  platform::SyncAtEnd missing(dir + "/gone");
  EXPECT_FALSE(missing.finish(&error));
  EXPECT_NE(error.find(dir + "/gone"), std::string::npos) << error;
}
