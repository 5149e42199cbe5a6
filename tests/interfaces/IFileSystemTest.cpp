// The file-system receiver's widget-free handlers, driven through the bus.
#include "buscodes/IFileSystemCodes.h"
#include "interfaces/IFileSystem.h"

#include "DispatcherManager.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "ErrorLog.h"
#include "TestEnv.h"
#include "platform/Paths.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace {

using testbus::ErrorLog;

// The concrete receiver the tests drive: its three overrides answer a fixed empty JSON object, and
// the handlers exercised below are those IFileSystem itself provides.
class PlainFileSystem : public IFileSystem {
 public:
  using IFileSystem::IFileSystem;
  std::string OpenFile(const std::string&) override { return "{}"; }
  std::string OpenURL(const std::string&) override { return "{}"; }
  std::string PathTo(const std::string&) override { return "{}"; }
};

using testenv::ReadFile;
using testenv::WriteFile;

// Each test gets a bus with an ErrorLog attached at 19000, so handler error reports land in
// log.messages, the receiver under filesystem::kId, and a fresh temporary folder in dir.
class IFileSystemTest : public ::testing::Test {
 protected:
  // The initializers rely on declaration order: bus is declared before log and files, so it is
  // built before they take its address. Reordering the fields would hand them an unconstructed
  // bus.
  IFileSystemTest() : log(&bus), files(&bus) {
    bus.Attach(19000, &log);
    bus.Attach(filesystem::kId, &files);
    dir = testenv::MakeTempDir("fs");
  }
  // Detaching both ids in the body runs before any member is destroyed, so the bus never keeps a
  // pointer to files or log, which go before bus in reverse declaration order.
  ~IFileSystemTest() override {
    bus.Detach(19000);
    bus.Detach(filesystem::kId);
  }

  std::string call(int code, const Json::Value& params) { return call(code, WriteJson(params)); }
  // Without this overload a string literal matches both Json::Value's const char* constructor and
  // std::string's, and the call would be ambiguous.
  std::string call(int code, const char* payload) { return call(code, std::string(payload)); }
  // Dispatch treats payload as in and out: the request goes in and the receiver's reply replaces
  // it. That is why the by-value copy is returned. A refusing handler leaves it empty, as the
  // first test checks.
  std::string call(int code, std::string payload) {
    bus.Dispatch(filesystem::kId, code, payload);
    return payload;
  }
  Json::Value reply(int code, const Json::Value& params) { return ParseJson(call(code, params)); }
  // Reads the "success" member of the parsed reply; tests on "sucess" use reply() and read that
  // key directly.
  bool success(int code, const Json::Value& params) { return json::GetBool(reply(code, params), "success"); }

  // Builds a JSON object from name/value pairs in order; a repeated name keeps the last value,
  // since each assignment overwrites.
  static Json::Value Obj(std::initializer_list<std::pair<const char*, Json::Value>> members) {
    Json::Value v(Json::objectValue);
    for (const auto& m : members) v[m.first] = m.second;
    return v;
  }

  DispatcherManager bus;
  ErrorLog log;
  PlainFileSystem files;
  // Absolute path of the per-test temporary folder, the base of every file the tests create
  // outside the working folder.
  std::string dir;
};

// Each handler with its required member absent, of the wrong type, or with a payload that is an
// array, empty or not JSON answers an empty string. It also logs exactly one message naming the
// param, so {"path": 7} counts as missing.
TEST_F(IFileSystemTest, MissingOrMistypedParamsAreReportedAndAnswerEmpty) {
  struct Case {
    int code;
    std::string params;
    const char* message;
  };
  const Case cases[] = {
      {13103, "{}", "Missing \"path\" param on FileExists"},
      {13103, "{\"path\": 7}", "Missing \"path\" param on FileExists"},
      {13103, "[\"path\"]", "Missing \"path\" param on FileExists"},
      {13104, "{\"source\": \"/a\"}", "Missing \"source\" or \"target\" param on CopyFile"},
      {13105, "{\"target\": \"/a\"}", "Missing \"source\" or \"target\" param on CopyDir"},
      {13106, "", "Missing \"path\" param on RemoveDir"},
      {13107, "{}", "Missing \"path\" param on DeleteLastPathComponent"},
      {13108, "{}", "Missing \"path\" param on GetLastPathComponent"},
      {13109, "not json", "Missing \"path\" param on CreateDirectory"},
      {13111, "{\"path\": \"/tmp/x\"}", "Missing \"path\" or \"content\" param on SetFileContents"},
      {13112, "{\"zipfile\": \"/a.zip\"}", "Missing \"zipfile\" or \"path\" param on UnZipToFolder"},
      {13113, "{\"path\": \"/a\"}", "Missing \"zipfile\" or \"path\" param on ZipFolder"},
      {13114, "{}", "Missing \"path\" param on ListDirectory"},
      {13115, "{}", "Missing \"path\" param on NormalizeFilePath"},
      {13116, "{}", "Missing \"fileName\" param on ClearNotValidCharsInFileName"},
      {13117, "{\"fileName\": null}", "Missing \"fileName\" param on CheckFileNameHasNoValidChars"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Cleared per case so the size check below counts only this case's message.
    log.messages.clear();
    EXPECT_EQ(call(c.code, c.params), "");
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], c.message);
  }
}

TEST_F(IFileSystemTest, GetFileContentsWithoutPathAnswersNothingFoundAndLogsNothing) {
  // GetFileContents behaves differently from the handlers above: it answers a full reply with the
  // flag false and logs nothing. The flag's key is spelled "sucess" in every GetFileContents reply
  // checked here.
  EXPECT_EQ(call(13110, "{}"), "{\"content\":\"\",\"sucess\":false}\n");
  EXPECT_TRUE(log.messages.empty());
}

TEST_F(IFileSystemTest, FileContentsRoundTripKeepsEveryByte) {
  const std::string path = dir + "/new/deeper/page.html";
  // The content mixes a two-byte UTF-8 character, CR LF and NUL bytes. The round trip therefore
  // shows that neither the write nor the read stops at a NUL or translates line ends.
  const std::string content = std::string("caf\xc3\xa9\n<a>\r\n", 12) + std::string(1, '\0') + "after NUL";
  // The path is two missing folders below dir, so success here also shows SetFileContents creating
  // the parent levels.
  EXPECT_TRUE(success(13111, Obj({{"path", path}, {"content", content}})));
  EXPECT_EQ(ReadFile(path), content);
  const Json::Value back = reply(13110, Obj({{"path", path}}));
  EXPECT_TRUE(json::GetBool(back, "sucess"));
  EXPECT_EQ(json::GetString(back, "content"), content);

  // Replacing keeps nothing of the longer old text.
  EXPECT_TRUE(success(13111, Obj({{"path", path}, {"content", "x"}})));
  // A shorter text fully replaces the file; an in-place overwrite would leave the tail of the old
  // content.
  EXPECT_EQ(ReadFile(path), "x");

  // A folder reads as found and empty; a missing file as not found.
  EXPECT_EQ(call(13110, Obj({{"path", dir}})), "{\"content\":\"\",\"sucess\":true}\n");
  EXPECT_EQ(call(13110, Obj({{"path", dir + "/none"}})), "{\"content\":\"\",\"sucess\":false}\n");
}

TEST_F(IFileSystemTest, WritesAndDeletesFromAMissingFolderAreRefused) {
  // What "" + "/" + name gives when a folder member was missing.
  const char* targets[] = {"", "/", "/project.json", "relative/file.txt", "/a/.."};
  // Every writing or deleting code must refuse each of these targets, not only SetFileContents.
  for (const char* target : targets) {
    SCOPED_TRACE(target);
    EXPECT_FALSE(success(13111, Obj({{"path", target}, {"content", "x"}})));
    EXPECT_FALSE(success(13106, Obj({{"path", target}})));
    // CreateDirectory of "/" is left out because the root already exists; for the others a success
    // would mean something was made or accepted.
    if (std::string(target) != "/")  // the root exists; nothing is made
      EXPECT_FALSE(success(13109, Obj({{"path", target}})));
    EXPECT_FALSE(success(13104, Obj({{"source", dir}, {"target", target}})));
    EXPECT_FALSE(success(13105, Obj({{"source", dir}, {"target", target}})));
  }
  // RemoveDir of "/" was refused in the loop; /tmp still existing is the outward sign that nothing
  // under the root went.
  EXPECT_TRUE(fs::exists("/tmp"));

  // A NUL ends the path where the system reads it: "<dir>/sub/..\0_exported"
  // would create or remove <dir>.
  WriteFile(dir + "/sub/keep.txt", "keep");
  const std::string cut = dir + "/sub/.." + std::string(1, '\0') + "_exported";
  EXPECT_FALSE(success(13109, Obj({{"path", cut}})));
  // The text after the NUL would be dropped here too, reaching <dir>/sub.
  EXPECT_FALSE(success(13106, Obj({{"path", dir + "/sub" + std::string(1, '\0') + "/x"}})));
  // Cut at the NUL, this path names keep.txt itself, so an accepted write would overwrite it; the
  // read after checks it still holds "keep".
  EXPECT_FALSE(success(13111, Obj({{"path", dir + "/sub/keep.txt" + std::string(1, '\0') + ".bak"}, {"content", "x"}})));
  EXPECT_EQ(ReadFile(dir + "/sub/keep.txt"), "keep");
}

TEST_F(IFileSystemTest, ExistsCopyAndRemove) {
  WriteFile(dir + "/a.txt", "new");
  WriteFile(dir + "/b.txt", "old");
  // FileExists answers true for a folder as well as for a file.
  EXPECT_TRUE(json::GetBool(reply(13103, Obj({{"path", dir}})), "exists"));
  EXPECT_TRUE(json::GetBool(reply(13103, Obj({{"path", dir + "/a.txt"}})), "exists"));
  EXPECT_FALSE(json::GetBool(reply(13103, Obj({{"path", dir + "/zz"}})), "exists"));

  // A copy onto an existing file replaces its content.
  EXPECT_TRUE(success(13104, Obj({{"source", dir + "/a.txt"}, {"target", dir + "/b.txt"}})));
  EXPECT_EQ(ReadFile(dir + "/b.txt"), "new");
  // A copy that fails is a failure, also onto an existing file.
  EXPECT_FALSE(success(13104, Obj({{"source", dir + "/missing"}, {"target", dir + "/b.txt"}})));
  EXPECT_EQ(ReadFile(dir + "/b.txt"), "new");
  EXPECT_FALSE(success(13104, Obj({{"source", dir + "/missing"}, {"target", dir + "/c.txt"}})));

  WriteFile(dir + "/tree/x/y/z.txt", "z");
  EXPECT_TRUE(success(13106, Obj({{"path", dir + "/tree"}})));
  EXPECT_FALSE(fs::exists(dir + "/tree"));
  // Removing a path that is not there counts as success.
  EXPECT_TRUE(success(13106, Obj({{"path", dir + "/never-there"}})));
}

// victim holds a link to a folder outside it. RemoveDir must delete the link entry only, leaving
// the linked folder's file in place.
TEST_F(IFileSystemTest, RemoveDirDoesNotFollowLinks) {
  WriteFile(dir + "/outside/keep.txt", "keep");
  fs::create_directories(dir + "/victim");
  fs::create_directory_symlink(dir + "/outside", dir + "/victim/link");
  EXPECT_TRUE(success(13106, Obj({{"path", dir + "/victim"}})));
  EXPECT_FALSE(fs::exists(dir + "/victim"));
  EXPECT_EQ(ReadFile(dir + "/outside/keep.txt"), "keep");
}

// CopyDir merges into an existing target. Files in both are replaced by the source, files only in
// the target stay, empty folders are copied, and linked folders are skipped.
TEST_F(IFileSystemTest, CopyDirMergesTreesAndSkipsLinkedFolders) {
  WriteFile(dir + "/src/index.html", "index");
  WriteFile(dir + "/src/css/main.css", "css");
  fs::create_directories(dir + "/src/empty");
  // A link back up the tree would recurse without end.
  fs::create_directory_symlink(dir + "/src", dir + "/src/css/loop");
  WriteFile(dir + "/dst/index.html", "stale");
  WriteFile(dir + "/dst/other.txt", "stays");

  EXPECT_TRUE(success(13105, Obj({{"source", dir + "/src"}, {"target", dir + "/dst"}})));
  EXPECT_EQ(ReadFile(dir + "/dst/index.html"), "index");
  EXPECT_EQ(ReadFile(dir + "/dst/css/main.css"), "css");
  EXPECT_EQ(ReadFile(dir + "/dst/other.txt"), "stays");
  EXPECT_TRUE(fs::is_directory(dir + "/dst/empty"));
  // The loop link is skipped rather than copied as a link or followed.
  EXPECT_FALSE(fs::exists(dir + "/dst/css/loop"));

  // A missing source creates nothing.
  EXPECT_FALSE(success(13105, Obj({{"source", dir + "/none"}, {"target", dir + "/made"}})));
  // The failure is detected before the target folder is created.
  EXPECT_FALSE(fs::exists(dir + "/made"));
}

// Scratch copies in the working folder are plain writes: a link planted at a
// target there was followed, and the file it named outside was replaced.
TEST_F(IFileSystemTest, WritesInTheWorkingFolderReplaceAPlantedLinkNotItsTarget) {
  const std::string work = platform::WorkingFolder();
  // Each case below removes the whole working folder. This assertion keeps that remove_all to a
  // folder under the test home.
  ASSERT_EQ(work.compare(0, testenv::Home().size(), testenv::Home()), 0);
  WriteFile(dir + "/src/editor/index.html", "editor page");
  WriteFile(dir + "/outside.txt", "the user's own file");
  struct Case {
    const char* name;
    int code;
    Json::Value params;
    const char* target;
    const char* expected;
  };
  // Each case writes to a target in the working folder where a link to outside.txt has been
  // planted.
  const Case cases[] = {
      {"CopyDir", 13105, Obj({{"source", dir + "/src/editor"}, {"target", work + "/editor"}}), "/editor/index.html",
       "editor page"},
      {"CopyFile", 13104, Obj({{"source", dir + "/src/editor/index.html"}, {"target", work + "/copy.html"}}),
       "/copy.html", "editor page"},
      {"SetFileContents", 13111, Obj({{"path", work + "/compress_folder/project.json"}, {"content", "{}\n"}}),
       "/compress_folder/project.json", "{}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = work + c.target;
    // A fresh working folder per case, holding only the parent folder and the planted link at the
    // target.
    fs::remove_all(work);
    fs::create_directories(fs::path(target).parent_path());
    fs::create_symlink(dir + "/outside.txt", target);
    EXPECT_TRUE(success(c.code, c.params));
    // The link itself is replaced by a regular file holding the copied content.
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(ReadFile(target), c.expected);
    EXPECT_EQ(ReadFile(dir + "/outside.txt"), "the user's own file");
    // No temporary names are left beside the copy.
    size_t entries = 0;
    // One entry means only the written file is in the target's folder. A temporary file left
    // behind would count as a second.
    for (fs::directory_iterator it(fs::path(target).parent_path()), end; it != end; ++it) ++entries;
    EXPECT_EQ(entries, 1u);
  }
  fs::remove_all(work);
}

// A link to a folder outside, planted below the working folder: writes,
// copies, new folders and removals through it are refused, and the outside
// folder stays as it was (before, the check looked at the path text only).
TEST_F(IFileSystemTest, NothingGoesThroughALinkedFolderInTheWorkingFolder) {
  const std::string work = platform::WorkingFolder();
  WriteFile(dir + "/src/editor/index.html", "editor page");
  const std::string outside = dir + "/outside";
  struct Case {
    const char* name;
    int code;
    Json::Value params;
  };
  // "sub" is a link at the top of the working folder and "real/sub" one level down. The cases
  // write into, below or through them.
  const Case cases[] = {
      {"SetFileContents", 13111, Obj({{"path", work + "/sub/t"}, {"content", "new"}})},
      {"SetFileContents, new folders", 13111, Obj({{"path", work + "/sub/new/t"}, {"content", "new"}})},
      {"SetFileContents, deeper", 13111, Obj({{"path", work + "/real/sub/t"}, {"content", "new"}})},
      {"CopyFile", 13104, Obj({{"source", dir + "/src/editor/index.html"}, {"target", work + "/sub/t"}})},
      {"CopyDir into the link", 13105, Obj({{"source", dir + "/src/editor"}, {"target", work + "/sub"}})},
      {"CopyDir below the link", 13105, Obj({{"source", dir + "/src/editor"}, {"target", work + "/sub/new"}})},
      {"CreateDirectory", 13109, Obj({{"path", work + "/sub/new"}})},
      {"RemoveDir", 13106, Obj({{"path", work + "/sub/t"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilt per case: outside holds only t, reached through both links.
    fs::remove_all(work);
    fs::remove_all(outside);
    WriteFile(outside + "/t", "outside");
    fs::create_directories(work + "/real");
    fs::create_directory_symlink(outside, work + "/sub");
    fs::create_directory_symlink(outside, work + "/real/sub");
    // Each must be refused, and outside must still hold t alone with its content. The entry count
    // shows no file or folder was created through a link.
    EXPECT_FALSE(success(c.code, c.params));
    EXPECT_EQ(ReadFile(outside + "/t"), "outside");
    size_t entries = 0;
    for (fs::directory_iterator it(outside), end; it != end; ++it) ++entries;
    EXPECT_EQ(entries, 1u);
  }
  // Removing the link itself removes the link only.
  EXPECT_TRUE(success(13106, Obj({{"path", work + "/sub"}})));
  // The link is gone while the folder it pointed to still holds t.
  EXPECT_FALSE(fs::exists(work + "/sub"));
  EXPECT_EQ(ReadFile(outside + "/t"), "outside");
  fs::remove_all(work);
}

// RemoveDir of "<working folder>/lnk/../victim", lnk a link to /X/inner:
// the link check read the path with ".." resolved as text, the kernel
// followed the link, and /X/victim went. The removal acts on the path the
// checks read.
TEST_F(IFileSystemTest, RemoveDirNeverGoesThroughALinkAndDotDot) {
  const std::string work = platform::WorkingFolder();
  const std::string outside = dir + "/X";
  // The same escape spelled with "./" and with a trailing slash.
  const std::string paths[] = {work + "/lnk/../victim", work + "/lnk/./../victim", work + "/lnk/../victim/"};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    fs::remove_all(work);
    fs::remove_all(outside);
    WriteFile(outside + "/inner/a", "a");
    WriteFile(outside + "/victim/file", "keep");
    WriteFile(work + "/victim/file", "ours");
    fs::create_directories(work + "/real");
    fs::create_directory_symlink(outside + "/inner", work + "/lnk");
    fs::create_directory_symlink(outside + "/inner", work + "/real/lnk");
    // The answer is not checked: success or refusal both pass, as long as nothing outside the
    // working folder goes.
    success(13106, Obj({{"path", path}}));
    EXPECT_EQ(ReadFile(outside + "/victim/file"), "keep");
    EXPECT_EQ(ReadFile(outside + "/inner/a"), "a");
  }
  fs::remove_all(work);
}

// Outside the working folder too, the receiver writes into folders the
// program fills (an export, the template libraries): a link at the target
// is replaced by the file and what it leads to is never written. An export
// into a folder holding links wrote through them.
TEST_F(IFileSystemTest, WritesOutsideTheWorkingFolderReplaceALinkAndNeverWriteThroughIt) {
  // Both links point at real.txt; one is a SetFileContents target, the other a CopyFile target.
  WriteFile(dir + "/real.txt", "old");
  WriteFile(dir + "/source.txt", "copied");
  fs::create_symlink(dir + "/real.txt", dir + "/link.txt");
  fs::create_symlink(dir + "/real.txt", dir + "/copy.txt");
  EXPECT_TRUE(success(13111, Obj({{"path", dir + "/link.txt"}, {"content", "new"}})));
  EXPECT_TRUE(success(13104, Obj({{"source", dir + "/source.txt"}, {"target", dir + "/copy.txt"}})));
  EXPECT_FALSE(fs::is_symlink(dir + "/link.txt"));
  EXPECT_FALSE(fs::is_symlink(dir + "/copy.txt"));
  EXPECT_EQ(ReadFile(dir + "/link.txt"), "new");
  EXPECT_EQ(ReadFile(dir + "/copy.txt"), "copied");
  // real.txt keeping "old" shows neither write went through its link.
  EXPECT_EQ(ReadFile(dir + "/real.txt"), "old");
}

TEST_F(IFileSystemTest, CreateDirectoryMakesEveryMissingLevel) {
  // CreateDirectory of a folder that already exists succeeds, and a path three missing levels deep
  // is created in one call.
  EXPECT_TRUE(success(13109, Obj({{"path", dir}})));
  EXPECT_TRUE(success(13109, Obj({{"path", dir + "/a/b/c"}})));
  EXPECT_TRUE(fs::is_directory(dir + "/a/b/c"));
}

// Files are written b before a and a subfolder holds c.html. The answer lists only the two files
// directly inside, sorted by name.
TEST_F(IFileSystemTest, ListDirectoryListsFilesOnlyInNameOrder) {
  WriteFile(dir + "/list/b.html", "");
  WriteFile(dir + "/list/a.html", "");
  WriteFile(dir + "/list/sub/c.html", "");
  EXPECT_EQ(call(13114, Obj({{"path", dir + "/list"}})),
            "{\"paths\":[\"" + dir + "/list/a.html\",\"" + dir + "/list/b.html\"]}\n");
  // With a trailing slash the paths come back the same, without a doubled separator.
  EXPECT_EQ(call(13114, Obj({{"path", dir + "/list/"}})),
            "{\"paths\":[\"" + dir + "/list/a.html\",\"" + dir + "/list/b.html\"]}\n");
  fs::create_directories(dir + "/only-folders/x");
  EXPECT_EQ(call(13114, Obj({{"path", dir + "/only-folders"}})), "{\"paths\":[]}\n");
  // A missing folder answers an empty list, the same as a folder holding only folders.
  EXPECT_EQ(call(13114, Obj({{"path", dir + "/missing"}})), "{\"paths\":[]}\n");
}

TEST_F(IFileSystemTest, PathTextOperations) {
  struct Case {
    int code;
    Json::Value params;
    const char* expected;
  };
  // 13107 drops the last component ("site.wvxp" alone gives ""). 13108 returns the last component,
  // and withoutFileExtension drops only the final extension, so ".htaccess" gives "". With a
  // trailing slash the last component is "." as boost::filesystem names it. 13115 brings the name
  // to a ".wvxp" extension.
  const Case cases[] = {
      {13107, Obj({{"path", "/a/b/site.wvxp"}}), "/a/b"},
      {13107, Obj({{"path", "site.wvxp"}}), ""},
      {13108, Obj({{"path", "/a/b.tar.gz"}}), "b.tar.gz"},
      {13108, Obj({{"path", "/a/b.tar.gz"}, {"withoutFileExtension", true}}), "b.tar"},
      {13108, Obj({{"path", "/a/.htaccess"}, {"withoutFileExtension", true}}), ""},
      {13108, Obj({{"path", "/a/noext"}, {"withoutFileExtension", true}}), "noext"},
      {13108, Obj({{"path", "/a/b/"}}), "."},
      {13115, Obj({{"path", "/a/site.wvx"}}), "/a/site.wvxp"},
      {13115, Obj({{"path", "/a/my.site.wvxp"}}), "/a/my.site.wvxp"},
      {13115, Obj({{"path", "site"}}), "/site.wvxp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WriteJson(c.params));
    EXPECT_EQ(json::GetString(reply(c.code, c.params), "path"), c.expected);
  }
}

TEST_F(IFileSystemTest, FileNameCharacterRules) {
  EXPECT_EQ(json::GetString(reply(13116, Obj({{"fileName", "a<b>:c?"}})), "fileName"), "abc");
  EXPECT_EQ(json::GetString(reply(13116, Obj({{"fileName", "x\\/*\"|y\x01"}})), "fileName"), "xy\x01");
  EXPECT_FALSE(json::GetBool(reply(13117, Obj({{"fileName", "index"}})), "result"));
  // The check answers true when the name holds one of those characters.
  EXPECT_TRUE(json::GetBool(reply(13117, Obj({{"fileName", "a/b"}})), "result"));
}

TEST_F(IFileSystemTest, ZipAndUnzipAFolder) {
  WriteFile(dir + "/project/project.json", "{\"pages\":[]}");
  const std::string archive = dir + "/out/site.wvxp";
  fs::create_directories(dir + "/out");
  EXPECT_TRUE(success(13113, Obj({{"zipfile", archive}, {"path", dir + "/project"}})));
  EXPECT_TRUE(success(13112, Obj({{"zipfile", archive}, {"path", dir + "/back"}})));
  EXPECT_EQ(ReadFile(dir + "/back/project.json"), "{\"pages\":[]}");
  // Unzipping an archive that does not exist fails.
  EXPECT_FALSE(success(13112, Obj({{"zipfile", dir + "/none.zip"}, {"path", dir + "/back2"}})));
}

// A caller that takes files whole caps them: the unzip on each entry's
// declared size before anything is written, the read on the file's size
// before a byte is read; either answers why it refused.
TEST_F(IFileSystemTest, CapsOnWholeFilesAreKeptAndToldApart) {
  // project.json is exactly 100 bytes, so the caps 99 and 100 fall on either side of it.
  WriteFile(dir + "/project/project.json", std::string(100, 'p'));
  WriteFile(dir + "/project/small.txt", "s");
  const std::string archive = dir + "/site.wvxp";
  ASSERT_TRUE(success(13113, Obj({{"zipfile", archive}, {"path", dir + "/project"}})));
  const struct {
    int cap;
    bool fits;
  } cases[] = {{99, false}, {100, true}, {-1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cap);
    // A fresh folder per case, so the exists check below reflects only this case's unzip.
    const std::string out = testenv::MakeTempDir("capped");
    Json::Value unzip = Obj({{"zipfile", archive}, {"path", out + "/x"}});
    Json::Value read = Obj({{"path", dir + "/project/project.json"}});
    if (c.cap >= 0) {
      unzip["maxFileBytes"] = c.cap;
      read["maxBytes"] = c.cap;
    }
    const Json::Value unzipped = reply(13112, unzip);
    EXPECT_EQ(json::GetBool(unzipped, "success"), c.fits);
    EXPECT_EQ(json::GetBool(unzipped, "tooLarge"), !c.fits);
    // A refused unzip leaves no target folder, so the size check comes before anything is created.
    EXPECT_EQ(fs::exists(out + "/x"), c.fits);
    const Json::Value content = reply(13110, read);
    EXPECT_EQ(json::GetBool(content, "sucess"), c.fits);
    EXPECT_EQ(json::GetBool(content, "tooLarge"), !c.fits);
    EXPECT_EQ(json::GetString(content, "content").size(), c.fits ? 100u : 0u);
  }
}

// The cap held only where the system told the file's size: /proc/self/maps
// with a cap of 100 answered its 12 KB, a pipe fed 5 MB with a cap of 1000
// answered all of it. The read stops one byte past the cap.
TEST_F(IFileSystemTest, CapsHoldWhereTheSizeIsNotTold) {
  const std::string fifo = dir + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    int cap;
  } cases[] = {{"/proc/self/maps", 100}, {"/proc/self/status", 10}, {fifo, 1000}};
  // The reader goes away after the cap: the writer's last writes fail.
  struct sigaction ignore = {}, before = {};
  // Ignoring SIGPIPE keeps a write after the reader has closed from ending the test process, the
  // signal's default action. The old handler is restored after the loop.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &before);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::thread feed;
    if (c.path == fifo) feed = std::thread([&] {
        // Waits a minute at most for the reader to open the pipe.
        int fd = -1;
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        // Opening a FIFO for writing with O_NONBLOCK fails until a reader has it open. The thread
        // retries every 10 ms until the read starts or the minute is up.
        while ((fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && std::chrono::steady_clock::now() < until)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (fd < 0) return;
        ::fcntl(fd, F_SETFL, 0);
        const std::string block(1000000, 'f');
        // Five blocks of 1,000,000 bytes, 5 MB in all. The first write that fails, as it will once
        // the reader has closed, ends the loop.
        for (int i = 0; i < 5; ++i)
          if (::write(fd, block.data(), block.size()) < 0) break;
        ::close(fd);
      });
    const Json::Value content = reply(13110, Obj({{"path", c.path}, {"maxBytes", c.cap}}));
    // Joined after the reply, so the writer has finished before the next case reuses the pipe.
    if (feed.joinable()) feed.join();
    EXPECT_FALSE(json::GetBool(content, "sucess"));
    EXPECT_TRUE(json::GetBool(content, "tooLarge"));
    EXPECT_EQ(json::GetString(content, "content").size(), 0u);
  }
  ::sigaction(SIGPIPE, &before, nullptr);
}

}  // namespace
