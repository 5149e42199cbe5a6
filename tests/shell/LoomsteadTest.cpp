// The main window: its form, the order in which it builds the running
// program and the order in which it takes it down.
#include "QtTestApp.h"
#include "ShellFixture.h"

#include "BusCall.h"
#include "DispatcherManager.h"
#include "Loomstead.h"
#include "LoomsteadUi.h"
#include "MyWebViewDelegate.h"
#include "PagesMenu.h"
#include "WebBrowser.h"
#include "platform/DesktopOpen.h"
#include "platform/Paths.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QtWebKitWidgets/QWebFrame>
#include <QtWebKitWidgets/QWebView>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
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
    ASSERT_TRUE(qttest::WaitFor([&] { return window.webBrowser()->hasLoadedEditor(); }, 5000));
    ASSERT_TRUE(qttest::WaitFor([&] { return window.webBrowser()->bridge()->isEditorDocument(); }, 5000));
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
  EXPECT_EQ(ui->actionSettings->shortcutContext(), Qt::WidgetShortcut);
  EXPECT_EQ(ui->actionSettingsTool->shortcutContext(), Qt::ApplicationShortcut);
}

}  // namespace
