// The process-wide listing parser: turns the text of an FTP, FTPS or SFTP
// "LIST" reply and the index page of an HTTP server into FolderEntry lists.
//
// Listings are hard because nothing about them is standardised: every
// server prints its own columns, some leave out the group, Windows servers
// print a different layout altogether, dates come with a time (recent
// entries, the year has to be inferred) or a year, and a link carries its
// target in the name column. The parser therefore tries a fixed list of
// regular expressions per line (Unix, Unix without group, Windows) and
// keeps what the first matching one gives. Index pages are matched line by
// line against the known page styles (Apache fancy, table and icon-link
// styles, lighttpd, a bare link followed by date and size). The test table
// in tests/ftpworker/FolderHelperTest.cpp holds real lines of several
// servers with the entries they must give; add a line there for every
// server quirk met.
//
// A name that would leave its folder ("/", "\", NUL, CR, LF, "." or "..")
// never becomes an entry: the line is refused with a trace.
//
// Threads: one instance per process, made on first use (thread-safe). Each
// parse (and each findEntry) holds m_lock from taking the include-hidden
// flag to its last read of a match, because a compiled expression keeps
// the positions of its last match; the compiled table is filled under the
// same lock. Callers pass the include-hidden flag with the call.
#pragma once

#include "FolderEntry.h"

#include <wx/datetime.h>
#include <wx/string.h>

#include <map>
#include <memory>
#include <mutex>

class ftpWorkerMsg;
class wxRegEx;

class FolderHelper {
 public:
  // Indexes of the pattern table.
  enum Pattern {
    RX_BLANK = 0,
    RX_LINUX = 1,
    RX_WINDOWS = 2,
    RX_HTML = 3,
    RX_HTMLTABLE = 4,
    RX_LIGHTTPD = 5,
    RX_HTML_ALT = 6,
    RX_APACHEIMGLINK = 7,
    RX_SIMPLELINK = 8,
    RX_LINUX_NO_GROUP = 9,
    PATTERN_COUNT = 10
  };

  static FolderHelper* getInstance();

  // Makes sure the expression of the index is compiled; false when it does
  // not compile (it then never matches).
  bool prepRegExp(int index);

  // Appends one entry per recognised listing line; true when every line
  // that had to be recognised was. Entries named "." and ".." are dropped,
  // and so are other dot names unless showHidden. "now" (local time) is
  // the reference for the year of entries that show a time instead of a
  // year; by default the wall clock.
  bool parseFtp(const wxString& listing, FolderEntryList& entries, bool showHidden);
  bool parseFtp(const wxString& listing, FolderEntryList& entries, bool showHidden, const wxDateTime& now);
  // Empties the list and appends one entry per recognised index-page line;
  // true when the list holds an entry at the end (also for an empty page).
  bool parseHttp(const wxString& page, FolderEntryList& entries);

  // Looks the job's remoteName up in a listing (case-sensitive, first hit).
  // With setConflict the job's conflict becomes 2, and on a hit 4 with its
  // fileSize and fileTime (ms, -1 for an unknown date); remoteDate, when
  // given, receives the entry's date.
  bool findEntry(ftpWorkerMsg& job, const wxString& listing, bool setConflict, wxDateTime* remoteDate, bool showHidden);

  // The pattern text of an index, as compiled.
  static wxString PatternText(int index);

 private:
  FolderHelper();
  FolderHelper(const FolderHelper&) = delete;
  FolderHelper& operator=(const FolderHelper&) = delete;

  bool Matches(int index, const wxString& line);
  wxString Group(int index, const wxString& line, size_t group);
  // The character right after a group in the line, or 0.
  wxUniChar CharAfterGroup(int index, const wxString& line, size_t group);
  bool FillUnix(int index, const wxString& line, const wxDateTime& now, FolderEntry& entry);
  void FillWindows(const wxString& line, FolderEntry& entry);
  bool ParseFtpLocked(const wxString& listing, FolderEntryList& entries, bool showHidden, const wxDateTime& now);

  std::mutex m_lock;
  std::map<wxString, int> m_months;
  std::map<int, std::unique_ptr<wxRegEx>> m_compiled;
};
