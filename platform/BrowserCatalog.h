// The web browsers installed for this user, found the way desktops find
// them: the desktop entries (".desktop" files) in the XDG applications
// folders, $XDG_DATA_HOME/applications first, then applications/ below each
// folder of $XDG_DATA_DIRS. An entry found earlier shadows an entry with the
// same desktop id later on.
//
// A browser is an entry of Type "Application" in the category "WebBrowser",
// not hidden (NoDisplay, Hidden), whose TryExec and Exec programs can be
// found. Exec is split into program and arguments by the desktop-entry
// quoting rules, never by a shell; the file field codes (%u, %U, %f, %F) mark
// where the file goes. The preview starts a browser with the page's file as
// its only argument, so entries whose Exec carries other arguments (a
// "flatpak run ..." line, "kfmclient openURL") are left out.
//
// Threads: any thread; reads the environment and the file system only.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace platform {

struct BrowserEntry {
  std::string id;       // desktop-file id, such as "firefox-esr.desktop"
  std::string name;     // display name (localized when the entry has one)
  std::string label;    // name, made unique among the browsers found
  std::string icon;     // an existing absolute file, or an icon-theme name
  std::string program;  // absolute path of the executable
};

// The applications folders in search order.
std::vector<std::string> ApplicationFolders();

// The keys of the "[Desktop Entry]" group (Name[de] is its own key). Other
// groups, comments and malformed lines are skipped; values are unescaped
// (\s \n \t \r \\).
std::map<std::string, std::string> ParseDesktopEntry(const std::string& text);

// Splits an Exec value into its arguments; false when its quoting is broken.
// Field codes stay in the result as they are.
bool SplitExec(const std::string& exec, std::vector<std::string>& argv);

// An absolute path to an executable file: name itself when it is absolute,
// else the first match on $PATH; "" when there is none.
std::string FindProgram(const std::string& name);

// The installed browsers, sorted by desktop id, with unique labels.
std::vector<BrowserEntry> FindInstalledBrowsers();

}  // namespace platform
