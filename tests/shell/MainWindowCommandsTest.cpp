// The main window's commands, its start-up routing, second-start messages,
// closing and window placement. The window is built for real; the receivers
// the commands talk to are then replaced by recording peers, so every test
// sees exactly the messages a command sends.
#include "QtTestApp.h"
#include "RecordingPeer.h"
#include "ShellFixture.h"

#include "CustomMessageBox.h"
#include "DispatcherManager.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "Loomstead.h"
#include "LoomsteadUi.h"
#include "MainWindow.h"
#include "PagesMenu.h"
#include "PreferencesDelegate.h"
#include "QtMessages.h"
#include "SettingsDelegate.h"
#include "SplashDelegate.h"
#include "TestEnv.h"
#include "WindowGeometry.h"
#include "platform/DesktopOpen.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtWebKitWidgets/QWebFrame>
#include <QtWebKitWidgets/QWebView>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

namespace {

using shelltest::RecordingPeer;

// Every receiver a command may reach; the page (14000) answers by page
// method.
const int kPeerIds[] = {10000, 11000, 12000, 13000, 14000, 15000, 16000, 17000, 18000, 20000,
                        21000, 22000, 25000, 27000, 29000, 30000, 32000, 35000, 36000};

class MainWindowCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::MakeLibrary();
    shelltest::RecordDesktop();
    dir = testenv::MakeTempDir("commands");
  }
  void TearDown() override {
    window.reset();
    peers.clear();
    Loomstead::setBoxRunner(Loomstead::BoxRunner());
    platform::SetDesktopLauncher(platform::DesktopLauncher());
  }

  // Builds the window with the given start file and swaps in the peers
  // before the start-up step runs.
  void build(const QString& startFile = QString()) {
    QStringList args{QStringLiteral("loomstead")};
    if (!startFile.isNull()) args << startFile;
    window = std::make_unique<Loomstead>(args);
    DispatcherManager* d = window->dispatcher();
    for (int id : kPeerIds) {
      d->Detach(id);
      peers[id] = std::make_unique<RecordingPeer>(d, id, &log);
      d->Attach(id, peers[id].get());
    }
    peers[14000]->answer = [this](int, const std::string& envelope) {
      const int method = json::GetInt(ParseJson(envelope), "method");
      auto it = page.find(method);
      return it == page.end() ? std::string() : it->second;
    };
    peers[11000]->replies[11116] = R"({"currentaction":11200})";
  }
  void startUp() {
    // The start-up flow ends by asking for the Get Started dialog a
    // moment after appReady; wait for it (bounded) so that it never
    // lands inside a later step's messages on a busy machine.
    qttest::WaitFor([this] {
      for (const std::string& line : log)
        if (line.rfind("36000:36100", 0) == 0) return true;
      return false;
    });
  }
  Ui::LoomsteadClass* ui() { return window->ui(); }
  // The messages since the last clear, without the logger's and the page
  // queries' noise when asked.
  std::vector<std::string> take(bool withPageQueries = true) {
    std::vector<std::string> out;
    for (const std::string& line : log) {
      if (!withPageQueries && line.rfind("14000:", 0) == 0) continue;
      out.push_back(line);
    }
    log.clear();
    return out;
  }
  static std::string Page(int method, const char* params = nullptr) {
    Json::Value envelope(Json::objectValue);
    envelope["method"] = method;
    if (params) envelope["params"] = params;
    return "14000:14100 " + WriteJson(envelope);
  }
  std::string makeFile(const std::string& name) {
    const std::string path = dir + "/" + name;
    std::ofstream(path) << "x";
    return path;
  }

  std::string dir;
  std::vector<std::string> log;
  std::map<int, std::string> page;
  std::map<int, std::unique_ptr<RecordingPeer>> peers;
  std::unique_ptr<Loomstead> window;
};

TEST_F(MainWindowCommandsTest, EachCommandSendsItsMessages) {
  build();
  startUp();
  peers[20000]->replies[20121] = "{\"framework\":\"bootstrap2\"}\n";
  struct Case {
    QAction* Ui::LoomsteadClass::*action;
    std::vector<std::string> sent;
  } cases[] = {
      {&Ui::LoomsteadClass::actionPublish, {"11000:11107 "}},
      {&Ui::LoomsteadClass::actionPublishTool, {"11000:11107 "}},
      {&Ui::LoomsteadClass::actionLayout, {Page(14240, "{\"panelName\":\"layout\"}\n")}},
      {&Ui::LoomsteadClass::actionElements, {Page(14240, "{\"panelName\":\"elements\"}\n")}},
      {&Ui::LoomsteadClass::actionProperties, {Page(14240, "{\"panelName\":\"properties\"}\n")}},
      {&Ui::LoomsteadClass::actionSave, {"11000:11100 "}},
      {&Ui::LoomsteadClass::actionSaveTool, {"11000:11100 "}},
      {&Ui::LoomsteadClass::actionSave_As, {"11000:11101 "}},
      {&Ui::LoomsteadClass::actionRevert_to_Saved_File, {"11000:11106 "}},
      {&Ui::LoomsteadClass::actionNew, {"27000:27102 {\"framework\":\"quernstone\"}\n", "11000:11102 "}},
      {&Ui::LoomsteadClass::actionNewTool, {"27000:27102 {\"framework\":\"quernstone\"}\n", "11000:11102 "}},
      {&Ui::LoomsteadClass::actionQuernstoneDDE,
       {"27000:27102 {\"framework\":\"quernstone\",\"useEM\":true}\n", "11000:11102 "}},
      {&Ui::LoomsteadClass::actionQuernstoneMFP,
       {"27000:27102 {\"framework\":\"quernstone\",\"mobileFirst\":true}\n", "11000:11102 "}},
      {&Ui::LoomsteadClass::actionQuernstoneMFE,
       {"27000:27102 {\"framework\":\"quernstone\",\"mobileFirst\":true,\"useEM\":true}\n", "11000:11102 "}},
      {&Ui::LoomsteadClass::actionBootstrap2, {"27000:27102 {\"framework\":\"bootstrap2\"}\n", "11000:11103 "}},
      {&Ui::LoomsteadClass::actionBootstrap_3, {"35000:35101 {\"request\":\"#Bootstrap3Grids\"}\n"}},
      {&Ui::LoomsteadClass::actionFoundation_4, {"35000:35101 {\"request\":\"#FoundationGrids\"}\n"}},
      {&Ui::LoomsteadClass::actionLastGridConfig,
       {"20000:20121 ", "27000:27102 {\"framework\":\"bootstrap2\"}\n", "11000:11102 "}},
      {&Ui::LoomsteadClass::actionGridFrameworksHelp,
       {"13000:13101 {\"url\":\"https://www.marrowby.com/help/articles/1212/\"}\n"}},
      {&Ui::LoomsteadClass::actionOpen, {"11000:11104 "}},
      {&Ui::LoomsteadClass::actionOpenTool, {"11000:11104 "}},
      {&Ui::LoomsteadClass::actionExport, {"11000:11108 "}},
      {&Ui::LoomsteadClass::actionPreview, {"15000:15101 {\"title\":\"\"}\n"}},
      {&Ui::LoomsteadClass::actionPreviewTool, {"15000:15101 {\"title\":\"\"}\n"}},
      {&Ui::LoomsteadClass::actionApply_WireFrame, {"29000:29101 "}},
      {&Ui::LoomsteadClass::actionAddPage, {"25000:25101 "}},
      {&Ui::LoomsteadClass::actionEditPage, {"32000:32112 "}},
      {&Ui::LoomsteadClass::actionAdd_Blank_Page, {"25000:25107 "}},
      {&Ui::LoomsteadClass::actionDuplicate_Page, {"32000:32102 "}},
      {&Ui::LoomsteadClass::actionImportLayout, {"25000:25106 null\n"}},
      {&Ui::LoomsteadClass::actionImportWireframe, {"29000:29107 null\n"}},
      {&Ui::LoomsteadClass::actionPreview_Mode, {Page(14228)}},
      {&Ui::LoomsteadClass::actionQuickPreview, {Page(14228)}},
      {&Ui::LoomsteadClass::actionLoomstead_Help, {"30000:30100 "}},
      {&Ui::LoomsteadClass::actionShare_App, {"35000:35101 {\"request\":\"#share\"}\n"}},
      {&Ui::LoomsteadClass::actionFeature_Request, {"35000:35101 {\"request\":\"#feature\"}\n"}},
      {&Ui::LoomsteadClass::actionHuman_Support, {"13000:13101 {\"url\":\"https://www.marrowby.com/help/myroom/\"}\n"}},
      {&Ui::LoomsteadClass::actionShow_Inspector, {}},
      {&Ui::LoomsteadClass::actionSelectAll, {}},
  };
  for (const Case& c : cases) {
    QAction* action = ui()->*c.action;
    SCOPED_TRACE(action->objectName().toStdString());
    action->setEnabled(true);
    take();
    action->trigger();
    std::vector<std::string> sent = take();
    // Whatever the command changed, Save's state follows it at once.
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "10000:10103 ");
    sent.pop_back();
    EXPECT_EQ(sent, c.sent);
  }

  // The pages bar's buttons.
  window->previousPageButton()->click();
  window->nextPageButton()->click();
  EXPECT_EQ(take(), (std::vector<std::string>{"32000:32108 ", "32000:32107 "}));
  // A click on the main part of "Preview on..." previews in the default
  // browser.
  window->previewButton()->click();
  EXPECT_EQ(take(), std::vector<std::string>{"15000:15101 {\"title\":\"\"}\n"});
}

TEST_F(MainWindowCommandsTest, EditCommandsRefreshTheMenusAfterwards) {
  build();
  startUp();
  take();
  ui()->actionDuplicate->trigger();
  std::vector<std::string> sent = take();
  // The command, the nine Edit queries, then Save's state.
  ASSERT_EQ(sent.size(), 11u);
  EXPECT_EQ(sent[0], Page(14207));
  EXPECT_EQ(sent[1], Page(14219));
  EXPECT_EQ(sent[10], "10000:10103 ");

  ui()->actionUndo->setEnabled(true);
  ui()->actionUndo->trigger();
  sent = take();
  // The command, nine Edit queries, the Select list and the two Actions
  // queries, then Save's state.
  ASSERT_EQ(sent.size(), 14u);
  EXPECT_EQ(sent[0], Page(14217));
  EXPECT_EQ(sent[10], Page(14241));
  EXPECT_EQ(sent[11], Page(14215));
  EXPECT_EQ(sent[12], Page(14216));
  EXPECT_EQ(sent[13], "10000:10103 ");
}

// The page says each time whether it holds anything to save: Save and
// Revert follow at once, while the tool bar's Save stays on. While the page
// holds changes nothing asks it (an ask would take typing in); without, the
// project may still differ from its file and is asked.
TEST_F(MainWindowCommandsTest, SaveFollowsThePagesWord) {
  build();
  startUp();
  peers[10000]->replies[10103] = R"({"changes":false})";
  peers[10000]->replies[10104] = R"({"saved":true})";
  auto shown = [this] {
    return std::vector<bool>{ui()->actionSave->isEnabled(), ui()->actionSaveTool->isEnabled(),
                             ui()->actionRevert_to_Saved_File->isEnabled()};
  };
  take();
  ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "showPageChanges", Q_ARG(bool, true)));
  EXPECT_EQ(shown(), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(take(), std::vector<std::string>{"10000:10104 "});
  // A command meanwhile asks nothing of the page's changes either.
  ui()->actionPreview_Mode->trigger();
  EXPECT_EQ(take(), (std::vector<std::string>{Page(14228), "10000:10104 "}));
  EXPECT_EQ(shown(), (std::vector<bool>{true, true, true}));

  ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "showPageChanges", Q_ARG(bool, false)));
  EXPECT_TRUE(qttest::WaitFor([&] { return !ui()->actionSave->isEnabled(); }));
  EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(take(), std::vector<std::string>{"10000:10103 "});

  // The project differs from its file (its settings changed): Save stays.
  peers[10000]->replies[10103] = R"({"changes":true})";
  ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "showPageChanges", Q_ARG(bool, true)));
  take();
  ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "showPageChanges", Q_ARG(bool, false)));
  EXPECT_TRUE(qttest::WaitFor([&] { return log.size() >= 2u; }));
  EXPECT_EQ(take(), (std::vector<std::string>{"10000:10103 ", "10000:10104 "}));
  EXPECT_EQ(shown(), (std::vector<bool>{true, true, true}));
}

TEST_F(MainWindowCommandsTest, MenusTakeTheirStatesFromThePage) {
  build();
  startUp();
  // Each Edit entry asks its own question, in menu order.
  page = {{14219, R"({"response":true})"}, {14220, R"({"response":false})"},
          {14209, R"({"response":true})"}, {14211, R"({})"},
          {14212, R"({"response":1})"},    {14213, "not json"},
          {14210, R"({"response":true})"}, {14214, R"({"response":"yes"})"}};
  take();
  ui()->menuEdit->aboutToShow();
  EXPECT_EQ(take(), (std::vector<std::string>{Page(14219), Page(14220), Page(14209), Page(14209), Page(14211),
                                              Page(14212), Page(14213), Page(14210), Page(14214)}));
  EXPECT_TRUE(ui()->actionUndo->isEnabled());
  EXPECT_FALSE(ui()->actionRedo->isEnabled());
  EXPECT_TRUE(ui()->actionCut->isEnabled());
  EXPECT_TRUE(ui()->actionCopy->isEnabled());
  EXPECT_FALSE(ui()->actionPaste->isEnabled());  // no "response": disabled
  EXPECT_TRUE(ui()->actionDuplicate->isEnabled());
  EXPECT_FALSE(ui()->actionEditText->isEnabled());
  EXPECT_TRUE(ui()->actionDelete->isEnabled());
  EXPECT_FALSE(ui()->actionSelectAll->isEnabled());

  // File: Save follows the changes, Revert needs a saved project with
  // changes. The tool bar's Save is always on and always saves: a project
  // just opened or made from a template can be saved from it. A project
  // that differs from its file only by the file's older form has nothing
  // to revert (Revert was on and did nothing): Revert is off and says why.
  struct FileCase {
    bool changes, saved, olderFormOnly, saveOn, revertOn;
  } files[] = {{false, false, false, false, false}, {true, false, false, true, false},
               {true, true, false, true, true},     {false, true, false, false, false},
               {true, true, true, true, false},     {true, true, false, true, true}};
  for (const FileCase& f : files) {
    SCOPED_TRACE(std::to_string(f.changes) + std::to_string(f.saved) + std::to_string(f.olderFormOnly));
    peers[10000]->replies[10103] = f.olderFormOnly ? R"({"changes":true,"olderFormOnly":true})"
                                   : f.changes     ? R"({"changes":true})"
                                                   : R"({"changes":false})";
    peers[10000]->replies[10104] = f.saved ? R"({"saved":true})" : R"({"saved":false})";
    ui()->menuFile->aboutToShow();
    EXPECT_EQ(ui()->actionSave->isEnabled(), f.saveOn);
    EXPECT_EQ(ui()->actionRevert_to_Saved_File->isEnabled(), f.revertOn);
    EXPECT_EQ(ui()->actionRevert_to_Saved_File->toolTip() == Loomstead::RevertOlderFormText(), f.olderFormOnly);
    EXPECT_TRUE(ui()->actionSaveTool->isEnabled());
    take();
    ui()->actionSaveTool->trigger();
    const std::vector<std::string> sent = take(false);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "11000:11100 ");
    EXPECT_TRUE(ui()->actionSaveTool->isEnabled());
  }

  // Actions: the Select list is rebuilt from the page, then Go to and
  // Select follow their questions.
  page = {{14241, R"({"selectionParents":["Row 1","Column \u00e9",3]})"},
          {14215, R"({"response":false})"},
          {14216, R"({"response":true})"}};
  ui()->menuActions->aboutToShow();
  EXPECT_FALSE(ui()->menuGo_To->menuAction()->isEnabled());
  EXPECT_FALSE(ui()->actionLayout->isEnabled());
  EXPECT_TRUE(ui()->menuSelect->menuAction()->isEnabled());
  ASSERT_EQ(ui()->menuSelect->actions().size(), 2);
  EXPECT_EQ(ui()->menuSelect->actions().at(1)->text(), QString::fromUtf8("Column \xc3\xa9"));
  take();
  ui()->menuSelect->actions().at(1)->trigger();
  EXPECT_EQ(take(), std::vector<std::string>{Page(14242, "{\"parent\":\"Column \xc3\xa9\"}\n")});
  // A second refresh replaces the list.
  page[14241] = R"({"selectionParents":[]})";
  ui()->menuActions->aboutToShow();
  EXPECT_TRUE(ui()->menuSelect->actions().isEmpty());

  // View: the text follows the window state.
  window->showMaximized();
  ui()->menuView->aboutToShow();
  EXPECT_EQ(ui()->actionMaximize->text(), QStringLiteral("Restore Down"));
  ui()->actionMaximize->trigger();
  EXPECT_FALSE(window->windowState() & Qt::WindowMaximized);
  ui()->menuView->aboutToShow();
  EXPECT_EQ(ui()->actionMaximize->text(), QStringLiteral("Maximize"));
}

TEST_F(MainWindowCommandsTest, KeysRefreshTheMenusTheyMayFire) {
  build();
  startUp();
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    int expectFirst;  // first message code, 0: nothing
    size_t count;
  } cases[] = {
      // The changes once; the saved state only when there are changes.
      {Qt::Key_S, Qt::ControlModifier, 10103, 1},
      {Qt::Key_Z, Qt::ControlModifier, 14100, 9},
      {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 14100, 9},
      {Qt::Key_D, Qt::ControlModifier, 14100, 9},
      {Qt::Key_Delete, Qt::NoModifier, 14100, 9},
      {Qt::Key_Delete, Qt::AltModifier, 14100, 9},
      {Qt::Key_1, Qt::ControlModifier, 14100, 3},
      {Qt::Key_A, Qt::ControlModifier, 0, 0},
      {Qt::Key_T, Qt::ControlModifier, 0, 0},
      {Qt::Key_S, Qt::NoModifier, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QKeySequence(c.key | int(c.mods)).toString().toStdString());
    take();
    QKeyEvent event(QEvent::ShortcutOverride, c.key, c.mods);
    QCoreApplication::sendEvent(ui()->_webView, &event);
    // The view never claims the key.
    EXPECT_FALSE(event.isAccepted());
    const std::vector<std::string> sent = take();
    EXPECT_EQ(sent.size(), c.count);
    if (c.expectFirst && !sent.empty()) EXPECT_EQ(sent[0].substr(6, 5), std::to_string(c.expectFirst));
  }
}

TEST_F(MainWindowCommandsTest, ManageProjectHasItsKey) {
  build();
  startUp();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  ui()->_webView->setFocus();
  take();
  QTest::keyClick(ui()->_webView, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
  const std::vector<std::string> sent = take(false);
  EXPECT_NE(std::find(sent.begin(), sent.end(), "32000:32112 "), sent.end());
  // Ctrl+E in the view reaches the tool-bar action only (one settings run).
  int settingsRuns = 0;
  QTimer::singleShot(50, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  QTest::keyClick(ui()->_webView, Qt::Key_E, Qt::ControlModifier);
  for (const std::string& line : take()) settingsRuns += line.rfind("18000:18102", 0) == 0;
  EXPECT_EQ(settingsRuns, 1);
  window->hide();
}

// Publish and the tool bar's Publish both held Ctrl+R: with the focus in the
// menu bar (after Alt, or a menu opened and left by the keyboard) Qt found
// two actions for the key, warned "Ambiguous shortcut overload" and ran
// neither. The key runs Publish once, wherever the focus is.
TEST_F(MainWindowCommandsTest, CtrlROpensPublishEveryTime) {
  build();
  startUp();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  qttest::QtMessages messages;
  const std::pair<const char*, std::function<void()>> places[] = {
      {"the editor", [&] { ui()->_webView->setFocus(); }},
      {"the menu bar, as Alt leaves it", [&] { ui()->menuBar->setFocus(Qt::MenuBarFocusReason); }},
      {"the menu bar after the Actions menu was left by Escape",
       [&] {
         ui()->_webView->setFocus();
         QTest::keyClick(window.get(), Qt::Key_A, Qt::AltModifier);
         if (QWidget* popup = QApplication::activePopupWidget()) QTest::keyClick(popup, Qt::Key_Escape);
       }},
      {"the tool bar", [&] { ui()->mainToolBar->setFocus(); }},
      {"the window", [&] { window->setFocus(); }},
  };
  const int presses = 10;
  int runs = 0;
  for (int i = 0; i < presses; ++i) {
    const auto& place = places[i % (sizeof places / sizeof places[0])];
    SCOPED_TRACE(place.first);
    place.second();
    QApplication::processEvents();
    take();
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : window.get(), Qt::Key_R, Qt::ControlModifier);
    int now = 0;
    for (const std::string& line : take()) now += line.rfind("11000:11107", 0) == 0;
    EXPECT_EQ(now, 1) << "Publish ran " << now << " times";
    runs += now;
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  }
  EXPECT_EQ(runs, presses);
  EXPECT_EQ(messages.containing("Ambiguous shortcut"), std::vector<std::string>());
  window->hide();
}

// The about window named a picture the program does not hold: Qt warned
// "Could not create pixmap" at every opening. It opens without a warning and
// shows its picture (the grid motif at its left).
TEST_F(MainWindowCommandsTest, AboutWindowShowsItsPictureWithoutAWarning) {
  build();
  startUp();
  qttest::QtMessages messages;
  for (int opening = 1; opening <= 2; ++opening) {
    SCOPED_TRACE(opening);
    QImage shown;
    QTimer::singleShot(0, [&] {
      if (auto* about = qobject_cast<SplashDelegate*>(QApplication::activeModalWidget())) {
        shown = about->grab().toImage();
        about->form()->pushButtonOk->click();
      }
    });
    ui()->actionAbout_Loomstead->trigger();
    ASSERT_FALSE(shown.isNull()) << "the about window did not open";
    // Points of the 596 x 300 picture, wherever the window's size puts them.
    const auto at = [&shown](int x, int y) {
      return shown.pixelColor(x * shown.width() / 596, y * shown.height() / 300);
    };
    const struct {
      int x, y;
      QColor colour;
    } points[] = {{42, 52, QColor(114, 159, 207)}, {72, 52, QColor(52, 101, 164)}, {132, 232, QColor(52, 101, 164)}};
    for (const auto& p : points) {
      const QColor seen = at(p.x, p.y);
      EXPECT_LE(std::abs(seen.red() - p.colour.red()) + std::abs(seen.green() - p.colour.green()) +
                    std::abs(seen.blue() - p.colour.blue()),
                12)
          << p.x << "," << p.y << ": " << seen.name().toStdString() << " for " << p.colour.name().toStdString();
    }
  }
  EXPECT_EQ(messages.containing("pixmap"), std::vector<std::string>());
}

TEST_F(MainWindowCommandsTest, CopyCutPasteAndDeleteLeaveUnhandledCasesToTheView) {
  build();
  startUp();
  // A key press reaching the view, as the fallback of Delete.
  struct Spy : QObject {
    int deletes = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) ++deletes;
      return false;
    }
  } spy;
  ui()->_webView->installEventFilter(&spy);

  struct Case {
    const char* canDelete;
    const char* deleteReply;
    size_t messages;
    int keys;
  } cases[] = {
      {R"({"response":false})", R"({"response":""})", 1, 0},
      {R"({"response":true})", R"({"response":"done"})", 2, 0},
      {R"({"response":true})", R"({"response":""})", 2, 1},
      {R"({"response":true})", R"({})", 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.canDelete) + c.deleteReply);
    page = {{14210, c.canDelete}, {14222, c.deleteReply}};
    spy.deletes = 0;
    take();
    window->deleteAction();
    qttest::ProcessEvents(10);
    EXPECT_EQ(take().size(), c.messages);
    EXPECT_EQ(spy.deletes, c.keys);
  }
  ui()->_webView->removeEventFilter(&spy);

  take();
  window->copyAction();
  window->cutAction();
  window->pasteAction();
  EXPECT_EQ(take(), (std::vector<std::string>{Page(14204), Page(14205), Page(14206)}));
}

TEST_F(MainWindowCommandsTest, PagesMenuKeepsPagesInFrontOfItsCommands) {
  build();
  startUp();
  QMenu* pages = ui()->menuPages;
  const int own = pages->actions().size();
  window->addPagesMenuEntry("Home", {0});
  window->addPagesMenuEntry("Shop", {1});
  window->addPagesMenuEntry("Shoes", {1, 0});
  window->addPagesMenuEntry("Hats", {1, 1});
  window->addPagesMenuEntry("Boots", {1, 1});  // before Hats
  window->addPagesMenuEntry("About", {9});     // beyond: after the pages
  window->addPagesMenuEntry("First", {0});     // in front of Home
  // Bad positions change nothing and are logged.
  window->addPagesMenuEntry("NoParent", {7, 0});
  window->addPagesMenuEntry("Negative", {-1});
  window->addPagesMenuEntry("Deep", {0, 0, 0});
  window->addPagesMenuEntry("OnCommand", {5, 0});  // entry 5 is the menu's own
  window->addPagesMenuEntry("Empty", {});

  QStringList texts;
  for (QAction* a : pages->actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(texts.mid(0, 5), (QStringList{QStringLiteral("First"), QStringLiteral("Home"), QStringLiteral("Shop"),
                                          QStringLiteral("About"), QStringLiteral("-")}));
  EXPECT_EQ(pages->actions().size(), own + 4);
  QAction* shop = pages->actions().at(2);
  ASSERT_NE(shop->menu(), nullptr);
  EXPECT_NE(qobject_cast<PagesMenu*>(shop->menu()), nullptr);
  QStringList children;
  for (QAction* a : shop->menu()->actions()) children << a->text();
  EXPECT_EQ(children, (QStringList{QStringLiteral("Shoes"), QStringLiteral("Boots"), QStringLiteral("Hats")}));
  EXPECT_FALSE(shop->icon().isNull());
  // Every entry shows the one icon, read once: a menu of many pages read
  // both its pictures again at every entry.
  EXPECT_EQ(shop->icon().cacheKey(), pages->actions().at(0)->icon().cacheKey());
  EXPECT_EQ(shop->icon().cacheKey(), shop->menu()->actions().at(0)->icon().cacheKey());
  EXPECT_EQ(shop->menu()->actions().at(0)->data().toString(), QStringLiteral("{\"position\":[1,0]}"));

  take();
  shop->menu()->actions().at(2)->trigger();
  EXPECT_EQ(take(false), std::vector<std::string>{"32000:32106 {\"position\":[1,1]}"});

  window->clearRuntimeMenus();
  qttest::ProcessEvents(0);
  EXPECT_EQ(pages->actions().size(), own);
  EXPECT_EQ(pages->actions().last(), ui()->actionEditPage);
}

// A page renamed "Kontakt & Co" showed as "Kontakt _Co" with the C as
// its accelerator; file names in the recent-projects menu did the same.
TEST_F(MainWindowCommandsTest, PageAndFileNamesAreShownAsTyped) {
  build();
  startUp();
  MainWindow recent(window->dispatcher(), window.get(), ui()->menuOpen_Recents);
  const char* const names[] = {
      "Kontakt & Co \xc3\xbc", "A && B", "Caf\xc3\xa9 cr\xc3\xa8me", "&Start", "End&", "R&&D & &&&"};
  int id = 0;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const QString typed = QString::fromUtf8(name);
    window->addPagesMenuEntry(name, {0});
    window->addPagesMenuEntry(name, {0, 0});
    recent.AddRecentProjectItem(++id, std::string(name) + ".wvxp");
    QAction* page = ui()->menuPages->actions().at(0);
    ASSERT_NE(page->menu(), nullptr);
    QAction* child = page->menu()->actions().at(0);
    QAction* file = ui()->menuOpen_Recents->actions().last();
    const struct {
      QAction* entry;
      QString shown;
    } entries[] = {{page, typed}, {child, typed}, {file, typed + QStringLiteral(".wvxp")}};
    for (const auto& e : entries) {
      // What a menu draws: "&&" as "&", a lone "&" as the accelerator mark.
      EXPECT_EQ(e.entry->iconText(), e.shown);
      EXPECT_TRUE(QKeySequence::mnemonic(e.entry->text()).isEmpty()) << e.entry->text().toStdString();
    }
    take();
    file->trigger();
    EXPECT_EQ(take(false), std::vector<std::string>{"11000:11105 {\"id\":" + std::to_string(id) + "}\n"});
    window->clearRuntimeMenus();
    qttest::ProcessEvents(0);
  }
}

TEST_F(MainWindowCommandsTest, PageNameIsElidedWithTheFullNameAsToolTip) {
  build();
  startUp();
  QLabel* label = window->pageNameLabel();
  window->show();
  const double scale = window->logicalDpiX() / 96.0;
  // 260 pixels at 96 DPI where the tool bar has room.
  window->resize(qRound(1600 * scale), window->height());
  qttest::ProcessEvents(20);
  EXPECT_EQ(label->width(), qRound(260 * scale));
  window->showPageName(QStringLiteral("Home"));
  EXPECT_EQ(label->text(), QStringLiteral("Home"));
  EXPECT_TRUE(label->toolTip().isEmpty());
  const QString longName = QString(80, QLatin1Char('W'));
  window->showPageName(longName);
  EXPECT_NE(label->text(), longName);
  EXPECT_TRUE(label->text().endsWith(QChar(0x2026)));
  EXPECT_EQ(label->toolTip(), longName);
  window->showPageName(QStringLiteral("Shop"));
  EXPECT_TRUE(label->toolTip().isEmpty());
  // Where the bar is short of room the name gives way first, cut to what
  // it keeps, and is whole again when the room comes back.
  const QString name = QStringLiteral("Products and Services");
  window->showPageName(name);
  for (int width = 1600; width > 400 && label->width() >= qRound(260 * scale); width -= 25) {
    window->resize(qRound(width * scale), window->height());
    qttest::ProcessEvents(20);
  }
  EXPECT_LT(label->width(), qRound(260 * scale));
  EXPECT_GE(label->width(), qRound(100 * scale));
  EXPECT_TRUE(window->nextPageButton()->isVisible());
  EXPECT_EQ(label->text() == name, label->toolTip().isEmpty());
  EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
  window->resize(qRound(1600 * scale), window->height());
  qttest::ProcessEvents(20);
  EXPECT_EQ(label->text(), name);
  EXPECT_TRUE(label->toolTip().isEmpty());

  window->setPageNavigationEnabled(false);
  EXPECT_FALSE(window->previousPageButton()->isEnabled());
  EXPECT_FALSE(window->nextPageButton()->isEnabled());
  window->setPageNavigationEnabled(true);
  EXPECT_TRUE(window->nextPageButton()->isEnabled());
}

// The horizontal centre of the light (chevron) pixels of one row, or of the
// whole picture when row is -1.
double ChevronCentre(const QImage& image, int row) {
  double sum = 0;
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    if (row >= 0 && y != row) continue;
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) > 230 && qAlpha(image.pixel(x, y)) > 200) {
        sum += x;
        ++count;
      }
  }
  return count ? sum / count : -1;
}

// The chevron's point is its middle row: left of the chevron's centre for
// "<", right of it for ">".
TEST_F(MainWindowCommandsTest, PageArrowsPointTheirWayAndSayWhatTheyDo) {
  build();
  struct Case {
    const char* what;
    QToolButton* button;
    bool pointsLeft;
    const char* tip;
  } cases[] = {
      {"previous", window->previousPageButton(), true, "Previous Page"},
      {"next", window->nextPageButton(), false, "Next Page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QImage image = c.button->icon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.width(), 32);
    const double point = ChevronCentre(image, image.height() / 2);
    const double centre = ChevronCentre(image, -1);
    ASSERT_GE(point, 0);
    if (c.pointsLeft)
      EXPECT_LT(point, centre - 2);
    else
      EXPECT_GT(point, centre + 2);
    EXPECT_EQ(c.button->toolTip(), QString::fromUtf8(c.tip));
  }
}

TEST_F(MainWindowCommandsTest, BrowsersAppearInBothPreviewMenus) {
  build();
  startUp();
  window->addPreviewBrowserEntry(QStringLiteral("Web Browser"), QIcon());
  QAction* inActions = ui()->menuPreview->actions().last();
  EXPECT_EQ(inActions->text(), QStringLiteral("Web Browser"));
  EXPECT_EQ(window->previewMenu()->actions().first(), ui()->actionPreviewTool);
  EXPECT_EQ(window->previewMenu()->actions().last(), inActions);
  take();
  inActions->trigger();
  EXPECT_EQ(take(), std::vector<std::string>{"15000:15101 {\"title\":\"Web Browser\"}\n"});

  // The tool bar's own menu names the tool bar.
  std::unique_ptr<QMenu> popup(window->createPopupMenu());
  ASSERT_TRUE(popup);
  ASSERT_FALSE(popup->actions().isEmpty());
  EXPECT_EQ(popup->actions().first()->iconText(), QStringLiteral("Show Toolbar"));
}

TEST_F(MainWindowCommandsTest, ContextMenuOpensOnTextInputsAndChildFramesOnly) {
  QWebView view;
  view.resize(600, 400);
  view.setHtml(QStringLiteral(
      "<html><body style='margin:0'>"
      "<input id='text' type='text' style='position:absolute;left:10px;top:10px;width:100px;height:20px'>"
      "<input id='check' type='checkbox' style='position:absolute;left:10px;top:50px;width:20px;height:20px'>"
      "<input id='radio' type='radio' style='position:absolute;left:10px;top:90px;width:20px;height:20px'>"
      "<input id='off' type='text' disabled='disabled' "
      "style='position:absolute;left:10px;top:130px;width:100px;height:20px'>"
      "<input id='plain' style='position:absolute;left:10px;top:170px;width:100px;height:20px'>"
      "<div id='div' style='position:absolute;left:200px;top:10px;width:100px;height:100px'>x</div>"
      "<iframe srcdoc='<p>child</p>' style='position:absolute;left:300px;top:200px;width:200px;height:100px;"
      "border:0'></iframe></body></html>"));
  ASSERT_TRUE(qttest::WaitFor([&] { return !view.page()->mainFrame()->childFrames().isEmpty(); }));
  struct Case {
    const char* what;
    QPoint at;
    bool wanted;
  } cases[] = {
      {"text input", {50, 20}, true},    {"checkbox", {20, 60}, false},      {"radio", {20, 100}, false},
      {"disabled", {50, 140}, false},    {"untyped input", {50, 180}, true}, {"div", {250, 50}, false},
      {"child frame", {400, 250}, true}, {"empty", {550, 380}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Loomstead::ContextMenuWantedAt(view.page(), c.at), c.wanted);
  }

  build();
  startUp();
  std::unique_ptr<QMenu> menu(window->buildContextMenu());
  QStringList entries;
  for (QAction* a : menu->actions()) entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(entries,
            (QStringList{QStringLiteral("Cut"), QStringLiteral("Copy"), QStringLiteral("Paste"), QStringLiteral("-"),
                         QStringLiteral("Duplicate"), QStringLiteral("Edit Text"), QStringLiteral("Delete"),
                         QStringLiteral("-"), QStringLiteral("Go to"), QStringLiteral("-"), QStringLiteral("Select")}));
}

TEST_F(MainWindowCommandsTest, StartFileIsRoutedByTheSuffixOfItsName) {
  const std::string folder = dir + "/pages.wvt";  // a dotted folder
  boost::filesystem::create_directories(folder);
  std::ofstream(folder + "/project") << "x";
  // The start's last steps (browsers, layouts, wireframes, recent menu)
  // come first when a file is handed to the start, after the editor (here:
  // a second after the start-up step, the editor receiver being a peer)
  // otherwise, and before the Get Started dialog.
  const std::vector<std::string> lastSteps = {"15000:15100", "25000:25100", "29000:29100", "22000:22100"};
  const auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<std::string> newProject = {"20000:20121", "27000:27102", "27000:27101"};
  const std::vector<std::string> plainStart = join(join(newProject, lastSteps), {"36000:36100"});
  const std::vector<std::string> failedOpen =
      join(join(lastSteps, {"11000:11115", "10000:10104"}), join(newProject, {"36000:36100"}));
  struct Case {
    std::string file;
    std::vector<std::string> codes;  // receiver:code of each message
    bool opens = true;               // a project file that the open takes
  } cases[] = {
      {makeFile("site.wvt"), join(lastSteps, {"25000:25105", "27000:27101"})},
      {makeFile("frame.wvw"), join(lastSteps, {"29000:29106", "27000:27101"})},
      {makeFile("layout.WVT"), join(lastSteps, {"11000:11115", "10000:10104"})},
      {makeFile("shop.wvxp"), join(lastSteps, {"11000:11115", "10000:10104"})},
      {makeFile("noext"), join(lastSteps, {"11000:11115", "10000:10104"})},
      {folder + "/project", join(lastSteps, {"11000:11115", "10000:10104"})},
      {"", plainStart},
      {dir + "/missing.wvxp", join(join(lastSteps, newProject), {"17000:17100"})},
      // The open failed (and said so): the start goes on as a plain one.
      {makeFile("bad.wvxp"), failedOpen, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    build(c.file.empty() ? QString() : QString::fromStdString(c.file));
    if (c.opens) peers[10000]->replies[10104] = R"({"path":"/x.wvxp","saved":true})";
    log.clear();
    std::vector<std::string> codes;
    std::string params;
    auto read = [&] {
      codes.clear();
      params.clear();
      for (const std::string& line : log) {
        const std::string code = line.substr(0, 11);
        if (code.rfind("14000", 0) == 0 || code.rfind("13000", 0) == 0 || code.rfind("20000:20117", 0) == 0) continue;
        codes.push_back(code);
        if (params.empty() && line.size() > 12) params = line.substr(12);
      }
    };
    // The start sends its last messages from the event loop: wait for as
    // many as the case expects, then a moment for any that should not come.
    qttest::WaitFor([&] {
      read();
      return codes.size() >= c.codes.size();
    });
    qttest::ProcessEvents(30);
    read();
    EXPECT_EQ(codes, c.codes);
    const std::string& first = c.codes.size() > lastSteps.size() ? c.codes[lastSteps.size()] : c.codes[0];
    if (c.file.size() && (first == "25000:25105" || first == "11000:11115")) {
      const Json::Value p = ParseJson(params);
      EXPECT_EQ(json::GetString(p, "path"), c.file);
      EXPECT_TRUE(json::GetBool(p, "external"));
    }
    window.reset();
    peers.clear();
  }
}

// A file handed over by another start before this start has made its new
// project is opened after that project, never replaced by it.
TEST_F(MainWindowCommandsTest, AFileHandedOverDuringTheStartIsOpenedAfterItsNewProject) {
  build();
  const QString project = QString::fromStdString(makeFile("early.wvxp"));
  window->show();
  window->receiveApplicationMessage(project);
  startUp();
  std::ptrdiff_t created = -1, opened = -1;
  const std::vector<std::string> sent = take();
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (sent[i].rfind("27000:27101", 0) == 0) created = static_cast<std::ptrdiff_t>(i);
    if (sent[i].rfind("11000:11115", 0) == 0) opened = static_cast<std::ptrdiff_t>(i);
  }
  ASSERT_GE(opened, 0);
  EXPECT_LT(created, opened);
}

TEST_F(MainWindowCommandsTest, SecondStartOpensOrRefusesWhileAnActionRuns) {
  build();
  startUp();
  const QString layout = QString::fromStdString(makeFile("handed.wvt"));
  const QString project = QString::fromStdString(makeFile("handed.wvxp"));

  // Only raising: nothing sent.
  take();
  window->receiveApplicationMessage(QStringLiteral("only_activate"));
  EXPECT_TRUE(take().empty());

  // Idle: opened, and no new project after an import.
  window->receiveApplicationMessage(layout);
  std::vector<std::string> sent = take();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], "11000:11116 ");
  EXPECT_EQ(sent[1].substr(0, 11), "25000:25105");
  window->receiveApplicationMessage(project);
  sent = take();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].substr(0, 11), "11000:11115");

  // A file that is not there goes to the open as well, which tells the
  // user; an empty text names no file.
  window->receiveApplicationMessage(QString::fromStdString(dir + "/gone.wvxp"));
  sent = take();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1], "11000:11115 {\"external\":true,\"path\":\"" + dir + "/gone.wvxp\"}\n");
  window->receiveApplicationMessage(QString());
  for (const std::string& line : take()) EXPECT_EQ(line.find("11115"), std::string::npos);

  // Busy: one box naming the action; a further message meanwhile only
  // raises the window.
  const std::pair<int, const char*> names[] = {{11201, "Open"},
                                               {11206, "Open"},
                                               {11202, "Save"},
                                               {11203, "Save"},
                                               {11204, "Save"},
                                               {11211, "Save"},
                                               {11212, "Save"},
                                               {11205, "Revert"},
                                               {11207, "Publish"},
                                               {11208, "Publish"},
                                               {11209, "Export"},
                                               {11210, "Export"},
                                               {11213, "Open from Explorer"},
                                               {0, "Loomstead Pro"},
                                               {11299, "Loomstead Pro"}};
  for (const auto& name : names) {
    SCOPED_TRACE(name.first);
    peers[11000]->replies[11116] =
        name.first ? "{\"currentaction\":" + std::to_string(name.first) + "}" : std::string("{}");
    std::vector<QString> boxes;
    Loomstead::setBoxRunner([&](CustomMessageBox& box) {
      boxes.push_back(box.text());
      EXPECT_EQ(box.informativeText(), QStringLiteral("Please finish it before continue."));
      EXPECT_EQ(box.windowTitle(), QStringLiteral("Loomstead Pro"));
      window->receiveApplicationMessage(project);  // arrives while the box is open
      return int(QMessageBox::Ok);
    });
    take();
    window->receiveApplicationMessage(project);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], QStringLiteral("%1 action in progress").arg(QString::fromUtf8(name.second)));
    for (const std::string& line : take()) EXPECT_EQ(line.find("11115"), std::string::npos);
  }
  // The box closed: the next message is answered again.
  int shown = 0;
  Loomstead::setBoxRunner([&](CustomMessageBox&) { return ++shown, int(QMessageBox::Ok); });
  window->receiveApplicationMessage(project);
  EXPECT_EQ(shown, 1);
}

TEST_F(MainWindowCommandsTest, ClosingAsksAboutUnsavedChanges) {
  build();
  startUp();
  peers[10000]->replies[10103] = R"({"changes":true})";
  take();
  QCloseEvent refused;
  QCoreApplication::sendEvent(window.get(), &refused);
  EXPECT_FALSE(refused.isAccepted());
  EXPECT_EQ(take(), (std::vector<std::string>{"10000:10103 ", "11000:11113 "}));

  for (const char* reply : {R"({"changes":false})", "{}", ""}) {
    SCOPED_TRACE(reply);
    peers[10000]->replies[10103] = reply;
    QCloseEvent accepted;
    QCoreApplication::sendEvent(window.get(), &accepted);
    EXPECT_TRUE(accepted.isAccepted());
    EXPECT_EQ(take(), std::vector<std::string>{"10000:10103 "});
  }
}

TEST_F(MainWindowCommandsTest, DialogCommandsFillThenRunTheirDialogs) {
  build();
  startUp();
  std::vector<QString> shown;
  auto closeNext = [&] {
    QTimer::singleShot(0, [&] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        shown.push_back(modal->objectName());
        modal->close();
      }
    });
  };
  window->settingsDialog()->loadQvaultLoginPage();
  take();
  closeNext();
  ui()->actionSettingsTool->trigger();
  EXPECT_EQ(take(false).front(), "18000:18102 ");
  EXPECT_EQ(window->settingsDialog()->currentPage(), 0);

  closeNext();
  ui()->actionPreferences->trigger();
  EXPECT_EQ(take(false).front(), "21000:21100 ");

  closeNext();
  ui()->actionAbout_Loomstead->trigger();
  EXPECT_TRUE(window->splashDialog()->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(shown, (std::vector<QString>{QStringLiteral("SettingsForm"), QStringLiteral("Dialog"),
                                         QStringLiteral("SplashForm")}));
}

// A record of 1800 x 1000 written by an older build (device pixels) opened
// at 3600 x 2000 on a 3840 x 2160 screen of 192 DPI: it was read as 96-DPI
// pixels. Each form is read as what it is now: with this build's density
// mark, in proportion to the density; without one (or with the mark of a
// record an older build has rewritten since), as the device pixels it holds.
TEST(WindowGeometryTest, BothFormsOfTheRecordOpenAsWhatTheyAre) {
  using windowgeometry::Saved;
  const QRect screen(0, 0, 3840, 2160);
  const Saved older{40, 30, 1800, 1000};
  struct Case {
    const char* what;
    Saved record;
    Saved mark;
    int dpi;
    QSize opens;
  } cases[] = {
      {"older record at 96 DPI", older, {}, 96, QSize(1800, 1000)},
      {"older record at 192 DPI", older, {}, 192, QSize(1800, 1000)},
      {"marked at 96, read at 96", older, windowgeometry::MarkFor(older, 96), 96, QSize(1800, 1000)},
      {"marked at 96, read at 192", older, windowgeometry::MarkFor(older, 96), 192, QSize(3600, 2000)},
      {"marked at 192, read at 96", {40, 30, 3600, 2000}, {0, 192, 3600, 2000}, 96, QSize(1800, 1000)},
      {"marked at 192, read at 192", {40, 30, 3600, 2000}, {0, 192, 3600, 2000}, 192, QSize(3600, 2000)},
      {"marked at 144, read at 192", {40, 30, 1201, 751}, {0, 144, 1201, 751}, 192, QSize(1601, 1001)},
      {"rewritten by an older build", older, {0, 96, 1200, 700}, 192, QSize(1800, 1000)},
      {"a mark of no density", older, {0, 0, 1800, 1000}, 192, QSize(1800, 1000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Saved now = windowgeometry::AtDensity(c.record, c.mark, c.dpi);
    const windowgeometry::Placement p = windowgeometry::Compute(now, {screen}, screen);
    EXPECT_FALSE(p.maximised);
    EXPECT_EQ(p.normal, QRect(QPoint(40, 30), c.opens));
  }
  // Nothing stored stays nothing stored, mark or not.
  const Saved never = windowgeometry::AtDensity(Saved{}, Saved{0, 96, 9999, 9999}, 192);
  EXPECT_EQ(never.width, windowgeometry::kNotStored);
  EXPECT_TRUE(windowgeometry::Compute(never, {screen}, screen).maximised);
}

TEST(WindowGeometryTest, WindowOpensOnAScreenThatExists) {
  using windowgeometry::Compute;
  using windowgeometry::Saved;
  const QRect primary(0, 0, 1920, 1080);
  const QRect second(1920, 0, 1280, 1024);
  struct Case {
    const char* what;
    Saved saved;
    QList<QRect> screens;
    QRect normal;
    bool maximised;
  } cases[] = {
      {"first start", {}, {primary}, QRect(372, 177, 1175, 725), true},
      {"nearly full size", {0, 0, 1870, 1000}, {primary}, QRect(10, 10, 1175, 725), true},
      {"inside", {100, 120, 800, 600}, {primary}, QRect(100, 120, 800, 600), false},
      {"past the right edge", {1500, 100, 800, 600}, {primary}, QRect(372, 177, 1175, 725), false},
      {"on the second screen", {2000, 50, 1000, 700}, {primary, second}, QRect(2000, 50, 1000, 700), false},
      {"second screen gone", {2000, 50, 1000, 700}, {primary}, QRect(460, 190, 1000, 700), false},
      {"left of every screen", {-300, 10, 800, 600}, {primary}, QRect(560, 240, 800, 600), false},
      {"gone, nearly full size", {2000, 0, 1900, 1050}, {primary}, QRect(20, 25, 1175, 725), true},
      {"damaged size", {10, 10, 0, -5}, {primary}, QRect(372, 177, 1175, 725), true},
      {"one value missing", {10, 10, 9999, 600}, {primary}, QRect(372, 177, 1175, 725), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const windowgeometry::Placement p = Compute(c.saved, c.screens, primary);
    EXPECT_EQ(p.normal, c.normal);
    EXPECT_EQ(p.maximised, c.maximised);
    bool onScreen = false;
    for (const QRect& s : c.screens) onScreen = onScreen || s.contains(p.normal.topLeft());
    EXPECT_TRUE(onScreen);
  }
}

}  // namespace
