// The zip target: entry names from remote paths, refused names, writes from
// several threads, and that the old archive stays whole until a new one is
// complete.
#include "MyStreamObject.h"
#include "TestEnv.h"

#include <gtest/gtest.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

namespace {

// Entry name -> content ("/" ends a folder entry); empty with ok false when
// the file is no valid zip archive.
std::map<std::string, std::string> ReadZip(const std::string& path, bool* ok) {
  std::map<std::string, std::string> entries;
  wxFFileInputStream file(wxString::FromUTF8(path));
  wxZipInputStream zip(file);
  *ok = file.IsOk() && zip.IsOk();
  std::unique_ptr<wxZipEntry> entry;
  while (*ok && (entry.reset(zip.GetNextEntry()), entry)) {
    std::string name = entry->GetName(wxPATH_UNIX).utf8_string();
    if (entry->IsDir()) {
      if (name.empty() || name.back() != '/') name += '/';
      entries[name] = "";
      continue;
    }
    std::string data;
    char buf[4096];
    while (!zip.Eof()) {
      zip.Read(buf, sizeof buf);
      data.append(buf, zip.LastRead());
    }
    entries[name] = data;
  }
  if (zip.GetLastError() != wxSTREAM_EOF && zip.GetLastError() != wxSTREAM_NO_ERROR) *ok = false;
  return entries;
}

TEST(ZipTarget, EntriesAreNamedRelativeToTheBaseFolder) {
  std::string path = testenv::MakeTempDir("zip") + "/site.zip";
  {
    MyStreamObject zip(wxString::FromUTF8(path));
    ASSERT_TRUE(zip.IsOpen());
    zip.SetBaseFolder("ftp://127.0.0.1:2121/www/");
    EXPECT_TRUE(zip.PutDir("ftp://127.0.0.1:2121/www/site"));
    EXPECT_TRUE(zip.PutFile("ftp://127.0.0.1:2121/www/site/a.html", "<p>a</p>", 8));
    EXPECT_TRUE(zip.PutDir("ftp://127.0.0.1:2121/www/site/css"));
    EXPECT_TRUE(zip.PutFile(wxString::FromUTF8("ftp://127.0.0.1:2121/www/site/css/\xC3\xBC.css"), "", 0));
    // The base folder itself is the archive: no entry, no failure.
    EXPECT_TRUE(zip.PutDir("ftp://127.0.0.1:2121/www/"));
    EXPECT_TRUE(zip.PutDir("ftp://127.0.0.1:2121/ww"));
    EXPECT_TRUE(zip.Finish());
  }
  bool ok = false;
  auto entries = ReadZip(path, &ok);
  ASSERT_TRUE(ok);
  std::map<std::string, std::string> want = {
      {"site/", ""}, {"site/a.html", "<p>a</p>"}, {"site/css/", ""}, {"site/css/\xC3\xBC.css", ""}};
  EXPECT_EQ(entries, want);
}

TEST(ZipTarget, NamesThatWouldLeaveTheArchiveAreRefused) {
  std::string path = testenv::MakeTempDir("zip") + "/refused.zip";
  MyStreamObject zip(wxString::FromUTF8(path));
  zip.SetBaseFolder("ftp://h/www/");
  const char* hostile[] = {"ftp://h/www/../etc/passwd", "ftp://h/www/a/../../b",  "ftp://h/www/./a",
                           "ftp://h/www/a\\..\\b",      "ftp://h/www/C:/win.ini", "ftp://h/www/a//b",
                           "ftp://h/www/new\nline"};
  for (const char* p : hostile) {
    SCOPED_TRACE(p);
    EXPECT_FALSE(zip.PutFile(p, "x", 1));
    EXPECT_FALSE(zip.PutDir(p));
  }
  // A file needs a name of its own below the base folder.
  EXPECT_FALSE(zip.PutFile("ftp://h/www/", "x", 1));
  EXPECT_FALSE(zip.PutFile("", "x", 1));
  // Leading slashes only mark the start below the base: not absolute.
  EXPECT_TRUE(zip.PutFile("ftp://h/www//ok.txt", "x", 1));
  ASSERT_TRUE(zip.Finish());
  bool ok = false;
  auto entries = ReadZip(path, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries.begin()->first, "ok.txt");
}

TEST(ZipTarget, WritesFromSeveralWorkersGiveWholeEntries) {
  std::string path = testenv::MakeTempDir("zip") + "/many.zip";
  {
    MyStreamObject zip(wxString::FromUTF8(path));
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
      workers.emplace_back([&zip, t] {
        for (int i = 0; i < 20; ++i) {
          std::string data(1000 + 37 * i, static_cast<char>('a' + t));
          zip.PutFile(wxString::Format("f%d_%d.txt", t, i), data.data(), data.size());
        }
      });
    }
    for (std::thread& w : workers) w.join();
  }  // the destructor finishes an archive nobody finished
  bool ok = false;
  auto entries = ReadZip(path, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(entries.size(), 80u);
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 20; ++i)
      EXPECT_EQ(entries[wxString::Format("f%d_%d.txt", t, i).utf8_string()],
                std::string(1000 + 37 * i, static_cast<char>('a' + t)));
}

TEST(ZipTarget, AnArchiveWithNothingAddedIsAValidEmptyZip) {
  std::string path = testenv::MakeTempDir("zip") + "/empty.zip";
  { MyStreamObject zip(wxString::FromUTF8(path)); }
  bool ok = false;
  EXPECT_TRUE(ReadZip(path, &ok).empty());
  EXPECT_TRUE(ok);
}

TEST(ZipTarget, TheOldArchiveStaysWholeUntilTheNewOneIsComplete) {
  std::string dir = testenv::MakeTempDir("zip");
  std::string path = dir + "/keep.zip";
  std::ofstream(path) << "old archive";
  {
    MyStreamObject zip(wxString::FromUTF8(path));
    EXPECT_TRUE(zip.PutFile("a.txt", "new", 3));
    EXPECT_EQ(testenv::ReadFile(path), "old archive");
    zip.Discard();
  }
  EXPECT_EQ(testenv::ReadFile(path), "old archive");
  // Nothing but the target is left in the folder.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    EXPECT_EQ(entry.path().filename(), "keep.zip");
    ++files;
  }
  EXPECT_EQ(files, 1);
  {
    MyStreamObject zip(wxString::FromUTF8(path));
    EXPECT_TRUE(zip.PutFile("a.txt", "new", 3));
  }
  bool ok = false;
  EXPECT_EQ(ReadZip(path, &ok)["a.txt"], "new");
}

// A full disk while the archive is written: the write fails, Finish reports
// it, and the old archive is untouched. Run in a child process, whose file
// size limit plays the full disk.
TEST(ZipTarget, AFailedWriteLeavesTheOldArchiveWhole) {
  std::string dir = testenv::MakeTempDir("zip");
  std::string path = dir + "/full.zip";
  std::ofstream(path) << "old archive";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    MyStreamObject zip(wxString::FromUTF8(path));
    std::mt19937 random(7);
    std::string noise(1 << 20, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    bool put = zip.PutFile("big.bin", noise.data(), noise.size());
    std::string error;
    bool finished = zip.Finish(&error);
    _exit(!put && !finished && !error.empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(testenv::ReadFile(path) == "old archive");
}

TEST(ZipTarget, AMissingFolderGivesAClosedTargetThatRefusesWrites) {
  MyStreamObject zip(wxString::FromUTF8(testenv::MakeTempDir("zip") + "/no/such/a.zip"));
  EXPECT_FALSE(zip.IsOpen());
  EXPECT_FALSE(zip.PutFile("a.txt", "x", 1));
  EXPECT_FALSE(zip.Finish());
}

}  // namespace
