// The widget side of the save, open, alert and main-window receivers and the
// small shell widgets, driven headless: a timer answers each modal box the
// way a user would.
#include "../../core/ProjectTestBus.h"

#include "Alerts.h"
#include "AlertsDelegate.h"
#include "CustomLengthDelegate.h"
#include "CustomMessageBox.h"
#include "EditorWebPage.h"
#include "EventWait.h"
#include "FileSystem.h"
#include "TestEnv.h"
#include "LayoutChooserRow.h"
#include "MainWindow.h"
#include "OpenProject.h"
#include "PagesTreeWidget.h"
#include "QtTestApp.h"
#include "SaveActions.h"
#include "SaveActionsDelegate.h"
#include "platform/Paths.h"
#include "text/JsonAccess.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDataStream>
#include <QDir>
#include <QMimeData>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

using namespace projecttest;

namespace {

// Runs answer(box) on the next modal message box that opens.
void AnswerNextBox(std::function<void(CustomMessageBox*)> answer) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    if (auto* box = qobject_cast<CustomMessageBox*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      answer(box);
    }
  });
  timer->start();
}

void Click(CustomMessageBox* box, QMessageBox::StandardButton which) { box->button(which)->click(); }

// One answer of a user to a modal window: act runs on the next modal widget
// that accepts says is the right one.
struct ModalStep {
  std::function<bool(QWidget*)> accepts;
  std::function<void(QWidget*)> act;
};

// Runs the steps one after another; a step whose window never comes gives up
// after the bound of a wait, so that it cannot act in a later test.
void RunModalSteps(std::vector<ModalStep> steps) {
  if (steps.empty()) return;
  auto* timer = new QTimer;
  timer->setInterval(10);
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(timer, &QTimer::timeout, [timer, steps, clock]() {
    QWidget* modal = QApplication::activeModalWidget();
    const bool give_up = clock->elapsed() > testwait::kEventWaitMs;
    if (!give_up && (!modal || !steps.front().accepts(modal))) return;
    timer->stop();
    timer->deleteLater();
    if (give_up) return;
    RunModalSteps(std::vector<ModalStep>(steps.begin() + 1, steps.end()));
    steps.front().act(modal);
  });
  timer->start();
}

bool IsFileDialog(QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; }
// The file dialog's own question, not one of ours.
bool IsPlainBox(QWidget* w) { return qobject_cast<QMessageBox*>(w) && !qobject_cast<CustomMessageBox*>(w); }
bool IsOurBox(QWidget* w) { return qobject_cast<CustomMessageBox*>(w) != nullptr; }

ModalStep TypeName(const QString& name) {
  return {IsFileDialog, [name](QWidget* w) {
            auto* edit = w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            // Typed into the field with the focus, as a user types: without
            // it, Qt puts the name of a file its completion selected (the
            // "other" of `my "other" copy`) into the field.
            QApplication::setActiveWindow(w);
            edit->setFocus(Qt::OtherFocusReason);
            edit->setText(name);
            // As the Save button does.
            QMetaObject::invokeMethod(w, "accept", Qt::DirectConnection);
          }};
}
// The name entered into the focused field as a user does, key by key or
// pasted from the clipboard (as a file manager copies a path), then Enter.
enum class Entry { Typed, Pasted };
ModalStep EnterName(const QString& name, Entry how) {
  return {IsFileDialog, [name, how](QWidget* w) {
            auto* edit = w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            QApplication::setActiveWindow(w);
            edit->setFocus(Qt::OtherFocusReason);
            edit->clear();
            if (how == Entry::Typed) {
              QTest::keyClicks(edit, name);
            } else {
              QApplication::clipboard()->setText(name);
              QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            }
            EXPECT_EQ(edit->text(), name);
            QTest::keyClick(edit, Qt::Key_Return);
          }};
}
ModalStep Answer(bool (*kind)(QWidget*), QMessageBox::StandardButton button) {
  return {kind, [button](QWidget* w) { static_cast<QMessageBox*>(w)->button(button)->click(); }};
}
ModalStep CancelDialog() {
  return {IsFileDialog, [](QWidget* w) { static_cast<QFileDialog*>(w)->reject(); }};
}

TEST(CustomMessageBoxTest, DontShowAgainSitsInTheSpacerRow) {
  CustomMessageBox box;
  EXPECT_EQ(box.dontShowAgainBox()->width(), 175);
  EXPECT_TRUE(box.dontShowAgainBox()->isHidden());
  EXPECT_FALSE(box.isDontShowAgainChecked());
  EXPECT_EQ(box.windowModality(), Qt::WindowModal);
  EXPECT_FALSE(box.windowFlags() & Qt::WindowContextHelpButtonHint);

  box.setMinimumBoxWidth(400);
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  ASSERT_NE(grid, nullptr);
  const int spacerRow = grid->rowCount() - 1;
  box.showDontShowAgain();
  EXPECT_FALSE(box.dontShowAgainBox()->isHidden());
  int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
  grid->getItemPosition(grid->indexOf(box.dontShowAgainBox()), &row, &column, &rowSpan, &columnSpan);
  EXPECT_EQ(row, spacerRow);
  EXPECT_EQ(columnSpan, grid->columnCount());
  box.dontShowAgainBox()->setChecked(true);
  EXPECT_TRUE(box.isDontShowAgainChecked());
}

// Where a child widget lies, in the box's own coordinates.
QRect GeometryIn(const QWidget* box, const QWidget* child) {
  return QRect(child->mapTo(box, QPoint(0, 0)), child->size());
}

// What a user sees of a shown box: it is at least as wide as asked, and the
// check box lies inside it, below the buttons, over no button or text.
void ExpectSoundLayout(CustomMessageBox* box, int minimumWidth, bool checkBoxOffered) {
  EXPECT_GE(box->width(), minimumWidth);
  const QRect inside = box->rect();
  QRect buttons;
  for (QAbstractButton* b : box->buttons()) {
    EXPECT_TRUE(inside.contains(GeometryIn(box, b))) << b->text().toStdString();
    buttons |= GeometryIn(box, b);
  }
  for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
    const QWidget* label = box->findChild<QWidget*>(QLatin1String(name));
    if (!label || label->isHidden()) continue;
    SCOPED_TRACE(name);
    EXPECT_TRUE(inside.contains(GeometryIn(box, label)));
    EXPECT_FALSE(GeometryIn(box, label).intersects(buttons));
    if (checkBoxOffered) {
      EXPECT_FALSE(GeometryIn(box, label).intersects(GeometryIn(box, box->dontShowAgainBox())));
    }
  }
  if (!checkBoxOffered) {
    EXPECT_FALSE(box->dontShowAgainBox()->isVisible());
    return;
  }
  const QRect check = GeometryIn(box, box->dontShowAgainBox());
  EXPECT_TRUE(box->dontShowAgainBox()->isVisible());
  EXPECT_TRUE(inside.contains(check));
  EXPECT_GE(check.top(), buttons.bottom())
      << "check box at y " << check.top() << ", buttons end at " << buttons.bottom();
  for (QAbstractButton* b : box->buttons())
    EXPECT_FALSE(check.intersects(GeometryIn(box, b))) << b->text().toStdString();
}

// QMessageBox rebuilds its layout when the icon or the informative text is
// set; the width and the check box must survive that in every call order.
TEST(CustomMessageBoxTest, WidthAndCheckBoxHoldInEveryCallOrder) {
  qttest::App();
  for (bool offerCheckBox : {true, false}) {
    std::vector<int> steps{0, 1, 2, 3};
    if (!offerCheckBox) steps.pop_back();
    do {
      std::string order;
      for (int s : steps) order += "WIHC"[s];
      SCOPED_TRACE(order);
      CustomMessageBox box;
      box.setText(QStringLiteral("Short"));
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Help);
      for (int s : steps) {
        switch (s) {
          case 0:
            box.setMinimumBoxWidth(400);
            break;
          case 1:
            box.setIcon(QMessageBox::Warning);
            break;
          case 2:
            box.setInformativeText(QStringLiteral("Some more words."));
            break;
          case 3:
            box.showDontShowAgain();
            break;
        }
      }
      box.show();
      QApplication::processEvents();
      ExpectSoundLayout(&box, 400, offerCheckBox);
      box.hide();
    } while (std::next_permutation(steps.begin(), steps.end()));
  }
}

class ShellFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qttest::App();
    for (int id : {10000, 11000, 13000, 20000, 26000}) fakes[id] = bus.Fake(id);
  }
  // The file-system receiver offers dir as the save folder and completes
  // names as the real one does.
  void AnswerSaveFolder(const std::string& dir, FileSystem& realFiles) {
    fakes[13000]->SetResponder([dir, &realFiles](int code, const std::string& params, std::string& reply) {
      if (code == 13102)
        reply = "{\"path\":\"" + dir + "\"}\n";
      else if (code == 13115)
        reply = realFiles.NormalizeFilePath(params);
      else
        return false;
      return true;
    });
  }
  TestBus bus;
  std::map<int, FakeReceiver*> fakes;
};

TEST_F(ShellFlowTest, SaveBeforeContinueDialogEndsOrContinuesTheAction) {
  QMainWindow window;
  SaveActionsDelegate dialog(bus.Dispatcher(), &window);

  dialog.alwaysSaveBox()->setChecked(true);
  dialog.alwaysSaveBox()->setChecked(false);
  EXPECT_EQ(bus.Log().Codes(), (std::vector<int>{20113, 20113}));
  EXPECT_EQ(bus.Log().All()[0].params, "{\"show_save_alert\":false}\n");
  EXPECT_EQ(bus.Log().All()[1].params, "{\"show_save_alert\":true}\n");

  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<int> codes;
  } cases[] = {
      {"cancel", [&] { dialog.cancelButton()->click(); }, {11109}},
      {"save", [&] { dialog.saveButton()->click(); }, {26100}},
      {"escape or close", [&] { dialog.reject(); }, {11109}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bus.Log().Clear();
    QTimer::singleShot(20, c.act);
    dialog.exec();
    EXPECT_EQ(bus.Log().Codes(), c.codes);
    EXPECT_FALSE(dialog.isVisible());
  }
}

TEST_F(ShellFlowTest, SaveChangesAndRevertBoxesAnswerByButton) {
  QMainWindow window;
  SaveActions actions(bus.Dispatcher(), nullptr, &window);
  struct Case {
    const char* what;
    QMessageBox::StandardButton button;
    int code;
  } cases[] = {{"save", QMessageBox::Save, 26100},
               {"discard", QMessageBox::Discard, 11110},
               {"cancel", QMessageBox::Cancel, 11109}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bus.Log().Clear();
    AnswerNextBox([&](CustomMessageBox* box) {
      EXPECT_EQ(box->text(), "Do you want to save the current project?");
      EXPECT_EQ(box->windowTitle(), "Save");
      ExpectSoundLayout(box, 400, false);
      Click(box, c.button);
    });
    EXPECT_EQ(actions.ShowSaveChangesDialog(""), "{}");
    EXPECT_EQ(bus.Log().Codes(), (std::vector<int>{c.code}));
  }

  // Closing the box counts as Cancel.
  bus.Log().Clear();
  AnswerNextBox([](CustomMessageBox* box) { box->reject(); });
  actions.ShowSaveChangesDialog("");
  EXPECT_EQ(bus.Log().Codes(), (std::vector<int>{11109}));

  // Revert: "Revert" goes on, "Cancel" and closing end the action.
  for (const char* button : {"Revert", "Cancel", ""}) {
    SCOPED_TRACE(button);
    bus.Log().Clear();
    AnswerNextBox([button](CustomMessageBox* box) {
      for (QAbstractButton* b : box->buttons())
        if (b->text() == button) return b->click();
      box->reject();
    });
    actions.ShowRevertDialog("");
    EXPECT_EQ(bus.Log().Codes(), (std::vector<int>{std::string(button) == "Revert" ? 26109 : 11109}));
  }
}

// Pictures gone from everywhere: the box names them and answers which
// button was chosen; closing it counts as Cancel.
TEST_F(ShellFlowTest, MissingPicturesBoxAnswersByButton) {
  QMainWindow window;
  SaveActions actions(bus.Dispatcher(), nullptr, &window);
  const std::string address = "images/" + std::string(64, 'a') + ".png";
  const std::string params = "{\"missing\":[\"" + address + "\"]}";
  for (const char* button : {"Save Without It", "Cancel", ""}) {
    SCOPED_TRACE(button);
    AnswerNextBox([button](CustomMessageBox* box) {
      EXPECT_EQ(box->windowTitle(), "Save");
      EXPECT_TRUE(box->text().contains(QStringLiteral("images/aaaaaaaaaaaa\u2026.png"))) << box->text().toStdString();
      EXPECT_EQ(box->informativeText(), "Save the project without it, or cancel and add it again?");
      ExpectSoundLayout(box, 400, false);
      for (QAbstractButton* b : box->buttons())
        if (b->text() == button) return b->click();
      box->reject();
    });
    EXPECT_EQ(ParseJson(actions.ShowMissingPicturesDialog(params))["saveWithout"].asBool(),
              std::string(button) == "Save Without It");
  }
}

// Save As never replaces another project without a question, whatever the
// user types for the name.
TEST_F(ShellFlowTest, SaveAsAsksBeforeReplacingTheFileThatWillBeWritten) {
  const std::string dir = testenv::MakeTempDir("saveas");
  const QString folder = QString::fromStdString(dir);
  { std::ofstream(dir + "/other.wvxp") << "kept"; }
  { std::ofstream(dir + "/R&D \"quoted\" it's.wvxp") << "kept too"; }
  QDir(folder).mkdir(QStringLiteral("a \"b\""));
  FileSystem realFiles(bus.Dispatcher());
  AnswerSaveFolder(dir, realFiles);
  fakes[10000]->SetResponder(Replies({{10111, "{\"projectName\":\"New Project\"}\n"}}));
  QMainWindow window;
  SaveActions actions(bus.Dispatcher(), nullptr, &window);

  struct Case {
    const char* what;
    std::vector<ModalStep> steps;
    std::string saved;  // the path handed to the save, empty: none
  } cases[] = {
      {"bare name of an existing project, replace refused",
       {TypeName("other"), Answer(IsPlainBox, QMessageBox::No), CancelDialog()},
       ""},
      {"bare name of an existing project, replaced",
       {TypeName("other"), Answer(IsPlainBox, QMessageBox::Yes)},
       dir + "/other.wvxp"},
      {"bare new name", {TypeName("fresh")}, dir + "/fresh.wvxp"},
      {"another extension over an existing project, refused",
       {TypeName("other.txt"), Answer(IsOurBox, QMessageBox::No), CancelDialog()},
       ""},
      {"another extension over an existing project, replaced",
       {TypeName("other.txt"), Answer(IsOurBox, QMessageBox::Yes)},
       dir + "/other.txt"},
      {"cancelled", {CancelDialog()}, ""},
      // Qt's own reading made these "other": a list of quoted names.
      {"a name with quotes around a project's name",
       {TypeName("my \"other\" copy")},
       dir + "/my \"other\" copy.wvxp"},
      // A name quoted whole is the name inside the quotes.
      {"an existing project's name quoted whole, replace refused",
       {TypeName("\"other\""), Answer(IsPlainBox, QMessageBox::No), CancelDialog()},
       ""},
      {"a name with quotes of an existing project, replace refused",
       {TypeName("R&D \"quoted\" it's.wvxp"), Answer(IsPlainBox, QMessageBox::No), CancelDialog()},
       ""},
      {"a name with quotes of an existing project, replaced",
       {TypeName("R&D \"quoted\" it's.wvxp"), Answer(IsPlainBox, QMessageBox::Yes)},
       dir + "/R&D \"quoted\" it's.wvxp"},
      {"a folder with quotes: the dialog goes into it",
       {TypeName("a \"b\""), TypeName("inside")},
       dir + "/a \"b\"/inside.wvxp"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    bus.Log().Clear();
    RunModalSteps(c.steps);
    EXPECT_EQ(actions.ShowSaveAsDialog(""), "{}");
    const std::vector<int> codes = bus.Log().Codes();
    ASSERT_FALSE(codes.empty());
    if (c.saved.empty()) {
      EXPECT_EQ(std::count(codes.begin(), codes.end(), 26102), 0);
      EXPECT_EQ(codes.back(), 11109);
    } else {
      EXPECT_EQ(codes.back(), 26102);
      EXPECT_EQ(json::GetString(ParseJson(bus.Log().Last(26102)), "path"), c.saved);
    }
    EXPECT_EQ(testenv::ReadFile(dir + "/other.wvxp"), "kept");
  }
}

// A name quoted whole was saved with its quotes ("wholequoted".wvxp), and a
// quoted path pasted from a file manager was joined to the folder shown, so
// the save failed. A name quoted whole is the name inside the quotes, a
// path there included; a quote inside a name is part of it.
TEST_F(ShellFlowTest, SaveAsTakesANameQuotedWholeAsTheNameInside) {
  const std::string dir = testenv::MakeTempDir("quotedwhole");
  const std::string site = dir + "/site";
  QDir().mkpath(QString::fromStdString(site));
  const std::string fromHome = dir.substr(testenv::Home().size() + 1);
  { std::ofstream(dir + "/other.wvxp") << "kept"; }
  FileSystem realFiles(bus.Dispatcher());
  AnswerSaveFolder(dir, realFiles);
  fakes[10000]->SetResponder(Replies({{10111, "{\"projectName\":\"New Project\"}\n"}}));
  QMainWindow window;
  SaveActions actions(bus.Dispatcher(), nullptr, &window);
  const auto q = [](const std::string& text) { return QString::fromStdString(text); };

  struct Case {
    const char* what;
    std::vector<ModalStep> steps;
    std::string saved;  // the path handed to the save, empty: none
  } cases[] = {
      {"a bare name typed in quotes", {EnterName("\"wholequoted\"", Entry::Typed)}, dir + "/wholequoted.wvxp"},
      {"a bare name with its extension typed in quotes",
       {EnterName("\"typed.wvxp\"", Entry::Typed)},
       dir + "/typed.wvxp"},
      {"a quoted path pasted", {EnterName(q("\"" + site + "/pasted.wvxp\""), Entry::Pasted)}, site + "/pasted.wvxp"},
      {"a quoted path pasted with blanks around it",
       {EnterName(q("  \"" + site + "/blanks.wvxp\" "), Entry::Pasted)},
       site + "/blanks.wvxp"},
      {"a quoted path from the home folder pasted",
       {EnterName(q("\"~/" + fromHome + "/site/home\""), Entry::Pasted)},
       site + "/home.wvxp"},
      {"a quoted folder pasted: the dialog goes into it",
       {EnterName(q("\"" + site + "\""), Entry::Pasted), EnterName("inside", Entry::Typed)},
       site + "/inside.wvxp"},
      {"an existing project's name typed in quotes, replace refused",
       {EnterName("\"other\"", Entry::Typed), Answer(IsPlainBox, QMessageBox::No), CancelDialog()},
       ""},
      {"an existing project's name typed in quotes, replaced",
       {EnterName("\"other\"", Entry::Typed), Answer(IsPlainBox, QMessageBox::Yes)},
       dir + "/other.wvxp"},
      // Quotes inside a name stay, as typed.
      {"a path with quotes inside typed",
       {EnterName(q("~/" + fromHome + "/site/my \"best\" site.wvxp"), Entry::Typed)},
       site + "/my \"best\" site.wvxp"},
      {"a name with quotes inside pasted",
       {EnterName("R&D \"quoted\" it's", Entry::Pasted)},
       dir + "/R&D \"quoted\" it's.wvxp"},
      {"quotes at both ends and inside typed",
       {EnterName("\"draft\" and \"final\"", Entry::Typed)},
       dir + "/\"draft\" and \"final\".wvxp"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    bus.Log().Clear();
    RunModalSteps(c.steps);
    EXPECT_EQ(actions.ShowSaveAsDialog(""), "{}");
    const std::vector<int> codes = bus.Log().Codes();
    ASSERT_FALSE(codes.empty());
    if (c.saved.empty()) {
      EXPECT_EQ(std::count(codes.begin(), codes.end(), 26102), 0);
      EXPECT_EQ(codes.back(), 11109);
    } else {
      EXPECT_EQ(codes.back(), 26102);
      EXPECT_EQ(json::GetString(ParseJson(bus.Log().Last(26102)), "path"), c.saved);
    }
    EXPECT_EQ(testenv::ReadFile(dir + "/other.wvxp"), "kept");
  }
}

// The open dialog takes a pasted quoted path as the file inside the quotes.
TEST_F(ShellFlowTest, OpenDialogTakesAPastedQuotedPath) {
  const std::string dir = testenv::MakeTempDir("openquoted");
  const std::string elsewhere = testenv::MakeTempDir("openquotedelsewhere");
  { std::ofstream(elsewhere + "/pasted.wvxp") << "zip"; }
  fakes[13000]->SetResponder(Replies({{13102, "{\"path\":\"" + dir + "\"}\n"}}));
  bus.Fake(28000);
  QMainWindow window;
  OpenProject open(bus.Dispatcher(), &window);
  bus.Log().Clear();
  RunModalSteps({EnterName(QString::fromStdString("\"" + elsewhere + "/pasted.wvxp\""), Entry::Pasted)});
  EXPECT_EQ(open.ChooseProjectFile(""), "");
  EXPECT_EQ(bus.Log().Last(28103), "{\"path\":\"" + elsewhere + "/pasted.wvxp\"}\n");
}

// Save As of a project that has a file starts beside it, with its name.
TEST_F(ShellFlowTest, SaveAsStartsInTheFolderOfTheProjectsFile) {
  const std::string dir = testenv::MakeTempDir("saveasbeside");
  FileSystem realFiles(bus.Dispatcher());
  AnswerSaveFolder(testenv::MakeTempDir("documents"), realFiles);
  fakes[10000]->SetResponder(Replies({{10111, "{\"projectName\":\"my \\\"site\\\"\"}\n"},
                                      {10104, "{\"path\":\"" + dir + "/my \\\"site\\\".wvxp\",\"saved\":true}\n"}}));
  QMainWindow window;
  SaveActions actions(bus.Dispatcher(), nullptr, &window);
  QString shownFolder;
  QString shownName;
  RunModalSteps({{IsFileDialog, [&](QWidget* w) {
                    auto* dialog = static_cast<QFileDialog*>(w);
                    shownFolder = dialog->directory().absolutePath();
                    shownName = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
                    dialog->reject();
                  }}});
  EXPECT_EQ(actions.ShowSaveAsDialog(""), "{}");
  EXPECT_EQ(shownFolder.toStdString(), dir);
  EXPECT_EQ(shownName.toStdString(), "my \"site\"");
  EXPECT_EQ(bus.Log().Count(13102), 0) << "asked for the documents folder";
  EXPECT_EQ(bus.Log().Codes().back(), 11109);
}

// "Your project needs to be saved!": Save goes on to the save-as dialog and
// a save, Cancel (or closing the box) ends the action.
TEST_F(ShellFlowTest, NeedsSaveAlertSavesAsOrEndsTheAction) {
  const std::string dir = testenv::MakeTempDir("needssave");
  FileSystem realFiles(bus.Dispatcher());
  AnswerSaveFolder(dir, realFiles);
  fakes[10000]->SetResponder(Replies({{10111, "{\"projectName\":\"New Project\"}\n"}}));
  QMainWindow window;
  SaveActions actions(bus.Dispatcher(), nullptr, &window);
  struct Case {
    const char* what;
    std::vector<ModalStep> steps;
    std::vector<int> codes;
  } cases[] = {
      // The project has no file yet (10104): the dialog starts in the
      // documents folder (13102). It takes its size from the settings
      // (20117) and keeps the one it closes at (20118).
      {"save",
       {Answer(IsOurBox, QMessageBox::Save), TypeName("site")},
       {10111, 10104, 13102, 20117, 20118, 13115, 26102}},
      {"save, then the file dialog cancelled",
       {Answer(IsOurBox, QMessageBox::Save), CancelDialog()},
       {10111, 10104, 13102, 20117, 20118, 11109}},
      {"cancel", {Answer(IsOurBox, QMessageBox::Cancel)}, {11109}},
      {"closed", {{IsOurBox, [](QWidget* w) { static_cast<QDialog*>(w)->reject(); }}}, {11109}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    bus.Log().Clear();
    c.steps.front().act = [act = c.steps.front().act](QWidget* w) {
      auto* box = static_cast<CustomMessageBox*>(w);
      EXPECT_EQ(box->text(), "Your project needs to be saved!");
      EXPECT_EQ(box->informativeText(), "Please save your project before exporting/publishing.");
      EXPECT_EQ(box->windowTitle(), "Save");
      EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Save));
      ExpectSoundLayout(box, 350, false);
      act(w);
    };
    RunModalSteps(c.steps);
    EXPECT_EQ(actions.ShowNeedsSaveAlert(""), "{}");
    EXPECT_EQ(bus.Log().Codes(), c.codes);
    if (c.codes.back() == 26102) {
      EXPECT_EQ(json::GetString(ParseJson(bus.Log().Last(26102)), "path"), dir + "/site.wvxp");
    }
  }
}

// The receiver's side of "save before continuing": the dialog opens with
// "always save" cleared, whatever it was left at, and is modal.
TEST_F(ShellFlowTest, SaveBeforeContinueOpensTheDialogCleared) {
  QMainWindow window;
  SaveActionsDelegate dialog(bus.Dispatcher(), &window);
  SaveActions actions(bus.Dispatcher(), [&dialog] { return &dialog; }, &window);
  dialog.alwaysSaveBox()->setChecked(true);
  bus.Log().Clear();
  bool shownCleared = false;
  RunModalSteps({{[&](QWidget* w) { return w == &dialog; },
                  [&](QWidget*) {
                    shownCleared = !dialog.alwaysSaveBox()->isChecked();
                    dialog.cancelButton()->click();
                  }}});
  EXPECT_EQ(actions.ShowSaveBeforeContinueDialog(""), "{}");
  EXPECT_TRUE(shownCleared);
  // Clearing the box told the store; Cancel ended the action.
  EXPECT_EQ(bus.Log().Codes(), (std::vector<int>{20113, 11109}));
  EXPECT_EQ(bus.Log().All()[0].params, "{\"show_save_alert\":true}\n");
  // Without a dialog nothing happens.
  SaveActions bare(bus.Dispatcher(), nullptr, &window);
  bus.Log().Clear();
  EXPECT_EQ(bare.ShowSaveBeforeContinueDialog(""), "{}");
  EXPECT_TRUE(bus.Log().Codes().empty());
}

// The open dialog: project files first, the older extension second, in the
// documents folder; a chosen file is opened (28103), a cancel ends the
// action (11109).
TEST_F(ShellFlowTest, OpenDialogOpensTheChosenFileOrEndsTheAction) {
  const std::string dir = testenv::MakeTempDir("open");
  { std::ofstream(dir + "/site.wvxp") << "zip"; }
  fakes[13000]->SetResponder(Replies({{13102, "{\"path\":\"" + dir + "\"}\n"}}));
  bus.Fake(28000);
  QMainWindow window;
  OpenProject open(bus.Dispatcher(), &window);
  struct Case {
    const char* what;
    bool choose;
    std::vector<int> codes;
  // 20117 and 20118: the file dialog's size, read and kept.
  } cases[] = {{"chosen", true, {13102, 20117, 20118, 28103}}, {"cancelled", false, {13102, 20117, 20118, 11109}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bus.Log().Clear();
    QStringList filters;
    QString shownFolder;
    RunModalSteps({{IsFileDialog, [&](QWidget* w) {
                      auto* dialog = static_cast<QFileDialog*>(w);
                      filters = dialog->nameFilters();
                      shownFolder = dialog->directory().absolutePath();
                      EXPECT_EQ(dialog->windowTitle(), "Open Project");
                      if (!c.choose) return dialog->reject();
                      auto* edit = w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                      ASSERT_NE(edit, nullptr);
                      edit->setText(QStringLiteral("site.wvxp"));
                      QMetaObject::invokeMethod(w, "accept", Qt::DirectConnection);
                    }}});
    EXPECT_EQ(open.ChooseProjectFile(""), "");
    EXPECT_EQ(filters, (QStringList{"Loomstead Pro (*.wvxp)", "Loomstead Pro (*.wvx)"}));
    EXPECT_EQ(shownFolder.toStdString(), dir);
    EXPECT_EQ(bus.Log().Codes(), c.codes);
    if (c.choose) {
      EXPECT_EQ(bus.Log().Last(28103), "{\"path\":\"" + dir + "/site.wvxp\"}\n");
    }
  }
}

// The names a file dialog lists in the folder it shows, once it has read
// at least atLeast of them.
QStringList ListedNames(QFileDialog* dialog, int atLeast) {
  auto* model = dialog->findChild<QFileSystemModel*>();
  if (!model) return {};
  const QModelIndex root = model->index(dialog->directory().absolutePath());
  qttest::WaitFor([&] { return model->rowCount(root) >= atLeast; });
  QStringList names;
  for (int i = 0; i < model->rowCount(root); ++i) names << model->index(i, 0, root).data().toString();
  names.sort();
  return names;
}

// The editor's image field once opened its dialog in the working folder
// with nothing but "All Files (*)". It lists the picture kinds a project
// takes (a camera's upper-case names too), everything on request, and opens
// in the pictures folder (the documents folder while there is none), later
// where the user chose the last picture.
TEST_F(ShellFlowTest, ImageDialogListsPicturesWhereTheUserKeepsThem) {
  const QString documents = QString::fromStdString(platform::XdgDocumentsFolder());
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  ASSERT_FALSE(pictures.isEmpty());
  QDir(pictures).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(documents));
  EditorWebPage page(nullptr, {}, nullptr);
  const auto open = [&page](std::function<void(QFileDialog*)> act) {
    RunModalSteps({{IsFileDialog, [act](QWidget* w) { act(static_cast<QFileDialog*>(w)); }}});
    return page.chooseFile(page.mainFrame(), QString());
  };

  QString shownIn;
  EXPECT_EQ(open([&](QFileDialog* dialog) {
              shownIn = dialog->directory().absolutePath();
              dialog->reject();
            }),
            QString());
  EXPECT_EQ(shownIn, documents);

  ASSERT_TRUE(QDir().mkpath(pictures + "/holiday"));
  for (const char* name : {"IMG_0001.JPG", "photo.jpeg", "scan.webp", "notes.txt", "holiday/beach.png"})
    std::ofstream((pictures + "/" + name).toStdString()) << "bytes";
  QStringList filters;
  QStringList listed;
  QStringList listedAll;
  const QString chosen = open([&](QFileDialog* dialog) {
    shownIn = dialog->directory().absolutePath();
    filters = dialog->nameFilters();
    listed = ListedNames(dialog, 4);
    dialog->selectNameFilter(filters.value(1));
    listedAll = ListedNames(dialog, 5);
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!edit) {
      ADD_FAILURE() << "the dialog has no file name field";
      return dialog->reject();
    }
    edit->setText(pictures + "/holiday/beach.png");
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
  });
  EXPECT_EQ(shownIn, pictures);
  EXPECT_EQ(filters, (QStringList{"Pictures (*.png *.jpg *.jpeg *.gif *.webp *.bmp *.svg)", "All Files (*)"}));
  EXPECT_EQ(listed, (QStringList{"IMG_0001.JPG", "holiday", "photo.jpeg", "scan.webp"}));
  EXPECT_EQ(listedAll, (QStringList{"IMG_0001.JPG", "holiday", "notes.txt", "photo.jpeg", "scan.webp"}));
  EXPECT_EQ(chosen, pictures + "/holiday/beach.png");

  open([&](QFileDialog* dialog) {
    shownIn = dialog->directory().absolutePath();
    dialog->reject();
  });
  EXPECT_EQ(shownIn, pictures + "/holiday");
}

TEST_F(ShellFlowTest, AlertHonoursDontShowAgainAndHelp) {
  AlertsDelegate dialog(bus.Dispatcher());
  Alerts alerts(bus.Dispatcher(), &dialog);
  bus.Attach(17000, &alerts);

  // A silenced code shows nothing and only asks the store.
  fakes[20000]->SetResponder(Replies({{20115, "{\"show\":false}\n"}}));
  bus.Send(17000, 17100, R"({"message":"m","okButton":"OK","dontShowCode":"GRID_SPANS_CHANGE"})");
  EXPECT_EQ(bus.Log().Codes(), (std::vector<int>{20115}));

  // Help with the box ticked: the link opens, then the code is silenced.
  bus.Log().Clear();
  fakes[20000]->SetResponder(Replies({{20115, "{\"show\":true}\n"}}));
  AnswerNextBox([](CustomMessageBox* box) {
    EXPECT_EQ(box->text(), "m");
    EXPECT_EQ(box->windowTitle(), "Warning");
    ExpectSoundLayout(box, 400, true);
    box->dontShowAgainBox()->setChecked(true);
    Click(box, QMessageBox::Help);
  });
  EXPECT_EQ(bus.Send(17000, 17100,
                     R"({"message":"m","okButton":"OK","helpButton":"More","helpURL":"https://h/x",)"
                     R"("dontShowCode":"HIDDEN_ALERT"})"),
            "{}");
  EXPECT_EQ(bus.Log().Codes(), (std::vector<int>{20115, 13101, 20116}));
  EXPECT_EQ(bus.Log().Last(20116), "{\"dontShowCode\":\"HIDDEN_ALERT\",\"show\":false}\n");

  // A help address without a caption offers OK alone.
  bus.Log().Clear();
  AnswerNextBox([](CustomMessageBox* box) {
    EXPECT_EQ(box->button(QMessageBox::Help), nullptr);
    Click(box, QMessageBox::Ok);
  });
  bus.Send(17000, 17100, R"({"message":"m","okButton":"OK","helpURL":"https://h/x"})");
  EXPECT_TRUE(bus.Log().Codes().empty());
}

// The network receiver reports a cloud log-in error from a worker thread: it
// waits there until the user has closed the box on the GUI thread.
TEST_F(ShellFlowTest, AlertFromAWorkerThreadWaitsForTheBox) {
  AlertsDelegate dialog(bus.Dispatcher());
  Alerts alerts(bus.Dispatcher(), &dialog);
  bus.Attach(17000, &alerts);
  std::atomic<bool> done{false};
  std::string reply;
  bool closedFirst = false;
  AnswerNextBox([&](CustomMessageBox* box) {
    closedFirst = !done;
    Click(box, QMessageBox::Ok);
  });
  std::thread worker([&] {
    std::string payload = R"({"message":"from worker","okButton":"OK"})";
    bus.Dispatcher()->Dispatch(17000, 17100, payload);
    reply = payload;
    done = true;
  });
  EXPECT_TRUE(qttest::WaitFor([&] { return done.load(); }));
  worker.join();
  EXPECT_TRUE(closedFirst);
  EXPECT_EQ(reply, "{}");
}

TEST_F(ShellFlowTest, RecentMenuEntriesOpenTheirProject) {
  QMainWindow window;
  QMenu recent;
  MainWindow receiver(bus.Dispatcher(), &window, &recent);
  receiver.AddRecentProjectItem(4, "site.wvxp");
  receiver.AddRecentProjectItem(9, "other.wvxp");
  ASSERT_EQ(recent.actions().size(), 2);
  EXPECT_EQ(recent.actions()[1]->text(), "other.wvxp");
  recent.actions()[1]->trigger();
  EXPECT_EQ(bus.Log().Last(11105), "{\"id\":9}\n");
  receiver.ClearRecentProjectItems();
  EXPECT_TRUE(recent.actions().isEmpty());
  receiver.SetWindowTitleText("Loomstead Pro - site.wvxp");
  EXPECT_EQ(window.windowTitle(), "Loomstead Pro - site.wvxp");
  EXPECT_EQ(receiver.NoOperation(""), "{}");
}

TEST(PagesTreeWidgetTest, DropPositionsKeepTwoLevels) {
  struct Case {
    const char* what;
    std::vector<int> dragged;
    bool hasChildren;
    std::vector<int> target;
    int targetChildren;
    bool onItem;
    bool accepted;
    std::vector<int> out;
  } cases[] = {
      {"onto a page without sub-pages", {2}, false, {0}, 0, true, true, {0, 0}},
      {"onto a page with sub-pages", {2}, false, {0}, 3, true, true, {0, 3}},
      {"above a page", {2}, false, {1}, 0, false, true, {1}},
      {"above a sub-page", {2}, false, {0, 1}, 0, false, true, {0, 1}},
      {"below the last item", {0}, false, {}, 0, false, true, {4}},
      {"page with sub-pages onto a page", {1}, true, {0}, 0, true, false, {}},
      {"page with sub-pages above a sub-page", {1}, true, {0, 0}, 0, false, false, {}},
      {"page with sub-pages above a page", {1}, true, {3}, 0, false, true, {3}},
      {"onto itself", {1}, false, {1}, 0, true, false, {}},
      {"onto a sub-page", {2}, false, {0, 1}, 0, true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> out;
    EXPECT_EQ(PagesTreeWidget::DropPosition(c.dragged, c.hasChildren, c.target, c.targetChildren, c.onItem, 4, out),
              c.accepted);
    if (c.accepted) {
      EXPECT_EQ(out, c.out);
    }
  }
}

class OpenTree : public PagesTreeWidget {
 public:
  using PagesTreeWidget::mimeData;
};

TEST(PagesTreeWidgetTest, DragDataCarriesPositionAndName) {
  qttest::App();
  OpenTree tree;
  auto* item = new QTreeWidgetItem(&tree, QStringList("Index"));
  item->setData(0, Qt::UserRole, QString("{\"position\":[0]}"));
  EXPECT_EQ(tree.mimeTypes(), QStringList("application/x-pagedragtype"));
  EXPECT_EQ(tree.mimeData({}), nullptr);
  std::unique_ptr<QMimeData> data(tree.mimeData({item}));
  EXPECT_EQ(data->text(), "Index");
  QDataStream stream(data->data("application/x-pagedragtype"));
  QString position;
  stream >> position;
  EXPECT_EQ(position, "{\"position\":[0]}");
}

class DropTree : public PagesTreeWidget {
 public:
  using PagesTreeWidget::dragMoveEvent;
  using PagesTreeWidget::dropEvent;
  using PagesTreeWidget::dropPage;
};

// A drop onto the page tree: drops from elsewhere are ignored; the dragged
// page is found by its name, the target by the drop point, and the new
// position is sent as the target's data with its position replaced.
TEST(PagesTreeWidgetTest, DropsEmitTheMoveOfTheNamedPage) {
  qttest::App();
  DropTree tree;
  // The page manager's tree takes only its own drags; any drag here sets
  // the drop indicator as one of its own would.
  tree.setDragDropMode(QAbstractItemView::DragDrop);
  auto add = [](QTreeWidgetItem* item, const char* position) {
    item->setData(0, Qt::UserRole, QString::fromLatin1(position));
    return item;
  };
  QTreeWidgetItem* index = add(new QTreeWidgetItem(&tree, QStringList("Index")), "{\"position\":[0]}");
  add(new QTreeWidgetItem(index, QStringList("Team")), "{\"position\":[0,0]}");
  QTreeWidgetItem* about =
      add(new QTreeWidgetItem(&tree, QStringList("About")), "{\"name\":\"About\",\"position\":[1]}");
  add(new QTreeWidgetItem(&tree, QStringList("Contact")), "{\"position\":[2],\"x\":1}");
  tree.expandAll();
  tree.resize(300, 300);
  tree.show();
  QApplication::processEvents();
  QSignalSpy dropped(&tree, &PagesTreeWidget::itemDropped);

  QMimeData data;
  data.setData("application/x-pagedragtype", QByteArray());
  data.setText("Contact");
  const QPoint onAbout = tree.visualItemRect(about).center();
  QDragMoveEvent move(onAbout, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  tree.dragMoveEvent(&move);

  // From another tree (or another program): ignored.
  QDropEvent foreign(onAbout, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  tree.dropEvent(&foreign);
  EXPECT_FALSE(foreign.isAccepted());
  EXPECT_EQ(dropped.count(), 0);

  struct Case {
    const char* name;
    QPoint at;
    const char* oldPosition;  // nullptr: nothing emitted
    const char* newPosition;
  } cases[] = {
      {"Contact", onAbout, "{\"position\":[2],\"x\":1}", "{\"name\":\"About\",\"position\":[1,0]}\n"},
      {"Team", onAbout, "{\"position\":[0,0]}", "{\"name\":\"About\",\"position\":[1,0]}\n"},
      {"Nobody", onAbout, nullptr, nullptr},
      {"About", onAbout, nullptr, nullptr},
      {"Contact", QPoint(5, 290), "{\"position\":[2],\"x\":1}", "{\"position\":[3]}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.at.y()));
    dropped.clear();
    tree.dropPage(QString::fromLatin1(c.name), c.at);
    if (!c.oldPosition) {
      EXPECT_EQ(dropped.count(), 0);
      continue;
    }
    ASSERT_EQ(dropped.count(), 1);
    EXPECT_EQ(dropped.at(0).at(0).toString().toStdString(), c.oldPosition);
    EXPECT_EQ(dropped.at(0).at(1).toString().toStdString(), c.newPosition);
  }
}

class ChooserDialog : public QDialog {
  Q_OBJECT
 public:
  int applied = 0;
 public slots:
  void applyLayout() { ++applied; }
};

TEST(LayoutChooserRowTest, DoubleClickAppliesTheLayout) {
  qttest::App();
  ChooserDialog dialog;
  QWidget list(&dialog);
  QWidget viewport(&list);
  auto* row = new LayoutChooserRow("Blog", "", &viewport);
  EXPECT_EQ(row->textLabel()->text(), "Blog");
  QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(row, &click);
  QApplication::sendEvent(row->imageLabel(), &click);
  EXPECT_EQ(dialog.applied, 2);
}

TEST(CustomLengthDelegateTest, NamesAreAtMost35Characters) {
  qttest::App();
  QWidget parent;
  CustomLengthDelegate delegate;
  auto* editor = qobject_cast<QLineEdit*>(delegate.createEditor(&parent, QStyleOptionViewItem(), QModelIndex()));
  ASSERT_NE(editor, nullptr);
  editor->setText(QString(50, 'x'));
  EXPECT_EQ(editor->text().size(), 35);
}

}  // namespace

#include "ProjectWidgetsTest.moc"
