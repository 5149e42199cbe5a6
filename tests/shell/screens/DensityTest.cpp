// The program on the screen this program runs on (ctest: 96, 144 and 192
// DPI): what is drawn in pixels (icons, the about picture, the pictures of
// the wireframe chooser, the file dialogs) grows with the density as the
// text does, and no text is cut or runs into another.
#include "QtTestApp.h"
#include "ShellFixture.h"

#include "BusCall.h"
#include "DispatcherManager.h"
#include "EditorWebPage.h"
#include "ExportDelegate.h"
#include "FileDialog.h"
#include "GetStartedDelegate.h"
#include "Loomstead.h"
#include "MultipageDelegate.h"
#include "PagesTreeWidget.h"
#include "PreferencesController.h"
#include "SaveActionsDelegate.h"
#include "ScreenFit.h"
#include "SettingsDelegate.h"
#include "SplashDelegate.h"
#include "WindowGeometry.h"
#include "WireframeChooserDelegate.h"
#include "buscodes/IExportCodes.h"
#include "buscodes/ILayoutChooserCodes.h"
#include "buscodes/IOpenProjectCodes.h"
#include "buscodes/ISaveActionsCodes.h"
#include "buscodes/IWireframeChooserCodes.h"
#include "buscodes/PreferencesControllerCodes.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <QtWebKitWidgets/QWebView>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

double RunScale() { return QGuiApplication::primaryScreen()->logicalDotsPerInchX() / 96.0; }

int ScaledLength(int length) { return qRound(RunScale() * length); }
QSize ScaledSize(const QSize& size) { return QSize(ScaledLength(size.width()), ScaledLength(size.height())); }

void WaitExposed(QWidget* widget) {
  qttest::WaitFor([widget] { return widget->windowHandle() && widget->windowHandle()->isExposed(); }, 60000);
  qttest::ProcessEvents(20);
}

void ShowAndWait(QWidget* widget) {
  widget->show();
  WaitExposed(widget);
}

// Runs a check on the next widget of type T that is shown, once the X
// server has mapped it, then closes it: a modal dialog returns from its
// exec(). Driven by the Show event, so no timer decides when.
template <class T>
class WhenShown : public QObject {
 public:
  explicit WhenShown(std::function<void(T*)> check) : m_check(std::move(check)) { qApp->installEventFilter(this); }
  ~WhenShown() override { qApp->removeEventFilter(this); }
  int checked() const { return m_checked; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    T* widget = event->type() == QEvent::Show ? qobject_cast<T*>(watched) : nullptr;
    if (widget && widget->isWindow() && !m_pending) {
      m_pending = true;
      QPointer<T> shown(widget);
      QMetaObject::invokeMethod(
          this,
          [this, shown] {
            if (shown) {
              WaitExposed(shown);
              m_check(shown);
              ++m_checked;
            }
            m_pending = false;
            if (!shown) return;
            if (auto* dialog = qobject_cast<QDialog*>(shown.data()))
              dialog->reject();
            else
              shown->close();
          },
          Qt::QueuedConnection);
    }
    return false;
  }

 private:
  std::function<void(T*)> m_check;
  bool m_pending = false;
  int m_checked = 0;
};

// An icon drawn from a picture at least as large as the size asked: Qt
// never blows a picture up, so a smaller one would show small.
void ExpectSharpAt(const QIcon& icon, const QSize& asked, const std::string& what) {
  const QSize actual = icon.actualSize(asked);
  EXPECT_TRUE(actual.width() >= asked.width() || actual.height() >= asked.height())
      << what << ": asked " << asked.width() << "x" << asked.height() << ", drawn " << actual.width() << "x"
      << actual.height();
}

// A label's text, whole, in the label's own rectangle.
void ExpectWhole(const QLabel* label, const QString& text) {
  SCOPED_TRACE(label->objectName().toStdString());
  EXPECT_EQ(label->text(), text);
  EXPECT_TRUE(label->toolTip().isEmpty()) << label->toolTip().toStdString();
  const QFontMetrics metrics(label->font());
  if (label->wordWrap()) {
    EXPECT_LE(label->heightForWidth(label->width()), label->height());
  } else {
    EXPECT_LE(metrics.horizontalAdvance(text), label->width());
    EXPECT_LE(metrics.height(), label->height());
  }
}

class DensityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qttest::App();
    // Qt's own dialog, never one of a desktop, is what is measured.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    shelltest::MakeLibraryWithSettings();
    shelltest::RecordDesktop();
    window.reset(new Loomstead(QStringList{QStringLiteral("loomstead")}));
    // A first start: the size the window has when it is not maximised.
    firstNormal = window->geometry();
    // A window manager would give the window its screen; here it takes it.
    window->setGeometry(screenfit::AvailableArea(window.get()));
    ShowAndWait(window.get());
    // The start's last steps (the test page never stops the spinner), then
    // Get Started, opened by the start-up after them, is checked by itself.
    window->finishStart();
    qttest::WaitFor([this] {
      for (auto* start : window->findChildren<GetStartedDelegate*>())
        if (start->isVisible()) return true;
      return false;
    });
    for (auto* start : window->findChildren<GetStartedDelegate*>()) start->hide();
  }
  void TearDown() override { window.reset(); }

  std::unique_ptr<Loomstead> window;
  QRect firstNormal;
};

// A first start opens maximised over its default size; a user who leaves
// the maximised state gets that size, laid out for 96 DPI like every other
// one, not a window half as large at 192.
TEST_F(DensityTest, TheMainWindowsDefaultSizeGrowsWithTheDensity) {
  const QRect area = screenfit::AvailableArea(window.get());
  const QSize expected = ScaledSize(QSize(1175, 725)).boundedTo(area.size());
  EXPECT_GE(firstNormal.width(), expected.width() - 50);
  EXPECT_GE(firstNormal.height(), expected.height() - 50);
  EXPECT_LE(firstNormal.width(), area.width());
  EXPECT_LE(firstNormal.height(), area.height());
}

TEST_F(DensityTest, IconsGrowWithTheDensity) {
  auto* bar = window->findChild<QToolBar*>(QStringLiteral("mainToolBar"));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->iconSize(), ScaledSize(QSize(32, 33)));

  struct Case {
    std::string what;
    QIcon icon;
    QSize asked;
    QSize designed;  // at 96 DPI
  };
  std::vector<Case> cases;
  for (const char* name : {"actionNewTool", "actionOpenTool", "actionSaveTool", "actionSettingsTool",
                           "actionPreview_Mode", "actionPublishTool"}) {
    auto* action = window->findChild<QAction*>(QString::fromLatin1(name));
    ASSERT_NE(action, nullptr) << name;
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
    ASSERT_NE(button, nullptr) << name;
    cases.push_back({name, action->icon(), button->iconSize(), QSize(32, 33)});
  }
  for (const char* name : {"pagesButton", "previewButton", "previousPageButton", "nextPageButton"}) {
    auto* button = bar->findChild<QToolButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    cases.push_back({name, button->icon(), button->iconSize(), QSize(32, 33)});
  }
  auto* start = window->findChild<GetStartedDelegate*>();
  ASSERT_NE(start, nullptr);
  for (QToolButton* button : {start->form()->onlineManualButton, start->form()->viewVideoTutorialButton,
                              start->form()->quickStartTemplateButton})
    cases.push_back({button->objectName().toStdString(), button->icon(), button->iconSize(), QSize(62, 46)});
  auto* exportDialog = window->findChild<ExportDelegate*>();
  ASSERT_NE(exportDialog, nullptr);
  QPushButton* exportHelp = exportDialog->form()->helpPushButton;
  cases.push_back({"export help", exportHelp->icon(), exportHelp->iconSize(), QSize(16, 16)});
  auto* settings = window->findChild<SettingsDelegate*>();
  ASSERT_NE(settings, nullptr);
  QPushButton* settingsHelp = settings->form()->pushButton_help;
  cases.push_back({"settings help", settingsHelp->icon(), settingsHelp->iconSize(), QSize(16, 16)});
  auto* pages = window->findChild<MultipageDelegate*>();
  ASSERT_NE(pages, nullptr);
  pages->addPageItem("Index", {0});
  QTreeWidget* tree = pages->form()->pagesTreeWidget;
  cases.push_back({"page manager", tree->topLevelItem(0)->icon(0), tree->iconSize(), QSize(9, 12)});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.asked, ScaledSize(c.designed));
    ExpectSharpAt(c.icon, c.asked, c.what);
  }
}

TEST_F(DensityTest, AboutWindowGrowsWithItsTextAndNamesTheProgram) {
  auto* about = window->findChild<QAction*>(QStringLiteral("actionAbout_Loomstead"));
  ASSERT_NE(about, nullptr);
  WhenShown<SplashDelegate> check([](SplashDelegate* splash) {
    EXPECT_EQ(splash->size(), ScaledSize(QSize(596, 300)));
    EXPECT_TRUE(splash->rect().contains(splash->form()->pushButtonOk->geometry()));
    // The version grows with the screen as the rest of the program's text
    // does, and so does the name beside it.
    for (QLabel* label : {splash->form()->labelVersionAndBuild, splash->form()->labelProductName}) {
      EXPECT_GE(QFontInfo(label->font()).pixelSize(), QFontInfo(QApplication::font()).pixelSize());
      EXPECT_TRUE(splash->rect().contains(label->geometry()));
    }
    ExpectWhole(splash->form()->labelVersionAndBuild, SplashDelegate::VersionText());
    ExpectWhole(splash->form()->labelProductName, QStringLiteral("Loomstead Pro"));
    EXPECT_FALSE(splash->form()->labelVersionAndBuild->geometry().intersects(
        splash->form()->labelProductName->geometry()));
  });
  about->trigger();
  EXPECT_EQ(check.checked(), 1);
}

TEST_F(DensityTest, ExportResultShowsTheFolderWhole) {
  auto* dialog = window->findChild<ExportDelegate*>();
  ASSERT_NE(dialog, nullptr);
  const QString folder = QStringLiteral("/home/designer/Documents/Portfolio_exported");
  WhenShown<ExportDelegate> check([&folder](ExportDelegate* shown) {
    ExpectWhole(shown->form()->folderLabel, folder);
    for (QLabel* label : {shown->form()->label, shown->form()->label_2}) ExpectWhole(label, label->text());
    EXPECT_FALSE(shown->form()->label->geometry().intersects(shown->form()->label_2->geometry()));
  });
  dialog->showExportResult(folder.toStdString());
  EXPECT_EQ(check.checked(), 1);
}

// The save-first question of an export or a publish: at 192 DPI its text
// ran to the dialog's right edge beside a picture half its size.
TEST_F(DensityTest, SaveFirstBoxKeepsItsTextInsideWithRoom) {
  auto* dialog = window->findChild<SaveActionsDelegate*>();
  ASSERT_NE(dialog, nullptr);
  ShowAndWait(dialog);
  auto* picture = dialog->findChild<QLabel*>(QStringLiteral("label"));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->pixmap(Qt::ReturnByValue).size(), ScaledSize(QSize(32, 32)));
  for (const char* name : {"label_2", "label_3"}) {
    SCOPED_TRACE(name);
    auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
    ASSERT_NE(label, nullptr);
    ExpectWhole(label, label->text());
    const int textRight = label->mapTo(dialog, QPoint(0, 0)).x() +
                          QFontMetrics(label->font()).horizontalAdvance(label->text());
    EXPECT_GE(dialog->width() - textRight, ScaledLength(9)) << "the text ends at " << textRight << " of "
                                                            << dialog->width();
  }
  dialog->hide();
}

// Every entry of the wireframe chooser gets the room its picture and name
// need, at every step of the slider: the names wrap instead of being cut
// and never run into the pictures of the next row.
TEST_F(DensityTest, WireframeNamesAreWholeAndApart) {
  WireframeChooserDelegate* chooser = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* c = qobject_cast<WireframeChooserDelegate*>(top)) chooser = c;
  ASSERT_NE(chooser, nullptr);
  const auto add = [chooser](const char* name) {
    WireframeDescriptor record;
    record.wireframe_name = name;
    chooser->AddOrUpdateWireframe(record, std::string(name) + ".wvw");
  };
  for (const char* name : {"Dark", "Light", "Blog"}) add(name);
  ShowAndWait(chooser);
  QListWidget* list = chooser->findChild<QListWidget*>();
  ASSERT_NE(list, nullptr);
  // Three entries with room for more stand in one row, each a third of it:
  // the room the grid was measured for is the room the view lays it out in.
  chooser->FitGrid();
  qttest::ProcessEvents(20);
  const int firstTop = list->visualItemRect(list->item(0)).top();
  for (int i = 1; i < 3; ++i) EXPECT_EQ(list->visualItemRect(list->item(i)).top(), firstTop) << i;
  for (const char* name : {"A portfolio with a large header and three columns", "Landing page for a product launch",
                           "Minimal"})
    add(name);
  for (int value = 1; value <= 4; ++value) {
    SCOPED_TRACE("slider " + std::to_string(value));
    chooser->form()->sliderScale->setValue(value);
    qttest::ProcessEvents(20);
    EXPECT_EQ(list->iconSize(), ScaledSize(QSize(WireframeChooserDelegate::IconSide(value),
                                                 WireframeChooserDelegate::IconSide(value))));
    const QSize grid = list->gridSize();
    const QFontMetrics metrics(list->font());
    for (int i = 0; i < list->count(); ++i) {
      SCOPED_TRACE(list->item(i)->text().toStdString());
      // The entry (its picture and its wrapped name) fits its cell, and
      // no word of its name is wider than the entry.
      const QRect at = list->visualItemRect(list->item(i));
      EXPECT_LE(at.width(), grid.width());
      EXPECT_LE(at.height(), grid.height());
      for (const QString& word : list->item(i)->text().split(QLatin1Char(' ')))
        EXPECT_LE(metrics.horizontalAdvance(word), at.width()) << word.toStdString();
      for (int j = i + 1; j < list->count(); ++j)
        EXPECT_FALSE(at.intersects(list->visualItemRect(list->item(j)))) << list->item(j)->text().toStdString();
    }
  }
  chooser->hide();
}

// A screen at least 800 pixels high at 96 DPI (1600 at 192) shows eight
// pages in the page manager, each row's name whole.
TEST_F(DensityTest, PageManagerShowsEightPages) {
  auto* dialog = window->findChild<MultipageDelegate*>();
  ASSERT_NE(dialog, nullptr);
  for (int i = 0; i < 12; ++i) dialog->addPageItem("Page number " + std::to_string(i + 1), {i});
  ShowAndWait(dialog);
  QTreeWidget* tree = dialog->form()->pagesTreeWidget;
  int whole = 0;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = tree->topLevelItem(i);
    const QRect row = tree->visualItemRect(item);
    if (!tree->viewport()->rect().contains(row)) continue;
    ++whole;
    const int text = QFontMetrics(tree->font()).horizontalAdvance(item->text(0));
    EXPECT_LE(tree->iconSize().width() + text, row.width()) << item->text(0).toStdString();
    EXPECT_GE(row.height(), QFontMetrics(tree->font()).height());
  }
  if (screenfit::AvailableArea(dialog).height() >= ScaledLength(800)) {
    EXPECT_GE(whole, 8);
  }
  dialog->hide();
}

// Beside a 32-pixel line of text at 192 DPI the page manager drew a page
// some 10 pixels wide: the picture filled a square inside the icon's upright
// box. The page drawn is now nearly as tall as a line of the tree's text.
TEST_F(DensityTest, PageManagerIconsAreInProportionToTheirText) {
  auto* pages = window->findChild<MultipageDelegate*>();
  ASSERT_NE(pages, nullptr);
  pages->addPageItem("Index", {0});
  QTreeWidget* tree = pages->form()->pagesTreeWidget;
  const QImage drawn = tree->topLevelItem(0)->icon(0).pixmap(tree->iconSize()).toImage();
  QRect page;
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x)
      if (qAlpha(drawn.pixel(x, y)) > 0) page |= QRect(x, y, 1, 1);
  const int line = QFontMetrics(tree->font()).height();
  EXPECT_GE(3 * page.height(), 2 * line) << "a page " << page.width() << "x" << page.height() << " beside a line of "
                                         << line;
  EXPECT_LE(page.height(), line);
  EXPECT_GE(4 * page.width(), 2 * page.height()) << "a page " << page.width() << "x" << page.height();
}

// A record of the main window as the settings store keeps it, read or
// written with the window closed.
Json::Value KeptWindow(int id, const Json::Value* write = nullptr) {
  DispatcherManager bus;
  PreferencesController prefs(&bus);
  bus.Attach(prefs::kId, &prefs);
  BusCall(&bus, prefs::kId, prefs::kInitSettings);
  if (write) BusCall(&bus, prefs::kId, prefs::kSetWindowInfo, *write);
  const Json::Value kept =
      ParseJson(BusCall(&bus, prefs::kId, prefs::kGetWindowInfo, "{\"winId\":" + std::to_string(id) + "}"));
  bus.Detach(prefs::kId);
  return kept;
}

void KeepWindow(int id, int left, int top, const QSize& size) {
  Json::Value record(Json::objectValue);
  record["winId"] = id;
  record["leftPos"] = left;
  record["topPos"] = top;
  record["width"] = size.width();
  record["height"] = size.height();
  KeptWindow(id, &record);
}

// A window left at 1600 x 981 on a 96-DPI screen opened at those pixels on
// a 2560 x 1600 screen of 192 DPI, half as large to the eye (the Elements
// panel scrolled); read as 96-DPI pixels instead, a record of an older build
// (device pixels) opened twice its size. The record stays in device pixels,
// as every build reads it, with a mark of the density it was written at
// beside it: a marked record opens in proportion to the density, one with
// no mark (or whose mark an older build's rewrite left behind) as the pixels
// it holds; as it is where it fits the screen, maximised where it (nearly)
// fills it. At close the record and its mark are kept as the window came.
TEST_F(DensityTest, BothFormsOfAKeptWindowOpenAsWhatTheyAre) {
  window.reset();  // it keeps its own geometry as it goes
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const int left = area.left() + 20;
  const int top = area.top() + 20;
  const int dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchX();
  enum Form { NoMark, StaleMark, MarkedAt96 };
  for (const Form form : {NoMark, StaleMark, MarkedAt96}) {
    for (const QSize kept : {QSize(1000, 600), QSize(1600, 981)}) {
      SCOPED_TRACE(std::string(form == NoMark ? "no mark, " : form == StaleMark ? "a stale mark, " : "marked, ") +
                   std::to_string(kept.width()) + "x" + std::to_string(kept.height()));
      KeepWindow(windowgeometry::kMainWindowId, left, top, kept);
      if (form == StaleMark) KeepWindow(windowgeometry::kDensityMarkId, 0, 96, QSize(900, 500));
      if (form == MarkedAt96) KeepWindow(windowgeometry::kDensityMarkId, 0, 96, kept);
      const QSize shown = form == MarkedAt96 ? ScaledSize(kept) : kept;
      const bool fits = area.width() - shown.width() >= 100 && shown.width() + 20 <= area.width() &&
                        shown.height() + 20 <= area.height();
      {
        Loomstead reopened(QStringList{QStringLiteral("loomstead")});
        EXPECT_EQ(reopened.isMaximized(), !fits);
        if (fits) EXPECT_EQ(reopened.geometry(), QRect(QPoint(left, top), shown));
      }
      if (fits) {
        const Json::Value again = KeptWindow(windowgeometry::kMainWindowId);
        EXPECT_EQ(json::GetInt(again, "width"), shown.width());
        EXPECT_EQ(json::GetInt(again, "height"), shown.height());
        const Json::Value mark = KeptWindow(windowgeometry::kDensityMarkId);
        EXPECT_EQ(json::GetInt(mark, "topPos"), dpi);
        EXPECT_EQ(json::GetInt(mark, "width"), shown.width());
        EXPECT_EQ(json::GetInt(mark, "height"), shown.height());
      }
    }
  }
}

// On a 1600 pixel wide screen the page name and both arrows stay on the
// tool bar, not behind its overflow button.
TEST_F(DensityTest, PagesBarStaysOnTheToolBar) {
  if (screenfit::AvailableArea(window.get()).width() < 1600) GTEST_SKIP() << "a narrower screen";
  auto* bar = window->findChild<QToolBar*>(QStringLiteral("mainToolBar"));
  ASSERT_NE(bar, nullptr);
  qttest::ProcessEvents(50);
  for (QWidget* widget : {static_cast<QWidget*>(window->pageNameLabel()),
                          static_cast<QWidget*>(bar->findChild<QToolButton*>(QStringLiteral("previousPageButton"))),
                          static_cast<QWidget*>(bar->findChild<QToolButton*>(QStringLiteral("nextPageButton")))}) {
    ASSERT_NE(widget, nullptr);
    SCOPED_TRACE(widget->objectName().toStdString());
    EXPECT_EQ(widget->parentWidget(), bar);
    EXPECT_TRUE(widget->isVisible());
    EXPECT_TRUE(bar->rect().contains(widget->geometry()));
  }
}

// Every file dialog of the program opens at the size laid out for 96 DPI,
// scaled with the screen (or the whole screen where that is smaller), and
// opens again at the size the user gave it.
TEST_F(DensityTest, FileDialogsOpenInProportionAndKeepTheirSize) {
  DispatcherManager* d = window->dispatcher();
  auto* view = window->findChild<QWebView*>(QStringLiteral("_webView"));
  ASSERT_NE(view, nullptr);
  auto* page = qobject_cast<EditorWebPage*>(view->page());
  ASSERT_NE(page, nullptr);
  const struct {
    const char* what;
    std::function<void()> open;
  } cases[] = {
      {"open project", [&] { BusCall(d, openproject::kId, openproject::kShowOpenProjectDialog); }},
      {"save project", [&] { BusCall(d, saveactions::kId, saveactions::kShowSaveAsDialog); }},
      {"export folder", [&] { BusCall(d, exportui::kId, exportui::kShowExportDialog); }},
      {"import layout", [&] { BusCall(d, layoutchooser::kId, layoutchooser::kShowImportLayoutDialog); }},
      {"import wireframe", [&] { BusCall(d, wireframechooser::kId, wireframechooser::kShowImportWireframeDialog); }},
      {"image", [&] { page->chooseFile(page->mainFrame(), QString()); }},
  };
  // As on a first start: no size remembered yet.
  Json::Value never(Json::objectValue);
  never["winId"] = FileDialog::kWindowId;
  never["width"] = never["height"] = 9999;
  BusCall(d, prefs::kId, prefs::kSetWindowInfo, never);
  const QSize room = screenfit::Bounded(window.get(), QSize(100000, 100000));
  const QSize first = ScaledSize(FileDialog::DesignedSize()).boundedTo(room);
  const QSize chosen = ScaledSize(QSize(700, 450)).boundedTo(room);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QSize opened;
    WhenShown<QFileDialog> measure([&opened, &chosen](QFileDialog* dialog) {
      opened = dialog->size();
      // The user makes it another size.
      dialog->resize(chosen);
      qttest::ProcessEvents(20);
    });
    c.open();
    ASSERT_EQ(measure.checked(), 1);
    // The first dialog opens at the designed size, each later one at the
    // size the one before was left at.
    const QSize expected = &c == &cases[0] ? first : chosen;
    EXPECT_NEAR(opened.width(), expected.width(), 2);
    EXPECT_NEAR(opened.height(), expected.height(), 2);
  }
}

}  // namespace
