#include "interfaces/ZipArchiver.h"

#include "BoundedChild.h"
#include "PictureBytes.h"
#include "RawZip.h"
#include "TestEnv.h"

#include <unzip.h>
#include <zip.h>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sys/stat.h>

namespace fs = boost::filesystem;

namespace {

using testenv::ReadFile;
using testenv::WriteFile;

struct Entry {
  std::string name;
  std::string data;
  bool symlink = false;
  bool rawSymlink = false;  // a link, but not marked as made on Unix
};

// Builds an archive entry by entry, as another tool might.
void MakeArchive(const std::string& path, const std::vector<Entry>& entries) {
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zf, nullptr);
  for (const Entry& e : entries) {
    zip_fileinfo info{};
    unsigned long madeBy = 0;
    if (e.symlink || e.rawSymlink) {
      madeBy = e.symlink ? 3 << 8 : 0;
      info.external_fa = (0120777UL << 16);
    }
    ASSERT_EQ(
        zipOpenNewFileInZip4_64(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, madeBy, 0, 0),
        ZIP_OK);
    if (!e.data.empty()) zipWriteInFileInZip(zf, e.data.data(), e.data.size());
    zipCloseFileInZip(zf);
  }
  ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
}

// Entry names and headers in the archive's order.
std::vector<std::pair<std::string, unz_file_info64>> Entries(const std::string& archive) {
  std::vector<std::pair<std::string, unz_file_info64>> out;
  unzFile uf = unzOpen64(archive.c_str());
  if (!uf) return out;
  for (int rc = unzGoToFirstFile(uf); rc == UNZ_OK; rc = unzGoToNextFile(uf)) {
    char name[1024];
    unz_file_info64 info;
    unzGetCurrentFileInfo64(uf, &info, name, sizeof(name), nullptr, 0, nullptr, 0);
    out.emplace_back(name, info);
  }
  unzClose(uf);
  return out;
}

std::vector<std::string> EntryNames(const std::string& archive) {
  std::vector<std::string> out;
  for (const auto& entry : Entries(archive)) out.push_back(entry.first);
  return out;
}

// Every regular file below folder with its content, by relative path.
std::map<std::string, std::string> Tree(const std::string& folder) {
  std::map<std::string, std::string> out;
  if (!fs::exists(folder)) return out;
  for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
    if (fs::is_regular_file(it->symlink_status()))
      out[fs::relative(it->path(), folder).generic_string()] = ReadFile(it->path().string());
  }
  return out;
}

bool HaveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

std::string RandomBytes(size_t n) {
  std::mt19937 gen(42);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xff);
  return out;
}

// Page-like text that deflates well, different for every seed.
std::string TextBytes(size_t n, unsigned seed) {
  static const char* words[] = {"<div class=\"row\">", "<p>", "grid", "column", "</p>", "page", "</div>", "layout"};
  std::mt19937 gen(seed);
  std::string out;
  while (out.size() < n) {
    out += words[gen() % 8];
    out += static_cast<char>('a' + gen() % 26);
  }
  out.resize(n);
  return out;
}

// Entry headers as the archive holds them, by name.
std::map<std::string, unz_file_info64> EntryInfos(const std::string& archive) {
  std::map<std::string, unz_file_info64> out;
  for (const auto& entry : Entries(archive)) out[entry.first] = entry.second;
  return out;
}

// The archive minizip writes when it deflates each file itself, in one
// stream: the headers a zip of these files must have.
void MakeReferenceArchive(const std::string& path, const std::map<std::string, std::string>& files) {
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zf, nullptr);
  for (const auto& f : files) {
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip4_64(zf, f.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0, 0),
              ZIP_OK);
    for (size_t at = 0; at < f.second.size(); at += 8192)
      zipWriteInFileInZip(zf, f.second.data() + at,
                          static_cast<unsigned>(std::min<size_t>(8192, f.second.size() - at)));
    ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
}

class ZipArchiverTest : public ::testing::Test {
 protected:
  std::string dir = testenv::MakeTempDir("zip");
  ZipArchiver zip;
};

TEST_F(ZipArchiverTest, FolderRoundTripKeepsEveryByte) {
  const std::string src = dir + "/src";
  WriteFile(src + "/a.txt", "hello");
  WriteFile(src + "/css/main.css", "body{}\r\n\x1a tail");
  WriteFile(src + "/empty.bin", "");
  WriteFile(src + "/deep/er/Ünïcode name.html", "<p>é</p>");
  WriteFile(src + "/big.bin", RandomBytes(100000));
  fs::create_directories(src + "/nothing");
  ASSERT_TRUE(zip.Zip(dir + "/out.wvxp", src)) << zip.LastError();

  std::vector<std::string> names = EntryNames(dir + "/out.wvxp");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"a.txt", "big.bin", "css/main.css", "deep/er/Ünïcode name.html", "empty.bin"}));

  ASSERT_TRUE(zip.Unzip(dir + "/out.wvxp", dir + "/back/new")) << zip.LastError();
  EXPECT_EQ(Tree(dir + "/back/new"), Tree(src));
}

// Zips files (relative path -> content; a path ending in "/" is an empty
// folder) and reads the archive back through our unzip, the unzip tool and
// Python's zipfile, each byte for byte.
void RoundTrip(ZipArchiver& zip, const std::map<std::string, std::string>& files) {
  const bool tools = HaveTool("unzip");
  const bool python = HaveTool("python3");
    const std::string root = testenv::MakeTempDir("shape");
    const std::string src = root + "/src";
    fs::create_directories(src);
    std::map<std::string, std::string> expected;
    for (const auto& f : files) {
      if (f.first.back() == '/') {
        fs::create_directories(src + "/" + f.first);
      } else {
        WriteFile(src + "/" + f.first, f.second);
        expected[f.first] = f.second;
      }
    }
    const std::string archive = root + "/out.wvxp";
    const std::time_t before = std::time(nullptr);
    ASSERT_TRUE(zip.Zip(archive, src)) << zip.LastError();
    const std::time_t after = std::time(nullptr);

    // minizip's own writer cannot count past 65,535 entries: no reference then.
    const bool compare = expected.size() < 0xffff;
    const bool huge = !compare;
    if (compare) MakeReferenceArchive(root + "/reference.zip", expected);
    const auto infos = compare ? EntryInfos(archive) : decltype(EntryInfos(archive))();
    const auto reference = compare ? EntryInfos(root + "/reference.zip") : infos;
    if (compare) {
      ASSERT_EQ(infos.size(), expected.size());
    }
    for (const auto& e : infos) {
      SCOPED_TRACE(e.first);
      ASSERT_EQ(reference.count(e.first), 1u);
      const unz_file_info64& info = e.second;
      const unz_file_info64& want = reference.at(e.first);
      EXPECT_EQ(info.compression_method, static_cast<unsigned long>(Z_DEFLATED));
      EXPECT_EQ(info.uncompressed_size, expected[e.first].size());
      EXPECT_EQ(info.crc, want.crc);
      // Bit 11: the name is UTF-8.
      const bool ascii = std::all_of(e.first.begin(), e.first.end(), [](char ch) { return (ch & 0x80) == 0; });
      EXPECT_EQ(info.flag, want.flag | (ascii ? 0 : 0x800));
      // Made on Unix, so that other tools read the names as UTF-8, as a
      // plain file readable by everyone.
      EXPECT_EQ(info.version >> 8, 3u);
      EXPECT_EQ(info.version_needed, want.version_needed);
      EXPECT_EQ(info.external_fa, 0100644UL << 16);
      EXPECT_EQ(info.internal_fa, want.internal_fa);  // the text mark
      EXPECT_EQ(info.size_file_extra, want.size_file_extra);
      std::tm when{};
      when.tm_year = static_cast<int>(info.tmu_date.tm_year) - 1900;
      when.tm_mon = static_cast<int>(info.tmu_date.tm_mon);
      when.tm_mday = static_cast<int>(info.tmu_date.tm_mday);
      when.tm_hour = static_cast<int>(info.tmu_date.tm_hour);
      when.tm_min = static_cast<int>(info.tmu_date.tm_min);
      when.tm_sec = static_cast<int>(info.tmu_date.tm_sec);
      when.tm_isdst = -1;
      const std::time_t stamp = std::mktime(&when);
      EXPECT_GE(stamp, before - 2);  // zip times have two-second steps
      EXPECT_LE(stamp, after + 2);
    }

    ASSERT_TRUE(zip.Unzip(archive, root + "/ours")) << zip.LastError();
    EXPECT_TRUE(Tree(root + "/ours") == expected);
    if (tools) {
      EXPECT_EQ(std::system(("unzip -tqq " + Quote(archive) + " >/dev/null").c_str()), 0);
      // Names come out as UTF-8 in a UTF-8 locale only. Many thousands of
      // files are only tested (every CRC), not written once more.
      if (!huge) {
        EXPECT_EQ(
            std::system(("LC_ALL=C.UTF-8 unzip -qq " + Quote(archive) + " -d " + Quote(root + "/tool")).c_str()), 0);
        EXPECT_TRUE(Tree(root + "/tool") == expected);
      }
    }
    if (python) {
      const std::string script =
          "import sys, zipfile\n"
          "z = zipfile.ZipFile(sys.argv[1])\n"
          "if z.testzip() is not None: sys.exit(1)\n"
          "if len(z.infolist()) != int(sys.argv[3]): sys.exit(2)\n"
          "if not int(sys.argv[4]): z.extractall(sys.argv[2])\n";
      EXPECT_EQ(std::system(("python3 -c " + Quote(script) + " " + Quote(archive) + " " + Quote(root + "/py") + " " +
                             std::to_string(expected.size()) + (huge ? " 1" : " 0"))
                                .c_str()),
                0);
      if (!huge) {
        EXPECT_TRUE(Tree(root + "/py") == expected);
      }
    }
    fs::remove_all(root);
}

// Files are compressed in blocks on several threads: whatever the sizes, the
// entries must read back whole through our unzip (it checks every CRC), the
// unzip tool and Python's zipfile, with the headers a plain deflate gives.
TEST_F(ZipArchiverTest, FoldersOfEveryShapeReadBackByteForByte) {
  const size_t block = ZipArchiver::kBlockSize;
  std::map<std::string, std::string> many;
  for (int i = 0; i < 300; ++i)
    many["pages/p" + std::to_string(i) + ".html"] = i % 3 == 0 ? RandomBytes(i * 7) : TextBytes(i * 37, i);
  // Mostly empty files: a file with data costs the disk far more to write and
  // to remove, and the count is what this case is about.
  const std::string longFolder = std::string(200, 'd') + "/" + std::string(200, 'e') + "/";
  std::map<std::string, std::string> mixed = many;
  mixed["a-first.json"] = TextBytes(3 * block + 5, 1);
  mixed["m-middle.bin"] = RandomBytes(2 * block);
  mixed["z-empty"] = "";
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
  } cases[] = {
      {"one empty file", {{"empty.bin", ""}}},
      {"one byte", {{"one.bin", "\x01"}}},
      {"unicode names",
       {{"café.html", "<p>é</p>"}, {"日本/ページ.html", "ja"}, {"emoji-😀.txt", "e"}, {"Ünï/ñ.css", "a{}"}}},
      // A path of more than 511 bytes, each part shorter than a file name may be.
      {"long path", {{longFolder + std::string(120, 'f') + ".html", "deep"}, {longFolder + "g.txt", "g"}}},
      {"big random", {{"big.bin", RandomBytes(5 * 1024 * 1024 + 17)}}},
      {"big compressible", {{"project.json", TextBytes(6 * 1024 * 1024 + 3, 7)}}},
      {"larger than the read-ahead",
       {{"a.bin", RandomBytes(9 * 1024 * 1024)}, {"b.json", TextBytes(12 * 1024 * 1024, 8)}}},
      {"many small", many},
      {"nested", {{"a/b/c/d.txt", "d"}, {"a/x.txt", TextBytes(1000, 2)}, {"a/b/e/", ""}, {"top.txt", "t"}}},
      {"one block less one", {{"f.bin", TextBytes(block - 1, 3)}}},
      {"one block", {{"f.bin", TextBytes(block, 3)}}},
      {"one block and one byte", {{"f.bin", TextBytes(block + 1, 3)}}},
      {"two random blocks", {{"f.bin", RandomBytes(2 * block)}}},
      {"mixed", mixed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RoundTrip(zip, c.files);
  }
}

// More entries than the 16-bit count of the end record holds, in a test of
// its own as it takes a while. Mostly empty files: a file with data costs the
// disk far more to write and to remove, and the count is what this is about.
TEST_F(ZipArchiverTest, SeventyThousandEntriesReadBackByteForByte) {
  std::map<std::string, std::string> files;
  for (int i = 0; i < 70000; ++i)
    files["d" + std::to_string(i % 70) + "/f" + std::to_string(i) + ".txt"] = i % 1000 ? "" : std::to_string(i);
  RoundTrip(zip, files);
}

TEST_F(ZipArchiverTest, ArchivesInterchangeWithStandardTools) {
  if (!HaveTool("zip") || !HaveTool("unzip")) GTEST_SKIP() << "zip/unzip not installed";
  const std::string src = dir + "/src";
  WriteFile(src + "/project.json", "{\"pages\":[]}\n");
  WriteFile(src + "/css/main.css", "a{}");
  ASSERT_TRUE(zip.Zip(dir + "/ours.wvxp", src));
  EXPECT_EQ(std::system(("unzip -tqq " + Quote(dir + "/ours.wvxp") + " >/dev/null").c_str()), 0);
  EXPECT_EQ(std::system(("mkdir -p " + Quote(dir + "/x") + " && cd " + Quote(dir + "/x") + " && unzip -qq " +
                         Quote(dir + "/ours.wvxp"))
                            .c_str()),
            0);
  EXPECT_EQ(Tree(dir + "/x"), Tree(src));

  ASSERT_EQ(std::system(("cd " + Quote(src) + " && zip -qr " + Quote(dir + "/theirs.zip") + " .").c_str()), 0);
  ASSERT_TRUE(zip.Unzip(dir + "/theirs.zip", dir + "/y")) << zip.LastError();
  EXPECT_EQ(Tree(dir + "/y"), Tree(src));
}

TEST_F(ZipArchiverTest, BackslashNamesAndFolderEntriesExtract) {
  MakeArchive(
      dir + "/a.zip",
      {{"css\\main.css", "x"}, {"img/", ""}, {"img/a.png", "png"}, {"js/lib/app.js", "js"}, {"./dot.txt", "d"}});
  ASSERT_TRUE(zip.Unzip(dir + "/a.zip", dir + "/out")) << zip.LastError();
  EXPECT_EQ(Tree(dir + "/out"),
            (std::map<std::string, std::string>{
                {"css/main.css", "x"}, {"dot.txt", "d"}, {"img/a.png", "png"}, {"js/lib/app.js", "js"}}));
}

TEST_F(ZipArchiverTest, ExtractingReplacesFilesAndKeepsOthers) {
  WriteFile(dir + "/out/a.txt", "old");
  WriteFile(dir + "/out/keep.txt", "keep");
  MakeArchive(dir + "/a.zip", {{"a.txt", "new"}});
  ASSERT_TRUE(zip.Unzip(dir + "/a.zip", dir + "/out"));
  EXPECT_EQ(ReadFile(dir + "/out/a.txt"), "new");
  EXPECT_EQ(ReadFile(dir + "/out/keep.txt"), "keep");
}

TEST_F(ZipArchiverTest, EmptyArchivesAndEmptyFolders) {
  fs::create_directories(dir + "/only/sub");
  ASSERT_TRUE(zip.Zip(dir + "/empty.zip", dir + "/only"));
  EXPECT_TRUE(EntryNames(dir + "/empty.zip").empty());
  ASSERT_TRUE(zip.Unzip(dir + "/empty.zip", dir + "/a/b/c"));
  EXPECT_TRUE(fs::is_directory(dir + "/a/b/c"));

  EXPECT_FALSE(zip.Unzip(dir + "/missing.zip", dir + "/never"));
  EXPECT_FALSE(fs::exists(dir + "/never"));
  EXPECT_FALSE(zip.Zip(dir + "/x.zip", dir + "/no-such-folder"));
  EXPECT_FALSE(fs::exists(dir + "/x.zip"));
  EXPECT_FALSE(zip.Zip("", dir + "/only"));
  EXPECT_FALSE(zip.Unzip(dir + "/empty.zip", ""));
}

// Entry names come from files others made: none may lead out of the folder,
// and a refused archive writes nothing at all.
TEST_F(ZipArchiverTest, HostileEntriesFailTheWholeArchive) {
  struct Case {
    const char* what;
    std::vector<Entry> entries;
  } cases[] = {
      {"parent", {{"ok.txt", "1"}, {"../evil.txt", "x"}}},
      {"parent inside", {{"ok.txt", "1"}, {"a/../../evil.txt", "x"}}},
      {"backslash parent", {{"ok.txt", "1"}, {"..\\..\\evil.txt", "x"}}},
      {"absolute", {{"ok.txt", "1"}, {"/tmp/evil.txt", "x"}}},
      {"backslash absolute", {{"ok.txt", "1"}, {"\\evil.txt", "x"}}},
      {"drive", {{"ok.txt", "1"}, {"C:/evil.txt", "x"}}},
      {"drive relative", {{"ok.txt", "1"}, {"c:evil.txt", "x"}}},
      {"link", {{"ok.txt", "1"}, {"link", "/etc/passwd", true}}},
      {"link not made on Unix", {{"ok.txt", "1"}, {"link", "/etc/passwd", false, true}}},
      {"part longer than a file name", {{"ok.txt", "1"}, {std::string(600, 'a'), "x"}}},
      {"only dots", {{"ok.txt", "1"}, {"./.", "x"}}},
      // Other tools show both; taking either would hide the other.
      {"twice", {{"project.json", "{}"}, {"project.json", "{\"evil\":1}"}}},
      {"twice after cleaning", {{"a/b.txt", "1"}, {"a\\b.txt", "2"}}},
      {"file then folder", {{"ok.txt", "1"}, {"a", "file"}, {"a/b.txt", "x"}}},
      {"folder then file", {{"ok.txt", "1"}, {"a/b.txt", "x"}, {"a", "file"}}},
      {"folder entry and file", {{"ok.txt", "1"}, {"a/", ""}, {"a", "file"}}},
  };
  auto raw = [](const std::string& name, uint16_t method, uint16_t flags) {
    rawzip::Entry e = rawzip::File(name, "data");
    e.method = method;
    e.flags = flags;
    return e;
  };
  const struct {
    const char* what;
    std::vector<rawzip::Entry> entries;
  } rawCases[] = {
      {"encrypted", {rawzip::File("ok.txt", "1"), raw("secret.txt", 8, 1)}},
      {"unknown method", {rawzip::File("ok.txt", "1"), raw("bzip.txt", 12, 0)}},
  };
  std::vector<std::pair<std::string, std::function<void(const std::string&)>>> all;
  for (const Case& c : cases)
    all.emplace_back(c.what, [&c](const std::string& path) { MakeArchive(path, c.entries); });
  for (const auto& c : rawCases)
    all.emplace_back(c.what, [&c](const std::string& path) { rawzip::Write(path, c.entries); });
  for (const auto& c : all) {
    SCOPED_TRACE(c.first);
    const std::string root = testenv::MakeTempDir("hostile");
    c.second(root + "/h.zip");
    EXPECT_FALSE(zip.Unzip(root + "/h.zip", root + "/a/b/out"));
    EXPECT_FALSE(zip.LastError().empty());
    EXPECT_TRUE(Tree(root + "/a").empty());
    EXPECT_FALSE(fs::exists(root + "/a/evil.txt"));
    EXPECT_FALSE(fs::exists(root + "/a/b/evil.txt"));
  }
}

// Archives of names only: entries need no data, so a small file could ask
// for gigabytes of memory while its directory is checked, or for a hundred
// thousand folders. Each case runs in a child with a few hundred MB of
// address space, and is refused or read whole there.
TEST_F(ZipArchiverTest, HostileShapesAreRefusedInBoundedMemory) {
  // 150 paths of almost 4 KB, 1,940 levels each under their own first
  // folder, and a file that clashes with a folder last: checking every
  // level as its own text once took 1,000 times the archive's size.
  std::vector<rawzip::Entry> deep;
  for (int i = 0; i < 150; ++i) {
    std::string name = "x" + std::to_string(i) + "/";
    for (int level = 0; level < 1940; ++level) name += "a/";
    deep.push_back(rawzip::Empty(name + "f"));
  }
  deep.push_back(rawzip::File("x0", "clash"));
  std::vector<rawzip::Entry> manyFolders;
  for (int i = 0; i < 20000; ++i) manyFolders.push_back(rawzip::Empty("d" + std::to_string(i) + "/"));
  std::vector<rawzip::Entry> deepFolders;  // within the depth limit, many folders all the same
  for (int i = 0; i < 300; ++i) {
    std::string name = "r" + std::to_string(i);
    for (int level = 0; level < 60; ++level) name += "/l";
    deepFolders.push_back(rawzip::Empty(name + "/f.txt"));
  }
  std::vector<rawzip::Entry> tooMany;
  for (int i = 0; i < 100001; ++i) tooMany.push_back(rawzip::Empty("f" + std::to_string(i)));
  const std::string mib(1 << 20, 'm');
  rawzip::Entry liar = rawzip::Zeros("project.json", 2);
  liar.size = 1000;

  ZipArchiver::Limits modelLimit;
  modelLimit.maxFileBytes = 1 << 20;
  const struct {
    const char* what;
    std::vector<rawzip::Entry> entries;
    ZipArchiver::Limits limits;
    bool opens;
    bool tooLarge;
  } cases[] = {
      {"deep paths", deep, ZipArchiver::Limits(), false, false},
      {"many folders", manyFolders, ZipArchiver::Limits(), false, false},
      {"many folders from deep paths", deepFolders, ZipArchiver::Limits(), false, false},
      {"too many entries", tooMany, ZipArchiver::Limits(), false, false},
      {"a model at the limit", {rawzip::File("project.json", mib), rawzip::File("images/a.png", mib)}, modelLimit,
       true, false},
      {"a model over the limit", {rawzip::File("a.txt", "a"), rawzip::Zeros("project.json", 2)}, modelLimit, false,
       true},
      {"a model whose header says less", {liar}, modelLimit, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string root = testenv::MakeTempDir("shape");
    rawzip::Write(root + "/h.zip", c.entries);
    const auto result = testenv::RunBounded(
        [&] {
          ZipArchiver limited(c.limits);
          const bool opened = limited.Unzip(root + "/h.zip", root + "/out");
          const bool told = opened == limited.LastError().empty();
          return opened == c.opens && limited.FileTooLarge() == c.tooLarge && told;
        },
        300ULL << 20);
    EXPECT_STREQ(testenv::ToText(result), "true");
    // Refused on the directory alone, before a folder is made; the liar is
    // found while it is written, and leaves nothing of itself behind.
    if (!c.opens) {
      EXPECT_EQ(fs::exists(root + "/out"), c.entries.size() == 1);
      EXPECT_TRUE(Tree(root + "/out").empty());
    }
    fs::remove_all(root);
  }
}

// The entry count of the end record is 16 bits: past 65,535 entries old
// writers let it wrap or wrote 0xFFFF without a zip64 record. The directory
// is read by its size, so every entry is there, as Python's zipfile and
// Info-ZIP's unzip read it.
TEST_F(ZipArchiverTest, DirectoryIsReadWholeWhateverItsCount) {
  std::vector<rawzip::Entry> many;
  for (int i = 0; i < 70000; ++i) many.push_back(rawzip::Empty("d" + std::to_string(i % 70) + "/f" + std::to_string(i)));
  const struct {
    const char* what;
    std::vector<rawzip::Entry> entries;
    long count;
  } cases[] = {
      {"a wrapped count", many, 70000 % 65536},
      {"0xFFFF without zip64", many, 0xffff},
      {"a count smaller than the directory", {rawzip::File("a.txt", "a"), rawzip::File("b/c.txt", "c")}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string root = testenv::MakeTempDir("count");
    rawzip::Frame frame;
    frame.count = c.count;
    rawzip::Write(root + "/c.zip", c.entries, frame);
    const auto result = testenv::RunBounded(
        [&] {
          ZipReader reader;
          return reader.Open(root + "/c.zip", ZipArchiver::kMaxEntries) && reader.Entries().size() == c.entries.size();
        },
        300ULL << 20);
    EXPECT_STREQ(testenv::ToText(result), "true");
    if (c.entries.size() < 10) {
      ASSERT_TRUE(zip.Unzip(root + "/c.zip", root + "/out")) << zip.LastError();
      EXPECT_EQ(Tree(root + "/out"), (std::map<std::string, std::string>{{"a.txt", "a"}, {"b/c.txt", "c"}}));
    }
    fs::remove_all(root);
  }
  // A count larger than the directory holds: entries went missing.
  const std::string root = testenv::MakeTempDir("count");
  rawzip::Frame more;
  more.count = 3;
  rawzip::Write(root + "/c.zip", {rawzip::File("a.txt", "a"), rawzip::File("b.txt", "b")}, more);
  EXPECT_FALSE(zip.Unzip(root + "/c.zip", root + "/out"));
  EXPECT_FALSE(fs::exists(root + "/out"));
}

// Ordinary archives of other tools, made here as those tools make them, read
// byte for byte as Python's zipfile reads them: bsdtar's "./" folder entry,
// an archive written to a pipe with bytes after its end record, and a
// self-extracting prefix whose offsets were not adjusted.
TEST_F(ZipArchiverTest, ArchivesOfOtherToolsReadAsPythonReadsThem) {
  if (!HaveTool("python3")) GTEST_SKIP() << "python3 not installed";
  const std::vector<rawzip::Entry> files = {rawzip::File("index.html", "<p>index</p>"),
                                            rawzip::File("css/", ""), rawzip::File("css/main.css", "a{}"),
                                            rawzip::File("project.json", TextBytes(20000, 3))};
  std::vector<rawzip::Entry> withDot = files;
  withDot.insert(withDot.begin(), rawzip::File("./", ""));
  withDot.front().external = (040755u << 16) | 0x10;
  rawzip::Frame piped;
  piped.trailer = std::string(427, '\0');
  rawzip::Frame sfx;
  sfx.prefix = "#!/bin/sh\necho self-extracting\nexit 0\n" + RandomBytes(3000);
  rawzip::Frame both = sfx;
  both.trailer = piped.trailer;
  const struct {
    const char* what;
    std::vector<rawzip::Entry> entries;
    rawzip::Frame frame;
  } cases[] = {
      {"bsdtar's ./", withDot, rawzip::Frame()},
      {"bytes after the end record", files, piped},
      {"an unadjusted prefix", files, sfx},
      {"a prefix and bytes after", withDot, both},
  };
  // Written to a pipe as a streaming tool writes it: sizes in data
  // descriptors after the data, a "./" entry, and bytes after the end record.
  const std::string root = testenv::MakeTempDir("tools");
  const std::string streamed =
      "import sys, zipfile\n"
      "out = sys.stdout.buffer\n"
      "with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "    d = zipfile.ZipInfo('./')\n"
      "    d.external_attr = (0o40755 << 16) | 0x10\n"
      "    z.writestr(d, b'')\n"
      "    z.writestr('index.html', b'<p>index</p>')\n"
      "    z.writestr('css/main.css', b'a{}')\n"
      "    z.writestr('project.json', b'{\"pages\":[]}' * 2000)\n"
      "out.write(bytes(427))\n";
  WriteFile(root + "/stream.py", streamed);
  ASSERT_EQ(std::system(("python3 " + Quote(root + "/stream.py") + " | cat > " + Quote(root + "/streamed.zip")).c_str()), 0);
  std::vector<std::string> names = {"streamed"};
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    names.push_back("case" + std::to_string(i));
    rawzip::Write(root + "/" + names.back() + ".zip", cases[i].entries, cases[i].frame);
  }
  // Python extracts every archive in one run (its start is slow on a busy machine).
  std::string command = "python3 -c 'import sys, zipfile\n"
                        "for name in sys.argv[2:]: zipfile.ZipFile(sys.argv[1] + \"/\" + name + \".zip\")"
                        ".extractall(sys.argv[1] + \"/py-\" + name)' " + Quote(root);
  for (const std::string& name : names) command += " " + name;
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(i == 0 ? "streamed to a pipe" : cases[i - 1].what);
    const std::string& name = names[i];
    ASSERT_TRUE(zip.Unzip(root + "/" + name + ".zip", root + "/ours-" + name)) << zip.LastError();
    EXPECT_EQ(Tree(root + "/ours-" + name), Tree(root + "/py-" + name));
    EXPECT_EQ(Tree(root + "/ours-" + name).size(), 3u);
  }
}

TEST_F(ZipArchiverTest, LinkInTheDestinationIsNotWrittenThrough) {
  fs::create_directories(dir + "/outside");
  fs::create_directories(dir + "/out");
  fs::create_directory_symlink(dir + "/outside", dir + "/out/css");
  fs::create_symlink(dir + "/outside/target.txt", dir + "/out/file.txt");
  MakeArchive(dir + "/a.zip", {{"css/main.css", "x"}});
  EXPECT_FALSE(zip.Unzip(dir + "/a.zip", dir + "/out"));
  // A link where a file goes is replaced by the file, never written through.
  MakeArchive(dir + "/b.zip", {{"file.txt", "x"}});
  EXPECT_TRUE(zip.Unzip(dir + "/b.zip", dir + "/out"));
  EXPECT_FALSE(fs::is_symlink(dir + "/out/file.txt"));
  EXPECT_EQ(ReadFile(dir + "/out/file.txt"), "x");
  EXPECT_TRUE(Tree(dir + "/outside").empty());

  // A hard link to a file elsewhere keeps that file's content.
  WriteFile(dir + "/elsewhere.txt", "mine");
  fs::create_hard_link(dir + "/elsewhere.txt", dir + "/out/hard.txt");
  MakeArchive(dir + "/c.zip", {{"hard.txt", "theirs"}});
  EXPECT_TRUE(zip.Unzip(dir + "/c.zip", dir + "/out"));
  EXPECT_EQ(ReadFile(dir + "/elsewhere.txt"), "mine");
  EXPECT_EQ(ReadFile(dir + "/out/hard.txt"), "theirs");
}

TEST_F(ZipArchiverTest, DamagedArchivesFail) {
  const std::string src = dir + "/src";
  WriteFile(src + "/a.txt", RandomBytes(50000));
  ASSERT_TRUE(zip.Zip(dir + "/good.zip", src));
  const std::string good = ReadFile(dir + "/good.zip");

  WriteFile(dir + "/garbage.zip", "PK\x03\x04 this is not an archive");
  WriteFile(dir + "/truncated.zip", good.substr(0, good.size() / 2));
  std::string flipped = good;
  flipped[100] = static_cast<char>(flipped[100] ^ 0x55);  // inside the deflated data
  WriteFile(dir + "/flipped.zip", flipped);
  for (const char* name : {"garbage.zip", "truncated.zip", "flipped.zip"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(zip.Unzip(dir + "/" + name, dir + "/out-" + name));
  }
}

TEST_F(ZipArchiverTest, LinksInTheZippedFolderAreNotFollowed) {
  const std::string src = dir + "/src";
  WriteFile(src + "/a.txt", "a");
  WriteFile(dir + "/secret.txt", "secret");
  fs::create_symlink(dir + "/secret.txt", src + "/link.txt");
  fs::create_directory_symlink(src, src + "/loop");
  ASSERT_TRUE(zip.Zip(dir + "/out.zip", src));
  EXPECT_EQ(EntryNames(dir + "/out.zip"), (std::vector<std::string>{"a.txt"}));
}

TEST_F(ZipArchiverTest, FailedZipLeavesTheOldArchiveWhole) {
  const std::string src = dir + "/src";
  WriteFile(src + "/a.txt", "a");
  const std::string target = dir + "/keep/project.wvxp";
  WriteFile(target, "old archive");

  // An unreadable file in the folder fails the zip.
  WriteFile(src + "/locked.txt", "x");
  ::chmod((src + "/locked.txt").c_str(), 0);
  if (::access((src + "/locked.txt").c_str(), R_OK) != 0) {
    EXPECT_FALSE(zip.Zip(target, src));
    EXPECT_EQ(ReadFile(target), "old archive");
  }
  ::chmod((src + "/locked.txt").c_str(), 0644);

  // A folder without write permission: the temporary file cannot be made.
  ::chmod((dir + "/keep").c_str(), 0555);
  if (::access((dir + "/keep").c_str(), W_OK) != 0) {
    EXPECT_FALSE(zip.Zip(target, src));
    EXPECT_EQ(ReadFile(target), "old archive");
  }
  ::chmod((dir + "/keep").c_str(), 0755);
  EXPECT_EQ(Tree(dir + "/keep"), (std::map<std::string, std::string>{{"project.wvxp", "old archive"}}));

  ASSERT_TRUE(zip.Zip(target, src));
  EXPECT_EQ(EntryNames(target).size(), 2u);
}

// A full disk: a small memory file system where one can be mounted (root),
// otherwise the test is skipped.
TEST_F(ZipArchiverTest, FullDiskLeavesTheOldArchiveWhole) {
  const std::string small = dir + "/small";
  fs::create_directories(small);
  if (std::system(("mount -t tmpfs -o size=64k tmpfs " + Quote(small) + " >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "cannot mount a small file system here";
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
  } cases[] = {
      {"one file", {{"big.bin", RandomBytes(60000)}}},  // does not compress
      // The disk fills while the other blocks are still being compressed.
      {"many blocks", {{"a.json", TextBytes(900000, 4)}, {"b.bin", RandomBytes(3000000)}, {"c.txt", "c"}}},
  };
  const std::string target = small + "/project.wvxp";
  std::vector<bool> zipped;
  std::vector<std::string> after;
  std::vector<size_t> left;
  for (const Case& c : cases) {
    const std::string src = testenv::MakeTempDir("fullsrc");
    for (const auto& f : c.files) WriteFile(src + "/" + f.first, f.second);
    WriteFile(target, std::string(30000, 'o'));
    zipped.push_back(zip.Zip(target, src));
    after.push_back(ReadFile(target));
    left.push_back(Tree(small).size());
  }
  std::system(("umount " + Quote(small)).c_str());
  for (size_t i = 0; i < zipped.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_FALSE(zipped[i]);
    EXPECT_EQ(after[i], std::string(30000, 'o'));
    EXPECT_EQ(left[i], 1u);  // no temporary file left behind
  }
}

// Python's zipfile with its zip64 limits lowered writes genuine zip64
// records for small data: sizes and offsets in the zip64 extra field with
// 0xFFFFFFFF in the 32-bit fields, and a zip64 end record. Files of 4 GiB
// and archives past 4 GiB read through the same fields.
TEST_F(ZipArchiverTest, ReadsZip64ArchivesOfOtherTools) {
  if (!HaveTool("python3")) GTEST_SKIP() << "python3 not installed";
  const std::string script =
      "import sys, zipfile, random\n"
      "zipfile.ZIP64_LIMIT = 1000\n"
      "zipfile.ZIP_FILECOUNT_LIMIT = 3\n"
      "r = random.Random(7)\n"
      "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "    z.writestr('part1.bin', bytes(r.getrandbits(8) for _ in range(5000)))\n"
      "    z.writestr('part2.txt', b'hello ' * 900)\n"
      "    z.writestr('stored.bin', bytes(range(256)) * 8, zipfile.ZIP_STORED)\n"
      "    for i in range(3, 7): z.writestr('dir/part%d.bin' % i, b'x%d' % i * 700)\n"
      "zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])\n";
  const std::string archive = dir + "/z64.zip";
  WriteFile(dir + "/make.py", script);
  ASSERT_EQ(std::system(("python3 " + Quote(dir + "/make.py") + " " + Quote(archive) + " " + Quote(dir + "/py")).c_str()), 0);
  const auto expected = Tree(dir + "/py");
  ASSERT_EQ(expected.size(), 7u);
  ASSERT_TRUE(zip.Unzip(archive, dir + "/ours")) << zip.LastError();
  EXPECT_TRUE(Tree(dir + "/ours") == expected);
}

// Whether an entry needs zip64 headers depends on what its data may deflate
// to: a file just under 4 GiB that does not compress passes 0xFFFFFFFF.
TEST(ZipArchiverZip64, DecidedOnTheLargestDeflatedSize) {
  const struct {
    unsigned long long size;
    bool zip64;
  } cases[] = {
      {0, false},           {1 << 20, false},     {4000000000ULL, false}, {0xffff0000ULL, true},
      {0xfffffffeULL, true}, {0xffffffffULL, true}, {5ULL << 30, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(ZipArchiver::NeedsZip64(c.size), c.zip64);
  }
}

// The zip64 limit lowered so that small files reach it: the entries that
// need it get zip64 headers and every reader takes them back.
TEST_F(ZipArchiverTest, Zip64EntriesReadBackEverywhere) {
  ZipArchiver::Limits limits;
  limits.zip64Limit = 100000;
  ZipArchiver small(limits);
  const std::string src = dir + "/src";
  const std::map<std::string, std::string> files = {
      {"small.txt", TextBytes(1000, 1)},
      {"near.bin", RandomBytes(99990)},  // deflates to more than the limit
      {"big.bin", RandomBytes(150000)},
      {"big.json", TextBytes(300000, 2)},
  };
  for (const auto& f : files) WriteFile(src + "/" + f.first, f.second);
  const std::string archive = dir + "/out.zip";
  ASSERT_TRUE(small.Zip(archive, src)) << small.LastError();

  // Which local headers carry a zip64 extra field.
  const std::string bytes = ReadFile(archive);
  std::map<std::string, bool> zip64;
  for (size_t at = bytes.find("PK\x03\x04"); at != std::string::npos; at = bytes.find("PK\x03\x04", at + 4)) {
    auto get16 = [&](size_t p) { return static_cast<unsigned char>(bytes[p]) | (static_cast<unsigned char>(bytes[p + 1]) << 8); };
    const size_t nameLength = get16(at + 26);
    const size_t extraLength = get16(at + 28);
    const std::string name = bytes.substr(at + 30, nameLength);
    if (files.count(name)) zip64[name] = extraLength >= 4 && get16(at + 30 + nameLength) == 1;
  }
  EXPECT_EQ(zip64, (std::map<std::string, bool>{{"small.txt", false}, {"near.bin", true}, {"big.bin", true}, {"big.json", true}}));

  ASSERT_TRUE(zip.Unzip(archive, dir + "/ours")) << zip.LastError();
  EXPECT_TRUE(Tree(dir + "/ours") == files);
  if (HaveTool("unzip")) {
    EXPECT_EQ(std::system(("unzip -tqq " + Quote(archive) + " >/dev/null").c_str()), 0);
  }
  if (HaveTool("python3")) {
    EXPECT_EQ(std::system(("python3 -c 'import sys, zipfile; sys.exit(zipfile.ZipFile(sys.argv[1]).testzip() is not None)' " +
                           Quote(archive))
                              .c_str()),
              0);
  }
}

// Total bytes of the regular files below folder.
unsigned long long BytesBelow(const std::string& folder) {
  unsigned long long total = 0;
  for (const auto& f : Tree(folder)) total += f.second.size();
  return total;
}

// Archives built to fill the disk: refused, and never more than the limit
// written. A header can lie, so what inflates is counted too.
TEST_F(ZipArchiverTest, UnpackLimitStopsBombs) {
  ZipArchiver::Limits limits;
  limits.maxUnpackedBytes = 1 << 20;
  auto lying = [](const std::string& name, uint32_t mebibytes, uint32_t declared) {
    rawzip::Entry e = rawzip::Zeros(name, mebibytes);
    e.size = declared;
    return e;
  };
  auto sharing = [](const std::string& name, int with) {
    rawzip::Entry e = rawzip::Zeros(name, 1);
    e.sameDataAs = with;
    return e;
  };
  const struct {
    const char* what;
    std::vector<rawzip::Entry> entries;
    bool declared;  // refused on what the headers say, before anything is written
  } cases[] = {
      {"one entry over the limit", {rawzip::File("ok.txt", "1"), rawzip::Zeros("big.bin", 2)}, true},
      {"entries that add up", {rawzip::File("a", std::string(400000, 'a')), rawzip::File("b", std::string(400000, 'b')),
                               rawzip::File("c", std::string(400000, 'c'))}, true},
      {"one data for many entries", {rawzip::Zeros("a", 1), sharing("b", 0), sharing("c", 0)}, true},
      {"a header that says less", {rawzip::File("ok.txt", "1"), lying("liar.bin", 3, 1000)}, false},
      {"headers that say less", {lying("l1", 1, 300000), lying("l2", 1, 300000), lying("l3", 1, 300000)}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string root = testenv::MakeTempDir("bomb");
    rawzip::Write(root + "/bomb.zip", c.entries);
    ZipArchiver limited(limits);
    EXPECT_FALSE(limited.Unzip(root + "/bomb.zip", root + "/out"));
    EXPECT_FALSE(limited.LastError().empty());
    EXPECT_LE(BytesBelow(root + "/out"), limits.maxUnpackedBytes);
    if (c.declared) {
      EXPECT_TRUE(Tree(root + "/out").empty());
    }
    // The entry that failed leaves nothing behind.
    EXPECT_FALSE(fs::exists(root + "/out/liar.bin"));
    fs::remove_all(root);
  }

  // The real limit: a 3 GiB entry in a 3 MB archive writes nothing.
  rawzip::Write(dir + "/bomb.zip", {rawzip::File("project.json", "{}"), rawzip::Zeros("fill.bin", 3072)});
  EXPECT_LT(fs::file_size(dir + "/bomb.zip"), 16u << 20);
  EXPECT_FALSE(zip.Unzip(dir + "/bomb.zip", dir + "/out"));
  EXPECT_TRUE(Tree(dir + "/out").empty());
}

// Forty entries that all pointed at one 50 MiB stream passed every limit
// and wrote 2 GB from a 56 KB file. Entries whose data overlap, or whose
// local header is not theirs, refuse the whole archive before anything is
// written; the limits here are the real ones.
TEST_F(ZipArchiverTest, EntriesThatShareDataAreRefusedBeforeAnythingIsWritten) {
  const auto sharing = [](int n, int with) {
    rawzip::Entry e = rawzip::Zeros("images/" + std::to_string(n) + ".bin", 1);
    e.sameDataAs = with;
    return e;
  };
  std::vector<rawzip::Entry> allShare{rawzip::File("project.json", "{}"), rawzip::Zeros("images/0.bin", 1)};
  for (int n = 1; n < 40; ++n) allShare.push_back(sharing(n, 1));
  // The second entry's header and stream lie inside the first entry's data.
  rawzip::Entry inner = rawzip::Zeros("images/inner.bin", 4);
  rawzip::Entry outer;
  outer.name = "images/outer.bin";
  outer.method = 0;
  outer.data = rawzip::LocalRecord(inner);
  outer.crc = rawzip::Crc(outer.data);
  outer.size = static_cast<uint32_t>(outer.data.size());
  inner.insideOf = 0;
  rawzip::Entry renamed = rawzip::File("images/b.bin", "b");
  renamed.localName = "images/a.bin";
  const struct {
    const char* what;
    std::vector<rawzip::Entry> entries;
  } cases[] = {
      {"forty entries share one stream", allShare},
      {"one entry inside another's data", {outer, inner}},
      {"a local header naming another entry", {rawzip::File("images/a.bin", "a"), renamed}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string root = testenv::MakeTempDir("overlap");
    rawzip::Write(root + "/shared.zip", c.entries);
    EXPECT_FALSE(zip.Unzip(root + "/shared.zip", root + "/out"));
    EXPECT_FALSE(zip.LastError().empty());
    EXPECT_TRUE(Tree(root + "/out").empty());
    fs::remove_all(root);
  }
}

// A project of 15 pictures of 127 MiB in a 2 MB archive wrote 2 GB before
// the open could refuse a single one: files of the capped folder above their
// cap are left out on their declared size, neither written nor counted.
TEST_F(ZipArchiverTest, FilesOfACappedFolderAboveTheCapAreLeftOutUnwritten) {
  ZipArchiver::Limits limits;
  limits.maxUnpackedBytes = 4 << 20;
  limits.leaveOutFolder = "images";
  limits.leaveOutBytes = 512 << 10;
  std::vector<rawzip::Entry> entries{rawzip::File("project.json", "{}"), rawzip::Zeros("other/big.bin", 1),
                                     rawzip::Zeros("imagesX/big.bin", 1), rawzip::File("images/small.png", "png")};
  std::vector<std::string> leftOut;
  for (int i = 0; i < 15; ++i) {
    leftOut.push_back("images/" + std::to_string(i) + ".png");
    entries.push_back(rawzip::Zeros(leftOut.back(), 1));
  }
  entries.push_back(rawzip::Zeros("images/deeper/big.png", 1));
  leftOut.push_back("images/deeper/big.png");
  rawzip::Write(dir + "/pictures.zip", entries);

  ZipArchiver limited(limits);
  ASSERT_TRUE(limited.Unzip(dir + "/pictures.zip", dir + "/out")) << limited.LastError();
  EXPECT_EQ(limited.LeftOut(), leftOut);
  const auto tree = Tree(dir + "/out");
  std::set<std::string> written;
  for (const auto& f : tree) written.insert(f.first);
  EXPECT_EQ(written, (std::set<std::string>{"project.json", "other/big.bin", "imagesX/big.bin", "images/small.png"}));
  EXPECT_LE(BytesBelow(dir + "/out"), 3u << 20);

  // Without the cap the same archive is above the unpack limit.
  ZipArchiver::Limits uncapped;
  uncapped.maxUnpackedBytes = limits.maxUnpackedBytes;
  ZipArchiver plain(uncapped);
  EXPECT_FALSE(plain.Unzip(dir + "/pictures.zip", dir + "/plain"));
  EXPECT_TRUE(plain.LeftOut().empty());
}

// A project of 42 pictures of 48 MiB of zeros, 2 MB on disk, wrote 2 GB
// before a single one was refused as no picture; a bound for each picture
// then refused real ones heavy with metadata and still let 20 of them write
// a gigabyte. A file of the pictures folder is judged on its first bytes
// before any is written, and the folder as a whole writes no more than the
// caller allows for an archive of its size: a picture past that is refused
// before a byte of it is written, named, and the rest of the archive is
// written, smaller pictures after it among them.
TEST_F(ZipArchiverTest, PicturesAreJudgedOnTheirFirstBytesAndWrittenWithinTheArchivesBound) {
  std::vector<std::pair<size_t, bool>> looks;  // what the judge saw of "ask.pic"
  std::vector<unsigned long long> archiveSizes;
  ZipArchiver::Limits limits;
  limits.picturesFolder = "images";
  limits.judgePicture = [&](const char* bytes, size_t size, bool whole, unsigned long long declared,
                            std::string* why) {
    const std::string start(bytes, std::min<size_t>(size, 3));
    if (start == "ASK") {
      looks.emplace_back(size, whole);
      if (size < 200000 && !whole) return ZipArchiver::Verdict::ReadOn;
    }
    if (start != "PIC" && start != "ASK") {
      *why = "no picture of " + std::to_string(declared) + " bytes";
      return ZipArchiver::Verdict::Refuse;
    }
    *why = "past what the archive may write";
    return ZipArchiver::Verdict::Take;
  };
  limits.picturesMostBytes = [&](unsigned long long archiveBytes) {
    archiveSizes.push_back(archiveBytes);
    return 2 * archiveBytes + (1 << 20);
  };
  const std::string small = "PIC" + std::string(500, 'x');
  const std::string noise = "PIC" + picturetest::Noise(300000, 7);
  const std::string asked = "ASK" + picturetest::Noise(300000, 8);
  const std::string archive = dir + "/pictures.zip";
  rawzip::Write(archive,
                {rawzip::File("project.json", "{}"), rawzip::File("images/small.pic", small),
                 rawzip::Zeros("images/zeros.pic", 8), rawzip::Zeros("images/header.pic", 8, "PIC"),
                 rawzip::File("images/no.pic", "NOT"), rawzip::File("images/empty.pic", ""),
                 rawzip::File("images/noise.pic", noise), rawzip::File("images/deeper/ask.pic", asked),
                 rawzip::Zeros("other/zeros.bin", 2)});
  ZipArchiver archiver(limits);
  ASSERT_TRUE(archiver.Unzip(archive, dir + "/out")) << archiver.LastError();
  EXPECT_EQ(archiveSizes, std::vector<unsigned long long>{boost::filesystem::file_size(archive)});
  std::vector<std::pair<std::string, std::string>> refused;
  for (const ZipArchiver::Refusal& r : archiver.Refused()) refused.emplace_back(r.name, r.why);
  EXPECT_EQ(refused, (std::vector<std::pair<std::string, std::string>>{
                         {"images/zeros.pic", "no picture of 8388608 bytes"},
                         {"images/header.pic", "past what the archive may write"},
                         {"images/no.pic", "no picture of 3 bytes"},
                         {"images/empty.pic", "no picture of 0 bytes"}}));
  const auto tree = Tree(dir + "/out");
  std::set<std::string> written;
  for (const auto& f : tree) written.insert(f.first);
  EXPECT_EQ(written, (std::set<std::string>{"project.json", "images/small.pic", "images/noise.pic",
                                            "images/deeper/ask.pic", "other/zeros.bin"}));
  EXPECT_EQ(tree.at("images/small.pic"), small);
  EXPECT_EQ(tree.at("images/noise.pic"), noise);
  EXPECT_EQ(tree.at("images/deeper/ask.pic"), asked);
  // Judged on 64 KiB, then on twice as much each time it read on.
  ASSERT_EQ(looks.size(), 3u);
  for (size_t i = 0; i < looks.size(); ++i) {
    EXPECT_GE(looks[i].first, ZipArchiver::kFirstLook << i);
    EXPECT_LT(looks[i].first, (ZipArchiver::kFirstLook << i) + (64 << 10));
    EXPECT_FALSE(looks[i].second);
  }
  EXPECT_LE(BytesBelow(dir + "/out"), (2u << 20) + 700000);
  EXPECT_TRUE(archiver.LeftOut().empty());

  // With room for them, pictures that inflate a thousand fold are written
  // whole: the bound is the archive's, not each picture's.
  ZipArchiver::Limits roomy = limits;
  roomy.picturesMostBytes = [](unsigned long long archiveBytes) { return 2 * archiveBytes + (16 << 20); };
  ZipArchiver whole(roomy);
  ASSERT_TRUE(whole.Unzip(archive, dir + "/whole")) << whole.LastError();
  EXPECT_EQ(Tree(dir + "/whole").count("images/header.pic"), 1u);
  EXPECT_EQ(whole.Refused().size(), 3u);

  // Without a judge or a bound, the folder is written as any other.
  ZipArchiver plain;
  ASSERT_TRUE(plain.Unzip(archive, dir + "/plain")) << plain.LastError();
  EXPECT_TRUE(plain.Refused().empty());
  EXPECT_EQ(Tree(dir + "/plain").size(), 9u);

  // A bound without a judge takes every file as it came, within the bound.
  ZipArchiver::Limits unjudged;
  unjudged.picturesFolder = "images";
  unjudged.picturesMostBytes = limits.picturesMostBytes;
  ZipArchiver asTheyCame(unjudged);
  ASSERT_TRUE(asTheyCame.Unzip(archive, dir + "/asTheyCame")) << asTheyCame.LastError();
  std::vector<std::string> past;
  for (const ZipArchiver::Refusal& r : asTheyCame.Refused()) past.push_back(r.name);
  EXPECT_EQ(past, (std::vector<std::string>{"images/zeros.pic", "images/header.pic"}));
  EXPECT_EQ(Tree(dir + "/asTheyCame").size(), 7u);
}

// What the zip writes must open again: a folder above the unpack limit is
// refused with a clear error, and the old archive stays.
TEST_F(ZipArchiverTest, ZipRefusesWhatCouldNotBeOpenedAgain) {
  ZipArchiver::Limits limits;
  limits.maxUnpackedBytes = 1000;
  ZipArchiver limited(limits);
  const std::string src = dir + "/src";
  WriteFile(src + "/a.txt", std::string(600, 'a'));
  WriteFile(src + "/b.txt", std::string(600, 'b'));
  WriteFile(dir + "/keep.zip", "old");
  EXPECT_FALSE(limited.Zip(dir + "/keep.zip", src));
  EXPECT_FALSE(limited.LastError().empty());
  EXPECT_EQ(ReadFile(dir + "/keep.zip"), "old");
  fs::remove(src + "/b.txt");
  ASSERT_TRUE(limited.Zip(dir + "/keep.zip", src)) << limited.LastError();
  EXPECT_TRUE(limited.Unzip(dir + "/keep.zip", dir + "/back")) << limited.LastError();

  // Nor a tree of more entries, folders or depth than an unzip takes.
  const struct {
    const char* what;
    unsigned long long ZipArchiver::Limits::*limit;
  } shapes[] = {
      {"entries", &ZipArchiver::Limits::maxEntries},
      {"folders", &ZipArchiver::Limits::maxFolders},
      {"depth", &ZipArchiver::Limits::maxDepth},
  };
  const std::string tree = dir + "/tree";
  WriteFile(tree + "/a/b/c.txt", "c");
  WriteFile(tree + "/d.txt", "d");
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.what);
    ZipArchiver::Limits small;
    small.*shape.limit = 1;
    ZipArchiver smallZip(small);
    EXPECT_FALSE(smallZip.Zip(dir + "/keep.zip", tree));
    EXPECT_FALSE(smallZip.LastError().empty());
    EXPECT_EQ(Tree(dir + "/back"), (std::map<std::string, std::string>{{"a.txt", std::string(600, 'a')}}));
    EXPECT_TRUE(zip.Unzip(dir + "/keep.zip", dir + "/back")) << zip.LastError();
  }
  ASSERT_TRUE(zip.Zip(dir + "/keep.zip", tree)) << zip.LastError();
}

TEST(ZipArchiverNames, SafeEntryPathTable) {
  struct Case {
    const char* name;
    const char* path;
  } cases[] = {
      {"a.txt", "a.txt"}, {"a\\b.txt", "a/b.txt"},
      {"a//b", "a/b"},    {"./a", "a"},
      {"a/", "a/"},       {"a/b/", "a/b/"},
      {"..", ""},         {"a/..", ""},
      {"/a", ""},         {"\\a", ""},
      {"C:\\a", ""},      {"z:a", ""},
      {"", ""},           {".", ""},
      {"a..b", "a..b"},   {"...", "..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ZipArchiver::SafeEntryPath(c.name), c.path);
  }
  EXPECT_EQ(ZipArchiver::SafeEntryPath(std::string("a\0b", 3)), "");
}

TEST(ZipArchiverNames, OnlyFolderEntriesOfTheFolderItselfAreSkipped) {
  const struct {
    const char* name;
    bool itself;
  } cases[] = {{"./", true}, {".//", true}, {"././", true}, {".", false}, {"./.", false}, {"/", false},
               {"/./", false}, {"../", false}, {".../", false}, {"a/", false}, {"./a/", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ZipArchiver::NamesTheFolderItself(c.name), c.itself);
  }
}

}  // namespace

// A project's picture that its open does not take in is kept from the
// project's file, and goes into each save, as it is stored there: stored or
// deflated, under a name of either separator, checked as it is copied but
// never unpacked. A file of the folder under the same path wins. The zip of
// a save fails, writing nothing, when an entry to carry is missing or
// damaged, naming each; the copy at the open leaves those out, also one
// found damaged only once its bytes were written.
TEST(ZipArchiverCarry, EntriesOfAnotherArchiveGoInAsTheyAreStored) {
  const std::string dir = testenv::MakeTempDir("carry");
  const std::string upper = std::string(64, 'A') + ".PNG";
  const std::string photo = "\x89PNG stored as it is";
  rawzip::Entry stored;
  stored.name = "images\\" + upper;
  stored.method = 0;
  stored.data = photo;
  stored.crc = rawzip::Crc(photo);
  stored.size = static_cast<uint32_t>(photo.size());
  rawzip::Entry damaged = rawzip::File("images/b.jpeg", "a jpeg whose check sum is wrong");
  damaged.crc ^= 1;
  rawzip::Entry longer = rawzip::File("images/d.jpeg", "a jpeg longer than it says");
  longer.size -= 1;
  rawzip::Entry deflated = rawzip::File("images/e.jpeg", "a jpeg as it came");
  const std::string source = dir + "/old.wvxp";
  rawzip::Write(source, {rawzip::File("project.json", "{}"), stored, damaged, rawzip::File("images/c.png", "old c"),
                         longer, deflated});

  const std::string folder = dir + "/staged";
  WriteFile(folder + "/project.json", "{\"pages\":[]}");
  WriteFile(folder + "/images/c.png", "new c");
  const auto readBack = [](const std::string& archive) {
    std::map<std::string, std::string> read;
    ZipReader reader;
    EXPECT_TRUE(reader.Open(archive));
    for (const ZipReader::Entry& e : reader.Entries())
      EXPECT_TRUE(reader.Read(e, [&](const char* data, size_t size) {
        read[e.name].append(data, size);
        return true;
      })) << e.name;
    return read;
  };
  ZipArchiver archiver;
  const std::string saved = dir + "/new.wvxp";
  WriteFile(saved, "the old file");
  const std::vector<ZipArchiver::Carried> all = {{source, "images/" + upper}, {source, "images/b.jpeg"},
                                                 {source, "images/c.png"},    {source, "images/none.png"},
                                                 {source, "images/d.jpeg"},   {source, "images/e.jpeg"}};
  EXPECT_FALSE(archiver.Zip(saved, folder, all));
  EXPECT_EQ(archiver.NotCarried(), (std::vector<std::string>{"images/b.jpeg", "images/none.png", "images/d.jpeg"}));
  EXPECT_EQ(ReadFile(saved), "the old file");

  // The copy at the open: what is whole, as it came.
  const std::string kept = dir + "/kept.zip";
  ASSERT_TRUE(archiver.Carry(kept, all)) << archiver.LastError();
  EXPECT_EQ(archiver.NotCarried(), (std::vector<std::string>{"images/b.jpeg", "images/none.png", "images/d.jpeg"}));
  EXPECT_EQ(readBack(kept), (std::map<std::string, std::string>{{"images/" + upper, photo},
                                                                {"images/c.png", "old c"},
                                                                {"images/e.jpeg", "a jpeg as it came"}}));

  // The save carries from the copy.
  ASSERT_TRUE(archiver.Zip(saved, folder, {{kept, "images/" + upper}, {kept, "images/c.png"}, {kept, "images/e.jpeg"}}))
      << archiver.LastError();
  EXPECT_TRUE(archiver.NotCarried().empty());
  for (const auto& entry : Entries(saved)) {
    if (entry.first == "images/e.jpeg") {
      EXPECT_EQ(entry.second.crc, deflated.crc) << "carried as it came";
      EXPECT_EQ(entry.second.compressed_size, deflated.data.size());
    }
    if (entry.first == "images/" + upper) {
      EXPECT_EQ(entry.second.compression_method, 0u);
    }
  }
  EXPECT_EQ(readBack(saved), (std::map<std::string, std::string>{{"project.json", "{\"pages\":[]}"},
                                                                 {"images/" + upper, photo},
                                                                 {"images/c.png", "new c"},
                                                                 {"images/e.jpeg", "a jpeg as it came"}}));

  // An archive that cannot be read carries nothing.
  EXPECT_FALSE(archiver.Zip(saved, folder, {{dir + "/gone.wvxp", "images/c2.png"}}));
  EXPECT_EQ(archiver.NotCarried(), std::vector<std::string>{"images/c2.png"});
}
