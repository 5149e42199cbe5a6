// Typing in the real program (main window, the editor page in QtWebKit, the
// real receivers and dialogs): text typed into an open text edit reaches
// the project file by every way of saving and the export, keeps Save
// enabled and makes Exit ask; an undo or a redo after a save reaches the
// next save; Save, its tool-bar button and Ctrl+S follow every way of
// changing the project; a typed field taken in as a menu opens leaves the
// menu to its command. Typing once stayed on the canvas: Save wrote the
// file without it, Save was disabled and Exit quit without asking; an undo
// after a save never reached the file.

#include "tests/common/ProgramPage.h"
#include "tests/common/QtWait.h"
#include "EditorQt.h"
#include "TestEnv.h"

#include "BusCall.h"
#include "CustomMessageBox.h"
#include "DispatcherManager.h"
#include "ExportDelegate.h"
#include "GetStartedDelegate.h"
#include "SaveActionsDelegate.h"
#include "SettingsDelegate.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QtWebKitWidgets/QWebView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using programtest::ChooseInFileDialog;
using programtest::WhileShown;
using testenv::ReadFile;

const std::string kParagraph = "Drag rows, columns and elements from the Elements panel.";

class EditorTypingEndToEnd : public ::testing::Test {
 protected:
  QVariant js(Loomstead& w, const QString& script) { return programtest::RunInPage(w, script); }
  QWebView* view(Loomstead& w) { return w.ui()->_webView; }

  // The program's window shown, active, the editor started, the keyboard
  // in the view.
  bool start(Loomstead& w) {
    w.resize(1400, 900);
    w.show();
    if (!qttest::WaitFor([&] { return programtest::EditorStarted(w) && w.isStartFinished(); })) return false;
    // The Get Started dialog of a plain start (it follows the editor and
    // the start's last steps), closed as a user does: keys go to the
    // window again.
    if (w.startFile().isEmpty() && !qttest::WaitFor([] { return programtest::Shown<GetStartedDelegate>() != nullptr; }))
      return false;
    if (GetStartedDelegate* welcome = programtest::Shown<GetStartedDelegate>()) welcome->normalStart();
    if (!qttest::WaitFor([] { return programtest::Shown<GetStartedDelegate>() == nullptr; })) return false;
    w.activateWindow();
    if (!QTest::qWaitForWindowActive(&w)) return false;
    view(w)->setFocus();
    return true;
  }
  bool changes(DispatcherManager* d) {
    return json::GetBool(ParseJson(BusCall(d, 10000, 10103, std::string())), "changes");
  }
  std::string projectJson(DispatcherManager* d, const std::string& file) {
    return programtest::ProjectJsonIn(d, file);
  }
  // The first page's html in a project file.
  std::string savedPage(DispatcherManager* d, const std::string& file) {
    return json::GetString(ParseJson(projectJson(d, file))["pages"][0], "html");
  }
  // A plain save to a file, so that Save then writes there without asking.
  void saveTo(DispatcherManager* d, const std::string& file) {
    Json::Value p(Json::objectValue);
    p["path"] = file;
    BusCall(d, 26000, 26102, p);
  }
  // The paragraph of the starter page under a double click: its text edit
  // opens (or goes on when it is open already).
  bool editParagraph(Loomstead& w) {
    if (js(w, QStringLiteral("LoomsteadEditor.textEdit.isEditing()")).toBool()) return true;
    const QString script = QStringLiteral(
        "(function () { var LE = LoomsteadEditor; var el = LE.canvas.document().querySelector('p');"
        " var r = el.getBoundingClientRect(); var f = LE.canvas.frame().getBoundingClientRect();"
        " return [f.left + r.left + r.width / 2, f.top + r.top + r.height / 2].join(','); })()");
    const QStringList xy = js(w, script).toString().split(QLatin1Char(','));
    if (xy.size() != 2) return false;
    const QPoint at(static_cast<int>(xy[0].toDouble()), static_cast<int>(xy[1].toDouble()));
    // As the window system delivers a double click.
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                           QEvent::MouseButtonRelease}) {
      QMouseEvent ev(t, at, view(w)->mapToGlobal(at), Qt::LeftButton,
                     t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(view(w), &ev);
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return qttest::WaitFor([&] { return js(w, QStringLiteral("LoomsteadEditor.textEdit.isEditing()")).toBool(); });
  }
  // Keys typed at the end of the paragraph's open edit; true once the
  // canvas shows them.
  bool type(Loomstead& w, const QString& text) {
    if (!editParagraph(w)) return false;
    view(w)->setFocus();
    QTest::keyClicks(view(w), text);
    return qttest::WaitFor([&] {
      return js(w, QStringLiteral("LoomsteadEditor.textEdit.element().textContent")).toString().endsWith(text);
    });
  }
  // What the edit holds, for a failure's message.
  std::string editState(Loomstead& w) {
    return js(w, QStringLiteral("(function () { var t = LoomsteadEditor.textEdit;"
                                " return t.isEditing() ? 'editing: ' + t.element().textContent : 'no edit'; })()"))
        .toString()
        .toStdString();
  }
  std::string canvasParagraph(Loomstead& w) {
    return js(w, QStringLiteral("LoomsteadEditor.canvas.document().querySelector('p').textContent"))
        .toString()
        .toStdString();
  }
};

// Each way of saving, with the keys typed just before it and nothing else
// in between: the file (or the exported page) holds them.
TEST_F(EditorTypingEndToEnd, TypingInAnOpenEditIsSavedByEveryWayOfSaving) {
  EditorApp();
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  DispatcherManager* d = window.dispatcher();
  ASSERT_TRUE(start(window)) << "the editor did not start";
  const std::string folder = testenv::MakeTempDir("typing");
  const std::string file = folder + "/typed.wvxp";

  struct Way {
    const char* name;
    QString typed;
    // Saves the way a user does; answers the file that must hold the typing.
    std::function<std::string()> save;
  };
  const Way ways[] = {
      {"Save As", QStringLiteral(" first"),
       [&] {
         ChooseInFileDialog(QString::fromStdString(file), QDialogButtonBox::Save);
         window.ui()->actionSave_As->trigger();
         return file;
       }},
      {"tool bar Save", QStringLiteral(" second"),
       [&] {
         window.ui()->actionSaveTool->trigger();
         return file;
       }},
      {"Ctrl+S", QStringLiteral(" third"),
       [&] {
         // The window active again after the file dialog, as for a user.
         window.activateWindow();
         if (!QTest::qWaitForWindowActive(&window)) return std::string("the window is not active");
         QTest::keyClick(view(window), Qt::Key_S, Qt::ControlModifier);
         return file;
       }},
      {"Export", QStringLiteral(" fourth"),
       [&] {
         const std::string out = testenv::MakeTempDir("export");
         auto* exporter = window.findChild<ExportDelegate*>();
         if (!exporter) return std::string("no export dialog");
         exporter->setFolderPrompt([out](QWidget*, const QString&, const QString&) {
           return QString::fromStdString(out);
         });
         // The project has changed since its save: "Save" first.
         WhileShown<SaveActionsDelegate>([](SaveActionsDelegate* box) { box->saveButton()->click(); });
         // "Project Successfully Exported!"
         WhileShown<ExportDelegate>([](ExportDelegate* done) { done->accept(); });
         window.ui()->actionExport->trigger();
         // The site goes into a folder named after the project.
         return out + "/typed_exported/index.html";
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    ASSERT_TRUE(type(window, way.typed)) << "the keys did not reach the edit: " << editState(window);
    const std::string target = way.save();
    // A project file is an archive: its project.json's page.
    auto written = [&] { return target == file ? savedPage(d, file) : ReadFile(target); };
    ASSERT_TRUE(qttest::WaitFor([&] { return written().find(way.typed.toStdString()) != std::string::npos; }))
        << way.name << " wrote without the typing: " << written();
    EXPECT_NE(savedPage(d, file).find(way.typed.toStdString()), std::string::npos) << "the project file";
    EXPECT_TRUE(QString::fromStdString(canvasParagraph(window)).endsWith(way.typed)) << "the canvas still shows it";
    EXPECT_FALSE(changes(d)) << "saved";
  }
}

// Typing and nothing else: the File menu offers Save, the window holds
// unsaved changes, and File > Exit asks; Cancel keeps the window.
TEST_F(EditorTypingEndToEnd, TypingEnablesSaveAndMakesExitAsk) {
  EditorApp();
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  DispatcherManager* d = window.dispatcher();
  ASSERT_TRUE(start(window)) << "the editor did not start";
  saveTo(d, testenv::MakeTempDir("typing") + "/asked.wvxp");

  // File > Exit right after the typing.
  ASSERT_TRUE(type(window, QStringLiteral(" unsaved")));
  auto asked = std::make_shared<QString>();
  WhileShown<CustomMessageBox>([asked](CustomMessageBox* box) {
    *asked = box->text();
    box->button(QMessageBox::Cancel)->click();
  });
  window.ui()->actionClose->trigger();
  EXPECT_TRUE(qttest::WaitFor([&] { return !asked->isEmpty(); })) << "Exit did not ask";
  EXPECT_EQ(asked->toStdString(), "Do you want to save the current project?");
  EXPECT_TRUE(window.isVisible()) << "Cancel did not keep the window";
  EXPECT_EQ(json::GetInt(ParseJson(BusCall(d, 11000, 11116, std::string())), "currentaction"), 11200);

  // Saved, then typing again: the File menu shows Save enabled.
  window.ui()->actionSaveTool->trigger();
  window.ui()->menuFile->aboutToShow();
  ASSERT_FALSE(window.ui()->actionSave->isEnabled()) << "nothing to save";
  ASSERT_TRUE(type(window, QStringLiteral(" again")));
  window.ui()->menuFile->aboutToShow();
  EXPECT_TRUE(window.ui()->actionSave->isEnabled()) << "Save disabled over typing";
  EXPECT_TRUE(changes(d)) << "the window's unsaved state";
}

// Edit, save, undo, save: the file holds the text before the edit, and so
// does the project opened again; a redo after a save reaches the file too.
TEST_F(EditorTypingEndToEnd, AnUndoAndARedoAfterASaveReachTheFile) {
  EditorApp();
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  DispatcherManager* d = window.dispatcher();
  ASSERT_TRUE(start(window)) << "the editor did not start";
  const std::string file = testenv::MakeTempDir("undo") + "/undo.wvxp";
  saveTo(d, file);
  const std::string edit = " edited";
  // Saves through the tool bar and answers whether the file holds the edit.
  auto saveHoldsEdit = [&] {
    window.ui()->actionSaveTool->trigger();
    return savedPage(d, file).find(edit) != std::string::npos;
  };
  auto reopen = [&] {
    js(window, QStringLiteral("window.lsBefore = true;"));
    Json::Value open(Json::objectValue);
    open["path"] = file;
    BusCall(d, 10000, 10107, open);
    BusCall(d, 11000, 11112, std::string());
    return qttest::WaitFor(
        [&] { return !js(window, QStringLiteral("!!window.lsBefore")).toBool() && programtest::EditorStarted(window); });
  };
  auto key = [&](Qt::KeyboardModifiers mods) {
    view(window)->setFocus();
    QTest::keyClick(view(window), Qt::Key_Z, mods);
  };

  ASSERT_TRUE(type(window, QString::fromStdString(edit)));
  QTest::keyClick(view(window), Qt::Key_Escape);  // the edit ends
  ASSERT_FALSE(js(window, QStringLiteral("LoomsteadEditor.textEdit.isEditing()")).toBool());
  EXPECT_TRUE(saveHoldsEdit());
  key(Qt::ControlModifier);
  ASSERT_EQ(canvasParagraph(window), kParagraph) << "not undone";
  EXPECT_TRUE(changes(d)) << "the undo is a change to save";
  EXPECT_FALSE(saveHoldsEdit()) << "the undo did not reach the file";
  ASSERT_TRUE(reopen()) << "the project did not open again";
  EXPECT_EQ(canvasParagraph(window), kParagraph) << "the edit came back";

  ASSERT_TRUE(type(window, QString::fromStdString(edit)));
  QTest::keyClick(view(window), Qt::Key_Escape);
  EXPECT_TRUE(saveHoldsEdit());
  key(Qt::ControlModifier);
  EXPECT_FALSE(saveHoldsEdit());
  key(Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(canvasParagraph(window), kParagraph + edit) << "not redone";
  EXPECT_TRUE(saveHoldsEdit()) << "the redo did not reach the file";
  ASSERT_TRUE(reopen()) << "the project did not open again";
  EXPECT_EQ(canvasParagraph(window), kParagraph + edit);
  EXPECT_FALSE(changes(d));
}

// Save in the File menu and Ctrl+S after each way of changing the
// project, with no menu opened in between: both follow the project, and
// Ctrl+S writes the change wherever the keyboard is; the tool bar's Save is
// always on. A change made from the menu bar once left Save disabled, so
// Ctrl+S did nothing.
TEST_F(EditorTypingEndToEnd, SaveFollowsEveryWayOfChangingTheProject) {
  EditorApp();
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  DispatcherManager* d = window.dispatcher();
  Ui::LoomsteadClass* ui = window.ui();
  ASSERT_TRUE(start(window)) << "the editor did not start";
  const std::string file = testenv::MakeTempDir("state") + "/state.wvxp";
  saveTo(d, file);
  // As a user who opened the File menu and closed it.
  ui->menuFile->aboutToShow();
  ASSERT_FALSE(ui->actionSave->isEnabled()) << "nothing to save";
  EXPECT_TRUE(ui->actionSaveTool->isEnabled()) << "the tool bar's Save saves whenever asked";

  auto keyInView = [&](int key, Qt::KeyboardModifiers mods) {
    view(window)->setFocus();
    QTest::keyClick(view(window), static_cast<Qt::Key>(key), mods);
  };
  // An Edit entry as the menu offers it.
  auto fromMenu = [&](QAction* action) {
    ui->menuEdit->aboutToShow();
    action->trigger();
  };
  struct Way {
    const char* name;
    std::function<bool()> change;
    bool keyboardInView;
  };
  const Way ways[] = {
      {"typing", [&] { return type(window, QStringLiteral(" typed")); }, true},
      {"Undo from the keyboard",
       [&] {
         keyInView(Qt::Key_Escape, Qt::NoModifier);  // the edit ends
         keyInView(Qt::Key_Z, Qt::ControlModifier);
         return canvasParagraph(window) == kParagraph;
       },
       true},
      {"Redo from the keyboard",
       [&] {
         keyInView(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
         return canvasParagraph(window) == kParagraph + " typed";
       },
       true},
      {"Edit > Undo",
       [&] {
         fromMenu(ui->actionUndo);
         return canvasParagraph(window) == kParagraph;
       },
       false},
      {"Edit > Redo",
       [&] {
         fromMenu(ui->actionRedo);
         return canvasParagraph(window) == kParagraph + " typed";
       },
       false},
      {"Pages > Duplicate Page",
       [&] {
         ui->actionDuplicate_Page->trigger();
         return true;
       },
       false},
      {"the tool bar's Settings",
       [&] {
         WhileShown<SettingsDelegate>([](SettingsDelegate* settings) {
           settings->form()->layoutNameField->setText(QStringLiteral("Renamed"));
           settings->form()->okPushButton->click();
         });
         ui->actionSettingsTool->trigger();
         return true;
       },
       false},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const std::string before = projectJson(d, file);
    ASSERT_TRUE(way.change()) << "the change did not happen: " << editState(window);
    EXPECT_TRUE(qttest::WaitFor([&] { return ui->actionSave->isEnabled(); })) << "File > Save disabled";
    EXPECT_TRUE(ui->actionSaveTool->isEnabled()) << "the tool bar's Save disabled";

    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    if (way.keyboardInView) {
      keyInView(Qt::Key_S, Qt::ControlModifier);
    } else {
      // After the menu bar or a dialog the keyboard is not in the view.
      if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
      QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    }
    EXPECT_NE(projectJson(d, file), before) << "Ctrl+S did not write the change";
    EXPECT_TRUE(qttest::WaitFor([&] { return !ui->actionSave->isEnabled(); })) << "Save still offered after the save";
    EXPECT_TRUE(ui->actionSaveTool->isEnabled());
  }
}

// A gutter typed and not taken in (no Enter), then File > Save from the
// menu bar with the mouse: the menu opens with no box in its way, Save
// writes the gutter, and the page says what the change means in its own
// notice. The gutter's warning once came as a modal box while the menu
// opened, and the click on the menu's entry was lost.
TEST_F(EditorTypingEndToEnd, ATypedGutterLeavesTheFileMenuToItsCommand) {
  EditorApp();
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  DispatcherManager* d = window.dispatcher();
  Ui::LoomsteadClass* ui = window.ui();
  ASSERT_TRUE(start(window)) << "the editor did not start";
  const std::string file = testenv::MakeTempDir("gutter") + "/gutter.wvxp";
  saveTo(d, file);

  js(window, QStringLiteral("document.querySelector('.ls-tab[data-panel=\"layout\"]').click();"
                            "var g = document.getElementById('ls-gutter'); g.focus(); g.value = '';"));
  view(window)->setFocus();
  QTest::keyClicks(view(window), QStringLiteral("31"));
  ASSERT_EQ(js(window, QStringLiteral("document.getElementById('ls-gutter').value")).toString(), QStringLiteral("31"));

  // Every box that shows is answered as a user does and noted.
  QStringList boxes;
  QTimer watch;
  watch.setInterval(20);
  QObject::connect(&watch, &QTimer::timeout, [&boxes] {
    if (CustomMessageBox* box = programtest::Shown<CustomMessageBox>()) {
      boxes << box->text();
      box->accept();
    }
  });
  watch.start();
  QTest::mouseClick(ui->menuBar, Qt::LeftButton, Qt::NoModifier,
                    ui->menuBar->actionGeometry(ui->menuFile->menuAction()).center());
  ASSERT_TRUE(qttest::WaitFor([&] { return ui->menuFile->isVisible(); })) << "the File menu did not open";
  EXPECT_TRUE(boxes.isEmpty()) << "a box came in the menu's way: " << boxes.join(QStringLiteral(" | ")).toStdString();
  ASSERT_TRUE(ui->actionSave->isEnabled()) << "the typed gutter is a change to save";
  QTest::mouseClick(ui->menuFile, Qt::LeftButton, Qt::NoModifier,
                    ui->menuFile->actionGeometry(ui->actionSave).center());

  EXPECT_TRUE(qttest::WaitFor([&] { return json::GetInt(ParseJson(projectJson(d, file)), "gutter") == 31; }))
      << "Save did not run: " << projectJson(d, file);
  EXPECT_TRUE(js(window, QStringLiteral("document.getElementById('ls-notice').textContent"))
                  .toString()
                  .startsWith(QStringLiteral("The gutter changed")))
      << "the page did not say what the gutter change means";
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QStringLiteral(" | ")).toStdString();
}

}  // namespace
