/*
 * Parses directory listings into FolderEntry lists. An FTP LIST reply is read line by line against
 * the Unix, group-less Unix and Windows expressions, and an HTTP index page against the styles in
 * kIndexStyles; the first expression that matches is used. Expressions are compiled on first use
 * into m_compiled. Each compiled wxRegEx remembers its last match, so a Matches call must be
 * followed by Group or CharAfterGroup on the same index and line while m_lock is still held.
 * FillUnix, FillWindows and the date, time and size helpers turn column text into entry fields,
 * and a name that fails IsSafeEntryName drops its line with a trace.
 */
#include "folderHelper.h"

#include "FtpWorkerMessages.h"
#include "trace/TraceSystem.h"

#include <wx/log.h>
#include <wx/regex.h>
#include <wx/stopwatch.h>
#include <wx/tokenzr.h>

#include <cstdlib>
#include <string>

namespace {

// Advanced syntax, ignore case, newline-sensitive (wx 3.2 reads "advanced"
// as extended; PCRE2 accepts every construct these patterns use).
const int kRegexFlags = wxRE_ADVANCED | wxRE_ICASE | wxRE_NEWLINE;

// Indexed by the Pattern enum, so each text's position must stay in step with its enumerator.
// prepRegExp puts "(*UCP)" in front of the text before compiling it.
const wxString kPatterns[FolderHelper::PATTERN_COUNT] = {
    R"(^\s*$)",
    R"(([-rwxdtsStTl]{10})\s+(\d+)\s+([^\s]+)\s+([^\s]+)\s+(\d+)\s+([\w]{3})\s+(\d{1,4})\s+([\d:]+)\s+(.+?)\s*$)",
    R"(([0-9/-]+)[[:space:]]+([0-9:APM]+)[[:space:]]+([<DIR>0-9,.]+)[[:space:]]+([ [:graph:]]+)[[:space:]]*)",
    R"([<img]{4}[[:space:]]+[src="]{5}[ [:graph:]]+["]{1}[[:space:]]+[alt="]{5}([ [:graph:]]+)["/>]+[[:space:]]*[<a]{2}[[:space:]]+[href="]{6}([ [:graph:]]+)[[:space:]]*[">]{2}[ [:graph:]]+[[:space:]]*[</a>]{4}[[:space:]]+([0-9/-]+[[:alnum:]_]+[0-9/-]+)[[:space:]]+([0-9:]+)[[:space:]]+([0-9.,-]+))",
    R"([ [:graph:]]+[[:space:]]*[<img]{4}[[:space:]]+[src="]{5}[ [:graph:]]+["]{1}[[:space:]]+[alt="]{3}([ [:graph:]]+)["/>]+[</td>]{9}[<a]{2}[[:space:]]+[href="]{6}([ [:graph:]]+)[[:space:]]*[">]{2}[ [:graph:]]+[[:space:]]*[</a>]{4}[</td>align"rightlefcn= ]{23}([0-9/-]+[[:alnum:]_]+[0-9/-]+)[[:space:]]+([0-9:]+)[[:space:]]+[</td>align"rightlefcn= ]{23}[[:space:]]+([0-9.,-]+))",
    R"([ [:graph:]]+[[:space:]]*[<a]{2}[[:space:]]+[href="]{6}([ [:graph:]]+[[:space:]]*)[">]{2}[ [:graph:]]+[[:space:]]*[</a>][</td> clas="m]{19}([0-9/-]+[[:alnum:]_]+[0-9/-]+)[[:space:]]+([0-9:]+)[</td> clas="]{19}([0-9.,-]+)[ [:graph:]]+[[:space:]]*[</td> clas="]{19}([ [:graph:]]+)[[:space:]]*[</tdr>]{10})",
    R"([<img]{4}[[:space:]]+[src="]{5}[ [:graph:]]+["]{1}[[:space:]]+[alt="]{5}([ [:graph:]]{6})[[:space:]]+[ [:graph:]]+[[:space:]]*["/>]+[[:space:]]*[<a]{2}[[:space:]]+[href="]{6}([ [:graph:]]+)[[:space:]]*[">]{2}[ [:graph:]]+[[:space:]]*[</aA>]{4}[[:space:]]+([0-9/-]+[[:alnum:]_]+[0-9/-]+)[[:space:]]+([0-9:]+)[[:space:]]+([0-9.,-]+))",
    R"([<a]{2}[[:space:]]+[href="]{6}([ [:graph:]]+)[[:space:]]*[">]{2}[<img]{4}[[:space:]]+[src="]{5}[ [:graph:]]+["]{1}[[:space:]]+[alt="]{5}([ [:graph:]]{5})["/>]+[</a>]{4}[[:space:]][<a]{2}[[:space:]]+[href="]{6}[ [:graph:]]+[[:space:]]*[">]{2}[ [:graph:]]+[[:space:]]*[</a>]{4}[[:space:]]+([0-9/-]+[[:alnum:]_]+[0-9/-]+)[[:space:]]+([0-9:]+)[[:space:]]+([0-9.,-]+))",
    R"([<a]{2}[[:space:]]+[href="]{6}([ [:graph:]]+)[[:space:]]*[">]{2}[ [:graph:]]+[[:space:]]*[</a>]{4}[[:space:]]+([0-9/-]+[[:alnum:]_]+[0-9/-]+)[[:space:]]+([0-9:]+)[[:space:]]+([0-9.,-]+))",
    // The owner group was "(...)*" around a class that already repeats;
    // PCRE2 gives up on that nesting after its match limit (about 140 ms a
    // line) and never matches. One repetition gives the same groups; the
    // owner then keeps trailing blanks, which FillUnix trims.
    R"(([-rwxdtsStTl]{10})[[:space:]]+([0-9]+)[[:space:]]+([ [:graph:])(._-]+)[[:space:]]+([0-9]+)[[:space:]]+([[:alnum:]_]{3})[[:space:]]+([0-9]{1,4})[[:space:]]+([0-9:]+)[[:space:]]+([ [:graph:])(./_-]+)[[:space:]]*)",
};

// Names written to the trace for the expression a parse used last, indexed like kPatterns. The
// blank pattern is never reported, so its name is empty.
const char* const kPatternNames[FolderHelper::PATTERN_COUNT] = {
    "",        "RX_LINUX",         "RX_WINDOWS",    "RX_HTML",          "RX_HTMLTABLE", "RX_LIGHTTPD",
    "RX_HTML", "RX_APACHEIMGLINK", "RX_SIMPLELINK", "RX_LINUX_NO_GROUP"};

// The index-page styles in the order they are tried: which groups hold
// the link target, the icon text and the date (time and size follow it),
// and the icon text that marks a folder. The bare link has no icon: a
// trailing slash marks its folders.
struct IndexStyle {
  int pattern;
  size_t targetGroup, iconGroup, dateGroup;
  const char* folderMark;
};

// Tried from top to bottom and the first match wins, so a style whose pattern also fits another
// style's lines has to stay above it. The bare link's iconGroup of 0 is never read, because its
// folders are found by the trailing slash.
const IndexStyle kIndexStyles[] = {
    {FolderHelper::RX_APACHEIMGLINK, 1, 2, 3, "[DIR]"}, {FolderHelper::RX_HTML_ALT, 2, 1, 3, "[DIR]\""},
    {FolderHelper::RX_HTML, 2, 1, 3, "[DIR]\""},        {FolderHelper::RX_HTMLTABLE, 2, 1, 3, "=\"[DIR]\""},
    {FolderHelper::RX_LIGHTTPD, 1, 5, 2, "irectory"},   {FolderHelper::RX_SIMPLELINK, 1, 0, 2, ""},
};

// Reads the run of ASCII digits at the start of text and stops at the first other character:
// "4096" gives 4096, "12:34" gives 12, and text that starts without a digit gives 0. strtoull
// saturates a run too long for 64 bits at its largest value.
uint64_t LeadingNumber(const wxString& text) {
  std::string digits;
  for (wxUniChar c : text) {
    if (c < '0' || c > '9') break;
    digits += static_cast<char>(c.GetValue());
  }
  return digits.empty() ? 0 : std::strtoull(digits.c_str(), nullptr, 10);
}

// month is zero-based as in wxDateTime::Month (0 is January, 11 is December). The day is checked
// against that month's length in that year, so day 29 of month 1 passes only in a leap year.
bool IsValidLocal(int day, int month, int year, int hour, int minute) {
  if (month < 0 || month > 11 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59) return false;
  return day <= wxDateTime::GetNumberOfDays(static_cast<wxDateTime::Month>(month), year);
}

// Free-form date text into date (local time); a rejected text leaves date.
void ApplyDate(const wxString& text, wxDateTime& date, bool completeYear) {
  wxDateTime parsed;
  wxString::const_iterator end;
  if (!parsed.ParseDate(text, &end) || !parsed.IsValid()) return;
  // Broken down in local time so that the year can be corrected before the date is built again
  // from its fields.
  wxDateTime::Tm tm = parsed.GetTm(wxDateTime::Local);
  int year = tm.year;
  // Only FillWindows asks for this. A parsed year of 24 gets 2000 added and 87 gets 1900 added; a
  // four-digit year is above 99 and stays as it is.
  if (completeYear) {
    // Two-digit years of Windows listings.
    if (year >= 0 && year <= 49)
      year += 2000;
    else if (year >= 50 && year <= 99)
      year += 1900;
  }
  // A corrected year can turn the day into an impossible one, so the fields are checked again
  // before date is overwritten. On failure date keeps its earlier value.
  if (!IsValidLocal(tm.mday, tm.mon, year, tm.hour, tm.min)) return;
  date.Set(tm.mday, tm.mon, year, tm.hour, tm.min, tm.sec, 0);
}

// Time text ("08:15PM", "12:34") into the time of date; the date stays.
void ApplyTime(const wxString& text, wxDateTime& date) {
  // Without a valid date there is no day to put the time on, so the time text is ignored.
  if (!date.IsValid()) return;
  wxDateTime parsed;
  wxString::const_iterator end;
  if (!parsed.ParseTime(text, &end) || !parsed.IsValid()) return;
  // Only the day, month and year of date are kept. Hour, minute and second come from the parsed
  // text, so "08:15PM" gives 20:15:00.
  wxDateTime::Tm tm = date.GetTm(wxDateTime::Local);
  date.Set(tm.mday, tm.mon, tm.year, parsed.GetHour(wxDateTime::Local), parsed.GetMinute(wxDateTime::Local),
           parsed.GetSecond(wxDateTime::Local), 0);
}

// Index-page sizes: a number, scaled by a K, M or G right after it; "-"
// (a folder) and anything that is not a whole number leave 0.
uint64_t IndexSize(const wxString& number, wxUniChar unit) {
  if (number == "-") return 0;
  double value = 0;
  if (!number.ToCDouble(&value) || value < 0) return 0;
  // The unit is the character right after the number, as CharAfterGroup finds it. "1.5" with 'K'
  // gives 1536, "3" with 'M' gives 3145728, and any other unit, or 0, leaves the number as bytes.
  // The final cast cuts off any fraction.
  switch (static_cast<wxChar>(unit.GetValue())) {
    case 'K':
    case 'k':
      value *= 1024.0;
      break;
    case 'M':
    case 'm':
      value *= 1024.0 * 1024.0;
      break;
    case 'G':
    case 'g':
      value *= 1024.0 * 1024.0 * 1024.0;
      break;
    default:
      break;
  }
  return static_cast<uint64_t>(value);
}

// CR, LF and NUL are written as visible escapes so the refused name shows up in the trace as one
// readable line.
void RefuseName(const wxString& name) {
  wxString shown = name;
  shown.Replace("\r", "\\r");
  shown.Replace("\n", "\\n");
  shown.Replace(wxString(wxUniChar(0)), "\\0");
  TRACE_MSG(TS_WARNING, wxString::Format("Refused listing entry \"%s\": the name would leave its folder.", shown));
}

}  // namespace

// A function-local static is built only once, even when several threads make the first call at the
// same time (C++11).
FolderHelper* FolderHelper::getInstance() {
  // A constructor that throws leaves no instance; the next call tries again.
  static FolderHelper instance;
  return &instance;
}

wxString FolderHelper::PatternText(int index) {
  // An index outside the table gives an empty string instead of reading past the array.
  return index >= 0 && index < PATTERN_COUNT ? kPatterns[index] : wxString();
}

FolderHelper::FolderHelper() {
  static const char* const names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Month abbreviations map to zero-based numbers for FillUnix. The map compares case-sensitively,
  // so a month written in another case is not found and FillUnix then uses 0.
  for (int i = 0; i < 12; ++i) m_months[names[i]] = i;
  // prepRegExp writes m_compiled, which is only touched under m_lock. The blank-line pattern is
  // compiled here because every FTP line is tested against it first.
  std::lock_guard<std::mutex> hold(m_lock);
  prepRegExp(RX_BLANK);
}

bool FolderHelper::prepRegExp(int index) {
  // A cached index returns true even when its compile failed, because the failed wxRegEx is stored
  // as well. Matches checks IsValid, so such an expression still never matches.
  if (m_compiled.count(index)) return true;
  if (index < 0 || index >= PATTERN_COUNT) return false;
  std::unique_ptr<wxRegEx> expression(new wxRegEx);
  bool ok;
  {
    // Holds back wx's own error message for a bad pattern; the failure is reported through the
    // trace below instead.
    wxLogNull quiet;
    // POSIX classes such as [:graph:] cover every letter only with Unicode
    // properties on; without them PCRE2 refuses every non-ASCII name.
    ok = expression->Compile("(*UCP)" + kPatterns[index], kRegexFlags);
  }
  // Stored whether or not it compiled, so a broken pattern is compiled at most once per process.
  m_compiled[index] = std::move(expression);
  if (!ok) {
    TRACE_MSG(TS_ERROR, wxString::Format("Can't create RE number: %d!", index));
    return false;
  }
  return true;
}

// The caller holds m_lock. A true result leaves this line's match positions in the compiled
// expression for the Group and CharAfterGroup calls that follow.
bool FolderHelper::Matches(int index, const wxString& line) {
  if (!prepRegExp(index)) return false;
  wxRegEx& expression = *m_compiled[index];
  return expression.IsValid() && expression.Matches(line);
}

// Precondition: Matches returned true for this index and line, so the expression exists and holds
// the positions for this line.
wxString FolderHelper::Group(int index, const wxString& line, size_t group) {
  return m_compiled[index]->GetMatch(line, group);
}

wxUniChar FolderHelper::CharAfterGroup(int index, const wxString& line, size_t group) {
  size_t start = 0, length = 0;
  // GetMatch gives the start and length of the group within the last match. For a size group
  // covering "1.5" in "1.5K" the result is 'K'. A group that did not match, or one that ends the
  // line, gives 0.
  if (!m_compiled[index]->GetMatch(&start, &length, group)) return wxUniChar(0);
  size_t after = start + length;
  return after < line.length() ? line[after] : wxUniChar(0);
}

bool FolderHelper::FillUnix(int index, const wxString& line, const wxDateTime& now, FolderEntry& entry) {
  const bool noGroup = index == RX_LINUX_NO_GROUP;
  // Groups come in listing order: permissions, link count, owner, group (absent in the group-less
  // pattern), size, month, day, time or year, then name. g has to advance even past the link
  // count, which is not kept. The function always returns true.
  size_t g = 1;
  entry.SetPermissions(Group(index, line, g++));
  g++;  // link count
  wxString owner = Group(index, line, g++);
  if (noGroup) owner.Trim(true).Trim(false);
  entry.owner = owner;
  if (!noGroup) entry.group = Group(index, line, g++);
  entry.size = LeadingNumber(Group(index, line, g++));
  auto month = m_months.find(Group(index, line, g++));
  // A month name that is not in m_months gives 0.
  int monthNumber = month == m_months.end() ? 0 : month->second;
  int day = static_cast<int>(LeadingNumber(Group(index, line, g++)));
  wxString timeOrYear = Group(index, line, g++);
  entry.name = Group(index, line, g++);

  int year = 0, hour = 0, minute = 0;
  // Example: with now in month 5 (June), "Dec 3 14:07" has month 11, which is greater than 5, so
  // it gets the year before now's. "Mar 3 14:07" gets now's year.
  if (timeOrYear.Contains(":")) {
    hour = static_cast<int>(LeadingNumber(timeOrYear.Mid(0, 2)));
    minute = static_cast<int>(LeadingNumber(timeOrYear.Mid(3, 2)));
    // A time instead of a year: the entry is from the last twelve months.
    year = now.GetYear(wxDateTime::Local);
    if (monthNumber > static_cast<int>(now.GetMonth(wxDateTime::Local))) --year;
  } else {
    year = static_cast<int>(LeadingNumber(timeOrYear));
  }
  // A day or year of 0 means the column did not read as a number, and the entry's date is left
  // untouched. A date that reads but cannot exist, such as day 31 of month 3, makes the date
  // invalid.
  if (day != 0 && year != 0) {
    if (IsValidLocal(day, monthNumber, year, hour, minute))
      entry.date.Set(static_cast<wxDateTime::wxDateTime_t>(day), static_cast<wxDateTime::Month>(monthNumber), year,
                     static_cast<wxDateTime::wxDateTime_t>(hour), static_cast<wxDateTime::wxDateTime_t>(minute), 0, 0);
    else
      entry.date = wxInvalidDateTime;
  }
  return true;
}

void FolderHelper::FillWindows(const wxString& line, FolderEntry& entry) {
  // Group 1 is the date, group 2 the time, group 3 either "<DIR>" or the size, and group 4 the
  // name. The date has to be applied before the time, because ApplyTime needs a valid date to
  // attach the time to.
  ApplyDate(Group(RX_WINDOWS, line, 1), entry.date, true);
  ApplyTime(Group(RX_WINDOWS, line, 2), entry.date);
  wxString third = Group(RX_WINDOWS, line, 3);
  if (third == "<DIR>") {
    entry.SetPermissions("d---------");
  } else {
    entry.SetPermissions("----------");
    entry.size = LeadingNumber(third);
  }
  entry.name = Group(RX_WINDOWS, line, 4);
}

bool FolderHelper::parseFtp(const wxString& listing, FolderEntryList& entries, bool showHidden) {
  // The wall clock becomes the reference year for time-only entries; the overload below accepts
  // any reference.
  return parseFtp(listing, entries, showHidden, wxDateTime::Now());
}

bool FolderHelper::parseFtp(const wxString& listing, FolderEntryList& entries, bool showHidden, const wxDateTime& now) {
  std::lock_guard<std::mutex> hold(m_lock);
  return ParseFtpLocked(listing, entries, showHidden, now);
}

bool FolderHelper::ParseFtpLocked(const wxString& listing, FolderEntryList& entries, bool showHidden,
                                  const wxDateTime& now) {
  // The list is appended to and never cleared. An empty reply leaves it as it was and counts as
  // fully parsed.
  if (listing.empty()) {
    TRACE_MSG(TS_WARNING, "Empty buffer received.");
    return true;
  }
  // Failed matches must not reach the trace log through wxLog.
  wxLogNull quiet;
  TRACE_MSG(TS_VERBOSE, listing);
  wxStopWatch watch;
  int lines = 0, dropped = 0, unparsed = 0;
  size_t added = 0;
  wxString expressionName;

  // wxTOKEN_STRTOK drops empty tokens, so consecutive newlines produce no empty lines.
  wxStringTokenizer pieces(listing, "\n", wxTOKEN_STRTOK);
  while (pieces.HasMoreTokens()) {
    wxString line = pieces.GetNextToken();
    // Blank lines are skipped before the count is raised, so they never count as unparsed.
    if (Matches(RX_BLANK, line)) continue;
    ++lines;
    FolderEntry entry;
    bool unix = false;
    // The patterns are tried in this order, and the first match decides which columns FillUnix or
    // FillWindows read.
    if (Matches(RX_LINUX, line)) {
      expressionName = kPatternNames[RX_LINUX];
      FillUnix(RX_LINUX, line, now, entry);
      unix = true;
    } else if (Matches(RX_LINUX_NO_GROUP, line)) {
      expressionName = kPatternNames[RX_LINUX_NO_GROUP];
      FillUnix(RX_LINUX_NO_GROUP, line, now, entry);
      unix = true;
    } else if (Matches(RX_WINDOWS, line)) {
      expressionName = kPatternNames[RX_WINDOWS];
      FillWindows(line, entry);
    } else {
      // A heading such as "total 48" and a last line cut off by the
      // transfer are not counted.
      if (lines > 1 && pieces.HasMoreTokens()) ++unparsed;
      continue;
    }
    // Dot names are dropped only from Unix lines; a Windows name that starts with a dot is kept.
    if (unix && (entry.name == "." || entry.name == ".." || (!showHidden && entry.name.StartsWith(".")))) {
      ++dropped;
      continue;
    }
    // The check runs on entry.BaseName(), while the refusal trace shows the full name.
    if (!IsSafeEntryName(entry.BaseName())) {
      RefuseName(entry.name);
      ++dropped;
      continue;
    }
    entries.push_back(entry);
    ++added;
  }

  TRACE_MSG(TS_MESSAGE, wxString::Format("FTP parsing used expression: %s on %d lines in %d ms ", expressionName, lines,
                                         static_cast<int>(watch.Time())));
  if (unparsed > 0)
    TRACE_MSG(TS_VERBOSE, wxString::Format("Some lines could not be parsed in this buffer by parseFtp:\n%s", listing));
  // Warns only when lines were seen and not every one of them was dropped on purpose.
  if (added == 0 && lines > dropped) TRACE_MSG(TS_WARNING, "WARNING no directory lines matched, check RegEx.");
  // Only unparsed lines make the result false; dropped and refused lines do not.
  return unparsed == 0;
}

bool FolderHelper::parseHttp(const wxString& page, FolderEntryList& entries) {
  std::lock_guard<std::mutex> hold(m_lock);
  // Unlike parseFtp, the list is cleared first, so it holds only this page's entries.
  entries.clear();
  if (page.empty()) {
    TRACE_MSG(TS_WARNING, "Empty buffer received.");
    return true;
  }
  TRACE_MSG(TS_VERBOSE, page);
  // Only this thread's wx log output is held back while the lines are
  // matched; the trace log keeps running for every other thread.
  wxLogNull quiet;
  wxStopWatch watch;
  int lines = 0;
  wxString expressionName;

  wxStringTokenizer pieces(page, "\n", wxTOKEN_STRTOK);
  while (pieces.HasMoreTokens()) {
    wxString line = pieces.GetNextToken();
    // Every line counts here, blank ones included; the count only appears in the trace.
    ++lines;
    const IndexStyle* match = nullptr;
    for (const IndexStyle& candidate : kIndexStyles) {
      if (Matches(candidate.pattern, line)) {
        match = &candidate;
        break;
      }
    }
    if (!match) continue;
    const int style = match->pattern;
    const size_t targetGroup = match->targetGroup, iconGroup = match->iconGroup, dateGroup = match->dateGroup;
    const wxString folderMark = match->folderMark;
    expressionName = kPatternNames[style];

    wxString target = Group(style, line, targetGroup);
    // A target of exactly "/" is skipped in every style except the bare link.
    if (target == "/" && style != RX_SIMPLELINK) continue;
    FolderEntry entry;
    bool folder;
    if (style == RX_SIMPLELINK)
      folder = target.EndsWith("/");
    else
      folder = Group(style, line, iconGroup) == folderMark;
    entry.SetPermissions(folder ? "d---------" : "----------");
    // Apache's image-link style and lighttpd mark folders by the slash of
    // the link; the icon styles cut it only from folders.
    bool cutSlash =
        (style == RX_APACHEIMGLINK || style == RX_LIGHTTPD || style == RX_SIMPLELINK) ? target.EndsWith("/") : folder;
    // BeforeLast('/') drops the trailing slash, so "docs/" becomes "docs". With the icon styles, a
    // file's target is kept as it stands.
    entry.name = cutSlash ? target.BeforeLast('/') : target;
    // Date, time and size sit in consecutive groups starting at dateGroup. Two-digit years are not
    // completed here.
    ApplyDate(Group(style, line, dateGroup), entry.date, false);
    ApplyTime(Group(style, line, dateGroup + 1), entry.date);
    // The size group holds only the number; its unit letter is the character right after it.
    entry.size = IndexSize(Group(style, line, dateGroup + 2), CharAfterGroup(style, line, dateGroup + 2));
    if (!IsSafeEntryName(entry.name)) {
      RefuseName(entry.name);
      continue;
    }
    entries.push_back(entry);
  }

  TRACE_MSG(TS_MESSAGE, wxString::Format("HTTP parsing used expression: %s and on %d lines in %d ms ", expressionName,
                                         lines, static_cast<int>(watch.Time())));
  // When a non-empty page yields no entries, the result is false and the whole page goes to the
  // verbose trace.
  if (!entries.empty()) return true;
  TRACE_MSG(TS_WARNING, "FolderHelper::parseHttp: WARNING no directory lines matched, check RegEx");
  TRACE_MSG(TS_VERBOSE, wxString::Format("Buffer received in parseHttp was:\n%s", page));
  return false;
}

bool FolderHelper::findEntry(ftpWorkerMsg& job, const wxString& listing, bool setConflict, wxDateTime* remoteDate,
                             bool showHidden) {
  FolderEntryList entries;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // Parsed under the lock into a local list, so the search below runs without the lock. The
    // parse result is ignored, so unparsed lines do not make a lookup fail.
    ParseFtpLocked(listing, entries, showHidden, wxDateTime::Now());
  }
  // Set before the search so that a miss leaves CONFLICT_NO_FILE.
  if (setConflict) job.conflict = CONFLICT_NO_FILE;
  for (const FolderEntry& entry : entries) {
    // An exact, case-sensitive comparison; the first entry with that name wins, whether it is a
    // file or a folder.
    if (entry.name != job.remoteName) continue;
    if (setConflict) {
      // wxDateTime::GetValue gives milliseconds since the Unix epoch; -1 marks an unknown date.
      job.fileTime = entry.date.IsValid() ? entry.date.GetValue().GetValue() : -1;
      job.fileSize = static_cast<int64_t>(entry.size);
      job.conflict = CONFLICT_FILE_EXISTS;
    }
    if (remoteDate) *remoteDate = entry.date;
    return true;
  }
  return false;
}
