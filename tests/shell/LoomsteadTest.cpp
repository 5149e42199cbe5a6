// The main window: its form, the order in which it builds the running
// program and the order in which it takes it down.
#include "QtTestApp.h"
#include "RecordingPeer.h"
#include "ShellFixture.h"
#include "TestEnv.h"

#include "BusCall.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "DispatcherManager.h"
#include "GetStartedDelegate.h"
#include "MultipageDelegate.h"
#include "PreferencesDelegate.h"
#include "PublishAlertDelegate.h"
#include "PublishCancelTransferDelegate.h"
#include "PublishSuccessDelegate.h"
#include "PublishTransferDelegate.h"
#include "SaveActionsDelegate.h"
#include "Loomstead.h"
#include "SettingsDelegate.h"
#include "WindowGeometry.h"
#include "LoomsteadUi.h"
#include "MyWebViewDelegate.h"
#include "PagesMenu.h"
#include "PictureDecoder.h"
#include "EditorWebPage.h"
#include "WebBrowser.h"
#include "platform/DesktopOpen.h"
#include "platform/Paths.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QMenuBar>
#include <QProcess>
#include <QWindow>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QToolBar>
#include <QtWebKitWidgets/QWebFrame>
#include <QtWebKitWidgets/QWebPage>
#include <QtWebKitWidgets/QWebView>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <json/value.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>

namespace {

class LoomsteadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::MakeLibrary();
    shelltest::RecordDesktop();
    Loomstead::setLifecycleObserver([this](const std::string& step) { steps.push_back(step); });
  }
  void TearDown() override {
    Loomstead::setLifecycleObserver(Loomstead::LifecycleObserver());
    platform::SetDesktopLauncher(platform::DesktopLauncher());
  }

  std::ptrdiff_t indexOf(const std::string& step) const {
    auto it = std::find(steps.begin(), steps.end(), step);
    return it == steps.end() ? -1 : it - steps.begin();
  }

  // The steps that start with prefix, without it, in order.
  std::vector<int> ids(const std::string& prefix) const {
    std::vector<int> out;
    for (const std::string& s : steps)
      if (s.rfind(prefix, 0) == 0 && std::isdigit(static_cast<unsigned char>(s[prefix.size()])))
        out.push_back(std::stoi(s.substr(prefix.size())));
    return out;
  }

  std::vector<std::string> steps;
};

// The documented start-up order of every receiver id.
const std::vector<int> kStartOrder = {13000, 20000, 19000, 15000, 10000, 12000, 27000, 30000, 17000,
                                      11000, 14000, 18000, 16000, 22000, 21000, 23000, 26000, 24000,
                                      25000, 29000, 28000, 31000, 32000, 35000, 36000};

// True when got lists its ids in the order of reference.
bool InOrderOf(const std::vector<int>& got, const std::vector<int>& reference) {
  std::size_t last = 0;
  for (int id : got) {
    auto it = std::find(reference.begin(), reference.end(), id);
    if (it == reference.end()) return false;
    const std::size_t at = static_cast<std::size_t>(it - reference.begin());
    if (at < last) return false;
    last = at;
  }
  return true;
}

TEST_F(LoomsteadTest, BuildsInOrderAndTearsDownInOrder) {
  // Left over from an earlier run: must be gone before the editor arrives.
  ASSERT_TRUE(platform::EnsureWorkingFolder());
  const std::string stale = platform::WorkingFolder() + "/stale.txt";
  std::ofstream(stale) << "old";

  {
    Loomstead window(QStringList{QStringLiteral("loomstead")});
    EXPECT_FALSE(boost::filesystem::exists(stale));
    EXPECT_TRUE(boost::filesystem::exists(platform::WorkingFolder() + "/editor/index.html"));

    const std::vector<int> attached = ids("attach ");
    ASSERT_FALSE(attached.empty());
    EXPECT_EQ(attached.front(), 13000);
    EXPECT_TRUE(InOrderOf(attached, kStartOrder));
    // The working folder is emptied right after the file system arrives.
    EXPECT_EQ(indexOf("dispatch 13106"), indexOf("attach 13000") + 1);
    EXPECT_LT(indexOf("dispatch 13106"), indexOf("attach 14000"));

    // The start-up step loads the editor once the loop runs.
    ASSERT_TRUE(qttest::WaitFor([&] { return window.webBrowser()->hasLoadedEditor(); }));
    ASSERT_TRUE(qttest::WaitFor([&] { return window.webBrowser()->bridge()->isEditorDocument(); }));
    steps.clear();
  }

  const std::vector<int> detached = ids("detach ");
  EXPECT_TRUE(InOrderOf(detached, Loomstead::DetachOrder()));
  EXPECT_TRUE(std::find(detached.begin(), detached.end(), 13000) != detached.end());
  const std::vector<int> deleted = ids("delete ");
  EXPECT_TRUE(InOrderOf(deleted, Loomstead::DeleteOrder()));
  // Every detach before the dispatcher goes, every delete after it, and wx
  // is stopped last.
  const std::ptrdiff_t dispatcherGone = indexOf("delete dispatcher");
  ASSERT_GE(dispatcherGone, 0);
  EXPECT_LT(indexOf("detach 14000"), dispatcherGone);
  EXPECT_GT(indexOf("delete 14000"), dispatcherGone);
  EXPECT_EQ(steps.back(), "wx stopped");
}

TEST_F(LoomsteadTest, TheDocumentedOrdersCoverEveryReceiver) {
  std::vector<int> all = kStartOrder;
  std::sort(all.begin(), all.end());
  std::vector<int> deleted = Loomstead::DeleteOrder();
  std::sort(deleted.begin(), deleted.end());
  EXPECT_EQ(deleted, all);
  std::vector<int> detached = Loomstead::DetachOrder();
  detached.push_back(27000);
  detached.push_back(30000);
  std::sort(detached.begin(), detached.end());
  EXPECT_EQ(detached, all);
}

TEST_F(LoomsteadTest, FormStartsAsTheWindowNeedsIt) {
  Loomstead window(
      QStringList{QStringLiteral("loomstead"), QStringLiteral("/x/site.wvxp"), QStringLiteral("/ignored.wvxp")});
  Ui::LoomsteadClass* ui = window.ui();
  EXPECT_EQ(window.startFile(), QStringLiteral("/x/site.wvxp"));
  EXPECT_EQ(window.minimumSize(), QSize(790, 444));
  EXPECT_EQ(window.centralWidget()->objectName(), QStringLiteral("centralWidget"));
  EXPECT_EQ(ui->_webView->parentWidget(), window.centralWidget());
  EXPECT_DOUBLE_EQ(ui->_webView->zoomFactor(), ui->_webView->logicalDpiX() / 96.0);

  EXPECT_FALSE(ui->actionDelete->isEnabled());
  EXPECT_FALSE(ui->actionApply_WireFrame->isVisible());
  EXPECT_FALSE(ui->actionAddPage->isEnabled());
  EXPECT_TRUE(ui->actionEditPage->isEnabled());
  EXPECT_FALSE(ui->menuDevelop->menuAction()->isVisible());
  EXPECT_FALSE(ui->menuImport->menuAction()->isVisible());
  EXPECT_FALSE(ui->actionAddPage->isVisible());

  QStringList titles;
  for (QAction* a : ui->menuBar->actions())
    if (a->isVisible()) titles << a->text();
  EXPECT_EQ(titles, (QStringList{QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("View"),
                                 QStringLiteral("&Actions"), QStringLiteral("Layouts"), QStringLiteral("Tools"),
                                 QStringLiteral("&Help")}));
  // The form's entries with the pages bar and the preview button between
  // them (widgets by their object names).
  QStringList tools;
  for (QAction* a : ui->mainToolBar->actions()) {
    QWidget* w = ui->mainToolBar->widgetForAction(a);
    tools << (a->isSeparator() ? QStringLiteral("-")
                               : (w && a->objectName().isEmpty() ? w->objectName() : a->objectName()));
  }
  EXPECT_EQ(
      tools,
      (QStringList{QStringLiteral("actionNewTool"), QStringLiteral("actionOpenTool"), QStringLiteral("actionSaveTool"),
                   QStringLiteral("-"), QStringLiteral("pagesButton"), QStringLiteral("actionApply_WireFrame"),
                   QStringLiteral("actionSettingsTool"), QStringLiteral("-"), QStringLiteral("actionPreview_Mode"),
                   QStringLiteral("previewButton"), QStringLiteral("-"), QStringLiteral("actionPublishTool"),
                   QStringLiteral("pagesBarSpacer"), QStringLiteral("previousPageButton"),
                   QStringLiteral("pageNameLabel"), QStringLiteral("nextPageButton")}));
  EXPECT_FALSE(ui->actionSaveTool->icon().isNull());

  // One key, one enabled action in each context: Qt triggers none when two
  // compete.
  const QKeySequence keys[] = {QKeySequence(QStringLiteral("Ctrl+Shift+I")), QKeySequence(QStringLiteral("Ctrl+S")),
                               QKeySequence(QStringLiteral("Ctrl+O"))};
  for (const QKeySequence& key : keys) {
    int holders = 0;
    for (QAction* a : window.findChildren<QAction*>())
      if (a->shortcut() == key) ++holders;
    EXPECT_EQ(holders, 1) << key.toString().toStdString();
  }
  // Settings: the tool bar's button holds Ctrl+E and answers it wherever
  // the focus is; the menu entry holds no key and shows the button's.
  const QKeySequence settingsKey(QStringLiteral("Ctrl+E"));
  EXPECT_TRUE(ui->actionSettings->shortcuts().isEmpty());
  EXPECT_EQ(ui->actionSettingsTool->shortcuts(), QList<QKeySequence>{settingsKey});
  EXPECT_EQ(ui->actionSettings->text(),
            QStringLiteral("Settings...\t") + settingsKey.toString(QKeySequence::NativeText));
  window.show();
  QSignalSpy entry(ui->actionSettings, &QAction::triggered);
  QSignalSpy button(ui->actionSettingsTool, &QAction::triggered);
  // The settings window the button opens is closed as it shows.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  closer.start(20);
  for (QWidget* focus : {static_cast<QWidget*>(ui->_webView), static_cast<QWidget*>(ui->menuBar)}) {
    SCOPED_TRACE(focus->objectName().toStdString());
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    focus->setFocus();
    const int before = button.count();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_E,
                    Qt::ControlModifier);
    EXPECT_EQ(button.count(), before + 1);
  }
  EXPECT_EQ(entry.count(), 0);
  closer.stop();
  window.hide();
}

// Two actions that can run at once on one key make Qt run neither
// ("Ambiguous shortcut overload"): Ctrl+R and Ctrl+E were held by a menu
// entry and its tool-bar button. Every key belongs to one action; an entry
// whose button holds the key still shows it.
TEST_F(LoomsteadTest, NoKeyIsHeldByTwoActions) {
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  Ui::LoomsteadClass* ui = window.ui();
  std::map<QString, QStringList> holders;
  for (QAction* a : window.findChildren<QAction*>()) {
    // A hidden action never runs; a disabled one may be enabled by the page.
    if (!a->isVisible()) continue;
    for (const QKeySequence& key : a->shortcuts()) holders[key.toString()] << a->objectName();
  }
  EXPECT_FALSE(holders.empty());
  for (const auto& held : holders)
    EXPECT_EQ(held.second.size(), 1) << held.first.toStdString() << ": " << held.second.join(", ").toStdString();
  const struct {
    QAction* entry;
    const char* key;
  } shown[] = {{ui->actionPublish, "Ctrl+R"}, {ui->actionSettings, "Ctrl+E"}};
  for (const auto& s : shown) {
    SCOPED_TRACE(s.key);
    EXPECT_EQ(s.entry->text().section(QLatin1Char('\t'), 1),
              QKeySequence(QString::fromLatin1(s.key)).toString(QKeySequence::NativeText));
    EXPECT_EQ(holders[QString::fromLatin1(s.key)].size(), 1);
  }
}

// The density the test program runs at (ctest runs the window tests at 96,
// 144 and 192 DPI through QT_FONT_DPI).
int RunDpi() {
  const char* dpi = std::getenv("QT_FONT_DPI");
  return dpi ? std::atoi(dpi) : 96;
}

// The editor is laid out for 96 DPI: the page it really runs in, not only
// the view's first page, is zoomed for the screen.
// A library with one layout, and the number of layouts the window has loaded.
std::string LibraryWithALayout() {
  const std::string library = shelltest::MakeLibraryWithSettings();
  boost::filesystem::create_directories(library + "/layouts");
  boost::filesystem::copy_file(shelltest::BuiltLibrary() + "/layouts/blank.wvt", library + "/layouts/blank.wvt");
  return library;
}

std::size_t LayoutsLoaded(Loomstead& window) {
  return json::GetArray(ParseJson(BusCall(window.dispatcher(), 25000, 25103)), "layouts").size();
}

// The browsers, the libraries, the recent menu and the log line were made
// in the constructor, before the editor's own start; they now follow the
// editor's first paint, and the Get Started dialog follows them.
TEST_F(LoomsteadTest, TheStartsLastStepsFollowTheEditorAndPrecedeGetStarted) {
  LibraryWithALayout();
  bool getStartedBeforeFinish = false;
  Loomstead::setLifecycleObserver([&](const std::string& step) {
    steps.push_back(step);
    if (step == "finish start")
      for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<GetStartedDelegate*>(top) && top->isVisible()) getStartedBeforeFinish = true;
  });
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  EXPECT_FALSE(window.isStartFinished());
  EXPECT_EQ(LayoutsLoaded(window), 0u);
  // The project settings dialog too comes after the editor.
  EXPECT_EQ(window.findChild<SettingsDelegate*>(), nullptr);

  window.show();
  ASSERT_TRUE(qttest::WaitFor([&] { return window.webBrowser()->bridge()->isEditorDocument(); }));
  EXPECT_TRUE(window.ui()->_waitingLabel->isVisible());
  // The editor has shown its page: it stops the spinner.
  steps.push_back("spinner stopped");
  BusCall(window.dispatcher(), 14000, 14105, std::string());
  ASSERT_TRUE(qttest::WaitFor([&] { return window.isStartFinished(); }));
  EXPECT_LT(indexOf("spinner stopped"), indexOf("finish start"));
  EXPECT_EQ(LayoutsLoaded(window), 1u);
  EXPECT_NE(window.findChild<SettingsDelegate*>(), nullptr);
  EXPECT_TRUE(qttest::WaitFor([] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (qobject_cast<GetStartedDelegate*>(top) && top->isVisible()) return true;
    return false;
  }));
  EXPECT_FALSE(getStartedBeforeFinish);
}

// No picture helper starts while the window and the editor start: those
// kept at rest start once the editor is ready, below the interface's
// priority. They were started with the canvas and took the start's CPU.
TEST_F(LoomsteadTest, NoPictureHelperStartsBeforeTheEditorIsReady) {
  PictureDecoder& decoder = PictureDecoder::Shared();
  const int before = decoder.started();
  int atFinish = -1;
  Loomstead::setLifecycleObserver([&](const std::string& step) {
    steps.push_back(step);
    if (step == "finish start") atFinish = decoder.started();
  });
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  window.show();
  ASSERT_TRUE(qttest::WaitFor([&] { return window.webBrowser()->bridge()->isEditorDocument(); }));
  EXPECT_EQ(decoder.started(), before) << "started while the editor loaded";
  BusCall(window.dispatcher(), 14000, 14105, std::string());
  ASSERT_TRUE(qttest::WaitFor([&] { return window.isStartFinished(); }));
  EXPECT_EQ(atFinish, before) << "started before the editor was ready";
  EXPECT_TRUE(qttest::WaitFor([&] { return decoder.running() >= std::min(PictureDecoder::kKeptIdle, decoder.most()); }))
      << "the helpers kept at rest start once it is";
}

// Records the first paint of a window's widgets, and whether the spinner
// was in it.
class FirstPaint : public QObject {
 public:
  FirstPaint(QWidget* window, QLabel* spinner, std::vector<std::string>* log) : m_spinner(spinner), m_log(log) {
    window->installEventFilter(this);
  }
  bool spinnerShown = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::UpdateRequest && !m_seen) {
      m_seen = true;
      m_log->push_back("window painted");
      spinnerShown = m_spinner->isVisible() && m_spinner->pixmap() && !m_spinner->pixmap()->isNull();
    }
    return false;
  }

 private:
  QLabel* m_spinner;
  std::vector<std::string>* m_log;
  bool m_seen = false;
};

// The shown window paints itself (menus, tool bars, the spinner) before the
// project and the editor's page are made: that paint reaches the screen
// while the page starts. A window that is not shown does not wait for it.
TEST_F(LoomsteadTest, TheWindowPaintsBeforeTheEditorLoads) {
  {
    Loomstead window(QStringList{QStringLiteral("loomstead")});
    FirstPaint paint(&window, window.ui()->_waitingLabel, &steps);
    QObject::connect(window.webBrowser()->page()->mainFrame(), &QWebFrame::loadStarted,
                     [&] { steps.push_back("editor loading"); });
    window.show();
    ASSERT_TRUE(qttest::WaitFor([&] { return window.webBrowser()->bridge()->isEditorDocument(); }));
    ASSERT_GE(indexOf("window painted"), 0);
    ASSERT_GE(indexOf("editor loading"), 0);
    EXPECT_LT(indexOf("window painted"), indexOf("editor loading"));
    EXPECT_TRUE(paint.spinnerShown);
  }
  Loomstead hidden(QStringList{QStringLiteral("loomstead")});
  EXPECT_TRUE(qttest::WaitFor([&] { return hidden.webBrowser()->bridge()->isEditorDocument(); }));
}

// The project settings dialog asked for before the start has finished is
// made there and then, once: its receivers and the menu share it.
TEST_F(LoomsteadTest, TheSettingsDialogAskedForEarlyIsMadeAtOnce) {
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ASSERT_FALSE(window.isStartFinished());
  ASSERT_EQ(window.findChild<SettingsDelegate*>(), nullptr);
  BusCall(window.dispatcher(), 18000, 18105, std::string());
  SettingsDelegate* dialog = window.findChild<SettingsDelegate*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(window.settingsDialog(), dialog);
  window.finishStart();
  EXPECT_EQ(window.findChildren<SettingsDelegate*>().size(), 1);
}

template <class T>
int DialogsOfType() {
  int count = 0;
  for (QWidget* widget : QApplication::allWidgets())
    if (qobject_cast<T*>(widget)) ++count;
  return count;
}

// The dialogs nobody sees while the editor loads are made right after the
// start, each once.
TEST_F(LoomsteadTest, TheOtherDialogsComeAfterTheEditor) {
  struct Case {
    const char* name;
    int (*count)();
  };
  const Case cases[] = {
      {"preferences", DialogsOfType<PreferencesDelegate>},
      {"save actions", DialogsOfType<SaveActionsDelegate>},
      {"get started", DialogsOfType<GetStartedDelegate>},
      {"pages", DialogsOfType<MultipageDelegate>},
      {"publish transfer", DialogsOfType<PublishTransferDelegate>},
      {"publish cancel", DialogsOfType<PublishCancelTransferDelegate>},
      {"publish alert", DialogsOfType<PublishAlertDelegate>},
      {"publish success", DialogsOfType<PublishSuccessDelegate>},
  };
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ASSERT_FALSE(window.isStartFinished());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.count(), 0);
  }
  window.finishStart();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.count(), 1);
  }
}

// The preferences asked for before the start has finished are read from a
// dialog made there and then, the one the menu shows.
TEST_F(LoomsteadTest, ThePreferencesAskedForEarlyAreMadeAtOnce) {
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ASSERT_FALSE(window.isStartFinished());
  const std::string shown = BusCall(window.dispatcher(), 21000, 21103, std::string());
  EXPECT_TRUE(ParseJson(shown).isMember("level")) << shown;
  EXPECT_EQ(DialogsOfType<PreferencesDelegate>(), 1);
  EXPECT_NE(window.preferencesDialog(), nullptr);
  window.finishStart();
  EXPECT_EQ(DialogsOfType<PreferencesDelegate>(), 1);
}

// Whatever the user reaches before the editor has shown finds the
// libraries and menus made: the first input finishes the start before it
// is delivered.
TEST_F(LoomsteadTest, TheFirstInputFinishesTheStartBeforeItArrives) {
  LibraryWithALayout();
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ASSERT_EQ(LayoutsLoaded(window), 0u);
  struct Spy : QObject {
    Loomstead* window = nullptr;
    std::size_t layoutsAtKey = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::KeyPress) layoutsAtKey = LayoutsLoaded(*window);
      return false;
    }
  } spy;
  spy.window = &window;
  window.installEventFilter(&spy);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
  QApplication::sendEvent(&window, &press);
  window.removeEventFilter(&spy);
  EXPECT_TRUE(window.isStartFinished());
  EXPECT_EQ(spy.layoutsAtKey, 1u);
  // Once only.
  window.finishStart();
  EXPECT_EQ(std::count(steps.begin(), steps.end(), std::string("finish start")), 1);
}

TEST_F(LoomsteadTest, TheEditorPageIsZoomedForTheScreen) {
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  QWebView* view = window.ui()->_webView;
  EXPECT_EQ(view->logicalDpiX(), RunDpi());
  ASSERT_TRUE(qttest::WaitFor([&] { return window.webBrowser()->hasLoadedEditor(); }));
  ASSERT_TRUE(qttest::WaitFor([&] { return window.webBrowser()->bridge()->isEditorDocument(); }));
  EXPECT_DOUBLE_EQ(view->page()->mainFrame()->zoomFactor(), RunDpi() / 96.0);
  EXPECT_DOUBLE_EQ(view->zoomFactor(), RunDpi() / 96.0);
}

// What the settings store holds for the main window.
Json::Value StoredGeometry(Loomstead& window, int id = windowgeometry::kMainWindowId) {
  return ParseJson(BusCall(window.dispatcher(), 20000, 20117, "{\"winId\":" + std::to_string(id) + "}"));
}

// Quit and start again, through the real window and settings store: a
// window maximised at close opens maximised with the default size as its
// normal geometry; any other window opens where it was. A window manager
// takes the maximised state and size away from the window it withdraws at
// close (the test does the same): the geometry the window had when it
// closed counts, not the one it has when it is destroyed.
TEST_F(LoomsteadTest, WindowGeometryOutlivesARestart) {
  shelltest::MakeLibraryWithSettings();
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  // The window's smallest size, within the screen but not (nearly) filling it.
  const QRect normal(available.left() + 5, available.top() + 20, 790, available.height() - 100);
  for (bool maximised : {true, false}) {
    SCOPED_TRACE(maximised ? "maximised" : "normal");
    QRect shown;
    {
      Loomstead window(QStringList{QStringLiteral("loomstead")});
      window.setWindowState(Qt::WindowNoState);
      window.setGeometry(normal);
      window.show();
      if (maximised) window.setWindowState(Qt::WindowMaximized);
      qttest::ProcessEvents(50);
      ASSERT_EQ(window.isMaximized(), maximised);
      shown = window.geometry();
      if (!maximised) ASSERT_TRUE(available.contains(shown));
      ASSERT_TRUE(window.close());
      // What the window manager does to the withdrawn window.
      window.setWindowState(Qt::WindowNoState);
      window.setGeometry(normal.adjusted(0, 0, 0, -50));
      qttest::ProcessEvents(20);
    }
    Loomstead next(QStringList{QStringLiteral("loomstead")});
    const Json::Value stored = StoredGeometry(next);
    // The record as every build reads it, in device pixels, and beside it
    // the density it was written at.
    const double scale = next.logicalDpiX() / 96.0;
    EXPECT_EQ(json::GetInt(stored, "leftPos"), shown.x());
    EXPECT_EQ(json::GetInt(stored, "topPos"), shown.y());
    EXPECT_EQ(json::GetInt(stored, "width"), shown.width());
    EXPECT_EQ(json::GetInt(stored, "height"), shown.height());
    const Json::Value mark = StoredGeometry(next, windowgeometry::kDensityMarkId);
    EXPECT_EQ(json::GetInt(mark, "topPos"), next.logicalDpiX());
    EXPECT_EQ(json::GetInt(mark, "width"), shown.width());
    EXPECT_EQ(json::GetInt(mark, "height"), shown.height());
    next.show();
    qttest::ProcessEvents(50);
    EXPECT_EQ(next.isMaximized(), maximised);
    if (maximised) {
      // The default size, at the screen's density and within the screen.
      const QSize defaultSize = QSize(qRound(1175 * scale), qRound(725 * scale)).boundedTo(available.size());
      EXPECT_EQ(next.normalGeometry(), QRect(QPoint(shown.x() + 10, shown.y() + 10), defaultSize));
    } else {
      // Where the density is not a whole multiple, the size may come back a
      // pixel larger or smaller.
      EXPECT_EQ(next.geometry().topLeft(), shown.topLeft());
      EXPECT_NEAR(next.geometry().width(), shown.width(), 1);
      EXPECT_NEAR(next.geometry().height(), shown.height(), 1);
    }
  }
}

// A second start brings the window to the front in the state it had before
// it was minimised.
TEST_F(LoomsteadTest, ASecondStartRestoresAMinimisedWindowInItsState) {
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  window.show();
  qttest::ProcessEvents(20);
  for (Qt::WindowState before : {Qt::WindowMaximized, Qt::WindowNoState}) {
    SCOPED_TRACE(before == Qt::WindowMaximized ? "maximised" : "normal");
    window.setWindowState(before);
    qttest::ProcessEvents(20);
    window.setWindowState(before | Qt::WindowMinimized);
    qttest::ProcessEvents(20);
    ASSERT_TRUE(window.isMinimized());
    window.receiveApplicationMessage(QStringLiteral("only_activate"));
    qttest::ProcessEvents(20);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_EQ(window.isMaximized(), before == Qt::WindowMaximized);
    EXPECT_TRUE(qttest::WaitFor([&] { return QApplication::activeWindow() == &window; }));
  }
}

// A second start that handed over a file the program could not open said
// nothing when the file was gone, and for a file that is no project named
// neither the file nor why; a first start given the same file says both.
TEST_F(LoomsteadTest, AHandedOverFileThatCannotBeOpenedIsNamedAsAtAFirstStart) {
  const std::string dir = testenv::MakeTempDir("handed");
  const struct {
    const char* name;
    bool exists;
    std::string content;
    const char* warning;
  } cases[] = {
      {"gone.wvxp", false, "", "The file \"gone.wvxp\" does not exist."},
      {"empty.wvxp", true, "", "The file \"empty.wvxp\" could not be opened: it is empty."},
      {"photo.png", true, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0", 29),
       "The file \"photo.png\" could not be opened: it is not a project file."},
      {"damaged.wvxp", true, std::string("PK\x03\x04\x14\0\0\0\x08\0", 10) + std::string(200, '\x5a'),
       "The file \"damaged.wvxp\" could not be opened: it is damaged."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name;
    if (c.exists) testenv::WriteFile(path, c.content);
    std::vector<std::string> log;
    shelltest::RecordingPeer alerts(nullptr, 17000, &log);
    shelltest::RecordingPeer getStarted(nullptr, 36000, &log);
    const auto warnings = [&log] {
      std::vector<std::string> out;
      for (const std::string& line : log)
        if (line.rfind("17000:17100 ", 0) == 0) out.push_back(json::GetString(ParseJson(line.substr(12)), "message"));
      return out;
    };

    Loomstead window(QStringList{QStringLiteral("loomstead"), QString::fromStdString(path)});
    for (int id : {17000, 36000}) window.dispatcher()->Detach(id);
    window.dispatcher()->Attach(17000, &alerts);
    window.dispatcher()->Attach(36000, &getStarted);
    ASSERT_TRUE(qttest::WaitFor([&] { return !warnings().empty() && window.isStartFinished(); }));
    const std::vector<std::string> first = warnings();
    EXPECT_EQ(first, std::vector<std::string>{c.warning});

    log.clear();
    window.receiveApplicationMessage(QString::fromStdString(path));
    EXPECT_TRUE(qttest::WaitFor([&] { return !warnings().empty(); }));
    EXPECT_EQ(warnings(), first);
    EXPECT_EQ(boost::filesystem::exists(path), c.exists);
    if (c.exists) EXPECT_EQ(testenv::ReadFile(path), c.content);
  }
}

// After a second start's "only_activate" the window of a finished start
// was maximised again and marked active, but did not become the active
// window.
class SecondStartActivation : public LoomsteadTest {
 protected:
  // The probe's settings open: a warning box about them would hold its
  // start on a real screen.
  void SetUp() override {
    LoomsteadTest::SetUp();
    shelltest::MakeLibraryWithSettings();
  }
  // Runs the real main window in a process of its own on the platform of
  // env; its last line and whether it held every state.
  static std::pair<std::string, bool> RunProbe(QProcessEnvironment env, const QStringList& arguments) {
    env.insert(QStringLiteral("QT_FONT_DPI"), QStringLiteral("96"));
    QProcess probe;
    probe.setProcessEnvironment(env);
    // Its warnings go to a file: a full pipe would stop it.
    const QString errors = QString::fromStdString(testenv::MakeTempDir("probe") + "/stderr");
    probe.setStandardErrorFile(errors);
    probe.start(QStringLiteral(LP_ACTIVATION_PROBE_PATH), arguments);
    // The probe bounds each of its own waits; the start, the states and
    // the activation take at most one bound each.
    const bool ended = probe.waitForFinished(5 * testwait::kEventWaitMs);
    if (!ended) {
      probe.kill();
      probe.waitForFinished(5000);
    }
    const std::string out = probe.readAllStandardOutput().trimmed().toStdString();
    const bool held = ended && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    const std::string last = out.substr(out.find_last_of('\n') + 1);
    if (held) return {last, true};
    return {last + "\n" + (ended ? "" : "(did not end)\n") + out + "\n" +
                testenv::ReadFile(errors.toStdString()).substr(0, 4000),
            false};
  }
};

TEST_F(SecondStartActivation, OnlyActivateMakesAMinimisedMaximisedWindowActiveOffscreen) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  for (const char* when : {"late", "early"}) {
    SCOPED_TRACE(when);
    const auto result = RunProbe(env, QStringList{QString::fromLatin1(when)});
    EXPECT_TRUE(result.second) << result.first;
    EXPECT_EQ(result.first.substr(0, result.first.find('\n')), "maximised=1 minimised=0 active=1");
  }
}

// A process of this test that is killed when the test ends.
struct OwnedProcess {
  QProcess process;
  ~OwnedProcess() {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
      process.kill();
      process.waitForFinished(5000);
    }
  }
};

TEST_F(SecondStartActivation, OnlyActivateMakesAMinimisedMaximisedWindowActiveOnX) {
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  if (xvfb.isEmpty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
  const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
  const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
  ASSERT_FALSE(openbox.isEmpty()) << "openbox is not installed (scripts/install-deps.sh --tests installs it)";
  ASSERT_FALSE(xprop.isEmpty()) << "xprop is not installed (scripts/install-deps.sh --tests installs it)";

  for (bool managed : {false, true}) {
    SCOPED_TRACE(managed ? "with openbox" : "without a window manager");
    // A display of its own: Xvfb picks a free one and writes its number.
    const std::string numberFile = testenv::MakeTempDir("xvfb") + "/display";
    OwnedProcess server;
    server.process.start(QStringLiteral("/bin/sh"),
                         QStringList{QStringLiteral("-c"),
                                     QStringLiteral("exec \"$0\" -displayfd 3 -screen 0 1600x1000x24 -dpi 96 "
                                                    "-nolisten tcp 3>\"$1\" 2>/dev/null"),
                                     xvfb, QString::fromStdString(numberFile)});
    std::string number;
    ASSERT_TRUE(qttest::WaitFor([&] {
      number = testenv::ReadFile(numberFile);
      return number.find('\n') != std::string::npos || server.process.state() == QProcess::NotRunning;
    }));
    ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb gave no display";
    const QString display = QStringLiteral(":") + QString::fromStdString(number.substr(0, number.find('\n')));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    OwnedProcess manager;
    if (managed) {
      manager.process.setProcessEnvironment(env);
      manager.process.start(openbox, QStringList{QStringLiteral("--sm-disable")});
      // Managing once it has named itself on the root window.
      QProcess ask;
      ask.setProcessEnvironment(env);
      ASSERT_TRUE(qttest::WaitFor([&] {
        ask.start(xprop, QStringList{QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        ask.waitForFinished(10000);
        return ask.readAllStandardOutput().contains("window id");
      })) << "openbox did not start";
    }
    for (const char* when : {"late", "early"}) {
      SCOPED_TRACE(when);
      const auto result = RunProbe(env, QStringList{QString::fromLatin1(when)});
      EXPECT_TRUE(result.second) << result.first;
      EXPECT_EQ(result.first.substr(0, result.first.find('\n')), "maximised=1 minimised=0 active=1");
    }
  }
}

}  // namespace
