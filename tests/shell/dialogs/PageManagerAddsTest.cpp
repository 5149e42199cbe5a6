// The page manager's adds with the real pages receiver, the real layout
// library holding the shipped blank layout, the real file-system receiver
// and a project stand-in that keeps the model: the dialog runs modally as
// the program runs it, and every add lands where the user asked.
#include "../../interfaces/PagesTestSupport.h"
#include "DialogTestSupport.h"
#include "QtMessages.h"
#include "QtTestApp.h"
#include "ShellFixture.h"
#include "TestEnv.h"

#include "BusCall.h"
#include "LayoutChooser.h"
#include "Multipage.h"
#include "MultipageDelegate.h"
#include "PagesTreeWidget.h"
#include "text/JsonAccess.h"

#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <functional>
#include <string>
#include <vector>

using projecttest::TestBus;

namespace {

class PageManagerAddsTest : public ::testing::Test {
 protected:
  PageManagerAddsTest()
      : app(qttest::App()),
        root(testenv::MakeTempDir("adds")),
        files(bus.Dispatcher(), root),
        project(bus),
        page(bus),
        dialog(new MultipageDelegate(bus.Dispatcher(), &window)),
        pages(bus.Dispatcher(), Views()),
        layouts(bus.Dispatcher(), &window, LayoutViews()) {
    bus.Attach(13000, &files);
    bus.Attach(32000, &pages);
    bus.Attach(25000, &layouts);
    for (int id : {11000, 17000, 19000, 22000}) bus.Fake(id);
    boost::filesystem::create_directories(files.library + "/layouts");
    boost::filesystem::copy_file(shelltest::BuiltLibrary() + "/layouts/blank.wvt",
                                 files.library + "/layouts/blank.wvt");
    BusCall(bus.Dispatcher(), 25000, 25100);
    SetProject("Home,About(Team),Contact");
  }

  Multipage::Views Views() {
    Multipage::Views views;
    views.clearPageTree = [this] { dialog->clearPageTree(); };
    views.addPageItem = [this](const std::string& name, const std::vector<int>& position) {
      dialog->addPageItem(name, position);
    };
    views.runPageManager = [this] { dialog->run(); };
    views.setHeaderContent = [this](const std::string& text) { dialog->setHeaderContent(text); };
    return views;
  }
  // The chooser applies the blank layout, as a user picking its row does.
  LayoutChooser::Views LayoutViews() {
    LayoutChooser::Views views;
    views.runChooser = [this] {
      Json::Value apply(Json::objectValue);
      apply["path"] = layouts.BlankLayoutProject();
      BusCall(bus.Dispatcher(), 25000, 25102, apply);
    };
    return views;
  }

  void SetProject(const std::string& tree) {
    project.Model()["pages"] = pagestest::Tree(tree);
    project.Model()["position"] = ParseJson("[0]");
    BusCall(bus.Dispatcher(), 32000, 32109);
  }
  std::string Project() { return pagestest::TreeText(project.Model()["pages"]); }
  std::string Current() { return pagestest::PositionText(project.Model()["position"]); }
  // The tree as the dialog shows it, in the notation of the project's.
  std::string Shown() {
    std::string out;
    for (int i = 0; i < tree()->topLevelItemCount(); ++i) {
      QTreeWidgetItem* top = tree()->topLevelItem(i);
      out += (out.empty() ? "" : ",") + top->text(0).toStdString();
      for (int j = 0; j < top->childCount(); ++j)
        out += (j ? "," : "(") + top->child(j)->text(0).toStdString() + (j + 1 == top->childCount() ? ")" : "");
    }
    return out;
  }
  PagesTreeWidget* tree() { return dialog->form()->pagesTreeWidget; }
  // Runs the page manager as the Layouts menu does (32112) with act inside
  // its modal run; OK closes it.
  void RunPageManager(std::function<void()> act) {
    bool acted = false;
    dialogtest::OnNextModal([&](QWidget*) {
      act();
      acted = true;
      dialog->form()->okButton->click();
    });
    BusCall(bus.Dispatcher(), 32000, 32112);
    EXPECT_TRUE(acted);
  }

  QApplication* app;
  TestBus bus;
  std::string root;
  pagestest::TestFileSystem files;
  pagestest::ProjectStandIn project;
  pagestest::PageStandIn page;
  QMainWindow window;
  MultipageDelegate* dialog;
  Multipage pages;
  LayoutChooser layouts;
};

TEST_F(PageManagerAddsTest, EveryAddWithNoRowSelectedAddsANewLastPage) {
  const struct {
    const char* button;
    std::function<void(MultipageDelegate*)> add;
  } buttons[] = {
      {"Add Blank Layout", [](MultipageDelegate* d) { d->form()->addBlankPushButton->click(); }},
      // Hidden in the dialog; the same path through the layout chooser.
      {"Add Layout", [](MultipageDelegate* d) { d->addPageButton(); }},
  };
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.button);
    SetProject("Home,About(Team),Contact");
    bus.Log().Clear();
    std::vector<std::string> after;
    RunPageManager([&] {
      for (int i = 0; i < 3; ++i) {
        // Each add selects the page it added.
        tree()->clearSelection();
        b.add(dialog);
        after.push_back(Project() + " " + Current());
      }
      EXPECT_EQ(Shown(), Project());
      EXPECT_EQ(tree()->currentItem()->text(0), "Blank_2");
      EXPECT_TRUE(dialog->form()->headerContentText->isEnabled());
      dialogtest::Picture(dialog, "page_manager_three_adds");
    });
    EXPECT_EQ(after, (std::vector<std::string>{"Home,About(Team),Contact,Blank [3]",
                                               "Home,About(Team),Contact,Blank,Blank_1 [4]",
                                               "Home,About(Team),Contact,Blank,Blank_1,Blank_2 [5]"}));
    EXPECT_EQ(bus.Log().Count(19105), 0) << bus.Log().Last(19105);
    EXPECT_EQ(bus.Log().Count(17100), 0) << bus.Log().Last(17100);
    // The editor page was told of each new page.
    int added = 0;
    for (const pagestest::PageCall& call : page.Calls()) added += call.method == 14232;
    EXPECT_EQ(added, 3);
    page.Calls().clear();
  }
}

TEST_F(PageManagerAddsTest, AnAddAfterASelectedRowLandsRightAfterIt) {
  const struct {
    const char* label;
    std::vector<int> row;  // the row selected before the add
    const char* project;
    const char* current;
  } cases[] = {
      {"the first page", {0}, "Home,Blank,About(Team),Contact", "[1]"},
      {"a page with children", {1}, "Home,About(Team),Blank,Contact", "[2]"},
      {"the last page", {2}, "Home,About(Team),Contact,Blank", "[3]"},
      {"a child", {1, 0}, "Home,About(Team,Blank),Contact", "[1,1]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    SetProject("Home,About(Team),Contact");
    RunPageManager([&] {
      QTreeWidgetItem* row = tree()->topLevelItem(c.row[0]);
      if (c.row.size() > 1) row = row->child(c.row[1]);
      tree()->setCurrentItem(row);
      dialog->form()->addBlankPushButton->click();
      EXPECT_EQ(Shown(), Project());
    });
    EXPECT_EQ(Project(), c.project);
    EXPECT_EQ(Current(), c.current);
  }
}

// A row whose place the project no longer has (the project changed behind
// the list): the add is refused with an alert, and nothing changes.
TEST_F(PageManagerAddsTest, ARefusedPlaceIsShownNotOnlyLogged) {
  RunPageManager([&] {
    project.Model()["pages"] = pagestest::Tree("Home");
    tree()->setCurrentItem(tree()->topLevelItem(1)->child(0));
    bus.Log().Clear();
    dialog->form()->addBlankPushButton->click();
  });
  EXPECT_EQ(Project(), "Home");
  EXPECT_EQ(bus.Log().Count(17100), 1);
  EXPECT_NE(json::GetString(ParseJson(bus.Log().Last(17100)), "message"), "");
}

// Each add and duplicate ran the open dialog modally again inside itself
// ("QDialog::exec: Recursive call detected"). The page added is selected,
// in view, with its head text in the editor, in a list longer than the
// dialog shows.
TEST_F(PageManagerAddsTest, TheOpenDialogShowsThePageAdded) {
  std::string many;
  for (int i = 0; i < 130; ++i) many += (i ? ",P" : "P") + std::to_string(i);
  const struct {
    const char* what;
    std::function<void(MultipageDelegate*)> press;
    int selected;  // the row selected first; -1: none
    const char* added;
    int at;  // the new page's top-level index
  } cases[] = {
      {"Add Blank Layout with no row selected",
       [](MultipageDelegate* d) { d->form()->addBlankPushButton->click(); }, -1, "Blank", 130},
      {"Add Blank Layout after the first page",
       [](MultipageDelegate* d) { d->form()->addBlankPushButton->click(); }, 0, "Blank", 1},
      {"Duplicate Layout of the last page",
       [](MultipageDelegate* d) { d->form()->duplicatePushButton->click(); }, 129, "P129_1", 130},
      {"Duplicate Layout of the first page",
       [](MultipageDelegate* d) { d->form()->duplicatePushButton->click(); }, 0, "P0_1", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetProject(many);
    qttest::QtMessages messages;
    RunPageManager([&] {
      if (c.selected < 0) {
        tree()->clearSelection();
      } else {
        tree()->setCurrentItem(tree()->topLevelItem(c.selected));
      }
      tree()->scrollToTop();
      c.press(dialog);
      EXPECT_EQ(Shown(), Project());
      const QList<QTreeWidgetItem*> selected = tree()->selectedItems();
      ASSERT_EQ(selected.size(), 1);
      EXPECT_EQ(selected.first()->text(0).toStdString(), c.added);
      EXPECT_EQ(tree()->indexOfTopLevelItem(selected.first()), c.at);
      EXPECT_EQ(tree()->currentItem(), selected.first());
      EXPECT_TRUE(tree()->viewport()->rect().contains(tree()->visualItemRect(selected.first())))
          << "the page added is out of view";
      EXPECT_TRUE(dialog->form()->headerContentText->isEnabled());
      dialogtest::Picture(dialog, "page_manager_added_in_130");
    });
    EXPECT_EQ(Current(), "[" + std::to_string(c.at) + "]");
    EXPECT_EQ(messages.containing("Recursive call"), std::vector<std::string>{});
  }
}

}  // namespace
