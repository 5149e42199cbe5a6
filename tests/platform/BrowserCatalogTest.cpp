/*
 * Tests the browser catalog. FindInstalledBrowsers reads desktop entries from the folders
 * ApplicationFolders lists and reports id, label, program and icon for the browsers it keeps,
 * dropping hidden entries, other categories, and programs that are missing or not executable.
 * SplitExec and ParseDesktopEntry are checked on their own. The XDG, PATH and locale variables
 * steer every lookup; ScopedEnv sets them for a test and restores them when it ends.
 */
#include "platform/BrowserCatalog.h"

#include "TestEnv.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <sys/stat.h>

namespace fs = boost::filesystem;

namespace {

// Mode 0755 makes the script runnable; not-executable is written without it, so its entry must be
// dropped.
void Put(const std::string& path, const std::string& text, bool executable = false) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
  if (executable) chmod(path.c_str(), 0755);
}

// Sets an environment variable for the scope of a test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : m_name(name) {
    const char* old = std::getenv(name);
    m_had = old != nullptr;
    if (old) m_old = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (m_had)
      setenv(m_name, m_old.c_str(), 1);
    else
      unsetenv(m_name);
  }

 private:
  const char* m_name;
  std::string m_old;
  bool m_had = false;
};

// The trailing action group has its own Exec, /bin/false, which must never become the program.
std::string Entry(const std::string& name, const std::string& exec, const std::string& extra = "",
                  const std::string& categories = "Network;WebBrowser;") {
  return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\nCategories=" + categories +
         "\nIcon=web-browser\n" + extra + "\n[Desktop Action new-window]\nName=New Window\nExec=/bin/false\n";
}

TEST(BrowserCatalogTest, FindsTheBrowsersOfTheApplicationsFolders) {
  const std::string root = testenv::MakeTempDir("apps");
  const std::string bin = root + "/bin";
  for (const char* program : {"fakefox", "fakechrome", "fakesurf", "flatpak"})
    Put(bin + "/" + program, "#!/bin/sh\n", true);
  Put(root + "/my browser/run", "#!/bin/sh\n", true);
  Put(bin + "/not-executable", "x");

  const std::string user = root + "/user";
  const std::string system = root + "/system";
  const std::string apps = system + "/applications/";
  // Of these entries only fakefox, fakechrome, quoted, the subfolder's surf and localized are
  // expected; each other one breaks a rule such as NoDisplay, a missing program, no execute bit,
  // wrong category, a missing TryExec or an open quote.
  Put(apps + "fakefox.desktop", Entry("Fakefox", bin + "/fakefox %u"));
  Put(apps + "fakechrome.desktop", Entry("Fake Chrome", "fakechrome %U"));
  Put(apps + "quoted.desktop", Entry("Quoted", "\"" + root + "/my browser/run\" %u"));
  Put(apps + "org.flat.Browser.desktop", Entry("Flat", "flatpak run --branch=stable org.flat.Browser @@u %u @@"));
  Put(apps + "hidden.desktop", Entry("Hidden one", bin + "/fakefox %u", "NoDisplay=true"));
  Put(apps + "gone.desktop", Entry("Gone", bin + "/no-such-program %u"));
  Put(apps + "noexec.desktop", Entry("No exec", bin + "/not-executable %u"));
  Put(apps + "editor.desktop", Entry("Editor", bin + "/fakefox %F", "", "Utility;TextEditor;"));
  Put(apps + "tryexec.desktop", Entry("Try", bin + "/fakefox %u", "TryExec=missing-program"));
  Put(apps + "broken.desktop", Entry("Broken", "\"" + bin + "/fakefox %u"));
  // This shares the Name Fakefox, so both labels get their id without its suffix in brackets; the
  // subfolder's id joins folder and file with a dash.
  Put(apps + "kde4/surf.desktop", Entry("Fakefox", bin + "/fakesurf %u"));
  Put(apps + "localized.desktop", Entry("Surfer", bin + "/fakesurf", "Name[de]=Surfbrett"));
  // The user's own entry shadows the system one of the same id.
  Put(apps + "shadowed.desktop", Entry("Shadowed", bin + "/fakefox %u"));
  Put(user + "/applications/shadowed.desktop", Entry("Shadowed", bin + "/fakefox %u", "Hidden=true"));

  ScopedEnv dataHome("XDG_DATA_HOME", user);
  ScopedEnv dataDirs("XDG_DATA_DIRS", system + ":relative/ignored");
  ScopedEnv path("PATH", bin + ":/usr/bin:/bin");
  ScopedEnv lang("LANG", "de_DE.UTF-8");
  // LC_ALL and LC_MESSAGES are set empty, so LANG's de picks Name[de], giving Surfbrett.
  ScopedEnv lcAll("LC_ALL", "");
  ScopedEnv lcMessages("LC_MESSAGES", "");

  std::vector<std::string> seen;
  for (const platform::BrowserEntry& b : platform::FindInstalledBrowsers())
    seen.push_back(b.id + "|" + b.label + "|" + b.program + "|" + b.icon);
  // The list is ordered by id, and each program is a resolved absolute path without field codes.
  const std::vector<std::string> expected = {
      "fakechrome.desktop|Fake Chrome|" + bin + "/fakechrome|web-browser",
      "fakefox.desktop|Fakefox (fakefox)|" + bin + "/fakefox|web-browser",
      "kde4-surf.desktop|Fakefox (kde4-surf)|" + bin + "/fakesurf|web-browser",
      "localized.desktop|Surfbrett|" + bin + "/fakesurf|web-browser",
      "quoted.desktop|Quoted|" + root + "/my browser/run|web-browser",
  };
  EXPECT_EQ(expected, seen);
}

TEST(BrowserCatalogTest, NoBrowsersGiveAnEmptyList) {
  const std::string root = testenv::MakeTempDir("none");
  ScopedEnv dataHome("XDG_DATA_HOME", root + "/user");
  ScopedEnv dataDirs("XDG_DATA_DIRS", root + "/system");
  EXPECT_TRUE(platform::FindInstalledBrowsers().empty());
}

TEST(BrowserCatalogTest, ExecSplitting) {
  struct Case {
    const char* exec;
    bool ok;
    std::vector<std::string> argv;
  } cases[] = {
      {"/usr/bin/firefox %u", true, {"/usr/bin/firefox", "%u"}},
      {"  chromium   --incognito  %U ", true, {"chromium", "--incognito", "%U"}},
      {"\"/opt/My Browser/run\" %u", true, {"/opt/My Browser/run", "%u"}},
      {"\"a\\\"b\\\\c\\$d\\`e\"", true, {"a\"b\\c$d`e"}},
      {"run 100%%", true, {"run", "100%"}},
      {"\"unterminated", false, {}},
      {"", true, {}},
  };
  // Whitespace runs collapse, and quotes group. Inside quotes, a backslash escapes a quote,
  // backslash, dollar or backtick. %% becomes %, an open quote fails, and an empty line gives no
  // arguments; argv is compared only on success.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exec);
    std::vector<std::string> argv;
    EXPECT_EQ(c.ok, platform::SplitExec(c.exec, argv));
    if (c.ok) {
      EXPECT_EQ(c.argv, argv);
    }
  }
}

TEST(BrowserCatalogTest, DesktopEntryGroupsAndEscapes) {
  const auto entry = platform::ParseDesktopEntry(
      "# comment\n[Other]\nName=Wrong\n[Desktop Entry]\nName = Right\nComment=a\\sb\\nc\\\\d\nName=Later\n"
      "broken line\n[Desktop Action x]\nExec=no\n");
  EXPECT_EQ("Right", entry.at("Name"));
  EXPECT_EQ("a b\nc\\d", entry.at("Comment"));
  EXPECT_EQ(0u, entry.count("Exec"));
}

// Data home comes first, then each data dir in order; a trailing slash is dropped, so /b/ gives
// /b/applications.
TEST(BrowserCatalogTest, ApplicationFoldersInSearchOrder) {
  ScopedEnv dataHome("XDG_DATA_HOME", "/h/data");
  ScopedEnv dataDirs("XDG_DATA_DIRS", "/a:/b/");
  const std::vector<std::string> expected = {"/h/data/applications", "/a/applications", "/b/applications"};
  EXPECT_EQ(expected, platform::ApplicationFolders());
}

}  // namespace
