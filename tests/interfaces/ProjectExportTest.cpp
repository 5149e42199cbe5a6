// The export end to end: the real project and file-system receivers, a
// stand-in editor page answering the export methods as the editor does, and
// an editor layout folder built here.
#include "core/BusCall.h"
#include "core/ProjectController.h"
#include "core/ProjectExport.h"
#include "PagesTestSupport.h"
#include "PictureBytes.h"
#include "TestEnv.h"
#include "platform/Paths.h"

#include <algorithm>
#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using pagestest::FileText;
using pagestest::FileTree;
using pagestest::PutFile;
using projecttest::TestBus;

namespace {

// The bytes of the project's one photo: a picture, as every picture an
// export writes must be.
std::string PhotoBytes() { return picturetest::Png(4, 4); }

// The index page has a head with a title. In the modular layout the export puts its two style
// sheet links and then the page's header content just before "</head>". In the flat layout it adds
// only the header content.
const char kIndexHtml[] = "<html><head><title>Index</title></head><body><div class=\"row\">i</div></body></html>";
// An empty head with empty header content. In the modular layout this page gets the links in the
// self-closing form ("/>"), unlike the index. The flat export writes it unchanged.
const char kSubHtml[] = "<html><head></head><body>sub</body></html>";
// No head at all, so both layouts write the page exactly as given, and its header content has
// nowhere to go.
const char kAboutHtml[] = "<p>no head</p>";

// Each test gets a fresh temporary root, with the real file-system and project receivers attached
// to a TestBus. The bus also has a fake receiver at 19000, whose log LastError reads. The fixture
// fills an editor layout folder under the file system's working folder.
class ProjectExportTest : public ::testing::Test {
 protected:
  // Members are built in declaration order (bus, root, files, project, page), so root exists
  // before files is constructed from it.
  ProjectExportTest()
      : root(testenv::MakeTempDir("export")), files(bus.Dispatcher(), root), project(bus.Dispatcher()), page(bus) {
    bus.Attach(13000, &files);
    bus.Attach(10000, &project);
    // The fake logger records each message sent to it. Errors arrive as code 19105 with a JSON
    // "message", which LastError extracts.
    logger = bus.Fake(19000);
    layout = files.working + "/editor/layout/";
    // The editor's layout folder: scripts, styles (fonts, theme and a stale
    // working copy of grid.css), framework files.
    PutFile(layout + "js/editor-runtime.js", "// js");
    PutFile(layout + "styles/fonts/a.woff", "WOFF");
    // The export must not copy this working copy: the modular result holds the page's gridCss
    // answer (".row{width:100%}") here instead.
    PutFile(layout + "styles/layout/grid.css", "/* editor working copy */");
    // The modular layout copies this file verbatim. The flat layout moves fonts to fonts/, so it
    // rewrites the url to "../fonts/a.woff".
    PutFile(layout + "styles/wireframe-theme/theme.css", "body{font:url(../../styles/fonts/a.woff)}\n.t{}");
    // The modular layout copies this verbatim. The flat layout collapses "\n\t" and double spaces
    // to single spaces, giving "body{} .t{ }".
    PutFile(layout + "styles/wireframe-theme/theme.min.css", "body{}\n\t.t{  }");
    PutFile(layout + "framework/quernstone/css/essentials.css", ".q{}");
    PutFile(layout + "framework/quernstone/js/q.js", "q()");

    Json::Value model(Json::objectValue);
    model["framework"] = "quernstone";
    // Both wireframe paths are relative to the layout folder. The failure table points them
    // outside it, or at a missing file.
    model["wireframe_csspath"] = "styles/wireframe-theme/theme.min.css";
    model["wireframe_cssfullpath"] = "styles/wireframe-theme/theme.css";
    model["pages"] = Json::Value(Json::arrayValue);
    model["pages"].append(Page("Index", kIndexHtml, "<meta name=\"x\">"));
    // A child of Index. It is exported as "sub page.html", so names are lower-cased and child
    // pages sit beside top-level ones.
    model["pages"][0]["pages"].append(Page("Sub Page", kSubHtml, ""));
    model["pages"].append(Page("About", kAboutHtml, "<meta name=\"about\">"));
    // 10101 merges the given members into the project's model, so later calls replace only the
    // members they name.
    BusCall(bus.Dispatcher(), 10000, 10101, model);
    // The lambda captures this, so override_ entries set during a test take effect on the next
    // page call.
    page.SetAnswer([this](int method, const Json::Value& params) { return Answer(method, params); });
  }

  // Builds one page object with an empty child list, the shape the model's "pages" arrays hold.
  static Json::Value Page(const std::string& name, const std::string& html, const std::string& header) {
    Json::Value p(Json::objectValue);
    p["name"] = name;
    p["html"] = html;
    p["headerContent"] = header;
    p["pages"] = Json::Value(Json::arrayValue);
    return p;
  }

  // Makes the project one page showing one photo (PhotoBytes);
  // answers the photo's file name.
  std::string OnePhotoPage() {
    // The photo file name is 64 'a' characters plus ".png".
    const std::string photo = std::string(64, 'a') + ".png";
    PutFile(layout + "images/" + photo, PhotoBytes());
    Json::Value model(Json::objectValue);
    model["pages"] = Json::Value(Json::arrayValue);
    // Only "pages" is merged, so the framework and wireframe paths set in the constructor stay in
    // the model.
    model["pages"].append(Page("Index", "<html><head></head><body><img src=\"images/" + photo + "\"></body></html>", ""));
    BusCall(bus.Dispatcher(), 10000, 10101, model);
    return photo;
  }

  // Chooses between the flat and modular layouts by merging "useFlatModel" into the model.
  void UseFlat(bool flat) {
    Json::Value m(Json::objectValue);
    m["useFlatModel"] = flat;
    BusCall(bus.Dispatcher(), 10000, 10101, m);
  }

  // What the editor page answers (its documented forms).
  std::string Answer(int method, const Json::Value& params) {
    // Read before the override check, so a replaced answer is chosen by method alone and never
    // depends on the layout.
    const bool flat = json::GetBool(params, "flat_structure");
    // An overriding answer is returned as raw text, which lets failure rows send text that is not
    // JSON. count is checked first, so operator[] never inserts an empty entry.
    if (override_.count(method)) return override_[method];
    if (method == 14225) {
      Json::Value a(Json::objectValue);
      a["gridCss"] = ".row{width:100%}";
      a["elementsCss"] = "h1{color:red}";
      // The page's model is echoed back as given. This is why the exported page files match the
      // model set in the constructor.
      a["pages"] = json::Member(params, "pages");
      return WriteJson(a);
    }
    // In modular settings, "path" "styles/" joined with the framework folder "framework/" gives
    // styles/framework/, where quernstone.css lands. Flat settings add a js framework folder, from
    // which q.js goes to js/.
    if (method == 14234) {
      if (flat)
        return R"({"path":"","css":{"framework":{"folder":"framework/"},"wireframe":{"folder":"styles/wireframe-theme/","files":[],"minfiles":[]}},"js":{"framework":{"folder":"framework/quernstone/js/"}}})";
      return R"({"path":"styles/","css":{"framework":{"folder":"framework/"},"wireframe":{"folder":"","files":[],"minfiles":[]}}})";
    }
    if (method == 14236)
      return R"({"stylesheet":"@font-face{src:url(../../../styles/fonts/a.woff)}\n.a{}","stylesheet_min":"@font-face{src:url(./styles/fonts/a.woff)}\n\t.a{  }"})";
    // Every other page method gets an empty answer.
    return std::string();
  }

  std::string Export(const std::string& target, bool isPreview = false) {
    Json::Value params(Json::objectValue);
    params["path"] = target;
    // "isPreview" is set only for previews, so an ordinary export sends no such member, which the
    // modular test checks.
    if (isPreview) params["isPreview"] = true;
    return BusCall(bus.Dispatcher(), 10000, 10108, params);
  }

  // Returns the message of the last 19105 entry in the logger's log, or an empty string if no
  // error was logged.
  std::string LastError() {
    std::string out;
    for (const auto& s : bus.Log().All())
      if (s.code == 19105) out = json::GetString(ParseJson(s.params), "message");
    return out;
  }

  TestBus bus;
  std::string root;
  pagestest::TestFileSystem files;
  ProjectController project;
  pagestest::PageStandIn page;
  projecttest::FakeReceiver* logger = nullptr;
  std::string layout;
  // Page answers keyed by method number that replace Answer's defaults. The failure test clears it
  // for each row.
  std::map<int, std::string> override_;
};

TEST_F(ProjectExportTest, ModularLayoutFileByFile) {
  UseFlat(false);
  const std::string target = root + "/out";
  // A successful export replies with this exact JSON text, including the trailing newline.
  EXPECT_EQ("{\"success\":true}\n", Export(target));
  // FileTree maps each file's path, relative to the target, to its text. The grid and
  // customization sheets come from the page's answer, the framework sheet from its stylesheets
  // answer, and the scripts, fonts, theme and framework files are copied from the layout folder.
  const std::map<std::string, std::string> expected = {
      {"index.html",
       "<html><head><title>Index</title>  <link rel=\"stylesheet\" href=\"styles/layout/grid.css\">\n"
       "  <link rel=\"stylesheet\" href=\"styles/customizations/main.css\">\n<meta name=\"x\">\n</head>"
       "<body><div class=\"row\">i</div></body></html>"},
      {"sub page.html",
       "<html><head>  <link rel=\"stylesheet\" href=\"styles/layout/grid.css\"/>\n"
       "  <link rel=\"stylesheet\" href=\"styles/customizations/main.css\"/>\n</head><body>sub</body></html>"},
      {"about.html", kAboutHtml},
      {"styles/layout/grid.css", ".row{width:100%}"},
      {"styles/customizations/main.css", "h1{color:red}"},
      {"styles/fonts/a.woff", "WOFF"},
      {"styles/wireframe-theme/theme.css", "body{font:url(../../styles/fonts/a.woff)}\n.t{}"},
      {"styles/wireframe-theme/theme.min.css", "body{}\n\t.t{  }"},
      {"styles/framework/quernstone.css", "@font-face{src:url(../../styles/fonts/a.woff)}\n.a{}"},
      {"styles/framework/quernstone.min.css", "@font-face{src:url(../../styles/fonts/a.woff)} .a{ }"},
      {"js/editor-runtime.js", "// js"},
      {"framework/quernstone/css/essentials.css", ".q{}"},
      {"framework/quernstone/js/q.js", "q()"},
  };
  EXPECT_EQ(expected, FileTree(target));
  // The page got the model plus the export members, as a JSON text.
  ASSERT_GE(page.Calls().size(), 3u);
  // The page is asked in a fixed order: settings first, then the model export, then the
  // stylesheets, the last with empty raw parameters.
  EXPECT_EQ(14234, page.Calls()[0].method);
  EXPECT_EQ(14225, page.Calls()[1].method);
  // The page writes into a scratch folder inside the working folder, never straight into the
  // target.
  EXPECT_EQ(root + "/work/LoomsteadPro/export_temp", json::GetString(page.Calls()[1].params, "export_path"));
  EXPECT_TRUE(json::Member(page.Calls()[1].params, "isPreview").isNull());
  EXPECT_FALSE(json::HasMember(page.Calls()[1].params, "flat_structure"));
  EXPECT_EQ(14236, page.Calls()[2].method);
  EXPECT_EQ("", page.Calls()[2].rawParams);
}

TEST_F(ProjectExportTest, FlatLayoutFileByFile) {
  UseFlat(true);
  const std::string target = root + "/flat";
  EXPECT_EQ("{\"success\":true}\n", Export(target));
  // In the flat layout the grid CSS is appended to the framework sheet (".a{}.row{width:100%}"),
  // the wireframe sheets are renamed into css/, and fonts go to fonts/. Pages get no links, and
  // editor-runtime.js is left out.
  const std::map<std::string, std::string> expected = {
      {"index.html",
       "<html><head><title>Index</title><meta name=\"x\">\n</head><body><div class=\"row\">i</div></body></html>"},
      {"sub page.html", kSubHtml},
      {"about.html", kAboutHtml},
      {"css/main.css", "h1{color:red}"},
      {"css/wireframe-theme.css", "body{font:url(../fonts/a.woff)}\n.t{}"},
      {"css/wireframe-theme.min.css", "body{} .t{ }"},
      {"css/quernstone.css", "@font-face{src:url(../fonts/a.woff)}\n.a{}.row{width:100%}"},
      {"css/quernstone.min.css", "@font-face{src:url(../fonts/a.woff)} .a{ }.row{width:100%}"},
      {"js/q.js", "q()"},
      {"fonts/a.woff", "WOFF"},
  };
  EXPECT_EQ(expected, FileTree(target));
  // The flat layout tells the page so with "flat_structure" in its first call, the settings
  // request.
  EXPECT_TRUE(json::GetBool(page.Calls()[0].params, "flat_structure"));
}

// A page name of 300 characters (a project file can hold one) once made a
// file name over 255 bytes and failed the whole export.
TEST_F(ProjectExportTest, LongPageNamesExportToFilesThatFit) {
  UseFlat(true);
  Json::Value model(Json::objectValue);
  model["pages"] = Json::Value(Json::arrayValue);
  // The two names differ only in their final character, past 255 bytes, so shortening them must
  // still keep the files apart.
  model["pages"].append(Page(std::string(300, 'x') + "1", "<p>one</p>", ""));
  model["pages"].append(Page(std::string(300, 'x') + "2", "<p>two</p>", ""));
  BusCall(bus.Dispatcher(), 10000, 10101, model);
  const std::string target = root + "/long";
  EXPECT_EQ("{\"success\":true}\n", Export(target)) << LastError();
  std::map<std::string, std::string> pages;
  for (const auto& f : FileTree(target))
    if (f.first.size() > 5 && f.first.compare(f.first.size() - 5, 5, ".html") == 0) pages.insert(f);
  ASSERT_EQ(pages.size(), 2u);
  std::set<std::string> texts;
  for (const auto& p : pages) {
    EXPECT_LE(p.first.size(), 255u);
    texts.insert(p.second);
  }
  // Both texts are present, so neither shortened name overwrote the other.
  EXPECT_EQ(texts, (std::set<std::string>{"<p>one</p>", "<p>two</p>"}));
}

TEST_F(ProjectExportTest, PreviewLeavesHeaderContentOutButKeepsTheLinks) {
  UseFlat(false);
  const std::string target = root + "/preview";
  EXPECT_EQ("{\"success\":true}\n", Export(target, true));
  // A preview keeps the two style sheet links but drops the header content ('<meta name="x">').
  EXPECT_EQ(
      "<html><head><title>Index</title>  <link rel=\"stylesheet\" href=\"styles/layout/grid.css\">\n"
      "  <link rel=\"stylesheet\" href=\"styles/customizations/main.css\">\n</head><body><div class=\"row\">i</div>"
      "</body></html>",
      FileText(target + "/index.html"));
  // The preview flag is passed to the page already in its first call.
  EXPECT_TRUE(json::GetBool(page.Calls()[0].params, "isPreview"));
}

TEST_F(ProjectExportTest, ScratchFolderIsEmptiedButTheTargetKeepsOtherFiles) {
  UseFlat(true);
  const std::string target = root + "/keep";
  PutFile(target + "/mine.txt", "mine");
  // A stale page in the scratch folder must not reach the target, while the user's own mine.txt in
  // the target survives.
  PutFile(files.working + "/export_temp/stale.html", "old");
  EXPECT_EQ("{\"success\":true}\n", Export(target));
  EXPECT_EQ("mine", FileText(target + "/mine.txt"));
  EXPECT_FALSE(boost::filesystem::exists(target + "/stale.html"));
}

// The wireframe was not in the library when the project was opened: its
// theme folder was never filled, but the model keeps the style sheet paths
// for the next save. Both layouts go without it, and the page is asked to
// link none.
TEST_F(ProjectExportTest, AWireframeWhoseThemeWasNeverRestoredIsLeftOut) {
  // The model still names both theme files after this removal.
  boost::filesystem::remove_all(layout + "styles/wireframe-theme");
  for (bool flat : {true, false}) {
    SCOPED_TRACE(flat ? "flat" : "modular");
    UseFlat(flat);
    // Cleared so that index 0 is this export's first page call.
    page.Calls().clear();
    const std::string target = root + (flat ? "/flat" : "/modular");
    EXPECT_EQ("{\"success\":true}\n", Export(target));
    ASSERT_FALSE(page.Calls().empty());
    // The page is sent empty wireframe paths, so it links no wireframe sheet.
    EXPECT_EQ("", json::GetString(page.Calls()[0].params, "wireframe_cssfullpath"));
    EXPECT_EQ("", json::GetString(page.Calls()[0].params, "wireframe_csspath"));
    if (flat) {
      // FileText yields no text: the flat export writes no wireframe content.
      EXPECT_EQ("", FileText(target + "/css/wireframe-theme.css"));
    } else {
      EXPECT_FALSE(boost::filesystem::exists(target + "/styles/wireframe-theme"));
    }
  }
  // Exports leave the model's wireframe path as it was, read back through 10100.
  EXPECT_EQ("styles/wireframe-theme/theme.css",
            json::GetString(ParseJson(BusCall(bus.Dispatcher(), 10000, 10100)), "wireframe_cssfullpath"));
}

struct FailureCase {
  const char* label;
  int method;          // page method whose answer is replaced (0: none)
  const char* answer;  // the replacement
  const char* model;   // members merged into the model first ("" for none)
  bool flat;
  const char* error;  // expected in the last error text
};

// Each row makes exactly one step fail. The causes are an error, a non-JSON answer or a missing
// member from the page; a folder or file that resolves outside the export or the layout folder; or
// a wireframe file that does not exist. "error" is a substring of the logged message.
const FailureCase kFailures[] = {
    {"page error without pages", 14225, R"({"error":"canvas not ready"})", "", false, "canvas not ready"},
    {"page answer that is not JSON", 14225, "<<nonsense", "", true, "gave no answer"},
    {"page answer without pages", 14225, R"({"gridCss":""})", "", false, "no pages"},
    {"settings with an error", 14234, R"({"error":"x"})", "", false, "could not export"},
    {"stylesheets not JSON", 14236, "", "", false, "gave no answer"},
    {"framework folder outside the export", 14234,
     R"({"path":"../../","css":{"framework":{"folder":"x/"},"wireframe":{"folder":"","files":[],"minfiles":[]}}})", "",
     false, "Refused to remove the framework style folder \"../../x/\""},
    {"empty style folder would delete the whole export", 14234,
     R"({"path":"","css":{"framework":{"folder":""},"wireframe":{"folder":"","files":[],"minfiles":[]}}})", "", false,
     "Refused to remove"},
    {"wireframe file name leaving the layout folder", 14234,
     R"({"path":"styles/","css":{"framework":{"folder":"framework/"},"wireframe":{"folder":"","files":["../../../../../../../etc/passwd"],"minfiles":[]}}})",
     "", false, "outside the editor's layout folder"},
    {"project wireframe path leaving the layout folder", 0, "",
     R"({"wireframe_cssfullpath":"../../../../../../etc/passwd"})", true, "outside the editor's layout folder"},
    {"framework leaving its folder", 0, "", R"({"framework":"../../../../../../tmp"})", false,
     "outside the editor's layout folder"},
    {"missing wireframe file", 0, "", R"({"wireframe_csspath":"styles/wireframe-theme/gone.css"})", true,
     "Could not read"},
    {"flat js folder leaving the layout folder", 14234,
     R"({"path":"","css":{"framework":{"folder":"framework/"},"wireframe":{"folder":"","files":[],"minfiles":[]}},"js":{"framework":{"folder":"../../../.."}}})",
     "", true, "outside the editor's layout folder"},
};

TEST_F(ProjectExportTest, AnyFailedStepFailsTheWholeExport) {
  for (const FailureCase& c : kFailures) {
    SCOPED_TRACE(c.label);
    // Cleared first so that a row's override never leaks into the next row.
    override_.clear();
    if (c.method) override_[c.method] = c.answer;
    UseFlat(c.flat);
    // The model as it stood before the row. It is restored at the end, so members a row merged do
    // not affect later rows.
    Json::Value saved = ParseJson(BusCall(bus.Dispatcher(), 10000, 10100));
    // *c.model is the first character, so an empty row text skips the merge.
    if (*c.model) BusCall(bus.Dispatcher(), 10000, 10101, std::string(c.model));
    const std::string target = root + "/failed";
    EXPECT_EQ("{\"success\":false}\n", Export(target));
    // A failed export leaves nothing at the target, not even the folder.
    EXPECT_FALSE(boost::filesystem::exists(target));
    EXPECT_NE(std::string::npos, LastError().find(c.error)) << LastError();
    // The layout folder is as it was.
    EXPECT_EQ("WOFF", FileText(layout + "styles/fonts/a.woff"));
    BusCall(bus.Dispatcher(), 10000, 10101, saved);
  }
}

TEST_F(ProjectExportTest, MissingPathIsAnErrorAndWritesNothing) {
  // The folder export (10108) answers with a success reply; 10109 and 10110 answer with empty
  // text.
  EXPECT_EQ("{\"success\":false}\n", BusCall(bus.Dispatcher(), 10000, 10108, std::string("{}")));
  EXPECT_EQ("Missing \"path\" param on ExportProjectToFolder", LastError());
  EXPECT_EQ("", BusCall(bus.Dispatcher(), 10000, 10109, std::string("{}")));
  EXPECT_EQ("Missing \"path\" param on ExportProjectModular", LastError());
  // A path that is not a string counts as missing.
  EXPECT_EQ("", BusCall(bus.Dispatcher(), 10000, 10110, std::string("{\"path\":5}")));
  EXPECT_EQ("Missing \"path\" param on ExportProjectFlat", LastError());
  // Each call is refused before the page is asked anything.
  EXPECT_TRUE(page.Calls().empty());
}

TEST_F(ProjectExportTest, TheScratchFolderIsNoTarget) {
  // The scratch folder and any folder inside it are refused as targets.
  for (const std::string& target : {files.working + "/export_temp", files.working + "/export_temp/site"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ("{\"success\":false}\n", Export(target));
    EXPECT_NE(std::string::npos, LastError().find("scratch folder"));
  }
}

TEST_F(ProjectExportTest, UnwritableTargetFails) {
  // A file where the target's parent folder should be: no user can write
  // there (a read-only folder would not stop root).
  PutFile(root + "/plain-file", "x");
  // Creating "site" under a regular file fails whoever runs the test.
  EXPECT_EQ("{\"success\":false}\n", Export(root + "/plain-file/site"));
  // The file standing in the way is left untouched.
  EXPECT_EQ("x", FileText(root + "/plain-file"));
  // Mode 0555 does not stop root, so this part runs only for other users.
  if (geteuid() != 0) {
    const std::string locked = root + "/locked";
    boost::filesystem::create_directories(locked);
    chmod(locked.c_str(), 0555);
    EXPECT_EQ("{\"success\":false}\n", Export(locked + "/site"));
    // Write permission is restored so that the temporary root can be removed afterwards.
    chmod(locked.c_str(), 0755);
  }
}

// The export's files are written without waiting for the disk at each and
// synced once at the end: a write into the target that fails still fails
// the export, and one that succeeds leaves every file whole.
TEST_F(ProjectExportTest, AFailedWriteIntoTheTargetFailsTheExport) {
  const std::string photo = OnePhotoPage();
  const struct {
    const char* label;
    std::function<void(const std::string& target)> prepare;
  } cases[] = {
      {"a folder in the place of the photo",
       [&](const std::string& target) { PutFile(target + "/images/" + photo + "/inside", "x"); }},
      {"a file in the place of the photos' folder", [&](const std::string& target) { PutFile(target + "/images", "x"); }},
      {"a folder in the place of the page",
       [&](const std::string& target) { PutFile(target + "/index.html/inside", "x"); }},
  };
  // Each case gets a new target, with one obstacle placed where the export must write a file or a
  // folder.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string target = testenv::MakeTempDir("site") + "/site";
    c.prepare(target);
    EXPECT_EQ(Export(target), "{\"success\":false}\n");
    // The logged error names the target.
    EXPECT_NE(LastError().find(target), std::string::npos) << LastError();
  }
  // With nothing in the way, the same export succeeds, and the photo arrives with its bytes whole.
  const std::string target = testenv::MakeTempDir("site") + "/site";
  EXPECT_EQ(Export(target), "{\"success\":true}\n") << LastError();
  EXPECT_EQ(FileText(target + "/images/" + photo), PhotoBytes());
  EXPECT_NE(FileText(target + "/index.html").find("<img src=\"images/" + photo), std::string::npos);
}

// A link planted in the images folder of the working folder (where the
// program makes none) took the file it leads to into the export. Pictures
// are copied only as the regular files they are: the export refuses a link,
// or a linked images folder, and no byte from outside reaches the site.
TEST_F(ProjectExportTest, ALinkInTheImagesFolderIsNotFollowed) {
  namespace fs = boost::filesystem;
  // Switches to the platform's working folder and recomputes the layout path. The editor folder
  // there is removed after each case and at the end.
  files.working = platform::WorkingFolder();
  layout = files.working + "/editor/layout/";
  const std::string outside = testenv::MakeTempDir("outside");
  const std::string photo = std::string(64, 'a') + ".png";
  const std::string linked = std::string(64, 'b') + ".png";
  PutFile(outside + "/secret.png", "SECRET");
  PutFile(outside + "/folder/" + photo, "SECRET");
  // "exported" says whether the export must succeed. Only a plain photo in a real images folder
  // may be copied.
  const struct {
    const char* label;
    std::string name;
    bool linkedFolder;
    bool exported;
  } cases[] = {{"a photo", photo, false, true},
               {"a link to a file outside", linked, false, false},
               {"a photo in a linked folder", photo, true, false}};
  for (bool flat : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(flat ? "flat, " : "modular, ") + c.label);
      // Removing the whole editor folder keeps a link from the last case out of this one.
      fs::remove_all(files.working + "/editor");
      PutFile(layout + "js/editor-runtime.js", "// js");
      PutFile(layout + "styles/fonts/a.woff", "WOFF");
      PutFile(layout + "framework/quernstone/css/essentials.css", ".q{}");
      PutFile(layout + "framework/quernstone/js/q.js", "q()");
      if (c.linkedFolder) {
        // images becomes a link to a folder outside, which holds a file under the photo's name
        // whose text is "SECRET".
        fs::create_directory_symlink(outside + "/folder", layout + "images");
      } else {
        PutFile(layout + "images/" + photo, PhotoBytes());
        // A real photo, plus a link under another picture name that leads to a file outside.
        fs::create_symlink(outside + "/secret.png", layout + "images/" + linked);
      }
      UseFlat(flat);
      Json::Value model(Json::objectValue);
      model["pages"] = Json::Value(Json::arrayValue);
      model["pages"].append(
          Page("Index", "<html><head></head><body><img src=\"images/" + c.name + "\"></body></html>", ""));
      BusCall(bus.Dispatcher(), 10000, 10101, model);
      const std::string target = testenv::MakeTempDir("site") + "/site";
      EXPECT_EQ(Export(target), c.exported ? "{\"success\":true}\n" : "{\"success\":false}\n") << LastError();
      // This check runs whether or not the export succeeded: no file in the target may carry the
      // outside text.
      for (const auto& f : FileTree(target)) EXPECT_EQ(f.second.find("SECRET"), std::string::npos) << f.first;
      if (c.exported) {
        EXPECT_EQ(FileText(target + "/images/" + photo), PhotoBytes());
      }
      // The file the link led to keeps its text.
      EXPECT_EQ(FileText(outside + "/secret.png"), "SECRET");
    }
  }
  fs::remove_all(files.working + "/editor");
}

// An export into a folder whose index.html and images/<photo> were links to
// files elsewhere (a bundle unpacked with its links) wrote the page and the
// photo into those files and reported success. The links are replaced by
// the export's files now; what they led to is untouched.
TEST_F(ProjectExportTest, ExportReplacesLinksInTheTargetFolderAndWritesNothingThroughThem) {
  namespace fs = boost::filesystem;
  const std::string photo = OnePhotoPage();
  for (bool flat : {false, true}) {
    SCOPED_TRACE(flat ? "flat" : "modular");
    UseFlat(flat);
    const std::string outside = testenv::MakeTempDir("outside");
    const std::string target = testenv::MakeTempDir("site") + "/site";
    PutFile(outside + "/home.html", "KEPT PAGE");
    PutFile(outside + "/photo.png", "KEPT PHOTO");
    PutFile(outside + "/style.css", "KEPT STYLE");
    PutFile(target + "/images/.keep", "");
    // Each symlinked entry in the target must be replaced by a new file; writing through it would
    // change the file outside.
    fs::create_symlink(outside + "/home.html", target + "/index.html");
    fs::create_symlink(outside + "/photo.png", target + "/images/" + photo);
    const std::string style = target + (flat ? "/css/main.css" : "/styles/customizations/main.css");
    fs::create_directories(fs::path(style).parent_path());
    // A hard link shares its data with outside/style.css, so writing main.css in place would
    // change that file too.
    fs::create_hard_link(outside + "/style.css", style);

    EXPECT_EQ(Export(target), "{\"success\":true}\n") << LastError();
    EXPECT_EQ(FileText(outside + "/home.html"), "KEPT PAGE");
    EXPECT_EQ(FileText(outside + "/photo.png"), "KEPT PHOTO");
    EXPECT_EQ(FileText(outside + "/style.css"), "KEPT STYLE");
    for (const std::string& written : {target + "/index.html", target + "/images/" + photo, style})
      EXPECT_EQ(fs::symlink_status(written).type(), fs::regular_file) << written;
    EXPECT_NE(FileText(target + "/index.html").find("<img src=\"images/" + photo), std::string::npos);
    EXPECT_EQ(FileText(target + "/images/" + photo), PhotoBytes());
    EXPECT_EQ(FileText(style), "h1{color:red}");
  }
}

// A folder the export fills (images, styles, css ...) that was a link to a
// folder elsewhere took the export's files into the folder it led to. The
// link itself is replaced by a real folder now: what it led to is untouched
// and the export's files are in place.
TEST_F(ProjectExportTest, ExportReplacesLinkedFoldersInTheTargetFolder) {
  namespace fs = boost::filesystem;
  const std::string photo = OnePhotoPage();
  const struct {
    const char* label;
    bool flat;
    // Paths relative to the target that are made links to folders of the same path under outside.
    std::vector<std::string> links;
    // A file the export writes below each linked folder.
    std::vector<std::string> written;
  } cases[] = {
      {"modular, top folders", false, {"images", "styles"}, {"images/" + photo, "styles/customizations/main.css"}},
      {"modular, a folder inside a copied one", false, {"styles/fonts"}, {"styles/fonts/a.woff"}},
      // The framework's style folder is removed and written anew.
      {"modular, the framework's style folder", false, {"styles/framework"}, {"styles/framework/quernstone.css"}},
      {"flat", true, {"images", "css", "fonts"}, {"images/" + photo, "css/main.css", "fonts/a.woff"}},
  };
  // Counts the logged 19105 errors. The direct calls give no success reply, so failure is detected
  // by a change in this count.
  const auto errors = [this] {
    const auto all = bus.Log().All();
    return std::count_if(all.begin(), all.end(), [](const auto& s) { return s.code == 19105; });
  };
  // Through a copy of the working folder's export (as publish stages it),
  // and written straight into the folder.
  for (const bool direct : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(direct ? "direct, " : "copied, ") + c.label);
      UseFlat(c.flat);
      const std::string outside = testenv::MakeTempDir("outside");
      const std::string target = testenv::MakeTempDir("site") + "/site";
      for (const std::string& link : c.links) {
        // The outside folder holds only kept.txt, so any file the export writes there shows up at
        // the check.
        PutFile(outside + "/" + link + "/kept.txt", "KEPT");
        // Nested links such as styles/fonts need their parent folder to exist first.
        fs::create_directories(fs::path(target + "/" + link).parent_path());
        fs::create_directory_symlink(outside + "/" + link, target + "/" + link);
      }

      if (direct) {
        const auto before = errors();
        Json::Value params(Json::objectValue);
        params["path"] = target;
        BusCall(bus.Dispatcher(), 10000, c.flat ? 10110 : 10109, params);
        EXPECT_EQ(errors(), before) << LastError();
      } else {
        EXPECT_EQ(Export(target), "{\"success\":true}\n") << LastError();
      }
      for (const std::string& link : c.links) {
        SCOPED_TRACE(link);
        // The link is now a real folder, and the folder it led to still holds only kept.txt.
        EXPECT_EQ(fs::symlink_status(target + "/" + link).type(), fs::directory_file);
        const std::map<std::string, std::string> kept = {{"kept.txt", "KEPT"}};
        EXPECT_EQ(FileTree(outside + "/" + link), kept);
      }
      for (const std::string& written : c.written)
        EXPECT_EQ(fs::symlink_status(target + "/" + written).type(), fs::regular_file) << written;
    }
  }
}

TEST(ProjectExportPathTest, StrictlyInside) {
  struct Case {
    const char* folder;
    const char* path;
    bool inside;
  } cases[] = {
      {"/a/b", "/a/b/c", true},      {"/a/b/", "/a/b/c/d.css", true}, {"/a/b", "/a/b", false},
      {"/a/b", "/a/b/", false},      {"/a/b", "/a/b/.", false},       {"/a/b", "/a/b/c/..", false},
      {"/a/b", "/a/b/../bc", false}, {"/a/b", "/a/bc", false},        {"/a/b", "/a/b/x/../../../etc", false},
      {"/a/b", "/a/b//etc/x", true}, {"/a/b/", "/a/b/x/../y", true},  {"", "/x", false},
      {"/a/b", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " " + c.path);
    // Paths are compared after "." and ".." are resolved lexically. The folder itself, "/a/b/" and
    // "/a/b/." are not strictly inside. "/a/b/x/../../../etc" resolves to "/etc", outside. "/a/bc"
    // shares only a text prefix. "//" counts as one separator. An empty folder or an empty path is
    // never inside.
    EXPECT_EQ(c.inside, platform::IsStrictlyInside(c.folder, c.path));
  }
}

}  // namespace
