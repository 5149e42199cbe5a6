// The widget side of the pages, preview, export and library receivers:
// the pages menu, the browser menu entries, and each receiver without its
// dialog (logged, and ended as a cancelled dialog would end).
#include "QtTestApp.h"
#include "ShellFixture.h"
#include "TestEnv.h"

#include "BusCall.h"
#include "DispatcherManager.h"
#include "Export.h"
#include "FileSystem.h"
#include "LayoutChooser.h"
#include "Multipage.h"
#include "PagesMenu.h"
#include "PagesWiring.h"
#include "Preview.h"
#include "WireframeChooser.h"
#include "platform/BrowserCatalog.h"
#include "platform/DesktopOpen.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include <sys/stat.h>

namespace {

// Records every message sent to one receiver id.
class Recorder : public MessageReceiver {
 public:
  // The log vector is borrowed, not owned; in the fixture it is the shared sent vector, which
  // outlives every recorder.
  Recorder(DispatcherManager* d, std::vector<std::string>* log, int id) : MessageReceiver(d), m_log(log), m_id(id) {}
  void Receive(int code, std::string& payload) override {
    // Messages with code 19102 are dropped here, so assertions on sent.back() only ever see the
    // other codes.
    if (code == 19102) return;
    // Each entry reads "<id>:<code> <payload>", so id 11000, code 11109 and an empty payload give
    // "11000:11109 " with its trailing space, as the export test expects.
    m_log->push_back(std::to_string(m_id) + ":" + std::to_string(code) + " " + payload);
  }

 private:
  std::vector<std::string>* m_log;
  int m_id;
};

// One dispatcher per test, with an error log at 19000 and recorders at six ids, so messages a
// receiver under test sends land in sent instead of going nowhere.
class PagesReceiversTest : public ::testing::Test {
 protected:
  // Members are built in declaration order and dispatcher is declared before errors, so its
  // address is valid to pass here.
  PagesReceiversTest() : errors(&dispatcher) {
    qttest::App();
    dispatcher.Attach(19000, &errors);
    // The recorders vector owns each recorder; each one is attached under the id it also writes
    // into its log lines.
    for (int id : {10000, 11000, 13000, 14000, 17000, 22000}) {
      recorders.emplace_back(new Recorder(&dispatcher, &sent, id));
      dispatcher.Attach(id, recorders.back().get());
    }
  }
  // The destructor body runs before the members are destroyed, so every receiver is detached while
  // the recorders still exist; the list also covers the ids the tests attach to their own local
  // receivers.
  ~PagesReceiversTest() override {
    for (int id : {19000, 10000, 11000, 13000, 14000, 17000, 22000, 15000, 24000, 25000, 29000, 32000})
      dispatcher.Detach(id);
  }

  DispatcherManager dispatcher;
  shelltest::ErrorLog errors;
  std::vector<std::unique_ptr<Recorder>> recorders;
  std::vector<std::string> sent;
};

// Home and Shop sit at the top, Shoes goes under Shop, and Orphan's parent 7 does not exist, so
// only three actions remain: the menu's own command, Home and Shop.
TEST_F(PagesReceiversTest, PagesMenuEntriesOpenTheirPage) {
  PagesMenu menu;
  QAction* own = menu.addAction("Page Manager");  // the menu's own command stays
  pageswiring::AddPagesMenuEntry(&dispatcher, &menu, "Home", {0});
  pageswiring::AddPagesMenuEntry(&dispatcher, &menu, "Shop", {1});
  pageswiring::AddPagesMenuEntry(&dispatcher, &menu, "Shoes", {1, 0});
  pageswiring::AddPagesMenuEntry(&dispatcher, &menu, "Orphan", {7, 0});
  ASSERT_EQ(3, menu.actions().size());
  // Index 2, because the menu's own command is at 0 and Home is at 1.
  QAction* shop = menu.actions().at(2);
  EXPECT_EQ("Shop", shop->text());
  ASSERT_NE(nullptr, shop->menu());
  ASSERT_EQ(1, shop->menu()->actions().size());

  // A local recorder at 32000 stands in for the page receiver and catches the position that the
  // submenu entry sends.
  Recorder pages(&dispatcher, &sent, 32000);
  dispatcher.Attach(32000, &pages);
  shop->menu()->actions().at(0)->trigger();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ("32000:32106 {\"position\":[1,0]}", sent.back());

  // Clearing removes only the added entries; the same QAction pointer for the menu's own command
  // is still there.
  pageswiring::ClearPagesMenu(&menu);
  ASSERT_EQ(1, menu.actions().size());
  EXPECT_EQ(own, menu.actions().at(0));
}

TEST_F(PagesReceiversTest, MultipageFillsBothListsAndLogsAMissingPageManager) {
  std::vector<std::string> tree, menuEntries;
  Multipage::Views views;
  views.clearPageTree = [&] { tree.clear(); };
  // Each tree item records its name and the depth of its position, so "Sub" at {0,0} becomes
  // "Sub2".
  views.addPageItem = [&](const std::string& n, const std::vector<int>& p) {
    tree.push_back(n + std::to_string(p.size()));
  };
  views.clearPagesMenu = [&] { menuEntries.clear(); };
  views.addPagesMenuEntry = [&](const std::string& n, const std::vector<int>&) { menuEntries.push_back(n); };
  Multipage pages(&dispatcher, views);
  dispatcher.Attach(32000, &pages);

  pages.ClearPageLists();
  pages.AddPageToLists({0}, "Home");
  pages.AddPageToLists({0, 0}, "Sub");
  EXPECT_EQ((std::vector<std::string>{"Home1", "Sub2"}), tree);
  EXPECT_EQ((std::vector<std::string>{"Home", "Sub"}), menuEntries);

  // No page-manager view is set in views, so this call only logs the error.
  BusCall(&dispatcher, 32000, 32112);
  EXPECT_TRUE(errors.logged("The page manager is not available"));
}

TEST_F(PagesReceiversTest, ExportWithoutItsDialogEndsTheExportAction) {
  // With empty views the export call still replies "{}", logs an error and sends code 11109 to
  // 11000 with an empty payload, which is how a cancelled dialog ends the export action.
  Export exporter(&dispatcher, Export::Views());
  dispatcher.Attach(24000, &exporter);
  EXPECT_EQ("{}", BusCall(&dispatcher, 24000, 24102));
  EXPECT_TRUE(errors.logged("The export dialog is not available"));
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ("11000:11109 ", sent.back());

  std::string shown;
  Export::Views views;
  views.selectExportFolder = [&] { shown = "chooser"; };
  std::vector<std::string> outside, missing;
  views.showExportResult = [&](const std::string& f, const std::vector<std::string>& o,
                               const std::vector<std::string>& m) {
    shown = f;
    outside = o;
    missing = m;
  };
  // Once views are set, the same call shows the folder chooser, and SetExportedFolder passes the
  // folder and both file lists to showExportResult.
  exporter.setViews(views);
  BusCall(&dispatcher, 24000, 24102);
  EXPECT_EQ("chooser", shown);
  exporter.SetExportedFolder("/out/site_exported", {"/home/me/logo.svg"}, {"images/a.png"});
  EXPECT_EQ("/out/site_exported", shown);
  EXPECT_EQ(outside, std::vector<std::string>{"/home/me/logo.svg"});
  EXPECT_EQ(missing, std::vector<std::string>{"images/a.png"});
}

TEST_F(PagesReceiversTest, CancelledImportDialogsSendNothing) {
  // The choosers get nullptr and empty views; chooseFile returning an empty string then acts as a
  // cancelled file dialog.
  LayoutChooser layouts(&dispatcher, nullptr, LayoutChooser::Views());
  WireframeChooser wireframes(&dispatcher, nullptr, WireframeChooser::Views());
  LayoutChooser::Views lv;
  lv.chooseFile = [] { return std::string(); };
  layouts.setViews(lv);
  WireframeChooser::Views wv;
  wv.chooseFile = [] { return std::string(); };
  wireframes.setViews(wv);
  dispatcher.Attach(25000, &layouts);
  dispatcher.Attach(29000, &wireframes);
  // The log is cleared so that any message sent by the two cancelled imports would show up.
  sent.clear();
  EXPECT_EQ("", BusCall(&dispatcher, 25000, 25106));
  EXPECT_EQ("", BusCall(&dispatcher, 29000, 29107));
  EXPECT_TRUE(sent.empty());

  // Without their dialogs the choosers log and change nothing.
  BusCall(&dispatcher, 29000, 29101);
  EXPECT_TRUE(errors.logged("The wireframe chooser is not available"));
  BusCall(&dispatcher, 25000, 25101);
  EXPECT_TRUE(errors.logged("The layout chooser is not available"));
  // FileFilter is static and needs no instance or view.
  EXPECT_STREQ("Loomstead Pro Layout (*.wvt)", LayoutChooser::FileFilter());
  EXPECT_STREQ("Loomstead Pro Wireframe (*.wvw)", WireframeChooser::FileFilter());
}

TEST_F(PagesReceiversTest, BrowserListFillsTheMenuAndLimitsThePrograms) {
  std::vector<std::string> entries;
  // The first callback adds a menu entry for each browser; the second replaces the browser catalog
  // with two fake entries.
  Preview preview(
      &dispatcher, [&](const std::string& label, const QIcon&) { entries.push_back(label); },
      [] {
        std::vector<platform::BrowserEntry> found(2);
        found[0].label = "Fakefox";
        found[0].program = "/opt/fakefox/fakefox";
        found[1].label = "Surf \"beta\"";
        found[1].program = "/usr/bin/surf";
        return found;
      });
  dispatcher.Attach(15000, &preview);
  EXPECT_EQ("{}", BusCall(&dispatcher, 15000, 15100));
  EXPECT_EQ((std::vector<std::string>{"Fakefox", "Surf \"beta\""}), entries);
  // The list maps each label to its program, and the quotes in a label are escaped in the JSON.
  EXPECT_EQ("{\"Fakefox\":\"/opt/fakefox/fakefox\",\"Surf \\\"beta\\\"\":\"/usr/bin/surf\"}", preview.BrowserList());
  EXPECT_TRUE(preview.IsListedProgram("/usr/bin/surf"));
  EXPECT_FALSE(preview.IsListedProgram("/usr/bin/xterm"));

  // No browser at all: an empty list, and previews use the desktop.
  Preview none(&dispatcher, nullptr, [] { return std::vector<platform::BrowserEntry>(); });
  none.LoadBrowserList("");
  EXPECT_EQ("{}", none.BrowserList());
}

TEST_F(PagesReceiversTest, OnlyListedBrowsersAreStartedWithTheFileAsAnAbsolutePath) {
  // Desktop launches are recorded, not performed, until the launcher is reset at the end of the
  // test.
  shelltest::DesktopCalls& desktop = shelltest::RecordDesktop();
  const std::string browser = testenv::MakeTempDir("bin") + "/fakefox";
  { std::ofstream(browser) << "#!/bin/sh\n"; }
  // The script must exist and be executable to stand in for a browser program.
  chmod(browser.c_str(), 0755);
  Preview preview(&dispatcher, nullptr, [browser] {
    std::vector<platform::BrowserEntry> found(1);
    found[0].label = "Fakefox";
    found[0].program = browser;
    return found;
  });
  preview.LoadBrowserList("");
  // The real file-system receiver, with the check the main window installs.
  dispatcher.Detach(13000);
  FileSystem files(&dispatcher);
  // The file-system receiver starts a program only if this check, backed by the preview's list,
  // accepts it.
  files.setProgramCheck([&preview](const std::string& p) { return preview.IsListedProgram(p); });
  dispatcher.Attach(13000, &files);

  // The listed program is started once, with the path as its only argument.
  EXPECT_EQ("{\"success\":true}\n",
            BusCall(&dispatcher, 13000, 13100, "{\"app\":\"" + browser + "\",\"path\":\"/w/preview/home.html\"}"));
  ASSERT_EQ(1u, desktop.programs.size());
  EXPECT_EQ(browser, desktop.programs[0]);
  EXPECT_EQ(std::vector<std::string>{"/w/preview/home.html"}, desktop.arguments[0]);

  // A program that is not a listed browser is never started.
  EXPECT_EQ("{\"success\":false}\n",
            BusCall(&dispatcher, 13000, 13100, std::string(R"({"app":"/bin/sh","path":"/w/preview/home.html"})")));
  // /bin/sh is refused, so the reply is success false and no second launch is recorded.
  EXPECT_EQ(1u, desktop.programs.size());
  // No browser chosen: the desktop's default handler.
  const std::string page = testenv::MakeTempDir("preview") + "/home.html";
  { std::ofstream(page) << "<html></html>"; }
  // With a null app the page goes to the desktop as a file URL built from its absolute path.
  BusCall(&dispatcher, 13000, 13100, "{\"app\":null,\"path\":\"" + page + "\"}");
  ASSERT_EQ(1u, desktop.urls.size());
  EXPECT_EQ("file://" + page, desktop.urls[0]);
  // Detached before files goes out of scope, and the default launcher is put back so later tests
  // launch for real.
  dispatcher.Detach(13000);
  platform::SetDesktopLauncher(platform::DesktopLauncher());
}

}  // namespace
