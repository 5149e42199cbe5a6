// The library dialogs and menus of the main window opened by the user's
// first input, in the real program: right after the editor has shown (the
// first paint after its 14105) and while it still loads, each holds all its
// entries when it is shown and painted (the recent projects, the browsers,
// the layout and wireframe libraries) and the export command shows its
// first window, whether the start's last steps had run when the input came
// or the input ran them. Which comes first is the machine's: the start
// finishes at the latest a second after the editor page has loaded, and a
// busy machine may take longer than that to show the editor.

#include "BareView.h"
#include "EditorQt.h"
#include "FirstOpenings.h"
#include "SpinnerSign.h"
#include "tests/common/QtWait.h"
#include "TestEnv.h"

#include "BusCall.h"
#include "DispatcherManager.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "platform/BrowserCatalog.h"

#include <QDialog>
#include <QLabel>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One browser of this user's own, so that the preview menus list one at
// least.
void InstallABrowser() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  ASSERT_NE(dataHome, nullptr);
  testenv::WriteFile(std::string(dataHome) + "/applications/lp-first-open-browser.desktop",
                     "[Desktop Entry]\nType=Application\nName=First Open Browser\nCategories=Network;WebBrowser;\n"
                     "Exec=/bin/true %u\n");
}

std::size_t LibrarySize(DispatcherManager* d, int receiver, int code, const char* member) {
  return json::GetArray(ParseJson(BusCall(d, receiver, code)), member).size();
}

// When the first input comes: right after the first paint that follows
// the editor's 14105, or while the editor still loads (at the window's
// first paint, the spinner still shown).
enum class Moment { AfterEditorShows, WhileEditorLoads };

struct Case {
  const char* opening;
  Moment moment;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.opening << (c.moment == Moment::AfterEditorShows ? " after the editor shows" : " while the editor loads");
}

class FirstOpenings : public ::testing::TestWithParam<Case> {};

TEST_P(FirstOpenings, EachHoldsAllItsEntriesWhenOpenedByTheFirstInput) {
  EditorApp();
  InstallABrowser();
  const int browsers = static_cast<int>(platform::FindInstalledBrowsers().size());
  ASSERT_GE(browsers, 1);
  const firstopen::Opening& opening = *firstopen::Find(GetParam().opening);
  const int recent = 3;

  Loomstead w(QStringList{QStringLiteral("loomstead")});
  firstopen::SeedReturningUser(w.dispatcher(), testenv::MakeTempDir("recent"), recent);
  bool finishedBeforeInput = true, finishedAfterInput = false;
  bool editorShownAtInput = false;
  int entriesAtShow = -2, entriesAtPaint = -2;
  bool shown = false;
  const auto openNow = [&] {
    finishedBeforeInput = w.isStartFinished();
    editorShownAtInput = !w.ui()->_waitingLabel->isVisible();
    new firstopen::ShownAndPainted(w, opening, [&](QWidget* top, int atShow) {
      shown = true;
      entriesAtShow = atShow;
      entriesAtPaint = opening.entries(top);
      // A modal one gives the opening back to the test.
      if (auto* dialog = qobject_cast<QDialog*>(top))
        dialog->reject();
      else
        top->close();
    });
    firstopen::FirstInput(w);
    finishedAfterInput = w.isStartFinished();
    opening.open(w);
  };
  if (GetParam().moment == Moment::AfterEditorShows) {
    new spinnersign::SpinnerStopped(w.ui()->_waitingLabel, [&](QWebView* view, bool started) {
      EXPECT_TRUE(started);
      if (view) new bareview::AtNextPaint(view, openNow);
    });
  }
  w.resize(1400, 900);
  w.show();
  if (GetParam().moment == Moment::WhileEditorLoads) new bareview::AtNextPaint(w.menuBar(), openNow);
  ASSERT_TRUE(qttest::WaitFor([&] { return shown; }));
  // An input that came before the start's last steps ran them.
  RecordProperty("finished_before_input", finishedBeforeInput ? 1 : 0);
  EXPECT_TRUE(finishedAfterInput);
  EXPECT_EQ(editorShownAtInput, GetParam().moment == Moment::AfterEditorShows);
  EXPECT_TRUE(w.isStartFinished());

  const std::map<std::string, int> expected = {
      {"recent", recent},
      // "Preview" (the default browser) and each browser.
      {"preview", 1 + browsers},
      {"previewbutton", 1 + browsers},
      {"layouts", static_cast<int>(LibrarySize(w.dispatcher(), 25000, 25103, "layouts"))},
      {"wireframes", static_cast<int>(LibrarySize(w.dispatcher(), 29000, 29103, "wireframes"))},
      {"export", -1},
  };
  EXPECT_EQ(entriesAtShow, expected.at(opening.name));
  EXPECT_EQ(entriesAtPaint, expected.at(opening.name));
  if (std::string(opening.name) == "layouts" || std::string(opening.name) == "wireframes")
    EXPECT_GT(entriesAtPaint, 0) << "the library is empty";
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const firstopen::Opening& opening : firstopen::Openings())
    for (Moment moment : {Moment::AfterEditorShows, Moment::WhileEditorLoads}) cases.push_back({opening.name, moment});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(MainWindow, FirstOpenings, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.opening) +
                                  (info.param.moment == Moment::AfterEditorShows ? "AfterEditorShows"
                                                                                 : "WhileEditorLoads");
                         });

}  // namespace
