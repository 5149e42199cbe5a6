// Every dialog the program shows, as the main window makes it, on the
// screen this program runs on (ctest: 1600 x 1000 at 96, 144 and 192 DPI):
// the whole dialog lies in the screen's available area and every button of
// it inside the dialog.
#include "QtTestApp.h"
#include "ShellFixture.h"

#include "BusCall.h"
#include "CustomMessageBox.h"
#include "Loomstead.h"
#include "LoomsteadUi.h"
#include "PictureBytes.h"
#include "ScreenFit.h"
#include "TestEnv.h"
#include "buscodes/IAlertsCodes.h"
#include "buscodes/IMainWindowCodes.h"
#include "buscodes/IOpenProjectCodes.h"
#include "buscodes/ISaveActionsCodes.h"
#include "buscodes/PreferencesControllerCodes.h"
#include "interfaces/ZipArchiver.h"
#include "text/JsonText.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace {

int RunDpi() {
  const char* dpi = std::getenv("QT_FONT_DPI");
  return dpi ? std::atoi(dpi) : 96;
}

QRect AvailableArea(const QWidget* widget) {
  const QWindow* handle = widget->window()->windowHandle();
  const QScreen* screen = handle && handle->screen() ? handle->screen() : QGuiApplication::primaryScreen();
  return screen->availableGeometry();
}

bool InsideAScrollArea(const QWidget* widget, const QWidget* top) {
  for (const QWidget* w = widget->parentWidget(); w && w != top; w = w->parentWidget())
    if (qobject_cast<const QAbstractScrollArea*>(w)) return true;
  return false;
}

// What a user needs of a shown dialog: all of it on the screen, every
// button reachable. Returns the number of buttons checked.
int ExpectFits(QWidget* dialog) {
  const QRect area = AvailableArea(dialog);
  EXPECT_TRUE(area.contains(dialog->frameGeometry()))
      << "dialog at " << dialog->frameGeometry().x() << "," << dialog->frameGeometry().y() << " size "
      << dialog->frameGeometry().width() << "x" << dialog->frameGeometry().height() << ", available "
      << area.width() << "x" << area.height();
  int buttons = 0;
  for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
    // Buttons of other windows (a child dialog shown over the main window)
    // are checked with their own window.
    if (b->window() != dialog || !b->isVisibleTo(dialog) || InsideAScrollArea(b, dialog)) continue;
    ++buttons;
    const QRect at(b->mapTo(dialog, QPoint(0, 0)), b->size());
    EXPECT_TRUE(dialog->rect().contains(at))
        << "button \"" << b->text().toStdString() << "\" (" << b->objectName().toStdString() << ") at " << at.x()
        << "," << at.y() << " size " << at.width() << "x" << at.height() << " in " << dialog->width() << "x"
        << dialog->height();
  }
  return buttons;
}

// True once the X server has mapped the widget's window.
bool Exposed(QWidget* widget) { return widget->windowHandle() && widget->windowHandle()->isExposed(); }

// Looks every 20 ms for the next message box to be shown (Get Started,
// opened by the start-up, is not one and is hidden on the way); once it is
// on the screen, checks that it fits and hands it to answer.
void CheckTheNextBox(const std::function<void(QMessageBox*)>& answer) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (modal && !box) modal->hide();
    if (!box || !box->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    EXPECT_TRUE(qttest::WaitFor([box] { return Exposed(box); })) << "box never shown";
    qttest::ProcessEvents(30);
    EXPECT_GT(ExpectFits(box), 0);
    // Its words too: no label is cut short or reaches past the box.
    for (QLabel* label : box->findChildren<QLabel*>()) {
      if (!label->isVisibleTo(box) || label->text().isEmpty()) continue;
      const QRect at(label->mapTo(box, QPoint(0, 0)), label->size());
      EXPECT_TRUE(box->rect().contains(at)) << label->text().toStdString();
      EXPECT_GE(label->width(), label->minimumSizeHint().width()) << label->text().toStdString();
    }
    answer(box);
  });
  timer->start();
}

// Shows widget and waits until the X server has mapped it: on a loaded
// machine the window manager-less server can take a while.
void ShowAndWait(QWidget* widget) {
  widget->show();
  ASSERT_TRUE(qttest::WaitFor([widget] { return Exposed(widget); })) << "never shown";
  qttest::ProcessEvents(50);
}

// Every dialog the window made, its own children and those without a
// parent alike.
std::vector<QDialog*> Dialogs(QWidget* window) {
  std::vector<QDialog*> out;
  for (QDialog* d : window->findChildren<QDialog*>()) out.push_back(d);
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(top))
      if (std::find(out.begin(), out.end(), d) == out.end()) out.push_back(d);
  return out;
}

class DialogsFitTheScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qttest::App();
    // On a screen, a settings store that cannot open says so in a box.
    shelltest::MakeLibraryWithSettings();
    shelltest::RecordDesktop();
    // No box of the program may wait for an answer here. While a test
    // opens a box on purpose, its own check takes whatever box comes: two
    // timers must not race for the same box.
    QObject::connect(&m_watchdog, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || m_boxExpected) return;
      ADD_FAILURE() << "unexpected box: " << box->text().toStdString();
      box->reject();
    });
    m_watchdog.start(500);
  }

  QTimer m_watchdog;
  bool m_boxExpected = false;
};

TEST_F(DialogsFitTheScreenTest, TheScreenIsTheOneAsked) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->geometry().size(), QSize(1600, 1000));
  EXPECT_EQ(qRound(screen->logicalDotsPerInchX()), RunDpi());
}

TEST_F(DialogsFitTheScreenTest, EveryDialogOfTheWindowFits) {
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ShowAndWait(&window);
  ExpectFits(&window);
  // Made once the editor shows (the export dialog, the choosers), or when
  // first shown.
  window.finishStart();
  window.splashDialog();
  window.developDialog();
  window.socialDialog();

  std::set<std::string> seen;
  for (QDialog* dialog : Dialogs(&window)) {
    // Boxes of Qt's own (none should be open now) are not the program's.
    if (qobject_cast<QMessageBox*>(dialog)) continue;
    const std::string name = dialog->metaObject()->className();
    SCOPED_TRACE(name);
    seen.insert(name);
    ShowAndWait(dialog);
    // The share dialog is a web page with no buttons of its own.
    if (ExpectFits(dialog) == 0) EXPECT_EQ(name, "SocialNotificationsDelegate");
    // A second showing keeps to the screen as well.
    dialog->hide();
    ShowAndWait(dialog);
    ExpectFits(dialog);
    dialog->hide();
  }
  const std::set<std::string> expected = {
      "DevelopDelegate",       "ExportDelegate",          "GetStartedDelegate",
      "HelpDelegate",          "LayoutChooserDelegate",   "MultipageDelegate",
      "PreferencesDelegate",   "PublishAlertDelegate",    "PublishCancelTransferDelegate",
      "PublishSuccessDelegate", "PublishTransferDelegate", "SaveActionsDelegate",
      "SettingsDelegate",      "SocialNotificationsDelegate", "SplashDelegate",
      "WireframeChooserDelegate"};
  EXPECT_EQ(seen, expected);
}

// The message boxes: an alert with help and "Don't show again", and the
// save prompts, each checked while it is open.
TEST_F(DialogsFitTheScreenTest, EveryMessageBoxFits) {
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ShowAndWait(&window);
  Json::Value alert(Json::objectValue);
  alert["message"] = std::string(
      "The wireframe of this project is not in the wireframe library, so the project is shown and exported "
      "without it. Import the wireframe and apply it again to use it.");
  alert["okButton"] = "OK";
  alert["helpButton"] = "Help";
  alert["helpURL"] = "https://example.invalid/help";
  alert["dontShowCode"] = "fit-test";
  // The save's question about pictures gone from everywhere: seven of them,
  // each a 64-digit name.
  Json::Value missing(Json::objectValue);
  for (char c : std::string("0123456"))
    missing["missing"].append("images/" + std::string(64, c) + ".png");
  struct Case {
    const char* what;
    std::function<void()> open;
  } cases[] = {
      {"alert", [&] { BusCall(window.dispatcher(), alerts::kId, alerts::kDisplayEditorAlertDialog, alert); }},
      {"alert naming whole picture names",
       [&] {
         Json::Value names(Json::objectValue);
         names["okButton"] = "OK";
         names["message"] = "Pictures:";
         for (char c : std::string("abcde")) names["message"] = names["message"].asString() + " images/" + std::string(64, c) + ".png,";
         BusCall(window.dispatcher(), alerts::kId, alerts::kDisplayEditorAlertDialog, names);
       }},
      {"missing pictures",
       [&] { BusCall(window.dispatcher(), saveactions::kId, saveactions::kShowMissingPicturesDialog, missing); }},
      {"save changes", [&] { BusCall(window.dispatcher(), saveactions::kId, saveactions::kShowSaveChangesDialog); }},
      {"needs save", [&] { BusCall(window.dispatcher(), saveactions::kId, saveactions::kShowNeedsSaveAlert); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool checked = false;
    CheckTheNextBox([&checked](QMessageBox* box) {
      checked = true;
      // Cancel where there is one, so no save starts.
      if (QAbstractButton* cancel = box->button(QMessageBox::Cancel))
        cancel->click();
      else
        box->reject();
    });
    m_boxExpected = true;
    c.open();
    m_boxExpected = false;
    EXPECT_TRUE(checked);
  }
}

// The first count characters of unit repeated, each repeat numbered.
std::string Characters(const std::string& unit, int count) {
  QString out;
  for (int i = 0; out.size() < count; ++i) out += QString::fromStdString(unit) + QString::number(i);
  return out.left(count).toStdString();
}

// What a label shows of text, without the zero-width breaks the alert adds.
QString Shown(const QString& text) {
  QString out = text;
  return out.remove(QChar(0x200B));
}

// Shown is text as typed, or its beginning and its end with "\u2026" for
// what was taken out of the middle.
void ExpectAsTyped(const QString& shown, const QString& text) {
  const int cut = shown.indexOf(QChar(0x2026));
  if (cut < 0 || text.contains(QChar(0x2026))) {
    EXPECT_EQ(shown.toStdString(), text.toStdString());
    return;
  }
  EXPECT_TRUE(text.startsWith(shown.left(cut))) << shown.toStdString();
  EXPECT_TRUE(text.endsWith(shown.mid(cut + 1))) << shown.toStdString();
  EXPECT_LT(shown.size(), text.size());
}

// An alert naming a path of 3,520 characters was 1,375 pixels tall on a
// 1,080-pixel screen, its OK button off the screen. Its text is now
// shortened in the middle of the path until the box fits; what is left
// reads as typed, with the path's start and end and the words around it.
TEST_F(DialogsFitTheScreenTest, AnAlertNamingAVeryLongPathFits) {
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ShowAndWait(&window);
  const std::string path = Characters("/folder-\xc3\xbc&&x-", 3520);
  const std::string message = "The project could not be saved to \"" + path + "\": Permission denied.";
  Json::Value alert(Json::objectValue);
  alert["message"] = message;
  alert["okButton"] = "OK";
  QString shown;
  bool checked = false;
  CheckTheNextBox([&](QMessageBox* box) {
    checked = true;
    shown = Shown(box->text());
    box->accept();
  });
  m_boxExpected = true;
  BusCall(window.dispatcher(), alerts::kId, alerts::kDisplayEditorAlertDialog, alert);
  m_boxExpected = false;
  ASSERT_TRUE(checked);
  const QString text = QString::fromStdString(message);
  ExpectAsTyped(shown, text);
  EXPECT_TRUE(shown.startsWith(QString::fromUtf8("The project could not be saved to \"/folder-\xc3\xbc&&x-0/")))
      << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("\": Permission denied."))) << shown.toStdString();
}

// Names in the recent-projects menu: one with "&" and "&&" was cut by the
// menu's own eliding in the middle of a doubled "&", which then showed as
// an accelerator, and a name of 180 characters made the menu about 1,300
// pixels wide. The program now shortens a name in its middle to a width
// that keeps the menu on the screen and doubles each "&" after that.
TEST_F(DialogsFitTheScreenTest, TheRecentMenuFitsAndShowsNamesAsTyped) {
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ShowAndWait(&window);
  const std::string dir = testenv::MakeTempDir("recent");
  const std::string longName = Characters("Projekt \xc3\xbc & Co ", 175) + ".wvxp";
  const std::vector<std::string> names = {"Kontakt & Co \xc3\xbc && it's.wvxp", "&.wvxp", "&&.wvxp", longName};
  for (const std::string& name : names) {
    std::ofstream(dir + "/" + name) << "x";
    Json::Value entry(Json::objectValue);
    entry["path"] = dir + "/" + name;
    entry["filename"] = name;
    BusCall(window.dispatcher(), prefs::kId, prefs::kAddRecentProject, entry);
  }
  BusCall(window.dispatcher(), mainwindow::kId, mainwindow::kUpdateRecentProjectsMenu);

  QMenu* menu = window.ui()->menuOpen_Recents;
  const QRect area = AvailableArea(&window);
  std::map<QString, QString> shownByName;
  for (QAction* action : menu->actions()) {
    const QString text = action->text();
    // Every "&" doubled: none is an accelerator.
    EXPECT_FALSE(QString(text).remove(QStringLiteral("&&")).contains(QLatin1Char('&'))) << text.toStdString();
    shownByName[QString(text).replace(QStringLiteral("&&"), QStringLiteral("&"))] = text;
  }
  ASSERT_EQ(shownByName.size(), names.size());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const QString typed = QString::fromStdString(name);
    const auto found = std::find_if(shownByName.begin(), shownByName.end(), [&](const auto& entry) {
      const int cut = entry.first.indexOf(QChar(0x2026));
      return entry.first == typed || (cut > 0 && typed.startsWith(entry.first.left(cut)) &&
                                      typed.endsWith(entry.first.mid(cut + 1)));
    });
    ASSERT_NE(found, shownByName.end());
    if (name.size() < 40) EXPECT_EQ(found->first.toStdString(), name) << "a short name is shown whole";
    ExpectAsTyped(found->first, typed);
  }
  // The menu, beside the File menu, stays on the screen.
  window.ui()->menuFile->popup(area.topLeft());
  ASSERT_TRUE(qttest::WaitFor([&] { return window.ui()->menuFile->isVisible(); }));
  menu->popup(window.ui()->menuFile->geometry().topRight());
  ASSERT_TRUE(qttest::WaitFor([&] { return menu->isVisible(); }));
  qttest::ProcessEvents(50);
  EXPECT_LE(menu->width(), area.width() * 3 / 5);
  EXPECT_TRUE(area.contains(menu->geometry())) << menu->width() << "x" << menu->height();
  // Each entry is drawn whole: as the same text in a menu wide enough for
  // anything. The style cut the widest entry holding "&&" in its middle,
  // measuring it doubled; the name with "&" and "&&" is the widest once
  // the long one's file is gone.
  const auto expectDrawnWhole = [&] {
    QMenu wide;
    wide.setFont(menu->font());
    wide.setMinimumWidth(area.width() * 4 / 5);
    for (QAction* action : menu->actions()) wide.addAction(action->text());
    wide.popup(area.topLeft());
    ASSERT_TRUE(qttest::WaitFor([&] { return wide.isVisible(); }));
    qttest::ProcessEvents(50);
    for (int i = 0; i < menu->actions().size(); ++i) {
      QAction* action = menu->actions().at(i);
      SCOPED_TRACE(action->text().toStdString());
      // Less the menu's frame at the entry's right end.
      const QRect at = menu->actionGeometry(action).adjusted(0, 0, -screenfit::Scaled(menu, 4), 0);
      const QImage drawn = menu->grab(at).toImage();
      const QImage whole =
          wide.grab(QRect(wide.actionGeometry(wide.actions().at(i)).topLeft(), at.size())).toImage();
      EXPECT_TRUE(drawn == whole) << "the entry is not drawn whole";
    }
  };
  expectDrawnWhole();
  menu->hide();
  std::remove((dir + "/" + longName).c_str());
  BusCall(window.dispatcher(), mainwindow::kId, mainwindow::kUpdateRecentProjectsMenu);
  ASSERT_EQ(menu->actions().size(), 3);
  menu->popup(window.ui()->menuFile->geometry().topRight());
  ASSERT_TRUE(qttest::WaitFor([&] { return menu->isVisible(); }));
  qttest::ProcessEvents(50);
  expectDrawnWhole();
  menu->hide();
  window.ui()->menuFile->hide();
}

// An open that leaves pictures out says so in one box once the project is
// in place, and an open that leaves none out shows none. The box here is the
// longest there is: eight pictures refused for the longest reason, five
// named and the rest counted.
TEST_F(DialogsFitTheScreenTest, TheBoxOfPicturesLeftOutOfAnOpenFits) {
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ShowAndWait(&window);
  const std::string dir = testenv::MakeTempDir("pictures");
  const auto project = [&dir](const std::string& name, unsigned pictures) {
    const std::string folder = dir + "/" + name;
    QDir().mkpath(QString::fromStdString(folder + "/images"));
    std::string html;
    for (unsigned seed = 1; seed <= pictures; ++seed) {
      const std::string png = picturetest::Png(30000, 30000, 100, seed);
      const std::string file = picturetest::PictureName(png, "png");
      std::ofstream(folder + "/images/" + file, std::ios::binary) << png;
      html += "<img src=\"images/" + file + "\">";
    }
    Json::Value model(Json::objectValue);
    model["pages"] = Json::Value(Json::arrayValue);
    model["pages"][0]["name"] = "Home";
    model["pages"][0]["html"] = "<body>" + html + "</body>";
    std::ofstream(folder + "/project.json") << WriteJson(model);
    const std::string path = folder + ".wvxp";
    EXPECT_TRUE(ZipArchiver().Zip(path, folder)) << path;
    Json::Value params(Json::objectValue);
    params["path"] = path;
    return params;
  };
  const Json::Value hostile = project("received", 8);
  const Json::Value clean = project("clean", 0);

  std::vector<QString> boxes;
  CheckTheNextBox([&boxes](QMessageBox* box) {
    boxes.push_back(box->text());
    box->accept();
  });
  m_boxExpected = true;
  BusCall(window.dispatcher(), openproject::kId, openproject::kOpenProjectApply, hostile);
  m_boxExpected = false;
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("8 pictures of this project were left out")))
      << boxes[0].toStdString();
  EXPECT_TRUE(boxes[0].endsWith(QStringLiteral("\nand 3 more."))) << boxes[0].toStdString();
  EXPECT_EQ(boxes[0].count(QStringLiteral("megapixels")), 5) << boxes[0].toStdString();
  EXPECT_TRUE(window.windowTitle().contains(QStringLiteral("received.wvxp"))) << window.windowTitle().toStdString();

  // The watchdog fails any box here.
  BusCall(window.dispatcher(), openproject::kId, openproject::kOpenProjectApply, clean);
  qttest::ProcessEvents(600);
  EXPECT_TRUE(window.windowTitle().contains(QStringLiteral("clean.wvxp"))) << window.windowTitle().toStdString();
}

}  // namespace
