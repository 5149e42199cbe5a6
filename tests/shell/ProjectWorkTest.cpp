// The window while a large project opens, saves or exports: the work runs on
// a thread of its own, the window goes on answering, a progress dialog shows
// after a moment, Cancel leaves the project before it as it was, and Exit,
// the window manager's close and a second start's hand-over are answered at
// once. The files are small and inflate to gigabytes: zero-filled BMPs of
// 2000 x 2000 (12 MB each), most of them kept in the file past what an open
// writes, so what the open costs is their checks.
#include "QtTestApp.h"
#include "RecordingPeer.h"
#include "ShellFixture.h"
#include "TestEnv.h"
#include "BmpProject.h"

#include "BusCall.h"
#include "CustomMessageBox.h"
#include "DispatcherManager.h"
#include "Loomstead.h"
#include "LoomsteadUi.h"
#include "ProjectWork.h"
#include "buscodes/AppControllerCodes.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/ProjectControllerCodes.h"
#include "platform/Paths.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>
#include <QtWebKitWidgets/QWebView>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

// The many-picture file of the report: 150 pictures of 12 MB, a file of
// about 2 MB.
const int kManyPictures = 150;
const uint32_t kPictureSide = 2000;

// The files in folder, by name; none when it does not exist.
std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  boost::system::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.insert(it->path().filename().string());
  return names;
}

Json::Value PathParams(const std::string& path) {
  Json::Value params(Json::objectValue);
  params["path"] = path;
  return params;
}

class ProjectWorkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::MakeLibraryWithSettings();
    dir = testenv::MakeTempDir("work");
    before = dir + "/before.wvxp";
    many = dir + "/many.wvxp";
    ASSERT_TRUE(bmpproject::Write(before, 3, 16, "Before"));
    ASSERT_TRUE(bmpproject::Write(many, kManyPictures, kPictureSide, "Many"));
  }
  void TearDown() override {
    ticker.reset();
    window.reset();
    Loomstead::setBoxRunner(Loomstead::BoxRunner());
  }

  // The window, started with the small project, alerts recorded rather
  // than shown, once its start has finished.
  void start() {
    window = std::make_unique<Loomstead>(QStringList{QStringLiteral("loomstead"), QString::fromStdString(before)});
    alerts = std::make_unique<shelltest::RecordingPeer>(window->dispatcher(), 17000, &alertLog);
    window->dispatcher()->Detach(17000);
    window->dispatcher()->Attach(17000, alerts.get());
    window->show();
    ASSERT_TRUE(qttest::WaitFor([&] { return window->isStartFinished() && projectPath() == before; }));
  }

  std::string projectPath() {
    return json::GetString(
        ParseJson(BusCall(window->dispatcher(), project::kId, project::kGetProjectSavedState)), "path");
  }
  std::string model() { return BusCall(window->dispatcher(), project::kId, project::kGetProjectData); }
  int currentAction() {
    return json::GetInt(ParseJson(BusCall(window->dispatcher(), app::kId, app::kGetCurrentAction)), "currentaction");
  }
  std::string working() const { return platform::WorkingFolder(); }
  std::string pictures() const { return working() + "/editor/layout/images"; }

  // Opens path as a file handed over from outside, from the event loop.
  void openLater(const std::string& path) {
    QTimer::singleShot(0, window.get(), [this, path] {
      Json::Value params = PathParams(path);
      params["external"] = true;
      BusCall(window->dispatcher(), app::kId, app::kBeginOpenProjectFile, params);
    });
  }

  // The progress dialog of the running work, when shown.
  QProgressDialog* progress() const {
    QProgressDialog* dialog = window && window->projectWork() ? window->projectWork()->progressDialog() : nullptr;
    return dialog && dialog->isVisible() ? dialog : nullptr;
  }

  // Runs step every 20 ms on the event loop, also while the window waits
  // for its work: what a user does meanwhile.
  void every20ms(std::function<void()> step) {
    ticker = std::make_unique<QTimer>();
    QObject::connect(ticker.get(), &QTimer::timeout, step);
    ticker->start(20);
  }

  bool idle() { return !window->projectWork()->isRunning() && currentAction() == app::kActionNone; }

  std::string dir, before, many;
  std::unique_ptr<Loomstead> window;
  std::vector<std::string> alertLog;
  std::unique_ptr<shelltest::RecordingPeer> alerts;
  std::unique_ptr<QTimer> ticker;
};

// The open of a file that inflates to gigabytes held the window: no paint,
// no menu, no close for a minute and more. Now a progress dialog shows
// while the window answers, the project before stays in place until the new
// one is whole, and only Exit is on among the commands.
TEST_F(ProjectWorkTest, TheWindowAnswersAndShowsProgressWhileAProjectOpens) {
  start();
  struct Seen {
    bool progress = false;
    QString label;
    bool hasCancel = false;
    std::string path;
    bool exitOn = false, openOn = true, saveOn = true;
    int ticks = 0;
  } seen;
  every20ms([&] {
    if (!window->projectWork()->isRunning()) return;
    ++seen.ticks;
    QProgressDialog* dialog = progress();
    if (!dialog || seen.progress) return;
    seen.progress = true;
    seen.label = dialog->labelText();
    seen.hasCancel = !dialog->findChildren<QAbstractButton*>().isEmpty();
    seen.path = projectPath();
    Ui::LoomsteadClass* ui = window->ui();
    emit ui->menuFile->aboutToShow();
    seen.exitOn = ui->actionClose->isEnabled();
    seen.openOn = ui->actionOpen->isEnabled() || ui->actionOpenTool->isEnabled();
    seen.saveOn = ui->actionSave_As->isEnabled();
  });
  openLater(many);
  ASSERT_TRUE(qttest::WaitFor([&] { return projectPath() == many && idle(); }));
  EXPECT_TRUE(seen.progress);
  EXPECT_GT(seen.ticks, 1);
  EXPECT_EQ(seen.label, QStringLiteral("Opening the project..."));
  EXPECT_TRUE(seen.hasCancel);
  EXPECT_EQ(seen.path, before);  // the project before, until the open is done
  EXPECT_TRUE(seen.exitOn);
  EXPECT_FALSE(seen.openOn);
  EXPECT_FALSE(seen.saveOn);
  // Afterwards the commands are back, the dialog gone, and nobody was told
  // of a failure.
  EXPECT_EQ(progress(), nullptr);
  EXPECT_TRUE(window->ui()->actionOpen->isEnabled());
  EXPECT_EQ(json::GetString(ParseJson(model()), "layout_name"), "Many");
  EXPECT_TRUE(alertLog.empty()) << alertLog.front();
  EXPECT_FALSE(FilesIn(pictures()).empty());
  EXPECT_FALSE(fs::exists(working() + "/opening"));
}

// Cancel: the project open before is as it was, its pictures in place, and
// nothing of the cancelled file stays in the working folder; the user is
// not told of a failure.
TEST_F(ProjectWorkTest, CancelLeavesTheProjectBeforeAndNothingOfTheCancelledOne) {
  start();
  const std::string modelBefore = model();
  const std::set<std::string> picturesBefore = FilesIn(pictures());
  const std::set<std::string> workingBefore = FilesIn(working());
  ASSERT_EQ(picturesBefore.size(), 3u);
  bool cancelled = false;
  every20ms([&] {
    QProgressDialog* dialog = progress();
    if (!dialog || cancelled) return;
    cancelled = true;
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
      if (button->text() == QStringLiteral("Cancel")) button->click();
  });
  openLater(many);
  ASSERT_TRUE(qttest::WaitFor([&] { return cancelled && idle(); }));
  EXPECT_EQ(projectPath(), before);
  EXPECT_EQ(model(), modelBefore);
  EXPECT_EQ(FilesIn(pictures()), picturesBefore);
  EXPECT_EQ(FilesIn(working()), workingBefore);
  EXPECT_TRUE(FilesIn(working() + "/decompress_folder").empty());
  EXPECT_TRUE(alertLog.empty()) << alertLog.front();

  // The same file opens whole afterwards.
  ticker.reset();
  openLater(many);
  ASSERT_TRUE(qttest::WaitFor([&] { return projectPath() == many && idle(); }));
}

// Exit during an open: the open is cancelled and the program ends, after
// the question a changed project asks. Asked from the File menu and by the
// window manager (Alt+F4), with the project before changed and not.
TEST_F(ProjectWorkTest, ExitDuringAnOpenEndsTheProgram) {
  const struct {
    const char* how;
    bool changed;
  } cases[] = {{"File > Exit", false}, {"window manager", false}, {"File > Exit", true}, {"window manager", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.how) + (c.changed ? ", changed" : ", unchanged"));
    start();
    if (c.changed) {
      Json::Value set(Json::objectValue);
      set["layout_name"] = "Changed";
      BusCall(window->dispatcher(), project::kId, project::kSetProjectData, set);
    }
    bool asked = false, closed = false, question = false;
    every20ms([&] {
      if (!closed && progress()) {
        closed = true;
        if (std::string(c.how) == "File > Exit")
          window->ui()->actionClose->trigger();
        else
          window->close();
        return;
      }
      // Asked before the open (its changes are dropped for the file) and,
      // for a changed project, once more by the quit.
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box && box->text() == QStringLiteral("Do you want to save the current project?")) {
        question = question || closed;
        box->button(QMessageBox::Discard)->click();
      }
    });
    openLater(many);
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [&] { QCoreApplication::exit(2); });
    bound.start(60000);
    const int code = QApplication::exec();
    bound.stop();
    asked = closed;
    EXPECT_TRUE(asked);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(question, c.changed);
    EXPECT_EQ(projectPath(), before);
    EXPECT_FALSE(window->projectWork()->isRunning());
    ticker.reset();
    window.reset();
  }
}

// A close while the start's own file opened cancelled the open, and the
// start then went on as after a failed open: a new project and its Get
// Started dialog, which kept the program running with its window gone.
TEST_F(ProjectWorkTest, ExitDuringTheStartFilesOpenEndsTheProgram) {
  window = std::make_unique<Loomstead>(QStringList{QStringLiteral("loomstead"), QString::fromStdString(many)});
  alerts = std::make_unique<shelltest::RecordingPeer>(window->dispatcher(), 17000, &alertLog);
  window->dispatcher()->Detach(17000);
  window->dispatcher()->Attach(17000, alerts.get());
  window->show();
  bool closed = false;
  every20ms([&] {
    if (closed || !progress()) return;
    closed = true;
    window->close();
  });
  QTimer bound;
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, [&] { QCoreApplication::exit(2); });
  bound.start(60000);
  const int code = QApplication::exec();
  EXPECT_TRUE(closed);
  EXPECT_EQ(code, 0);
  for (QWidget* shown : QApplication::topLevelWidgets()) EXPECT_FALSE(shown->isVisible()) << shown->objectName().toStdString();
  EXPECT_TRUE(alertLog.empty()) << alertLog.front();
}

// A close during a save waits for the save, which is whole, and then ends
// the program; the file it wrote opens.
TEST_F(ProjectWorkTest, ExitDuringASaveEndsTheProgramOnceTheSaveIsWhole) {
  start();
  openLater(many);
  ASSERT_TRUE(qttest::WaitFor([&] { return projectPath() == many && idle(); }));
  const std::string saved = dir + "/saved.wvxp";
  bool closed = false;
  every20ms([&] {
    if (closed || !progress()) return;
    closed = true;
    window->close();
  });
  QTimer::singleShot(0, window.get(), [&] {
    BusCall(window->dispatcher(), project::kId, project::kSaveProjectData, PathParams(saved));
  });
  QTimer bound;
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, [&] { QCoreApplication::exit(2); });
  bound.start(60000);
  const int code = QApplication::exec();
  EXPECT_TRUE(closed);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(projectPath(), saved);
  ticker.reset();
  window.reset();

  start();
  openLater(saved);
  ASSERT_TRUE(qttest::WaitFor([&] { return projectPath() == saved && idle(); }));
  EXPECT_EQ(json::GetString(ParseJson(model()), "layout_name"), "Many");
  EXPECT_TRUE(alertLog.empty()) << alertLog.front();
}

// Two opens asked at once (the second straight from the bus, past the
// commands that wait) never run together: the second waits for the first's
// work, and the project is the second's.
TEST_F(ProjectWorkTest, TwoOpensAtOnceRunOneAfterTheOther) {
  start();
  const std::string small = dir + "/small.wvxp";
  ASSERT_TRUE(bmpproject::Write(small, 2, 8, "Small"));
  bool second = false;
  std::string reply;
  every20ms([&] {
    if (second || !progress()) return;
    second = true;
    reply = BusCall(window->dispatcher(), project::kId, project::kOpenProjectData, PathParams(small));
  });
  openLater(many);
  ASSERT_TRUE(qttest::WaitFor([&] { return second && idle(); }));
  EXPECT_EQ(json::GetString(ParseJson(reply), "layout_name"), "Small");
  EXPECT_EQ(projectPath(), small);
  EXPECT_EQ(FilesIn(pictures()).size(), 2u);
  // The commands are back once both have ended.
  EXPECT_TRUE(window->ui()->actionOpen->isEnabled());
}

// A second start hands over a file while an open runs: it is answered at
// once (the open in progress is named), the open goes on to its end, and
// only one open runs.
TEST_F(ProjectWorkTest, AHandOverDuringAnOpenIsAnsweredAndWaits) {
  start();
  std::vector<QString> boxes;
  bool boxDuringOpen = false;
  Loomstead::setBoxRunner([&](CustomMessageBox& box) {
    boxes.push_back(box.text());
    boxDuringOpen = window->projectWork()->isRunning();
    return int(QMessageBox::Ok);
  });
  bool handed = false;
  every20ms([&] {
    if (handed || !progress()) return;
    handed = true;
    window->receiveApplicationMessage(QString::fromStdString(before));
  });
  openLater(many);
  ASSERT_TRUE(qttest::WaitFor([&] { return handed && idle(); }));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], QStringLiteral("Open from Explorer action in progress"));
  EXPECT_TRUE(boxDuringOpen);
  EXPECT_EQ(projectPath(), many);
  EXPECT_TRUE(alertLog.empty()) << alertLog.front();
}

// The save and the export of the large project run as the open does,
// their progress shown without Cancel, and end as they did.
TEST_F(ProjectWorkTest, SaveAndExportOfALargeProjectShowTheirProgress) {
  start();
  openLater(many);
  ASSERT_TRUE(qttest::WaitFor([&] { return projectPath() == many && idle(); }));
  QString label;
  bool hasCancel = true;
  every20ms([&] {
    QProgressDialog* dialog = progress();
    if (!dialog || !label.isEmpty()) return;
    label = dialog->labelText();
    hasCancel = !dialog->findChildren<QAbstractButton*>().isEmpty();
  });
  const std::string saved = dir + "/saved.wvxp";
  std::string reply;
  QTimer::singleShot(0, window.get(), [&] {
    reply = BusCall(window->dispatcher(), project::kId, project::kSaveProjectData, PathParams(saved));
  });
  ASSERT_TRUE(qttest::WaitFor([&] { return !reply.empty(); }));
  EXPECT_EQ(label, QStringLiteral("Saving the project..."));
  EXPECT_FALSE(hasCancel);
  EXPECT_EQ(projectPath(), saved);
  EXPECT_TRUE(fs::is_regular_file(saved));

  // The export asks the page for its pages from its own thread; the page
  // answers on the window's. The test page has no export: it fails, and
  // says so, rather than hanging.
  std::vector<ProjectWork::Kind> kinds;
  QObject::connect(window->projectWork(), &ProjectWork::started,
                   [&] { kinds.push_back(window->projectWork()->kind()); });
  const std::string exported = dir + "/exported";
  reply.clear();
  QTimer::singleShot(0, window.get(), [&] {
    Json::Value params(Json::objectValue);
    params["path"] = exported;
    reply = BusCall(window->dispatcher(), project::kId, project::kExportProjectToFolder, params);
    if (reply.empty()) reply = "(empty)";
  });
  ASSERT_TRUE(qttest::WaitFor([&] { return !reply.empty(); }));
  EXPECT_EQ(reply, "{\"success\":false}\n");
  EXPECT_EQ(kinds, std::vector<ProjectWork::Kind>{ProjectWork::Kind::Export});
  EXPECT_FALSE(window->projectWork()->isRunning());
}

}  // namespace
