// The listing parsers: captured listings and index pages of real servers
// (tests/ftpworker/fixtures) with the entries each must give, single lines
// for the edge cases, hostile names, and parses from several threads.
#include "FtpWorkerMessages.h"
#include "TestEnv.h"
#include "folderHelper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// Dates of listings are local time: every test here runs in a fixed zone
// one hour east of UTC (no daylight saving), with a fixed "now".
class FixedZone {
 public:
  // Saves whether TZ was set and its value, then installs the new zone. tzset must follow setenv
  // so the C library's local-time conversions see the change. In a POSIX TZ string the offset is
  // added to local time to get UTC, so "LST-1" means local time is UTC plus one hour.
  explicit FixedZone(const char* zone) {
    const char* old = std::getenv("TZ");
    m_had = old != nullptr;
    if (old) m_old = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  // Puts TZ back as it was found: the old value is restored, or the variable is removed if it was
  // not set. tzset is called again so later tests convert with the original zone.
  ~FixedZone() {
    if (m_had)
      setenv("TZ", m_old.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  // Records whether TZ existed at construction; m_old holds its value only when it did.
  bool m_had = false;
  std::string m_old;
};

// Reads a fixture from the source tree as raw bytes and decodes them as UTF-8. A missing or empty
// file is a non-fatal failure, so the caller still gets a string and its own checks fail as well.
wxString Fixture(const std::string& name) {
  // Binary mode keeps each captured byte, including CR before LF, on platforms that would
  // otherwise translate line endings.
  std::ifstream in(testenv::SourceDir() + "/tests/ftpworker/fixtures/" + name, std::ios::binary);
  std::stringstream data;
  data << in.rdbuf();
  std::string bytes = data.str();
  EXPECT_FALSE(bytes.empty()) << name;
  return wxString::FromUTF8(bytes.data(), bytes.size());
}

// Builds a time in the process's local zone, which FixedZone sets. wxDateTime::Month counts from
// 0, hence mon - 1: Local(2026, 12, 12, 20, 0) is month index 11, the 12th, 2026, 20:00.
wxDateTime Local(int y, int mon, int d, int h = 0, int min = 0) {
  return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(d), static_cast<wxDateTime::Month>(mon - 1), y,
                    static_cast<wxDateTime::wxDateTime_t>(h), static_cast<wxDateTime::wxDateTime_t>(min));
}

// The reference time of the captures: shortly after they were made.
wxDateTime CaptureNow() { return Local(2026, 12, 12, 20, 0); }

// One entry as a parser should give it. The name is compared after UTF-8 decoding, and a y of 0
// skips the date check, as with the empty {} of lines that must give no entry.
struct Expected {
  const char* name;  // UTF-8
  bool folder;
  bool link;
  uint64_t size;
  int y, mon, d, h, min;  // y 0: not checked
};

// Linear search returning the first entry whose name matches exactly, case included, or nullptr.
const FolderEntry* FindByName(const FolderEntryList& list, const wxString& name) {
  for (const FolderEntry& e : list)
    if (e.name == name) return &e;
  return nullptr;
}

// The count check comes first, so extra or missing entries fail. Each expected entry is then found
// by name, so the order of the parser's output does not matter. ASSERT here leaves only this
// helper, not the calling test. Dates are compared as local-time strings to the minute, which
// ignores seconds and gives readable failure messages.
void ExpectEntries(const FolderEntryList& got, const std::vector<Expected>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (const Expected& w : want) {
    wxString name = wxString::FromUTF8(w.name);
    SCOPED_TRACE(w.name);
    const FolderEntry* e = FindByName(got, name);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->isFolder, w.folder);
    EXPECT_EQ(e->isLink, w.link);
    EXPECT_EQ(e->size, w.size);
    if (w.y) {
      ASSERT_TRUE(e->date.IsValid());
      EXPECT_EQ(e->date.Format("%Y-%m-%d %H:%M"), Local(w.y, w.mon, w.d, w.h, w.min).Format("%Y-%m-%d %H:%M"));
    }
  }
}

// What the captured tree gives in a Unix-style listing (see fixtures/README.md).
std::vector<Expected> UnixTree(bool withHtaccess) {
  // Entries listed with a time of day come out in 2026, the year of CaptureNow. Entries listed
  // with a year only come out at midnight. The link keeps its whole "name -> target" text and
  // counts as a folder; its size of 11 is what the listing gives for it.
  std::vector<Expected> v = {
      {"a b.txt", false, false, 2048, 2026, 12, 12, 19, 29},
      {"big.bin", false, false, 5368709120ULL, 2026, 12, 12, 19, 29},
      {"img", true, false, 4096, 2013, 1, 10, 0, 0},
      {"index.html", false, false, 1234, 2012, 11, 20, 0, 0},
      {"old stuff", true, false, 4096, 2013, 1, 10, 0, 0},
      {"public_html", true, false, 4096, 2026, 12, 12, 19, 29},
      {"style.css", false, false, 1536, 2026, 11, 22, 10, 15},
      {"www -> public_html", true, true, 11, 2026, 12, 12, 19, 29},
      {"\xC3\xBCmlaut.txt", false, false, 3000, 2026, 12, 12, 19, 29},
  };
  // .htaccess appears only for a listing that includes hidden names, parsed with showHidden set.
  // Otherwise it is filtered out.
  if (withHtaccess) v.push_back({".htaccess", false, false, 3, 2026, 12, 12, 19, 29});
  return v;
}

// The zone is a member, so every test body runs in the fixed zone, and the zone is restored when
// the fixture is destroyed.
class FolderHelperTest : public ::testing::Test {
 protected:
  FixedZone zone{"LST-1"};
  FolderHelper* helper = FolderHelper::getInstance();
};

// Each capture is parsed against the same "now", so time-only dates resolve to the same year for
// every server.
TEST_F(FolderHelperTest, CapturedServerListingsGiveTheTree) {
  struct Case {
    const char* file;
    bool showHidden;
    bool withHtaccess;
    // Owner and group of "img" as that server prints them; the group is empty for the listing
    // without a group column.
    const char* owner;
    const char* group;
  } cases[] = {
      {"listings/vsftpd_list.txt", false, false, "0", "0"},
      {"listings/vsftpd_list_a.txt", true, true, "0", "0"},
      {"listings/vsftpd_list_a.txt", false, false, "0", "0"},
      {"listings/pureftpd_list.txt", false, false, "0", "0"},
      {"listings/pureftpd_list_a.txt", true, true, "0", "0"},
      {"listings/proftpd_list.txt", false, false, "u", "0"},
      {"listings/pyftpdlib_list.txt", true, true, "root", "root"},
      {"listings/pyftpdlib_list.txt", false, false, "root", "root"},
      {"listings/openssh_sftp_list.txt", true, true, "root", "root"},
      {"listings/ls_no_group.txt", false, false, "root", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.showHidden ? " (hidden shown)" : ""));
    FolderEntryList entries;
    // A true result means no line inside the listing was left unparsed. A heading line or a
    // cut-off last line does not count against it.
    EXPECT_TRUE(helper->parseFtp(Fixture(c.file), entries, c.showHidden, CaptureNow()));
    ExpectEntries(entries, UnixTree(c.withHtaccess));
    const FolderEntry* img = FindByName(entries, "img");
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->owner, c.owner);
    EXPECT_EQ(img->group, c.group);
    EXPECT_EQ(img->permissions, "drwxr-xr-x");
  }
}

// DOS-style lines carry no permissions, so the parser fills a placeholder that marks only folders.
// Two-digit years are completed, 99 to 1999 and 13 to 2013. The 12-hour clock is converted, so
// 08:15PM gives 20:15. A <DIR> column gives a folder of size 0.
TEST_F(FolderHelperTest, WindowsListingGivesFoldersSizesAndCompletedYears) {
  FolderEntryList entries;
  EXPECT_TRUE(helper->parseFtp(Fixture("listings/iis_style_sample.txt"), entries, false, CaptureNow()));
  ExpectEntries(entries, {
                             {"images", true, false, 0, 2013, 12, 31, 20, 15},
                             {"a.txt", false, false, 512, 1999, 1, 2, 9, 0},
                             {"index.html", false, false, 1234, 2012, 11, 20, 0, 0},
                             {"old stuff", true, false, 0, 2020, 10, 5, 11, 47},
                             {"big.bin", false, false, 5368709120ULL, 2021, 3, 1, 19, 5},
                         });
  EXPECT_EQ(FindByName(entries, "images")->permissions, "d---------");
  EXPECT_EQ(FindByName(entries, "a.txt")->permissions, "----------");
}

// Lines are fed one at a time. With CaptureNow in December, time-only dates in March and January
// stay in 2026. The 5368709120-byte size exceeds 32 bits, and the trailing CR must not end up in
// the name.
TEST_F(FolderHelperTest, SingleLines) {
  struct Case {
    const char* line;
    bool parsed;  // gives an entry
    Expected want;
  } cases[] = {
      {"drwxr-xr-x 2 web web 4096 Mar 3 10:15 img", true, {"img", true, false, 4096, 2026, 3, 3, 10, 15}},
      {"-rw-r--r-- 1 web web 1234 Nov 20 2012 a.html", true, {"a.html", false, false, 1234, 2012, 11, 20, 0, 0}},
      {"lrwxrwxrwx 1 u g 11 Jan 5 12:00 www -> public_html",
       true,
       {"www -> public_html", true, true, 11, 2026, 1, 5, 12, 0}},
      {"-rw-r--r-- 1 u g 5368709120 Dec 1 2020 huge.iso\r",
       true,
       {"huge.iso", false, false, 5368709120ULL, 2020, 12, 1, 0, 0}},
      // No group column (the repaired no-group pattern); owner trimmed.
      {"-rw-r--r-- 1 ftp 2048 Jan 5 12:00 nogroup.txt", true, {"nogroup.txt", false, false, 2048, 2026, 1, 5, 12, 0}},
      {"-rw-r--r--   1 ftp        77 Jan  5  2011 spaced.txt",
       true,
       {"spaced.txt", false, false, 77, 2011, 1, 5, 0, 0}},
      // Blanks around a name are taken for column padding.
      {"-rw-r--r-- 1 u g 1 Jan 5 12:00  lead.txt  ", true, {"lead.txt", false, false, 1, 2026, 1, 5, 12, 0}},
      {"01-02-99  09:00AM  512 a.txt", true, {"a.txt", false, false, 512, 1999, 1, 2, 9, 0}},
      {"12-31-13  08:15PM       <DIR>          images", true, {"images", true, false, 0, 2013, 12, 31, 20, 15}},
      {"total 48", false, {}},
      {"garbage that no server prints", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    FolderEntryList entries;
    // The result is ignored here: only whether an entry came out counts.
    helper->parseFtp(wxString::FromUTF8(c.line), entries, false, CaptureNow());
    if (!c.parsed) {
      EXPECT_TRUE(entries.empty());
      continue;
    }
    ExpectEntries(entries, {c.want});
  }
}

// "." and ".." never become entries, even with hidden names shown; .htaccess appears only when
// they are shown. Entries keep the listing's order, so shown[0] is .htaccess.
TEST_F(FolderHelperTest, DotEntriesAndHiddenNames) {
  const wxString listing =
      "drwxr-xr-x 2 u g 4096 Jan 5 12:00 .\n"
      "drwxr-xr-x 2 u g 4096 Jan 5 12:00 ..\n"
      "-rw-r--r-- 1 u g 10 Jan 5 12:00 .htaccess\n"
      "-rw-r--r-- 1 u g 10 Jan 5 12:00 index.html\n";
  FolderEntryList hidden, shown;
  EXPECT_TRUE(helper->parseFtp(listing, hidden, false, CaptureNow()));
  ASSERT_EQ(hidden.size(), 1u);
  EXPECT_EQ(hidden[0].name, "index.html");
  EXPECT_TRUE(helper->parseFtp(listing, shown, true, CaptureNow()));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].name, ".htaccess");
}

// A time-only line has no year. A month later than now's is taken as last year: Dec 24 seen on Jan
// 5 2027 gives 2026. The same or an earlier month gives this year, so Jan 3 gives 2027.
TEST_F(FolderHelperTest, YearOfTimeStampedEntriesFollowsNow) {
  const wxString listing =
      "-rw-r--r-- 1 u g 1 Dec 24 10:00 dec.txt\n"
      "-rw-r--r-- 1 u g 1 Jan 3 10:00 jan.txt\n";
  FolderEntryList inJanuary;
  helper->parseFtp(listing, inJanuary, false, Local(2027, 1, 5, 12, 0));
  ASSERT_EQ(inJanuary.size(), 2u);
  EXPECT_EQ(inJanuary[0].date.GetYear(), 2026);  // a later month: last year
  EXPECT_EQ(inJanuary[1].date.GetYear(), 2027);  // the same month: this year
  // Local time: 10:00 one hour east of UTC is 09:00 UTC.
  EXPECT_EQ(inJanuary[1].date.GetHour(wxDateTime::UTC), 9);
}

// Impossible dates still give an entry, but with an invalid date: Feb 31 does not exist, and 25:61
// is out of range.
TEST_F(FolderHelperTest, ImpossibleDatesGiveAnInvalidDate) {
  FolderEntryList entries;
  helper->parseFtp("-rw-r--r-- 1 u g 1 Feb 31 2020 bad.txt\n-rw-r--r-- 1 u g 1 Feb 3 25:61 late.txt\n", entries, false,
                   CaptureNow());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_FALSE(entries[0].date.IsValid());
  EXPECT_FALSE(entries[1].date.IsValid());
}

// parseFtp appends to the list it is given and does not clear it. A bad middle line makes it
// return false, but the lines around that line are still kept.
TEST_F(FolderHelperTest, UnparsedLinesCountOnlyInsideTheListing) {
  FolderEntryList entries;
  // A heading and a cut-off last line are expected; a bad middle line is not.
  EXPECT_TRUE(
      helper->parseFtp("total 8\n-rw-r--r-- 1 u g 1 Jan 5 2020 a\n-rw-r--r-- 1 u", entries, false, CaptureNow()));
  EXPECT_EQ(entries.size(), 1u);
  EXPECT_FALSE(
      helper->parseFtp("total 8\n-rw-r--r-- 1 u g 1 Jan 5 2020 b\nnonsense\n"
                       "-rw-r--r-- 1 u g 1 Jan 5 2020 c\n",
                       entries, false, CaptureNow()));
  // Appended after the first call's entry; the lines around the bad one count.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "a");
  EXPECT_EQ(entries[2].name, "c");
  FolderEntryList none;
  // Empty input gives true with no entries. The call leaves "now" to its default.
  EXPECT_TRUE(helper->parseFtp("", none, false));
  EXPECT_TRUE(none.empty());
}

// Names that would leave their folder must never become entries, whatever
// the server sends.
TEST_F(FolderHelperTest, HostileNamesAreRefused) {
  const wxString listing =
      "-rw-r--r-- 1 u g 1 Jan 5 2020 ../../etc/passwd\n"
      "-rw-r--r-- 1 u g 1 Jan 5 2020 a/b.txt\n"
      "-rw-r--r-- 1 u g 1 Jan 5 2020 back\\slash.txt\n"
      "-rw-r--r-- 1 u g 1 Jan 5 2020 cr\rinside.txt\n"
      "drwxr-xr-x 2 u g 1 Jan 5 2020 /abs\n"
      "lrwxrwxrwx 1 u g 1 Jan 5 2020 ok -> /etc\n"
      "lrwxrwxrwx 1 u g 1 Jan 5 2020 .. -> /etc\n"
      "01-02-99  09:00AM  512 ..\\win.txt\n"
      "-rw-r--r-- 1 u g 1 Jan 5 2020 fine.txt\n";
  FolderEntryList entries;
  helper->parseFtp(listing, entries, true, CaptureNow());
  ASSERT_EQ(entries.size(), 2u);
  // A link's target may be anywhere; its own name is what counts.
  EXPECT_EQ(entries[0].name, "ok -> /etc");
  // name keeps the link text whole; BaseName gives the part before the arrow.
  EXPECT_EQ(entries[0].BaseName(), "ok");
  EXPECT_EQ(entries[1].name, "fine.txt");
}

// On a match, findEntry sets conflict, fileSize and fileTime, the latter as wxDateTime's
// millisecond value. It also writes the date to when when a pointer is given. On a miss it returns
// false, marks CONFLICT_NO_FILE and sets the size to 0. A null when is accepted.
TEST_F(FolderHelperTest, FindEntryRecordsConflictSizeAndTime) {
  ftpWorkerMsg job(1, nullptr, 0);
  job.remoteName = "a.html";
  const wxString listing = "-rw-r--r-- 1 web web 1234 Nov 20 2012 a.html\n-rw-r--r-- 1 web web 9 Nov 20 2012 b.html\n";
  wxDateTime when;
  EXPECT_TRUE(helper->findEntry(job, listing, true, &when, false));
  EXPECT_EQ(job.conflict, CONFLICT_FILE_EXISTS);
  EXPECT_EQ(job.fileSize, 1234);
  EXPECT_EQ(job.fileTime, Local(2012, 11, 20).GetValue().GetValue());
  EXPECT_EQ(when, Local(2012, 11, 20));

  ftpWorkerMsg missing(2, nullptr, 0);
  missing.remoteName = "A.HTML";  // names compare case-sensitively
  EXPECT_FALSE(helper->findEntry(missing, listing, true, nullptr, false));
  EXPECT_EQ(missing.conflict, CONFLICT_NO_FILE);
  EXPECT_EQ(missing.fileSize, 0);
}

// Index entries keep the href's percent-encoding as their name. Folders get size 0, and a link
// shows up as a plain folder. Apache prints rounded sizes, so its numbers can differ from the
// exact byte counts nginx prints, for example 1228 against 1234.
TEST_F(FolderHelperTest, CapturedIndexPages) {
  const std::vector<Expected> apacheFancy = {
      {".htaccess", false, false, 3, 2026, 12, 12, 19, 29},
      {"a%20b.txt", false, false, 2048, 2026, 12, 12, 19, 29},
      {"big.bin", false, false, 5368709120ULL, 2026, 12, 12, 19, 29},
      {"img", true, false, 0, 2013, 1, 10, 12, 34},
      {"index.html", false, false, 1228, 2012, 11, 20, 0, 0},
      {"old%20stuff", true, false, 0, 2013, 1, 10, 12, 34},
      {"public_html", true, false, 0, 2026, 12, 12, 19, 29},
      {"style.css", false, false, 1536, 2026, 11, 22, 10, 15},
      {"www", true, false, 0, 2026, 12, 12, 19, 29},
      {"%c3%bcmlaut.txt", false, false, 2969, 2026, 12, 12, 19, 29},
  };
  std::vector<Expected> lighttpd;
  for (Expected e : apacheFancy) {
    if (std::string(e.name) == ".htaccess") continue;  // lighttpd hides dot files
    if (std::string(e.name) == "%c3%bcmlaut.txt") e.name = "%C3%BCmlaut.txt";
    lighttpd.push_back(e);
  }
  std::vector<Expected> nginx;
  for (Expected e : lighttpd) {
    // nginx prints plain byte counts.
    if (!e.folder)
      e.size = std::string(e.name) == "a%20b.txt"    ? 2048
               : std::string(e.name) == "big.bin"    ? 5368709120ULL
               : std::string(e.name) == "index.html" ? 1234
               : std::string(e.name) == "style.css"  ? 1536
                                                     : 3000;
    nginx.push_back(e);
  }
  struct Case {
    const char* file;
    bool result;
    std::vector<Expected> want;
  } cases[] = {
      {"index/apache_fancy_index.html", true, apacheFancy},
      {"index/apache_links_index.html", true, apacheFancy},
      {"index/lighttpd_index.html", true, lighttpd},
      {"index/nginx_index.html", true, nginx},
      // Neither style is among the known ones: Apache 2.4 pads the name
      // cell of its table, Python's page has no dates or sizes.
      {"index/apache_table_index.html", false, {}},
      {"index/python_http_server_index.html", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The list starts with three entries to show that parseHttp empties it first, unlike parseFtp.
    FolderEntryList entries(3);  // emptied by the parser
    // Pages of an unknown style give false and no entries.
    EXPECT_EQ(helper->parseHttp(Fixture(c.file), entries), c.result);
    ExpectEntries(entries, c.want);
    for (const FolderEntry& e : entries) {
      // Index pages carry no permissions or owner. The placeholder depends only on isFolder.
      EXPECT_EQ(e.permissions, e.isFolder ? "d---------" : "----------");
      EXPECT_TRUE(e.owner.empty());
    }
  }
}

// Sizes with K or M are multiplied by 1024: 12K gives 12288 and 2M gives 2 × 1024 × 1024 =
// 2097152. A size with a comma gives 0 but still an entry. Both day-month-year and year-month-day
// dates are read. Links to "/", "../", an absolute path or through ".." give no entry.
TEST_F(FolderHelperTest, IndexPageLines) {
  struct Case {
    const char* line;
    bool parsed;
    Expected want;
  } cases[] = {
      // The old Apache table, without padding in the name cell.
      {"<tr><td valign=\"top\"><img src=\"/icons/folder.gif\" alt=\"[DIR]\"></td><td><a href=\"photos/\">"
       "photos/</a></td><td align=\"right\">10-Jan-2013 12:34  </td><td align=\"right\">  - </td></tr>",
       true,
       {"photos", true, false, 0, 2013, 1, 10, 12, 34}},
      {"<tr><td valign=\"top\"><img src=\"/icons/text.gif\" alt=\"[TXT]\"></td><td><a href=\"a.txt\">"
       "a.txt</a></td><td align=\"right\">10-Jan-2013 12:34  </td><td align=\"right\"> 12K</td></tr>",
       true,
       {"a.txt", false, false, 12288, 2013, 1, 10, 12, 34}},
      {"<img src=\"/icons/folder.gif\" alt=\"[DIR]\"> <a href=\"photos/\">photos/</a> 10-Jan-2013 12:34 -",
       true,
       {"photos", true, false, 0, 2013, 1, 10, 12, 34}},
      {"<a href=\"big.iso\">big.iso</a>   2013-Jan-10 12:34  2M",
       true,
       {"big.iso", false, false, 2097152, 2013, 1, 10, 12, 34}},
      {"<a href=\"plain.bin\">plain.bin</a>   10-Jan-2013 12:34  1234",
       true,
       {"plain.bin", false, false, 1234, 2013, 1, 10, 12, 34}},
      {"<a href=\"comma.bin\">comma.bin</a>   10-Jan-2013 12:34  1,234",
       true,
       {"comma.bin", false, false, 0, 2013, 1, 10, 12, 34}},
      // Links that lead out of the folder.
      {"<a href=\"/\">Parent</a>   10-Jan-2013 12:34  -", false, {}},
      {"<a href=\"../\">../</a>   10-Jan-2013 12:34  -", false, {}},
      {"<a href=\"/etc/passwd\">x</a>   10-Jan-2013 12:34  1", false, {}},
      {"<a href=\"a/../../b\">x</a>   10-Jan-2013 12:34  1", false, {}},
      {"<img src=\"/icons/back.gif\" alt=\"[DIR]\"> <a href=\"/\">Parent Directory</a> 10-Jan-2013 12:34 -", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    FolderEntryList entries;
    EXPECT_EQ(helper->parseHttp(wxString::FromUTF8(c.line), entries), c.parsed);
    if (c.parsed)
      ExpectEntries(entries, {c.want});
    else
      EXPECT_TRUE(entries.empty());
  }
  // Even empty input clears the two starting entries and returns true.
  FolderEntryList entries(2);
  EXPECT_TRUE(helper->parseHttp("", entries));
  EXPECT_TRUE(entries.empty());
}

// Every parse holds the parser for its whole run: parses from several
// threads at once give the same entries as one at a time.
TEST_F(FolderHelperTest, ParsesFromSeveralThreadsDoNotDisturbEachOther) {
  const wxString listing = Fixture("listings/vsftpd_list_a.txt");
  const wxString page = Fixture("index/nginx_index.html");
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        FolderEntryList entries;
        if (t % 2 == 0) {
          bool hidden = (i % 2) == 0;
          if (!helper->parseFtp(listing, entries, hidden, CaptureNow()) || entries.size() != (hidden ? 10u : 9u))
            ++failures;
        } else if (!helper->parseHttp(page, entries) || entries.size() != 9u) {
          ++failures;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
