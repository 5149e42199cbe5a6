#include "interfaces/IMultipage.h"
#include "interfaces/PageTree.h"
#include "PagesTestSupport.h"
#include "core/ProjectFileBounds.h"

#include <gtest/gtest.h>

#include <algorithm>

using pagestest::PositionText;
using pagestest::Tree;
using pagestest::TreeText;
using projecttest::TestBus;

namespace {

// Records each AddPageToLists call as position text followed by the name, separated by spaces.
// After a clear, [0] "A" then [0,0] "a1" gives "[0]A [0,0]a1".
class RecordingMultipage : public IMultipage {
 public:
  using IMultipage::IMultipage;
  void ClearPageLists() override { lists.clear(); }
  void AddPageToLists(const std::vector<int>& position, const std::string& name) override {
    lists += (lists.empty() ? "" : " ") + pagetree::PositionText(position) + name;
  }
  void ShowPageManagerDialog() override { ++managerShown; }
  void ShowHeaderContent(const std::string& text) override { headerShown.push_back(text); }

  // SetTree sets this to "(not filled)", so the table test can tell whether the receiver refilled
  // the lists during the send.
  std::string lists;
  int managerShown = 0;
  std::vector<std::string> headerShown;
};

class MultipageTest : public ::testing::Test {
 protected:
  MultipageTest() : project(bus), page(bus), pages(bus.Dispatcher()) {
    bus.Attach(32000, &pages);
    bus.Fake(13000, [this](int code, const std::string& params, std::string& reply) {
      if (code == 13102) {
        reply = "{\"path\":\"/work-folder\"}\n";
      } else if (code == 13111) {
        written[json::GetString(ParseJson(params), "path")] = json::GetString(ParseJson(params), "content");
        reply = "{\"success\":true}\n";
      } else if (code == 13117) {
        const std::string name = json::GetString(ParseJson(params), "fileName");
        reply = name.find_first_of("\\/:*?\"<>|") != std::string::npos ? "{\"result\":true}\n" : "{\"result\":false}\n";
      } else {
        return false;
      }
      return true;
    });
    // These receivers are registered as fakes without an answer function; the codes sent to them
    // are read back through bus.Log().
    for (int id : {11000, 17000, 19000, 22000}) bus.Fake(id);
  }

  void SetTree(const std::string& tree, const std::string& position) {
    // Tree turns shorthand such as "A(a1),B" into the model's pages, with a1 a child of A;
    // position is stored as parsed JSON.
    project.Model()["pages"] = Tree(tree);
    project.Model()["position"] = ParseJson(position);
    bus.Log().Clear();
    page.Calls().clear();
    pages.lists = "(not filled)";
  }
  // The trailing underscore keeps this member from hiding pagestest::Tree, which SetTree calls
  // unqualified.
  std::string Tree_() { return TreeText(project.Model()["pages"]); }
  std::string Current() { return PositionText(project.Model()["position"]); }
  // Codes sent to the other receivers (not the project or the page), in order.
  std::string Others() {
    std::string out;
    for (const auto& s : bus.Log().All()) {
      // 13000 is the fake file system and is skipped along with the project and the page.
      if (s.receiver == 10000 || s.receiver == 14000 || s.receiver == 13000) continue;
      out += (out.empty() ? "" : " ") + std::to_string(s.code);
    }
    return out;
  }

  TestBus bus;
  pagestest::ProjectStandIn project;
  pagestest::PageStandIn page;
  RecordingMultipage pages;
  // Path to content of every 13111 write the fake saw, cleared by tests that count writes.
  std::map<std::string, std::string> written;
};

// One row of the tree table: pageCalls is the expected page.Summary() text, reply the exact
// answer, and an empty params string sends no params.
struct TreeCase {
  const char* label;
  int code;
  const char* treeBefore;
  const char* currentBefore;
  const char* params;
  const char* treeAfter;
  const char* currentAfter;
  const char* pageCalls;
  const char* reply;
};

// Every tree operation: the tree and current page before, the message, and
// what the project, the current page and the editor page see afterwards.
const TreeCase kTreeCases[] = {
    // Insert.
    {"insert without position appends", 32103, "A,B", "[0]", R"({"name":"N"})", "A,B,N", "[2]", "14226 14232(N)", ""},
    {"insert after a middle page", 32103, "A,B,C", "[0]", R"({"name":"N","position":[0]})", "A,N,B,C", "[1]",
     "14226 14232(N)", ""},
    {"insert after the last page", 32103, "A,B", "[0]", R"({"name":"N","position":[1]})", "A,B,N", "[2]",
     "14226 14232(N)", ""},
    {"insert at a negative index appends", 32103, "A,B", "[0]", R"({"name":"N","position":[-3]})", "A,B,N", "[2]",
     "14226 14232(N)", ""},
    {"insert among children", 32103, "A(a1,a2,a3),B", "[1]", R"({"name":"N","position":[0,0]})", "A(a1,N,a2,a3),B",
     "[0,1]", "14226 14232(N)", ""},
    {"insert after the last child", 32103, "A(a1),B", "[0]", R"({"name":"N","position":[0,0]})", "A(a1,N),B", "[0,1]",
     "14226 14232(N)", ""},
    {"first child of a page without children", 32103, "A,B", "[0]", R"({"name":"N","position":[1,0]})", "A,B(N)",
     "[1,0]", "14226 14232(N)", ""},
    // The page manager with no row selected asks for [number of pages].
    {"insert one past the last page appends", 32103, "A,B", "[0]", R"({"name":"N","position":[2]})", "A,B,N", "[2]",
     "14226 14232(N)", ""},
    {"insert far past the end appends", 32103, "A,B", "[1]", R"({"name":"N","position":[5]})", "A,B,N", "[2]",
     "14226 14232(N)", ""},
    {"insert past the last child appends a last child", 32103, "A(a1),B", "[1]", R"({"name":"N","position":[0,4]})",
     "A(a1,N),B", "[0,1]", "14226 14232(N)", ""},
    {"insert under a missing parent is refused", 32103, "A", "[0]", R"({"name":"N","position":[3,0]})", "A", "[0]", "",
     ""},
    {"insert with a third level is refused", 32103, "A(a1)", "[0]", R"({"name":"N","position":[0,0,0]})", "A(a1)",
     "[0]", "", ""},
    {"a taken name gets the first free suffix", 32103, "Home,Home_1", "[0]", R"({"name":"Home"})", "Home,Home_1,Home_2",
     "[2]", "14226 14232(Home_2)", ""},
    {"names differing in case only collide", 32103, "home", "[0]", R"({"name":"Home"})", "home,Home_1", "[1]",
     "14226 14232(Home_1)", ""},
    {"Home_1 alone leaves Home free", 32103, "Home_1", "[0]", R"({"name":"Home"})", "Home_1,Home", "[1]",
     "14226 14232(Home)", ""},

    // Delete.
    {"delete the only page is refused", 32104, "A", "[0]", R"({"position":[0]})", "A", "[0]", "",
     "{\"success\":false}\n"},
    {"delete the only parent with its children is refused", 32104, "A(a1)", "[0]",
     R"({"position":[0],"deleteChildren":true})", "A(a1)", "[0]", "", "{\"success\":false}\n"},
    {"delete the only parent keeps its children", 32104, "A(a1,a2)", "[0]", R"({"position":[0]})", "a1,a2", "[0]",
     "14230(A) 14231(a1) 14226", "{\"success\":true}\n"},
    {"delete before the current page keeps it current", 32104, "A,B,C", "[2]", R"({"position":[0]})", "B,C", "[1]",
     "14230(A) 14226", "{\"success\":true}\n"},
    {"delete the current page selects the next", 32104, "A,B,C", "[1]", R"({"position":[1]})", "A,C", "[1]",
     "14230(B) 14231(C) 14226", "{\"success\":true}\n"},
    {"delete the current last page wraps to the first", 32104, "A,B,C", "[2]", R"({"position":[2]})", "A,B", "[0]",
     "14230(C) 14231(A) 14226", "{\"success\":true}\n"},
    {"delete the current last child selects the next top page", 32104, "A(a1,a2),B", "[0,1]", R"({"position":[0,1]})",
     "A(a1),B", "[1]", "14230(a2) 14231(B) 14226", "{\"success\":true}\n"},
    {"delete the current last child of the last page wraps", 32104, "A,B(b1)", "[1,0]", R"({"position":[1,0]})", "A,B",
     "[0]", "14230(b1) 14231(A) 14226", "{\"success\":true}\n"},
    {"delete a child before the current child", 32104, "A(a1,a2,a3)", "[0,2]", R"({"position":[0,0]})", "A(a2,a3)",
     "[0,1]", "14230(a1) 14226", "{\"success\":true}\n"},
    {"delete the parent of the current child keeps the child current", 32104, "A(a1,a2),B", "[0,1]",
     R"({"position":[0]})", "B,a1,a2", "[2]", "14230(A) 14226", "{\"success\":true}\n"},
    {"delete the parent of the current child with its children", 32104, "A(a1,a2),B", "[0,1]",
     R"({"position":[0],"deleteChildren":true})", "B", "[0]", "14230(A) 14231(B) 14226", "{\"success\":true}\n"},
    {"delete a missing page is refused", 32104, "A,B", "[0]", R"({"position":[7]})", "A,B", "[0]", "",
     "{\"success\":false}\n"},
    {"delete without a position is refused", 32104, "A,B", "[0]", R"({})", "A,B", "[0]", "", "{\"success\":false}\n"},

    // Move.
    {"move forward lands before the target", 32105, "A,B,C", "[0]", R"({"initial_pos":[0],"new_pos":[2]})", "B,A,C",
     "[1]", "", ""},
    {"move to the end", 32105, "A,B,C", "[1]", R"({"initial_pos":[0],"new_pos":[3]})", "B,C,A", "[0]", "", ""},
    {"move backward", 32105, "A,B,C", "[2]", R"({"initial_pos":[2],"new_pos":[0]})", "C,A,B", "[0]", "", ""},
    {"move a page under another", 32105, "A,B(b1),C", "[2]", R"({"initial_pos":[2],"new_pos":[1,1]})", "A,B(b1,C)",
     "[1,1]", "", ""},
    {"move a page under a later page", 32105, "A,B(b1)", "[0]", R"({"initial_pos":[0],"new_pos":[1,0]})", "B(A,b1)",
     "[0,0]", "", ""},
    {"move a child to the top level", 32105, "A(a1,a2),B", "[0,1]", R"({"initial_pos":[0,1],"new_pos":[1]})",
     "A(a1),a2,B", "[1]", "", ""},
    {"move a child to another parent keeps its place", 32105, "A(a1,a2),B(b1,b2)", "[0]",
     R"({"initial_pos":[0,0],"new_pos":[1,1]})", "A(a2),B(b1,a1,b2)", "[0]", "", ""},
    {"move a child down within its parent", 32105, "A(a1,a2,a3)", "[0,0]", R"({"initial_pos":[0,0],"new_pos":[0,2]})",
     "A(a2,a1,a3)", "[0,1]", "", ""},
    {"move a page with children below another is refused", 32105, "A(a1),B", "[0]",
     R"({"initial_pos":[0],"new_pos":[1,0]})", "A(a1),B", "[0]", "", ""},
    {"move a page into itself is refused", 32105, "A,B", "[0]", R"({"initial_pos":[0],"new_pos":[0,0]})", "A,B", "[0]",
     "", ""},
    {"move to a third level is refused", 32105, "A(a1),B", "[0]", R"({"initial_pos":[1],"new_pos":[0,0,0]})", "A(a1),B",
     "[0]", "", ""},
    {"move from a missing page is refused", 32105, "A,B", "[0]", R"({"initial_pos":[4],"new_pos":[0]})", "A,B", "[0]",
     "", ""},
    {"move past the end is refused", 32105, "A,B", "[0]", R"({"initial_pos":[0],"new_pos":[9]})", "A,B", "[0]", "", ""},

    // The page manager: when it closes the page reads the tree again (its
    // moves tell the page nothing).
    {"page manager closed", 32112, "A,B", "[0]", "", "A,B", "[0]", "14226", ""},

    // Open, next, previous.
    {"open a child", 32106, "A(a1),B", "[0]", R"({"position":[0,0]})", "A(a1),B", "[0,0]", "14231(a1)", ""},
    {"open a missing page is refused", 32106, "A,B", "[0]", R"({"position":[0,3]})", "A,B", "[0]", "", ""},
    {"next goes into the children", 32107, "A(a1),B", "[0]", "", "A(a1),B", "[0,0]", "14231(a1)", ""},
    {"next leaves the last child", 32107, "A(a1),B", "[0,0]", "", "A(a1),B", "[1]", "14231(B)", ""},
    {"next wraps from the last child of the last page", 32107, "A,B(b1)", "[1,0]", "", "A,B(b1)", "[0]", "14231(A)",
     ""},
    {"previous from the first page goes to the last in document order", 32108, "A,B(b1,b2)", "[0]", "", "A,B(b1,b2)",
     "[1,1]", "14231(b2)", ""},
    {"previous from a first child goes to its parent", 32108, "A(a1)", "[0,0]", "", "A(a1)", "[0]", "14231(A)", ""},
    {"previous into the children of the page before", 32108, "A(a1,a2),B", "[1]", "", "A(a1,a2),B", "[0,1]",
     "14231(a2)", ""},
    {"previous with one page and children", 32108, "A(a1,a2)", "[0]", "", "A(a1,a2)", "[0,1]", "14231(a2)", ""},
    {"a stale current position counts as the first page", 32107, "A,B", "[5]", "", "A,B", "[1]", "14231(B)", ""},

    // Rename.
    {"rename", 32110, "A,B", "[1]", R"({"position":[1],"name":"  Shop "})", "A,Shop", "[1]", "14233(B>Shop) 14226",
     "{\"name\":\"Shop\",\"success\":true}\n"},
    {"rename to its own name is refused as taken", 32110, "A,B", "[0]", R"({"position":[1],"name":"B"})", "A,B", "[0]",
     "14226", "{\"name\":\"B\",\"success\":false}\n"},
    {"rename to another case of a taken name is refused", 32110, "Home,B", "[0]", R"({"position":[1],"name":"HOME"})",
     "Home,B", "[0]", "14226", "{\"name\":\"B\",\"success\":false}\n"},
    {"rename with a forbidden character is refused", 32110, "A,B", "[0]", R"({"position":[1],"name":"a/b"})", "A,B",
     "[0]", "14226", "{\"name\":\"B\",\"success\":false}\n"},
    {"rename to blanks is refused", 32110, "A,B", "[0]", R"({"position":[1],"name":"   "})", "A,B", "[0]", "14226",
     "{\"name\":\"B\",\"success\":false}\n"},
    {"a name of 35 bytes is accepted", 32110, "A", "[0]",
     R"({"position":[0],"name":"abcdefghijabcdefghijabcdefghijabcde"})", "abcdefghijabcdefghijabcdefghijabcde", "[0]",
     "14233(A>abcdefghijabcdefghijabcdefghijabcde) 14226",
     "{\"name\":\"abcdefghijabcdefghijabcdefghijabcde\",\"success\":true}\n"},
    {"a name of 36 bytes answers the first 35", 32110, "A", "[0]",
     R"({"position":[0],"name":"abcdefghijabcdefghijabcdefghijabcdef"})", "A", "[0]", "14226",
     "{\"name\":\"abcdefghijabcdefghijabcdefghijabcde\",\"success\":false}\n"},
    {"a long name is never cut inside a character", 32110, "A", "[0]",
     "{\"position\":[0],\"name\":\"abcdefghijabcdefghijabcdefghijabcd\xC3\xA9\"}", "A", "[0]", "14226",
     "{\"name\":\"abcdefghijabcdefghijabcdefghijabcd\",\"success\":false}\n"},
    {"rename a missing page is refused", 32110, "A", "[0]", R"({"position":[2],"name":"X"})", "A", "[0]", "14226",
     "{\"name\":\"\",\"success\":false}\n"},
};

TEST_F(MultipageTest, TreeOperationsTable) {
  for (const TreeCase& c : kTreeCases) {
    SCOPED_TRACE(c.label);
    SetTree(c.treeBefore, c.currentBefore);
    const std::string reply = bus.Send(32000, c.code, c.params);
    EXPECT_EQ(c.reply, reply);
    EXPECT_EQ(c.treeAfter, Tree_());
    EXPECT_EQ(c.currentAfter, Current());
    EXPECT_EQ(c.pageCalls, page.Summary());
    // Lists that were filled show the stored tree.
    if (pages.lists != "(not filled)") {
      std::string expected;
      for (const auto& p : pagetree::DocumentOrder(project.Model()["pages"]))
        expected +=
            (expected.empty() ? "" : " ") + pagetree::PositionText(p) + pagetree::NameAt(project.Model()["pages"], p);
      EXPECT_EQ(expected, pages.lists);
    }
  }
}

TEST_F(MultipageTest, InsertSendsItsMessagesInOrderAndWritesTheLowerCaseFile) {
  SetTree("A,B", "[0]");
  bus.Send(32000, 32103, R"({"name":"About Us","html":"<p>x</p>","position":[0]})");
  std::vector<int> codes = bus.Log().Codes();
  // The whole sequence must match in order, including the working folder being asked for (13102)
  // before the page file is written (13111).
  const std::vector<int> expected = {10100, 10101, 10100, 14100, 22106, 13102, 13111, 14100, 22105};
  EXPECT_EQ(expected, codes);
  EXPECT_EQ(1, pages.managerShown);
  // The file name is lower-cased and written under editor/layout in the working folder, while
  // 22105 keeps the name as typed.
  EXPECT_EQ("<p>x</p>", written["/work-folder/editor/layout/about us.html"]);
  ASSERT_EQ(2u, page.Calls().size());
  EXPECT_EQ("layout/about us.html", json::GetString(page.Calls()[1].params, "pagePath"));
  EXPECT_EQ("{\"name\":\"About Us\"}\n", bus.Log().Last(22105));
}

// The bound on a project's text is kept where text is added, so that every
// save of the project is taken: a page (new, from a layout, or a duplicate)
// that would pass it is not added, and the user is told the bound.
TEST_F(MultipageTest, APageThatWouldPassTheBoundOnTextIsNotAdded) {
  SetTree("A", "[0]");
  // The existing page fills the model to 64 KiB short of the bound. A 128 KiB page or a copy of
  // this page would pass the bound, while a 1 KiB page fits.
  project.Model()["pages"][0]["html"] = std::string(ProjectFileBounds::kMaxModelBytes - (64u << 10), 'x');
  const std::string refused =
      "{\"message\":\"The page could not be added because the project would be too large. It would hold more than "
      "128 MB of text besides its pictures, the most a project file may hold.\",\"okButton\":\"OK\"}\n";
  const struct {
    const char* what;
    int code;
    std::string params;
    const char* tree;  // after it
  } cases[] = {
      {"a new page of 128 kB", 32103, "{\"name\":\"Big\",\"html\":\"" + std::string(128u << 10, 'b') + "\"}", "A"},
      {"a duplicate of the page", 32102, R"({"position":[0]})", "A"},
      {"a new page of 1 kB", 32103, "{\"name\":\"Small\",\"html\":\"" + std::string(1u << 10, 's') + "\"}",
       "A,Small"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bus.Log().Clear();
    written.clear();
    bus.Send(32000, c.code, c.params);
    EXPECT_EQ(c.tree, Tree_());
    const bool added = std::string(c.tree) != "A";
    // A refusal shows exactly one alert, and an added page shows none.
    EXPECT_EQ(added ? 0 : 1, bus.Log().Count(17100));
    if (!added) {
      EXPECT_EQ(refused, bus.Log().Last(17100));
      // A refused page is never stored (no 10101) and no page file is written.
      EXPECT_EQ(0, bus.Log().Count(10101));
      EXPECT_TRUE(written.empty());
    }
  }
}

TEST_F(MultipageTest, HostilePageNamesStayInTheLayoutFolder) {
  SetTree("A", "[0]");
  bus.Send(32000, 32103, R"({"name":"../../etc/x","html":"h"})");
  ASSERT_EQ(1u, written.size());
  // The slashes are removed and the dots kept, so the file stays directly in the layout folder.
  EXPECT_EQ("/work-folder/editor/layout/....etcx.html", written.begin()->first);
}

TEST_F(MultipageTest, DuplicateCopiesWithoutChildrenAfterTheSource) {
  SetTree("A(a1),B", "[1]");
  project.Model()["pages"][0]["headerContent"] = "<meta>";
  bus.Send(32000, 32102, R"({"position":[0]})");
  // The copy goes right after the source at the same level, named with the first free suffix, and
  // takes no children.
  EXPECT_EQ("A(a1),A_1,B", Tree_());
  // Position [1] is now the copy: the duplicate becomes the current page.
  EXPECT_EQ("[1]", Current());
  EXPECT_EQ("<meta>", project.Model()["pages"][1]["headerContent"].asString());
  EXPECT_EQ(0u, project.Model()["pages"][1]["pages"].size());
  EXPECT_EQ(11111, bus.Log().All().front().code);
}

TEST_F(MultipageTest, LoadAllPagesSkipsTheCurrentPageAndEndsWith14239) {
  SetTree("A(a1,a2),B", "[0,1]");
  bus.Send(32000, 32101);
  // The current page a2 gets no 14229, and the run ends with 14239 sent with "{}"; with one page
  // only 14239 is sent.
  EXPECT_EQ("14229(a1) 14229(A) 14229(B) 14239", page.Summary());
  EXPECT_EQ("{}", page.Calls().back().rawParams);

  SetTree("A", "[0]");
  bus.Send(32000, 32101);
  EXPECT_EQ("14239", page.Summary());
}

TEST_F(MultipageTest, LoadCurrentPageFillsTheListsAndEnablesNavigation) {
  SetTree("A(a1)", "[0,0]");
  bus.Send(32000, 32100);
  EXPECT_EQ("14229(a1)", page.Summary());
  EXPECT_EQ("layout/a1.html", json::GetString(page.Calls()[0].params, "pagePath"));
  // Loading fills the lists with every page, parent before child.
  EXPECT_EQ("[0]A [0,0]a1", pages.lists);
  EXPECT_EQ("22105 22106", Others());
  // With A and a1 navigation is enabled; with A alone it is disabled.
  EXPECT_EQ("{\"enabled\":true}\n", bus.Log().Last(22106));

  SetTree("A", "[0]");
  bus.Send(32000, 32100);
  EXPECT_EQ("{\"enabled\":false}\n", bus.Log().Last(22106));
}

// The page files are written when first asked for: the canvas is shown a
// page only after the project was asked to write its file (10114); the
// page tree's load asks for none (the rest are written after the editor's
// first paint).
TEST_F(MultipageTest, PageFilesAreAskedForBeforeTheCanvasShowsTheirPage) {
  const struct {
    int code;
    const char* params;
    const char* asked;  // the 10114 params, "" for none
  } cases[] = {
      {32100, "", "{\"names\":[\"a1\"]}\n"},
      {32106, R"({"position":[1]})", "{\"names\":[\"B\"]}\n"},
      {32107, "", "{\"names\":[\"B\"]}\n"},
      {32108, "", "{\"names\":[\"A\"]}\n"},
      {32101, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    SetTree("A(a1),B", "[0,0]");
    bus.Send(32000, c.code, c.params);
    if (*c.asked == '\0') {
      EXPECT_EQ(0, bus.Log().Count(10114));
      continue;
    }
    // Exactly one ask, naming only the page about to be shown.
    ASSERT_EQ(1, bus.Log().Count(10114));
    EXPECT_EQ(c.asked, bus.Log().Last(10114));
    ASSERT_FALSE(page.Calls().empty());
    // The ask comes before the first page message.
    const std::vector<int> codes = bus.Log().Codes();
    const auto ask = std::find(codes.begin(), codes.end(), 10114);
    const auto first = std::find(codes.begin(), codes.end(), 14100);
    // The first 10114 must come before the first 14100 in the log.
    EXPECT_LT(ask - codes.begin(), first - codes.begin());
  }
}

TEST_F(MultipageTest, RenameOfTheCurrentPageUpdatesTheLabel) {
  SetTree("A,B", "[1]");
  bus.Send(32000, 32110, R"({"position":[1],"name":"Shop"})");
  // Renaming the current page updates its label with 22105; renaming another page sends nothing
  // else.
  EXPECT_EQ("22105", Others());
  SetTree("A,B", "[0]");
  bus.Send(32000, 32110, R"({"position":[1],"name":"Shop"})");
  EXPECT_EQ("", Others());
  SetTree("A,B", "[0]");
  bus.Send(32000, 32110, R"({"position":[1],"name":"A"})");
  // A taken name is refused with an alert, and the name's characters are never sent to 13117.
  EXPECT_EQ("17100", Others());
  EXPECT_EQ("{\"message\":\"The selected name \\\"A\\\" already exists.\",\"okButton\":\"OK\"}\n",
            bus.Log().Last(17100));
  // The characters are judged for every name that is not taken.
  EXPECT_EQ(0, bus.Log().Count(13117));
  SetTree("A,B", "[0]");
  // A 40-byte name that is not taken still has its characters judged, once.
  bus.Send(32000, 32110, R"({"position":[1],"name":"abcdefghijabcdefghijabcdefghijabcdefghij"})");
  EXPECT_EQ(1, bus.Log().Count(13117));
}

TEST_F(MultipageTest, DeleteRefusalAlertsAndLogs) {
  SetTree("A", "[0]");
  bus.Send(32000, 32104, R"({"position":[0]})");
  // Refusing to delete the only page logs 19105 and then alerts with 17100.
  EXPECT_EQ("19105 17100", Others());
  EXPECT_EQ("{\"message\":\"Unable to delete. At least one page must be in your layout.\",\"okButton\":\"OK\"}\n",
            bus.Log().Last(17100));
}

// An insert at a place the tree does not have changes nothing and says so
// in an alert, not only in the log.
TEST_F(MultipageTest, ARefusedInsertSaysWhy) {
  const struct {
    const char* label;
    const char* params;
  } cases[] = {
      {"under a missing parent", R"({"name":"N","position":[3,0]})"},
      {"under a negative parent", R"({"name":"N","position":[-1,0]})"},
      {"a third level", R"({"name":"N","position":[0,0,0]})"},
      {"not a position", R"({"name":"N","position":"end"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    SetTree("A(a1),B", "[1]");
    bus.Send(32000, 32103, c.params);
    EXPECT_EQ("A(a1),B", Tree_());
    EXPECT_EQ("[1]", Current());
    EXPECT_EQ("", page.Summary());
    EXPECT_EQ(1, bus.Log().Count(17100));
    // Every refusal gives the same message, checked in the alert's "message" member.
    EXPECT_EQ("The layout could not be added: the place chosen for it is not in the list of layouts.",
              json::GetString(ParseJson(bus.Log().Last(17100)), "message"));
  }
}

// The editor page answers a page message by reading the project again: each
// message must find the project stored as the event leaves it. A page
// deleted used to be told before the project was stored, so the editor read
// it back and kept it.
TEST_F(MultipageTest, EveryPageMessageFindsTheProjectAlreadyStored) {
  const struct {
    const char* label;
    int code;
    const char* tree;
    const char* current;
    const char* params;
  } cases[] = {
      {"delete", 32104, "A,B,C", "[0]", R"({"position":[1]})"},
      {"delete the current page", 32104, "A,B,C", "[1]", R"({"position":[1]})"},
      {"delete a parent keeping its children", 32104, "A(a1),B", "[0,0]", R"({"position":[0]})"},
      {"insert", 32103, "A,B", "[0]", R"({"name":"B_2","position":[2]})"},
      {"duplicate", 32102, "A,B", "[0]", R"({"position":[1]})"},
      {"rename", 32110, "A,B", "[1]", R"({"position":[1],"name":"C"})"},
      {"move", 32105, "A,B,C", "[0]", R"({"initial_pos":[0],"new_pos":[3]})"},
      {"open", 32106, "A,B", "[0]", R"({"position":[1]})"},
      {"next", 32107, "A,B", "[0]", ""},
      {"previous", 32108, "A,B", "[1]", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    SetTree(c.tree, c.current);
    std::vector<std::string> seen;
    // Each page message records the method code with the tree and current position stored at that
    // moment.
    page.SetAnswer([&](int method, const Json::Value&) {
      seen.push_back(std::to_string(method) + " " + Tree_() + " " + Current());
      return std::string();
    });
    bus.Send(32000, c.code, c.params);
    page.SetAnswer(nullptr);
    const std::string stored = Tree_() + " " + Current();
    // The text after the first space (the method code) must equal the state stored once the send
    // is done.
    for (const std::string& s : seen) EXPECT_EQ(s.substr(s.find(' ') + 1), stored) << s;
  }
}

TEST_F(MultipageTest, CurrentPositionAndHeaderContent) {
  SetTree("A,B", "[1]");
  EXPECT_EQ("{\"position\":[1]}\n", bus.Send(32000, 32111));
  project.Model().removeMember("position");
  // Without a stored position the answer is [0].
  EXPECT_EQ("{\"position\":[0]}\n", bus.Send(32000, 32111));

  SetTree("A(a1)", "[0]");
  bus.Send(32000, 32113, R"({"position":[0,0],"content":"<meta charset=\"utf-8\">"})");
  EXPECT_EQ("<meta charset=\"utf-8\">", project.Model()["pages"][0]["pages"][0]["headerContent"].asString());
  bus.Send(32000, 32113, R"({"position":[0,0]})");              // no content: nothing
  bus.Send(32000, 32113, R"({"position":[4],"content":"x"})");  // no page: nothing
  EXPECT_EQ("A(a1)", Tree_());

  // With no params the header shown is empty.
  bus.Send(32000, 32114, R"({"position":[0,0]})");
  bus.Send(32000, 32114, "");
  ASSERT_EQ(2u, pages.headerShown.size());
  EXPECT_EQ("<meta charset=\"utf-8\">", pages.headerShown[0]);
  EXPECT_EQ("", pages.headerShown[1]);
}

// Filling the page lists, the current position and a page's head text need
// the page tree only: each asks the project for the model without the
// pages' html, which at hundreds of pages is nearly all of it.
TEST_F(MultipageTest, ReadersOfThePageTreeAskForTheModelWithoutTheHtml) {
  const struct {
    int code;
    const char* params;
  } readers[] = {{32100, ""}, {32109, ""}, {32111, ""}, {32114, R"({"position":[0,0]})"}};
  for (const auto& reader : readers) {
    SCOPED_TRACE(reader.code);
    SetTree("A(a1),B", "[0]");
    bus.Send(32000, reader.code, reader.params);
    int reads = 0;
    for (const auto& sent : bus.Log().All()) {
      // Only model reads, code 10100 to the project at 10000, are checked; each must set "html" or
      // "pages" to false.
      if (sent.receiver != 10000 || sent.code != 10100) continue;
      ++reads;
      const Json::Value request = ParseJson(sent.params);
      const bool withoutHtml = json::Member(request, "html") == Json::Value(false) ||
                               json::Member(request, "pages") == Json::Value(false);
      EXPECT_TRUE(withoutHtml) << sent.params;
    }
    // At least one read, so the checks above are not vacuous.
    EXPECT_GT(reads, 0);
  }
}

TEST_F(MultipageTest, WrongTypesNeverThrowOrChangeTheModel) {
  // Empty, null, an array, a string, and members of the wrong type or with non-integer entries.
  const char* params[] = {"",
                          "null",
                          "[]",
                          "\"x\"",
                          R"({"position":"0"})",
                          R"({"position":[0.5]})",
                          R"({"position":[true]})",
                          R"({"initial_pos":{},"new_pos":[0]})",
                          R"({"name":5})"};
  for (int code : {32102, 32103, 32104, 32105, 32106, 32110, 32113, 32114}) {
    for (const char* p : params) {
      SCOPED_TRACE(std::to_string(code) + " " + p);
      SetTree("A(a1),B", "[0]");
      bus.Send(32000, code, p);
      // Insert and duplicate are left out of the tree check; for them the test asks only that the
      // send completes without an exception.
      if (code != 32103 && code != 32102) EXPECT_EQ("A(a1),B", Tree_());
    }
  }
}

TEST(PageTreeTest, Utf8PrefixNeverSplitsACharacter) {
  const std::string euro = "\xE2\x82\xAC";  // three bytes
  // A 4-byte limit would end inside the 3-byte euro sign, so the cut backs off to "ab". At 5 the
  // whole string fits, and a string shorter than the limit comes back whole.
  EXPECT_EQ("ab", pagetree::Utf8Prefix("ab" + euro, 4));
  EXPECT_EQ("ab" + euro, pagetree::Utf8Prefix("ab" + euro, 5));
  EXPECT_EQ("abc", pagetree::Utf8Prefix("abc", 35));
}

}  // namespace
