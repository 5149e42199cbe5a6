// A new user's first minute in the program itself (its own process,
// offscreen, a fresh home), worked through by a script the editor page
// carries (first-minute.js): a new project, a Heading and a Paragraph
// dragged from the Elements panel, a mobile-first project opened, pages
// added and reordered. With the picture helper gone from beside the program
// and with it there, the script runs to its end and the program lives on.
// Before: the program died in the web engine (SIGSEGV) at the page's first
// new project, which replaced the document whose script was waiting in the
// bridge for the answer.

#include "ReceivedProjects.h"
#include "EditorQt.h"
#include "TestEnv.h"
#include "tests/common/EventWait.h"

#include "Loomstead.h"

#include <QMessageBox>
#include <QTimer>

#include "interfaces/ZipArchiver.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ProgramRun {
  bool done = false;       // the script wrote what it saw
  bool alive = false;      // the program still ran then
  int signal = 0;          // the signal that ended it before, if any
  std::string seen;        // what the script wrote
};

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// A mobile-first project of one page.
std::string MobileFirstProject(const std::string& folder) {
  Json::Value page(Json::objectValue);
  page["name"] = "Index";
  page["headerContent"] = "";
  page["html"] = "<div class=\"qs-container\"><div class=\"qs-row\"><div class=\"qs-col qs-span-12\"></div></div></div>";
  Json::Value project(Json::objectValue);
  project["framework"] = "quernstone";
  project["mobileFirst"] = true;
  project["layout_name"] = "Phone first";
  project["pages"].append(page);
  testenv::WriteFile(folder + "/mobile/project.json", WriteJson(project));
  const std::string file = folder + "/phone-first.wvxp";
  return ZipArchiver().Zip(file, folder + "/mobile") ? file : std::string();
}

// The program, its library a copy of the built one whose editor page carries
// the script, run with helper as its picture helper until the script is done
// (or a minute and a half has passed), then ended.
ProgramRun FirstMinute(const std::string& helper) {
  ProgramRun run;
  const std::string root = testenv::MakeTempDir("first minute");
  const std::string library = root + "/library";
  if (std::system(("cp -r '" + std::string(std::getenv("LOOMSTEAD_LIBRARY_DIR")) + "' '" + library + "'").c_str()) != 0)
    return run;
  const std::string project = MobileFirstProject(root);
  const std::string done = root + "/done.json";
  std::string script = testenv::ReadFile(EDITOR_TEST_DIR "/first-minute.js");
  script = Replaced(Replaced(script, "@DONE_FILE@", done), "@MOBILE_FIRST_PROJECT@", project);
  testenv::WriteFile(library + "/editor/first-minute.js", script);
  const std::string page = library + "/editor/index.html";
  testenv::WriteFile(page, Replaced(testenv::ReadFile(page), "</body>", "<script src=\"first-minute.js\"></script>\n</body>"));
  for (const char* folder : {"/home", "/tmp", "/run"}) ::mkdir((root + folder).c_str(), 0700);

  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // A home, a temporary folder (the working folder, the single-instance
    // key) and a library of its own.
    ::setenv("HOME", (root + "/home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/home/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/home/.local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root + "/home/.cache").c_str(), 1);
    ::setenv("TMPDIR", (root + "/tmp").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    ::setenv("LOOMSTEAD_LIBRARY_DIR", library.c_str(), 1);
    ::setenv("LOOMSTEAD_PICTURE_HELPER", helper.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::execl(LOOMSTEAD_PROGRAM, LOOMSTEAD_PROGRAM, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  bool ended = false;
  run.done = testwait::Until(
      [&] {
        if (!ended && ::waitpid(pid, &status, WNOHANG) == pid) ended = true;
        return ended || !testenv::ReadFile(done).empty();
      },
      90000) &&
             !ended;
  if (!ended && ::waitpid(pid, &status, WNOHANG) == pid) ended = true;
  run.alive = !ended;
  if (ended && WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  run.seen = testenv::ReadFile(done);
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  return run;
}

TEST(EditorFirstMinute, APageWorkingThroughANewUsersFirstMinuteRunsToItsEndWithOrWithoutThePictureHelper) {
  const struct Case {
    const char* what;
    std::string helper;
  } cases[] = {
      {"the picture helper gone from beside the program", "/nonexistent/loomstead-picture"},
      {"the picture helper there", std::getenv("LOOMSTEAD_PICTURE_HELPER")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramRun run = FirstMinute(c.helper);
    EXPECT_EQ(run.signal, 0) << "the program died";
    EXPECT_TRUE(run.done) << "the script did not reach its end";
    if (!run.done) continue;
    EXPECT_TRUE(run.alive);
    const Json::Value seen = ParseJson(run.seen);
    EXPECT_EQ(json::GetInt(seen, "dragged"), 2) << run.seen;
    EXPECT_TRUE(json::GetBool(seen, "mobileFirst")) << run.seen;
    std::string pages;
    for (const Json::Value& name : json::GetArray(seen, "pages")) pages += (pages.empty() ? "" : ",") + name.asString();
    EXPECT_EQ(pages, "Contact,Index,About") << run.seen;
  }
}

// The page's own box (an alert it asks for) runs its event loop while the
// page's script waits for the answer; a project handed over by another
// start of the program meanwhile used to replace the page under that script,
// and the program died as the box was closed. The project opens once the
// box is closed, and the program lives on: with the helper gone (its notice
// comes during the box) and with it there.
TEST(EditorFirstMinute, AProjectHandedOverWhileThePagesBoxIsUpOpensOnceTheBoxIsClosed) {
  const std::string project = MobileFirstProject(testenv::MakeTempDir("handed over"));
  ASSERT_FALSE(project.empty());
  const std::string present = std::getenv("LOOMSTEAD_PICTURE_HELPER");
  for (const std::string& helper : {std::string("/nonexistent/loomstead-picture"), present}) {
    SCOPED_TRACE(helper);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("LOOMSTEAD_HANDED_OVER", project.c_str(), 1);
      ::setenv("LOOMSTEAD_PICTURE_HELPER", helper.c_str(), 1);
      ::execl("/proc/self/exe", "test_editor_webkit",
              "--gtest_filter=EditorFirstMinute.DISABLED_HandedOverUnderThePagesBox", "--gtest_also_run_disabled_tests",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ASSERT_TRUE(testwait::Until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 120000))
        << "the program's case did not end";
    EXPECT_FALSE(WIFSIGNALED(status)) << "the program died of signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the program's case failed";
  }
}

// The case above in its own process.
TEST(EditorFirstMinute, DISABLED_HandedOverUnderThePagesBox) {
  const char* project = std::getenv("LOOMSTEAD_HANDED_OVER");
  ASSERT_NE(project, nullptr) << "run by the case above";
  ::alarm(110);
  EditorApp();
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ASSERT_TRUE(received::Start(window)) << "the editor did not start";
  programtest::RunInPage(window, QStringLiteral("window.lsBefore = true;"));
  // The page's box up, then the other start's project: as the box's own
  // loop runs it. The user reads the box for a second and closes it.
  bool boxSeen = false;
  QTimer handOver;
  handOver.setInterval(20);
  QObject::connect(&handOver, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible() || boxSeen) continue;
      boxSeen = true;
      handOver.stop();
      window.receiveApplicationMessage(QString::fromLocal8Bit(project));
      QTimer::singleShot(1000, box, [box] { box->done(QMessageBox::Ok); });
    }
  });
  handOver.start();
  QTimer::singleShot(0, &window, [&] {
    programtest::RunInPage(window, QStringLiteral("LoomsteadEditor.bus.tell('A box of the page.')"));
  });
  EXPECT_TRUE(qttest::WaitFor([&] {
    return boxSeen && !programtest::RunInPage(window, QStringLiteral("!!window.lsBefore")).toBool() &&
           programtest::EditorStarted(window) &&
           programtest::RunInPage(window, QStringLiteral("!!LoomsteadEditor.state.settings.mobileFirst")).toBool();
  })) << "the handed-over project is not shown";
  EXPECT_TRUE(boxSeen) << "the page's box was not shown";
}

}  // namespace
