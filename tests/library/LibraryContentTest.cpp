// The layouts, wireframes and snippets the build writes into the library
// folder, loaded and applied by the real receivers.
#include "core/BusCall.h"
#include "interfaces/ILayoutChooser.h"
#include "interfaces/IMultipage.h"
#include "interfaces/IWireframeChooser.h"
#include "TestEnv.h"
#include "tests/interfaces/PagesTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

using pagestest::FileText;
using pagestest::FileTree;
namespace fs = boost::filesystem;

namespace {

class TestLayouts : public ILayoutChooser {
 public:
  using ILayoutChooser::ILayoutChooser;
  std::string ShowImportLayoutDialog(const std::string&) override { return std::string(); }
  void ShowLayoutChooserDialog(const std::string&) override {}
  void AddLayoutToChooser(const std::string&, const LayoutDescriptor&) override {}
};

std::string Library() {
  const char* dir = std::getenv("LOOMSTEAD_LIBRARY_DIR");
  return dir ? dir : "";
}

class LibraryContentTest : public ::testing::Test {
 protected:
  LibraryContentTest()
      : files(bus.Dispatcher(), testenv::MakeTempDir("content")),
        project(bus),
        page(bus),
        pages(bus.Dispatcher()),
        layouts(bus.Dispatcher()),
        wireframes(bus.Dispatcher()) {
    files.library = Library();
    bus.Attach(13000, &files);
    bus.Attach(32000, &pages);
    bus.Attach(25000, &layouts);
    bus.Attach(29000, &wireframes);
    for (int id : {11000, 17000, 19000, 22000}) bus.Fake(id);
    project.Model()["pages"] = pagestest::Tree("Home");
    project.Model()["position"] = ParseJson("[0]");
  }
  std::vector<std::string> Errors() {
    std::vector<std::string> out;
    for (const auto& s : bus.Log().All())
      if (s.code == 19105 || s.code == 17100) out.push_back(s.params);
    return out;
  }

  projecttest::TestBus bus;
  pagestest::TestFileSystem files;
  pagestest::ProjectStandIn project;
  pagestest::PageStandIn page;
  pagestest::NullPages pages;
  TestLayouts layouts;
  pagestest::NullWireframes wireframes;
};

TEST_F(LibraryContentTest, EveryLayoutLoadsAndAddsItsPage) {
  bus.Send(25000, 25100);
  EXPECT_TRUE(Errors().empty());
  const std::vector<std::string> expected = {"blank.wvt",         "blog-dde.wvt",    "landing-ddp.wvt",
                                             "portfolio-mfp.wvt", "product-mfe.wvt", "starter-bootstrap2.wvt"};
  std::vector<std::string> loaded;
  int blank = 0;
  for (const auto& entry : layouts.Layouts()) {
    SCOPED_TRACE(entry.first);
    loaded.push_back(entry.first);
    EXPECT_FALSE(entry.second.layout_name.empty());
    EXPECT_FALSE(entry.second.layout_description.empty());
    // The picture is a PNG.
    EXPECT_EQ("\x89PNG", FileText(entry.second.layout_image).substr(0, 4));
    blank += entry.second.project.size() >= 10 &&
             entry.second.project.compare(entry.second.project.size() - 10, 10, "/blank.wvx") == 0;
  }
  EXPECT_EQ(expected, loaded);
  EXPECT_EQ(1, blank);

  // Each layout's page goes into the project, with grid classes of the
  // editor's page format.
  const std::regex grid(R"(class="[^"]*\b(qs-col|span\d+)\b)");
  for (const auto& entry : layouts.Layouts()) {
    SCOPED_TRACE(entry.first);
    const size_t before = project.Model()["pages"].size();
    bus.Send(25000, 25102, "{\"path\":\"" + entry.second.project + "\"}");
    ASSERT_EQ(before + 1, project.Model()["pages"].size());
    const std::string html = project.Model()["pages"][Json::ArrayIndex(before)]["html"].asString();
    EXPECT_TRUE(std::regex_search(html, grid));
    EXPECT_NE(std::string::npos, html.find("</head>"));
  }
  EXPECT_TRUE(Errors().empty());

  bus.Send(25000, 25107, "");
  EXPECT_EQ("Blank_1",
            project.Model()["pages"][Json::ArrayIndex(project.Model()["pages"].size() - 1)]["name"].asString());
}

TEST_F(LibraryContentTest, EveryWireframeLoadsAndApplies) {
  bus.Send(29000, 29100);
  EXPECT_TRUE(Errors().empty());
  ASSERT_GE(wireframes.Wireframes().size(), 3u);
  ASSERT_EQ(1u, wireframes.Wireframes().count("default.wvw"));
  const std::string theme = files.working + "/editor/layout/styles/wireframe-theme";
  for (const auto& entry : wireframes.Wireframes()) {
    SCOPED_TRACE(entry.first);
    EXPECT_FALSE(entry.second.wireframe_name.empty());
    EXPECT_EQ("\x89PNG", FileText(entry.second.wireframe_image).substr(0, 4));
    bus.Send(29000, 29102, "{\"path\":\"" + entry.first + "\"}");
    EXPECT_EQ(entry.first, project.Model()["wireframe_file"].asString());
    const std::string css = project.Model()["wireframe_csspath"].asString();
    const std::string full = project.Model()["wireframe_cssfullpath"].asString();
    const auto tree = FileTree(theme);
    EXPECT_EQ(1u, tree.count(css.substr(std::string("styles/wireframe-theme/").size())));
    EXPECT_EQ(1u, tree.count(full.substr(std::string("styles/wireframe-theme/").size())));
    // The minified sheet holds the same rules on one line.
    const std::string min = FileText(theme + "/" + css.substr(23));
    EXPECT_EQ(std::string::npos, min.find("/*"));
    EXPECT_NE(std::string::npos, min.find("body{"));
  }
  EXPECT_TRUE(Errors().empty());
}

TEST(LibrarySnippetsTest, EverySnippetIsInTheSnippetFormat) {
  const std::string folder = Library() + "/draggable_snippets";
  const auto snippets = FileTree(folder);
  ASSERT_GE(snippets.size(), 5u);
  const std::regex header(R"(^<!-- loomstead-snippet\r?\n(?:[a-z]+: [^\n]*\r?\n)*-->\r?\n)");
  for (const auto& snippet : snippets) {
    SCOPED_TRACE(snippet.first);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(snippet.second, m, header));
    EXPECT_NE(std::string::npos, m.str().find("\nname: "));
    EXPECT_NE(std::string::npos, snippet.second.find('<', m.length()));
  }
}

// The headings of a page's text in order, as levels (1 for h1).
std::vector<int> HeadingLevels(const std::string& html) {
  std::vector<int> levels;
  const std::regex heading(R"(<h([1-6])[\s>])", std::regex::icase);
  for (std::sregex_iterator m(html.begin(), html.end(), heading), e; m != e; ++m)
    levels.push_back((*m)[1].str()[0] - '0');
  return levels;
}

// The first level that comes more than one below the one before it (after
// a heading of level start), or 0.
int SkippedLevel(int start, const std::vector<int>& levels) {
  int before = start;
  for (int level : levels) {
    if (level > before + 1) return level;
    before = level;
  }
  return 0;
}

// Heading levels never skip (an h3 straight after an h1): not in a layout's
// page, nor in a snippet dropped below the hero banner's h1.
TEST(LibrarySnippetsTest, HeadingLevelsNeverSkipInLayoutsOrBelowTheHeroBanner) {
  const auto snippets = FileTree(Library() + "/draggable_snippets");
  ASSERT_GE(snippets.size(), 5u);
  for (const auto& snippet : snippets) {
    SCOPED_TRACE(snippet.first);
    EXPECT_EQ(0, SkippedLevel(1, HeadingLevels(snippet.second)));
  }
  const fs::path layouts = fs::path(testenv::SourceDir()) / "library" / "layouts";
  int pages = 0;
  for (fs::directory_iterator it(layouts), end; it != end; ++it) {
    const fs::path page = it->path() / "page.html";
    if (!fs::exists(page)) continue;
    SCOPED_TRACE(page.string());
    ++pages;
    EXPECT_EQ(0, SkippedLevel(0, HeadingLevels(testenv::ReadFile(page.string()))));
  }
  EXPECT_GE(pages, 5);
}

}  // namespace

// The quick-start project tells a new user where things are. It promised "a
// screen width in the toolbar", a control the program does not have: each
// control it names must be one the program shows, by that name.
TEST(QuickStartTemplate, NamesOnlyControlsTheProgramHas) {
  const std::string source = testenv::SourceDir();
  const Json::Value project = ParseJson(testenv::ReadFile(source + "/library/templates/wvx-quickstarter/project.json"));
  std::string text;
  for (const Json::Value& page : json::GetArray(project, "pages")) {
    text += json::GetString(page, "html");
    for (const Json::Value& child : json::GetArray(page, "pages")) text += json::GetString(child, "html");
  }
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find("toolbar"), std::string::npos) << "the editor has no tool bar of its own";

  struct Control {
    const char* named;  // as the quick-start text names it
    const char* file;   // where the program gives it that name
    const char* shown;
  };
  const Control controls[] = {
      {"Add a breakpoint under Grid in the Layout panel", "editor/src/view/panels.js", "text: 'Add breakpoint'"},
      {"under Grid in the Layout panel", "editor/src/view/panels.js", "return section('Grid'"},
      {"the bar above the page", "editor/src/view/view.js", "h('div', { id: 'ls-toolbar' }, [bar"},
      {"in the Properties panel", "editor/src/view/panels.js", "['layout', 'elements', 'properties']"},
      {"from the Elements panel", "editor/src/view/panels.js", "['layout', 'elements', 'properties']"},
      {"Layouts &gt; Manage Project", "shell/LoomsteadUi.cpp", "menuPages->setTitle(tr(\"Layouts\"))"},
      {"Layouts &gt; Manage Project", "shell/LoomsteadUi.cpp", "actionEditPage->setText(tr(\"Manage Project\"))"},
      {"The Help menu", "shell/LoomsteadUi.cpp", "menuHelp->setTitle(tr(\"&Help\"))"},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.named);
    EXPECT_NE(text.find(c.named), std::string::npos) << "the quick start does not say it";
    EXPECT_NE(testenv::ReadFile(source + "/" + c.file).find(c.shown), std::string::npos) << c.file;
  }
}

// Every export of a project made from the quick start carried an h3 straight
// after an h1, which HTML checkers report as an error.
TEST(QuickStartTemplate, HeadingLevelsNeverSkip) {
  const Json::Value project =
      ParseJson(testenv::ReadFile(testenv::SourceDir() + "/library/templates/wvx-quickstarter/project.json"));
  std::vector<Json::Value> pages;
  for (const Json::Value& page : json::GetArray(project, "pages")) {
    pages.push_back(page);
    for (const Json::Value& child : json::GetArray(page, "pages")) pages.push_back(child);
  }
  ASSERT_GE(pages.size(), 3u);
  for (const Json::Value& page : pages) {
    SCOPED_TRACE(json::GetString(page, "name"));
    const std::vector<int> levels = HeadingLevels(json::GetString(page, "html"));
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(0, SkippedLevel(0, levels));
  }
}
