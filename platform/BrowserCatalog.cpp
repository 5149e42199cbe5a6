/*
 * Finds the web browsers installed as desktop entries. ApplicationFolders lists the applications
 * folders in search order (the user's data home first, then each data dir), ListEntries collects
 * every .desktop file below them with its desktop id, and FindInstalledBrowsers keeps the first
 * file found for each id. It then parses that file's [Desktop Entry] group and keeps visible
 * applications in the WebBrowser category whose Exec line splits into a program found on disk plus
 * nothing but field codes. The result is ordered by id, and each entry gets a label that tells
 * apart entries sharing a name.
 */
#include "BrowserCatalog.h"

#include "Paths.h"
#include "SafeFile.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>

#include <unistd.h>

namespace fs = boost::filesystem;

namespace platform {

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// Empty items are dropped, so "a::b:" gives ["a", "b"], and callers may index an item's first
// character.
std::vector<std::string> SplitList(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::string item;
  std::istringstream in(text);
  while (std::getline(in, item, separator))
    if (!item.empty()) out.push_back(item);
  return out;
}

// Leading spaces and tabs are cut, and trailing spaces, tabs and carriage returns too, so "  a\r"
// gives "a"; text of only blanks gives an empty string.
std::string Trim(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return std::string();
  const auto end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

std::string Unescape(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char next = value[++i];
    switch (next) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        out += '\\';
        out += next;
        break;
    }
  }
  return out;
}

bool IsTrue(const std::map<std::string, std::string>& entry, const char* key) {
  const auto it = entry.find(key);
  return it != entry.end() && it->second == "true";
}

bool ListHas(const std::map<std::string, std::string>& entry, const char* key, const std::string& item) {
  const auto it = entry.find(key);
  if (it == entry.end()) return false;
  for (const std::string& part : SplitList(it->second, ';'))
    if (part == item) return true;
  return false;
}

// Name[ll_CC], then Name[ll], then Name, from LC_ALL, LC_MESSAGES or LANG.
std::string LocalizedName(const std::map<std::string, std::string>& entry) {
  std::string locale = Env("LC_ALL");
  if (locale.empty()) locale = Env("LC_MESSAGES");
  if (locale.empty()) locale = Env("LANG");
  // Only the part before any encoding or modifier counts: "de_AT.UTF-8" gives the keys
  // Name[de_AT], Name[de], Name, tried in that order. An empty value falls through to the next
  // key.
  locale = locale.substr(0, locale.find_first_of(".@"));
  std::vector<std::string> keys;
  if (!locale.empty() && locale != "C" && locale != "POSIX") {
    keys.push_back("Name[" + locale + "]");
    const auto underscore = locale.find('_');
    if (underscore != std::string::npos) keys.push_back("Name[" + locale.substr(0, underscore) + "]");
  }
  keys.push_back("Name");
  for (const std::string& key : keys) {
    const auto it = entry.find(key);
    if (it != entry.end() && !it->second.empty()) return it->second;
  }
  return std::string();
}

// These codes take the file or address to open; they are allowed in Exec but add no argument of
// their own.
bool IsFileCode(const std::string& arg) { return arg == "%u" || arg == "%U" || arg == "%f" || arg == "%F"; }

// Codes that expand to nothing here (deprecated ones, icon, name, location).
bool IsOtherCode(const std::string& arg) {
  static const std::set<std::string> codes = {"%i", "%c", "%k", "%d", "%D", "%n", "%N", "%v", "%m"};
  return codes.count(arg) > 0;
}

std::string ReadFile(const std::string& path) {
  std::string content;
  ReadWholeFile(path, content);
  return content;
}

// Every ".desktop" below folder, with its desktop id ("kde4/x.desktop" has
// the id "kde4-x.desktop").
void ListEntries(const std::string& folder, std::vector<std::pair<std::string, std::string>>& out) {
  boost::system::error_code ec;
  if (!fs::is_directory(folder, ec)) return;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
  // The walk skips folders it may not read; any other error ends it, keeping what was already
  // found.
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    if (path.extension() != ".desktop" || !fs::is_regular_file(path, ec)) continue;
    // The path below folder with '/' turned to '-', so that the same file in a deeper folder still
    // gets a different id.
    std::string id = path.lexically_relative(folder).generic_string();
    std::replace(id.begin(), id.end(), '/', '-');
    out.emplace_back(id, path.string());
  }
}

}  // namespace

std::vector<std::string> ApplicationFolders() {
  std::vector<std::string> folders;
  std::string dataHome = Env("XDG_DATA_HOME");
  // An unset or relative XDG_DATA_HOME falls back to ~/.local/share.
  if (dataHome.empty() || dataHome[0] != '/') dataHome = HomeFolder() + "/.local/share";
  folders.push_back(dataHome + "/applications");
  std::string dataDirs = Env("XDG_DATA_DIRS");
  // This default applies only when XDG_DATA_DIRS is unset or empty.
  if (dataDirs.empty()) dataDirs = "/usr/local/share:/usr/share";
  for (std::string dir : SplitList(dataDirs, ':')) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // Trailing slashes are dropped first, so "/usr/share/" gives "/usr/share/applications";
    // relative entries are skipped.
    if (dir[0] == '/') folders.push_back(dir + "/applications");
  }
  return folders;
}

std::map<std::string, std::string> ParseDesktopEntry(const std::string& text) {
  std::map<std::string, std::string> entry;
  bool inGroup = false;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    if (trimmed[0] == '[') {
      // Only the [Desktop Entry] group is read: any later group header ends it, and keys before it
      // are ignored.
      inGroup = trimmed == "[Desktop Entry]";
      continue;
    }
    if (!inGroup) continue;
    const auto equals = trimmed.find('=');
    // Lines without '=' are ignored. Localised keys such as Name[de] stay whole keys, and values
    // are trimmed before they are unescaped.
    if (equals == std::string::npos) continue;
    const std::string key = Trim(trimmed.substr(0, equals));
    if (key.empty() || entry.count(key)) continue;  // the first value counts
    entry[key] = Unescape(Trim(trimmed.substr(equals + 1)));
  }
  return entry;
}

// Splits on spaces and tabs outside quotes, so "\"/opt/my app/run\" %U" gives ["/opt/my app/run",
// "%U"]. "%%" becomes '%', and "" makes an empty argument. An unclosed quote returns false.
bool SplitExec(const std::string& exec, std::vector<std::string>& argv) {
  argv.clear();
  std::string current;
  bool inArgument = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (c == '"') {
      // A quoted argument: \" \` \$ and \\ stand for the character itself.
      inArgument = true;
      bool closed = false;
      for (++i; i < exec.size(); ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size() && std::string("\"`$\\").find(exec[i + 1]) != std::string::npos) {
          current += exec[++i];
        } else if (exec[i] == '"') {
          closed = true;
          break;
        } else {
          current += exec[i];
        }
      }
      if (!closed) return false;
    } else if (c == ' ' || c == '\t') {
      if (inArgument) argv.push_back(current);
      current.clear();
      inArgument = false;
    } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
      current += '%';
      ++i;
      inArgument = true;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) argv.push_back(current);
  return true;
}

// An absolute name must be an executable regular file. A bare name is looked up in each absolute
// PATH entry in order, and the first executable match wins. Empty when nothing is found.
std::string FindProgram(const std::string& name) {
  if (name.empty()) return std::string();
  auto executable = [](const std::string& path) {
    boost::system::error_code ec;
    return fs::is_regular_file(path, ec) && access(path.c_str(), X_OK) == 0;
  };
  if (name[0] == '/') return executable(name) ? name : std::string();
  if (name.find('/') != std::string::npos) return std::string();  // relative paths are not searched
  for (const std::string& dir : SplitList(Env("PATH"), ':')) {
    // SplitList never yields an empty entry, so the first character is always there; relative PATH
    // entries are skipped.
    if (dir[0] != '/') continue;
    const std::string candidate = dir + "/" + name;
    if (executable(candidate)) return candidate;
  }
  return std::string();
}

std::vector<BrowserEntry> FindInstalledBrowsers() {
  std::vector<std::pair<std::string, std::string>> found;
  for (const std::string& folder : ApplicationFolders()) ListEntries(folder, found);

  std::map<std::string, BrowserEntry> byId;
  std::set<std::string> seen;
  for (const auto& item : found) {
    // The first folder that has an id decides, even when its entry is
    // hidden: that is how a user turns a system entry off.
    if (!seen.insert(item.first).second) continue;
    const std::map<std::string, std::string> entry = ParseDesktopEntry(ReadFile(item.second));
    const auto type = entry.find("Type");
    // Links, folders and entries with no Type are not applications and are skipped.
    if (type == entry.end() || type->second != "Application") continue;
    if (IsTrue(entry, "NoDisplay") || IsTrue(entry, "Hidden")) continue;
    if (!ListHas(entry, "Categories", "WebBrowser")) continue;
    const auto tryExec = entry.find("TryExec");
    // An entry whose TryExec program is missing names an uninstalled program.
    if (tryExec != entry.end() && FindProgram(tryExec->second).empty()) continue;
    const auto exec = entry.find("Exec");
    std::vector<std::string> argv;
    if (exec == entry.end() || !SplitExec(exec->second, argv) || argv.empty()) continue;
    // The program and at most the file's field code.
    std::vector<std::string> rest;
    for (size_t k = 1; k < argv.size(); ++k)
      if (!IsFileCode(argv[k]) && !IsOtherCode(argv[k])) rest.push_back(argv[k]);
    // Any other argument, such as a "--new-window" flag, rules the entry out.
    if (!rest.empty()) continue;
    BrowserEntry browser;
    browser.id = item.first;
    browser.name = LocalizedName(entry);
    // Resolves argv[0] to a full path; an entry whose program is not found is dropped on the next
    // line.
    browser.program = FindProgram(argv[0]);
    if (browser.name.empty() || browser.program.empty()) continue;
    const auto icon = entry.find("Icon");
    if (icon != entry.end()) browser.icon = icon->second;
    // The key is the id: because byId is ordered, the result comes back sorted by id, not by
    // folder.
    byId[browser.id] = browser;
  }

  std::vector<BrowserEntry> browsers;
  std::map<std::string, int> nameCount;
  // Counts the entries per name, so the next loop labels only the names that occur more than once.
  for (const auto& item : byId) ++nameCount[item.second.name];
  for (auto& item : byId) {
    BrowserEntry b = item.second;
    // Two entries with one name would share a menu entry and a list key.
    b.label = b.name;
    if (nameCount[b.name] > 1) {
      std::string stem = b.id;
      // The ".desktop" ending is cut only when something precedes it, so "firefox-esr.desktop"
      // named "Firefox" is labelled "Firefox (firefox-esr)".
      if (stem.size() > 8 && stem.compare(stem.size() - 8, 8, ".desktop") == 0) stem.erase(stem.size() - 8);
      b.label = b.name + " (" + stem + ")";
    }
    browsers.push_back(b);
  }
  return browsers;
}

}  // namespace platform
