#include "platform/Paths.h"
#include "platform/ScratchFile.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <functional>
#include <iterator>
#include <vector>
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

// A link to a folder outside, planted below the working folder (or in its
// place): every scratch write or copy through it is refused and the outside
// file stays as it was.
TEST(ScratchFile, WritesThroughALinkedFolderAreRefused) {
  namespace fs = boost::filesystem;
  ASSERT_TRUE(platform::EnsureWorkingFolder());
  const std::string work = platform::WorkingFolder();
  const std::string outside = testenv::MakeTempDir("outside");
  const std::string source = testenv::MakeTempDir("source") + "/source.bin";
  Write(source, "new");
  fs::create_directories(work + "/real");
  ASSERT_EQ(::symlink(outside.c_str(), (work + "/sub").c_str()), 0);
  ASSERT_EQ(::symlink(outside.c_str(), (work + "/real/deep").c_str()), 0);

  using Put = std::function<bool(const std::string& target, std::string* error)>;
  const struct {
    const char* name;
    Put put;
  } ways[] = {
      {"write", [](const std::string& t, std::string* e) { return platform::WriteScratchFile(t, "new", e); }},
      {"copy", [&](const std::string& t, std::string* e) { return platform::CopyScratchFile(source, t, e); }},
      {"create",
       [](const std::string& t, std::string* e) {
         const int fd = platform::CreateScratchFile(t, e);
         if (fd >= 0) ::close(fd);
         return fd >= 0;
       }},
      {"folder", [](const std::string& t, std::string* e) { return platform::CreateScratchFolder(t + "/x", e); }},
  };
  const std::string targets[] = {work + "/sub/t", work + "/real/deep/t", work + "/real/../sub/t"};
  for (const auto& way : ways) {
    for (const std::string& target : targets) {
      SCOPED_TRACE(std::string(way.name) + " " + target);
      Write(outside + "/t", "outside");
      std::string error;
      EXPECT_FALSE(platform::HasNoLinkedScratchFolder(target, &error));
      error.clear();
      EXPECT_FALSE(way.put(target, &error));
      EXPECT_NE(error.find("not a real folder"), std::string::npos) << error;
      EXPECT_EQ(ReadFile(outside + "/t"), "outside");
      EXPECT_FALSE(fs::exists(outside + "/t/x"));
    }
  }
  // Real folders on the way are fine, and missing ones are made.
  std::string error;
  EXPECT_TRUE(platform::CreateScratchFolder(work + "/real/a/b", &error)) << error;
  EXPECT_TRUE(platform::WriteScratchFile(work + "/real/a/b/t", "new", &error)) << error;
  EXPECT_EQ(ReadFile(work + "/real/a/b/t"), "new");
  EXPECT_TRUE(platform::HasNoLinkedScratchFolder(work + "/real/a/b/t"));
  EXPECT_FALSE(platform::CreateScratchFolder(outside + "/made"));
  EXPECT_FALSE(fs::exists(outside + "/made"));

  // The working folder itself a link.
  fs::remove_all(work);
  ASSERT_EQ(::symlink(outside.c_str(), work.c_str()), 0);
  Write(outside + "/t", "outside");
  EXPECT_FALSE(platform::WriteScratchFile(work + "/t", "new"));
  EXPECT_FALSE(platform::CopyScratchFile(source, work + "/t"));
  EXPECT_FALSE(platform::CreateScratchFolder(work + "/x"));
  EXPECT_EQ(ReadFile(outside + "/t"), "outside");
  EXPECT_FALSE(fs::exists(outside + "/x"));
  ::unlink(work.c_str());
  ASSERT_TRUE(platform::EnsureWorkingFolder());
}

// "<working folder>/lnk/../victim", lnk a link to /X/inner: the checks read
// it as <working folder>/victim and the file is made there, but the unlink
// of a failed write took the path as it stood, and the kernel removed
// /X/victim.
TEST(ScratchFile, AFailedWriteRemovesOnlyWhatItMade) {
  namespace fs = boost::filesystem;
  ASSERT_TRUE(platform::EnsureWorkingFolder());
  const std::string work = platform::WorkingFolder();
  const std::string outside = testenv::MakeTempDir("outside");
  fs::create_directories(outside + "/inner");
  Write(outside + "/victim", "keep");
  ASSERT_EQ(::symlink((outside + "/inner").c_str(), (work + "/lnk").c_str()), 0);
  // A source that opens as a regular file, and whose first read fails.
  const std::string unreadable = "/proc/self/mem";
  for (const std::string& target : {work + "/lnk/../victim", work + "/lnk/./../victim"}) {
    SCOPED_TRACE(target);
    std::string error;
    EXPECT_FALSE(platform::CopyScratchFile(unreadable, target, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadFile(outside + "/victim"), "keep");
    EXPECT_FALSE(fs::exists(work + "/victim"));
    EXPECT_EQ(platform::CheckedScratchPath(target), work + "/victim");
  }
  ::unlink((work + "/lnk").c_str());
}

// The project's photos are staged for a save as second names of their files:
// in the working folder a hard link (a link planted at the target is
// replaced, its target untouched), elsewhere a copy.
TEST(ScratchFile, LinkOrCopyGivesASecondNameInTheWorkingFolderAndACopyElsewhere) {
  const std::string data = EveryByte();
  const std::string work = platform::WorkingFolder() + "/links";
  ASSERT_TRUE(platform::CreateScratchFolder(work));
  const std::string source = work + "/source.bin";
  ASSERT_TRUE(platform::WriteScratchFile(source, data));
  auto inode = [](const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  };

  const std::string linked = work + "/linked.bin";
  Write(work + "/kept.txt", "kept");
  ASSERT_EQ(::symlink((work + "/kept.txt").c_str(), linked.c_str()), 0);
  EXPECT_TRUE(platform::LinkOrCopyOwnedFile(source, linked));
  EXPECT_EQ(inode(linked), inode(source));
  EXPECT_EQ(ReadFile(work + "/kept.txt"), "kept");

  const std::string copied = testenv::MakeTempDir("elsewhere") + "/copied.bin";
  EXPECT_TRUE(platform::LinkOrCopyOwnedFile(source, copied));
  EXPECT_NE(inode(copied), inode(source));
  EXPECT_EQ(ReadFile(copied), data);
}

// The program makes no symbolic links in the working folder, so one there
// leads outside. The second name went to "<working folder>/lnk/../victim" as
// the kernel reads it (lnk a link to /X/inner): /X/victim was unlinked and
// linked to the photo; and a planted link to a file outside was copied, or
// linked as a link, into the staging and the export. Both act on the checked
// path now, and copy or link only regular files that are not links.
TEST(ScratchFile, CopiesAndSecondNamesNeverGoThroughALink) {
  namespace fs = boost::filesystem;
  ASSERT_TRUE(platform::EnsureWorkingFolder());
  const std::string work = platform::WorkingFolder();
  const std::string outside = testenv::MakeTempDir("outside");
  const std::string elsewhere = testenv::MakeTempDir("elsewhere");
  fs::create_directories(outside + "/inner");
  Write(outside + "/secret", "outside");
  Write(outside + "/victim", "keep");
  ASSERT_TRUE(platform::CreateScratchFolder(work + "/pics"));
  ASSERT_TRUE(platform::WriteScratchFile(work + "/pics/photo.bin", "ours"));
  ASSERT_EQ(::symlink((outside + "/secret").c_str(), (work + "/pics/linked.bin").c_str()), 0);
  ASSERT_EQ(::symlink((outside + "/inner").c_str(), (work + "/lnk").c_str()), 0);
  ASSERT_EQ(::symlink(outside.c_str(), (work + "/lnkdir").c_str()), 0);
  // The user's own link outside the working folder is still followed.
  ASSERT_EQ(::symlink((outside + "/secret").c_str(), (elsewhere + "/users-link").c_str()), 0);

  enum Op { Link, Copy };
  struct Case {
    Op op;
    std::string source, target;
    bool done;
    std::string made;  // where the file lands when done; its content is "ours" or the outside bytes
    std::string content;
  } cases[] = {
      {Link, work + "/pics/photo.bin", work + "/lnk/../victim", true, work + "/victim", "ours"},
      {Link, work + "/pics/photo.bin", work + "/lnk/./../victim2", true, work + "/victim2", "ours"},
      {Link, work + "/pics/linked.bin", work + "/out/a.bin", false, work + "/out/a.bin", ""},
      {Link, work + "/lnkdir/secret", work + "/out/b.bin", false, work + "/out/b.bin", ""},
      {Link, work + "/lnk/../pics/photo.bin", work + "/out/c.bin", true, work + "/out/c.bin", "ours"},
      {Copy, work + "/pics/linked.bin", elsewhere + "/d.bin", false, elsewhere + "/d.bin", ""},
      {Copy, work + "/pics/linked.bin", work + "/out/e.bin", false, work + "/out/e.bin", ""},
      {Copy, work + "/lnkdir/secret", elsewhere + "/f.bin", false, elsewhere + "/f.bin", ""},
      {Copy, work + "/pics/photo.bin", work + "/lnk/../g.bin", true, work + "/g.bin", "ours"},
      {Copy, elsewhere + "/users-link", elsewhere + "/h.bin", true, elsewhere + "/h.bin", "outside"},
  };
  ASSERT_TRUE(platform::CreateScratchFolder(work + "/out"));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op == Link ? "link " : "copy ") + c.source + " -> " + c.target);
    std::string error;
    const bool done = c.op == Link ? platform::LinkOrCopyOwnedFile(c.source, c.target, &error)
                                   : platform::CopyOwnedFile(c.source, c.target, &error);
    EXPECT_EQ(done, c.done) << error;
    if (!c.done) {
      EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(fs::exists(fs::symlink_status(c.made)), c.done);
    if (c.done) {
      EXPECT_FALSE(fs::is_symlink(c.made));
      EXPECT_EQ(ReadFile(c.made), c.content);
    }
    EXPECT_EQ(ReadFile(outside + "/victim"), "keep");
    EXPECT_EQ(ReadFile(outside + "/secret"), "outside");
    EXPECT_FALSE(fs::exists(outside + "/inner/victim"));
  }
  for (const char* link : {"/pics/linked.bin", "/lnk", "/lnkdir"}) ::unlink((work + link).c_str());
}

// A folder the program fills below the one the user chose: links below the
// chosen folder are replaced by real folders (what they lead to untouched);
// the chosen folder itself may be a link and is followed.
TEST(ScratchFile, FilledFoldersReplaceLinksBelowTheChosenFolder) {
  namespace fs = boost::filesystem;
  const std::string outside = testenv::MakeTempDir("outside");
  const std::string chosen = testenv::MakeTempDir("chosen");
  const std::string linkedRoot = testenv::MakeTempDir("linked") + "/site";
  Write(outside + "/kept.txt", "KEPT");
  ASSERT_EQ(::symlink(chosen.c_str(), linkedRoot.c_str()), 0);
  const struct {
    const char* label;
    std::string root;
    std::string folder;
    std::vector<std::string> links;  // below root, each to outside
    bool made;
  } cases[] = {
      {"a link below", chosen + "/a", chosen + "/a/images", {"images"}, true},
      {"a link on the way", chosen + "/b", chosen + "/b/styles/layout/", {"styles"}, true},
      {"a link deeper", chosen + "/i", chosen + "/i/css/fonts/x", {"css/fonts"}, true},
      {"the chosen folder is a link", linkedRoot, linkedRoot + "/c/d", {}, true},
      {"the chosen folder itself", chosen + "/e", chosen + "/e", {}, true},
      {"outside the chosen folder", chosen + "/f", chosen + "/f/../g", {}, false},
      {"a file in the way", chosen + "/h", chosen + "/h/file.txt/x", {}, false},
  };
  Write((fs::create_directories(chosen + "/h"), chosen + "/h/file.txt"), "FILE");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    for (const std::string& link : c.links) {
      fs::create_directories(fs::path(c.root + "/" + link).parent_path());
      ASSERT_EQ(::symlink(outside.c_str(), (c.root + "/" + link).c_str()), 0);
    }
    std::string error;
    EXPECT_EQ(platform::CreateFilledFolder(c.root, c.folder, &error), c.made) << error;
    EXPECT_EQ(c.made, error.empty()) << error;
    if (c.made) {
      EXPECT_EQ(fs::symlink_status(platform::LexicallyNormal(c.folder)).type(), fs::directory_file);
    }
    for (const std::string& link : c.links)
      EXPECT_EQ(fs::symlink_status(c.root + "/" + link).type(), fs::directory_file) << link;
    EXPECT_EQ(ReadFile(outside + "/kept.txt"), "KEPT");
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
  }
  EXPECT_EQ(ReadFile(chosen + "/h/file.txt"), "FILE");
  EXPECT_TRUE(fs::is_directory(chosen + "/c/d"));
}
