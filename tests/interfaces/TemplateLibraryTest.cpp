// The layout and wireframe libraries end to end on a temporary library: the
// real file-system receiver (archives included), the real pages receiver, a
// project stand-in that keeps the model and an editor page stand-in.
#include "core/BusCall.h"
#include "interfaces/ILayoutChooser.h"
#include "interfaces/IMultipage.h"
#include "interfaces/IWireframeChooser.h"
#include "interfaces/ZipArchiver.h"
#include "ArchiveTestSupport.h"
#include "PagesTestSupport.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

using pagestest::FileText;
using pagestest::FileTree;
using pagestest::MakeArchive;
using pagestest::PutFile;
using projecttest::TestBus;
namespace fs = boost::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

// Builds a one-page project JSON, zips it as project.json in a fresh temp folder and returns the
// archive's bytes, so the archive can be nested as an entry inside a template archive.
std::string ProjectArchive(const std::string& pageName, const std::string& html) {
  const std::string path = testenv::MakeTempDir("proj") + "/project.wvx";
  Json::Value project(Json::objectValue);
  project["pages"] = Json::Value(Json::arrayValue);
  Json::Value page(Json::objectValue);
  page["name"] = pageName;
  page["html"] = html;
  project["pages"].append(page);
  MakeArchive(path, {{"project.json", WriteJson(project)}});
  return FileText(path);
}

// A ".wvt": descriptor, picture and the project archive.
void MakeLayout(const std::string& archive, const std::string& name, const std::string& projectFile,
                const std::string& pageName, const std::string& extraDescriptor = "") {
  // Built by string concatenation with no escaping. extraDescriptor goes after "project", so a key
  // it repeats appears twice in the text; the hostile test relies on this.
  const std::string descriptor = "{\"layout_name\":\"" + name + "\",\"layout_description\":\"About " + name +
                                 "\",\"layout_image\":\"preview.png\",\"project\":\"" + projectFile + "\"" +
                                 extraDescriptor + "}";
  // Each template holds three entries: descriptor.json, preview.png and the nested project archive
  // under projectFile.
  MakeArchive(archive,
              {{"descriptor.json", descriptor},
               {"preview.png", "PNG"},
               {projectFile, ProjectArchive(pageName, "<html><head></head><body>" + pageName + "</body></html>")}});
}

// The default descriptor points css, full css and resources at files that are packed below. A
// caller's descriptor replaces only descriptor.json; the same files are still packed.
void MakeWireframe(const std::string& archive, const std::string& name, const std::string& descriptor = "") {
  MakeArchive(archive,
              {{"descriptor.json", descriptor.empty()
                                       ? "{\"wireframe_name\":\"" + name + "\",\"wireframe_description\":\"Look " +
                                             name + "\",\"wireframe_image\":\"shot.png\",\"wireframe_css\":\"css/" +
                                             name + ".min.css\",\"wireframe_full_css\":\"css/" + name +
                                             ".css\",\"wireframe_resources\":\"res/\"}"
                                       : descriptor},
               {"shot.png", "PNG"},
               {"css/" + name + ".css", "/* full " + name + " */"},
               {"css/" + name + ".min.css", "/* min " + name + " */"},
               {"res/bg.png", "BG " + name}});
}

// Records each folder the chooser was shown with and each row as "file=name". onShow runs inside
// ShowLayoutChooserDialog, standing in for a user acting while the dialog is open.
class RecordingLayouts : public ILayoutChooser {
 public:
  using ILayoutChooser::ILayoutChooser;
  std::string ShowImportLayoutDialog(const std::string&) override { return std::string(); }
  void ShowLayoutChooserDialog(const std::string& path) override {
    shownWith.push_back(path);
    if (onShow) onShow();
  }
  void AddLayoutToChooser(const std::string& fileName, const LayoutDescriptor& d) override {
    rows.push_back(fileName + "=" + d.layout_name);
  }
  std::vector<std::string> shownWith, rows;
  std::function<void()> onShow;
};

// Records folders shown, rows as "file=name" and every selection, so tests can read the last one
// with back().
class RecordingWireframes : public IWireframeChooser {
 public:
  using IWireframeChooser::IWireframeChooser;
  std::string ShowImportWireframeDialog(const std::string&) override { return std::string(); }
  void ShowWireframeChooserDialog(const std::string& path) override { shownWith.push_back(path); }
  void AddWireframeToChooser(const WireframeDescriptor& d, const std::string& fileName) override {
    rows.push_back(fileName + "=" + d.wireframe_name);
  }
  void SelectWireframeInChooser(const std::string& fileName) override { selected.push_back(fileName); }
  std::vector<std::string> shownWith, rows, selected;
};

class TemplateLibraryTest : public ::testing::Test {
 protected:
  // root is a fresh temporary library; the file-system receiver is rooted there and exposes its
  // library, documents and working folders.
  TemplateLibraryTest()
      : root(testenv::MakeTempDir("lib")),
        files(bus.Dispatcher(), root),
        project(bus),
        page(bus),
        pages(bus.Dispatcher()),
        layouts(bus.Dispatcher()),
        wireframes(bus.Dispatcher()) {
    bus.Attach(13000, &files);
    bus.Attach(32000, &pages);
    bus.Attach(25000, &layouts);
    bus.Attach(29000, &wireframes);
    // These ids are faked so that messages to them are logged; Errors() and Alerts() read 19105
    // and 17100 from that log.
    for (int id : {11000, 17000, 19000, 22000}) bus.Fake(id);
    // The starting model holds one page, "Home", with the position on it and default.wvw as its
    // wireframe.
    project.Model()["pages"] = pagestest::Tree("Home");
    project.Model()["position"] = ParseJson("[0]");
    project.Model()["wireframe_file"] = "default.wvw";
  }

  // Params of every logged message with this code, whatever its target id, in send order.
  std::vector<std::string> Sent(int code) {
    std::vector<std::string> out;
    for (const auto& s : bus.Log().All())
      if (s.code == code) out.push_back(s.params);
    return out;
  }
  std::string Message(const std::string& params) { return json::GetString(ParseJson(params), "message"); }
  std::vector<std::string> Errors() {
    std::vector<std::string> out;
    for (const std::string& p : Sent(19105)) out.push_back(Message(p));
    return out;
  }
  // Each alert as "message|okButton", so one comparison checks both texts.
  std::vector<std::string> Alerts() {
    std::vector<std::string> out;
    for (const std::string& p : Sent(17100))
      out.push_back(Message(p) + "|" + json::GetString(ParseJson(p), "okButton"));
    return out;
  }

  TestBus bus;
  std::string root;
  pagestest::TestFileSystem files;
  pagestest::ProjectStandIn project;
  pagestest::PageStandIn page;
  pagestest::NullPages pages;
  RecordingLayouts layouts;
  RecordingWireframes wireframes;
};

// Upper.WVT (upper-case extension) and readme.txt are not listed. Rows come in byte order of file
// name, so "Landing" and "Mine" sort before "blank".
TEST_F(TemplateLibraryTest, LayoutLibraryLoadsTheShippedAndTheUsersTemplates) {
  MakeLayout(files.library + "/layouts/Landing.wvt", "Landing", "landing.wvx", "Landing");
  MakeLayout(files.library + "/layouts/blank.wvt", "Blank", "blank.wvx", "Blank");
  MakeLayout(files.library + "/layouts/Upper.WVT", "Upper", "u.wvx", "Upper");
  PutFile(files.library + "/layouts/readme.txt", "not a template");
  MakeLayout(files.documents + "/layouts/Mine.wvt", "Mine", "mine.wvx", "Mine");

  bus.Send(25000, 25100);
  // Copied into the user's library, which keeps its own files.
  EXPECT_TRUE(fs::exists(files.documents + "/layouts/Landing.wvt"));
  EXPECT_TRUE(fs::exists(files.documents + "/layouts/Mine.wvt"));
  const std::vector<std::string> rows = {"Landing.wvt=Landing", "Mine.wvt=Mine", "blank.wvt=Blank"};
  EXPECT_EQ(rows, layouts.rows);
  const std::string unpacked = files.working + "/layouts/Landing";
  EXPECT_EQ(unpacked + "/preview.png", layouts.Layouts().at("Landing.wvt").layout_image);
  EXPECT_EQ(unpacked + "/landing.wvx", layouts.Layouts().at("Landing.wvt").project);
  EXPECT_EQ(files.working + "/layouts/blank/blank.wvx", layouts.BlankLayoutProject());

  // 25103 lists three entries in row order and leaves out "layout_file".
  const Json::Value listed = ParseJson(bus.Send(25000, 25103));
  ASSERT_EQ(3u, listed["layouts"].size());
  EXPECT_EQ("About Landing", listed["layouts"][0]["layout_description"].asString());
  EXPECT_FALSE(listed["layouts"][0].isMember("layout_file"));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(TemplateLibraryTest, EmptyLibraryListsNothing) {
  bus.Send(25000, 25100);
  EXPECT_EQ("{\"layouts\":[]}\n", bus.Send(25000, 25103));
  bus.Send(29000, 29100);
  EXPECT_EQ("{\"wireframes\":[]}\n", bus.Send(29000, 29103));
}

// Inserting at [0] puts the page right after Home, and the model's position moves to [1], the new
// page.
TEST_F(TemplateLibraryTest, ApplyingALayoutInsertsItsFirstPageAtTheChoosersPosition) {
  MakeLayout(files.library + "/layouts/Landing.wvt", "Landing", "landing.wvx", "Landing");
  bus.Send(25000, 25100);
  const std::string projectPath = layouts.Layouts().at("Landing.wvt").project;
  // The chooser applies the row from inside its modal run.
  layouts.onShow = [&] { bus.Send(25000, 25102, "{\"path\":\"" + projectPath + "\"}"); };
  bus.Send(25000, 25101, R"({"position":[0]})");
  EXPECT_EQ(files.documents + "/layouts", layouts.shownWith.back());
  EXPECT_EQ("Home,Landing", pagestest::TreeText(project.Model()["pages"]));
  EXPECT_EQ("[1]", pagestest::PositionText(project.Model()["position"]));
  EXPECT_EQ("<html><head></head><body>Landing</body></html>", FileText(files.working + "/editor/layout/landing.html"));
  EXPECT_EQ(pagetree::Position{0}, layouts.InsertPosition());

  // The position is kept for the next apply: again right after Home.
  bus.Send(25000, 25102, "{\"path\":\"" + projectPath + "\"}");
  EXPECT_EQ("Home,Landing_1,Landing", pagestest::TreeText(project.Model()["pages"]));

  // Without a position the page is appended.
  layouts.onShow = nullptr;
  // An empty 25101 payload clears the stored position; the next page is appended and named
  // "Landing_2".
  bus.Send(25000, 25101, "");
  bus.Send(25000, 25102, "{\"path\":\"" + projectPath + "\"}");
  EXPECT_EQ("Home,Landing_1,Landing,Landing_2", pagestest::TreeText(project.Model()["pages"]));
}

// A stale decompress_folder/project.json must not stand in for an archive that has none. The apply
// fails with one alert, sends no 32103, leaves the pages alone and removes the stale file.
TEST_F(TemplateLibraryTest, AStaleExtractionFolderIsNeverTakenForTheLayoutsProject) {
  PutFile(files.working + "/decompress_folder/project.json", R"({"pages":[{"name":"Stale","html":"<p>old</p>"}]})");
  const std::string empty = testenv::MakeTempDir("arch") + "/empty.wvx";
  MakeArchive(empty, {{"readme.txt", "no project"}});
  bus.Send(25000, 25102, "{\"path\":\"" + empty + "\"}");
  EXPECT_EQ("Home", pagestest::TreeText(project.Model()["pages"]));
  EXPECT_TRUE(Sent(32103).empty());
  EXPECT_EQ(std::vector<std::string>{"The layout could not be applied.|OK"}, Alerts());
  EXPECT_FALSE(fs::exists(files.working + "/decompress_folder/project.json"));

  // Not an archive at all, and a project.json that is not an object.
  bus.Log().Clear();
  // A non-archive file and a project.json holding an array each fail with their own alert, so two
  // alerts in all.
  const std::string junk = testenv::MakeTempDir("arch") + "/junk.wvx";
  PutFile(junk, "PK not really");
  bus.Send(25000, 25102, "{\"path\":\"" + junk + "\"}");
  const std::string array = testenv::MakeTempDir("arch") + "/array.wvx";
  MakeArchive(array, {{"project.json", "[1,2]"}});
  bus.Send(25000, 25102, "{\"path\":\"" + array + "\"}");
  EXPECT_EQ("Home", pagestest::TreeText(project.Model()["pages"]));
  EXPECT_EQ(2u, Alerts().size());
}

TEST_F(TemplateLibraryTest, BlankLayout) {
  // Before 25100 has loaded anything there is no blank layout: the reply is empty, one error is
  // logged and no page is sent.
  EXPECT_EQ("", bus.Send(25000, 25107, R"({"position":[0]})"));
  EXPECT_EQ(std::vector<std::string>{"No blank layout path found..."}, Errors());
  EXPECT_TRUE(Sent(32103).empty());

  MakeLayout(files.library + "/layouts/blank.wvt", "Blank", "blank.wvx", "Blank");
  bus.Send(25000, 25100);
  const std::string reply = bus.Send(25000, 25107, R"({"position":[0]})");
  EXPECT_EQ("{\"path\":\"" + files.working + "/layouts/blank/blank.wvx\"}\n", reply);
  EXPECT_EQ("Home,Blank", pagestest::TreeText(project.Model()["pages"]));
}

// Alert texts are compared exactly as the receiver words them, "succesfully" and "Ok" included.
TEST_F(TemplateLibraryTest, ImportLayout) {
  const std::string outside = testenv::MakeTempDir("dl") + "/Shop.wvt";
  MakeLayout(outside, "Shop", "shop.wvx", "Shop");
  EXPECT_EQ("{\"path\":\"Shop.wvt\"}\n", bus.Send(25000, 25105, "{\"path\":\"" + outside + "\",\"external\":true}"));
  EXPECT_TRUE(fs::exists(files.documents + "/layouts/Shop.wvt"));
  EXPECT_EQ(std::vector<std::string>{"Layout imported succesfully|Ok"}, Alerts());
  EXPECT_EQ(1u, layouts.Layouts().count("Shop.wvt"));

  // Without "external" a success shows nothing.
  bus.Log().Clear();
  bus.Send(25000, 25105, "{\"path\":\"" + outside + "\"}");
  EXPECT_TRUE(Alerts().empty());

  // A damaged template: copied, not loaded, and the user is told.
  bus.Log().Clear();
  const std::string broken = testenv::MakeTempDir("dl") + "/Broken.wvt";
  PutFile(broken, "garbage");
  // A damaged file is still copied (the reply names it) but not loaded, and the import alert
  // reports failure.
  EXPECT_EQ("{\"path\":\"Broken.wvt\"}\n", bus.Send(25000, 25105, "{\"path\":\"" + broken + "\",\"external\":true}"));
  EXPECT_EQ(std::vector<std::string>{"The layout could not be imported.|OK"}, Alerts());
  EXPECT_EQ(0u, layouts.Layouts().count("Broken.wvt"));

  // "needs_copy" puts the template into the user's library as well.
  const std::string other = testenv::MakeTempDir("dl") + "/Other.wvt";
  MakeLayout(other, "Other", "other.wvx", "Other");
  bus.Send(25000, 25104, "{\"path\":\"" + other + "\",\"needs_copy\":true}");
  EXPECT_TRUE(fs::exists(files.documents + "/layouts/Other.wvt"));
  EXPECT_EQ(1u, layouts.Layouts().count("Other.wvt"));

  bus.Log().Clear();
  // Without "needs_copy", 25104 logs the missing-param error.
  bus.Send(25000, 25104, R"({"path":"/x.wvt"})");
  EXPECT_EQ(std::vector<std::string>{"Missing \"path\" or \"needs_copy\" param on AddLayout"}, Errors());
}

TEST_F(TemplateLibraryTest, HostileTemplatesTouchNothingOutsideTheirFolders) {
  // Descriptor paths leading out of the template.
  MakeLayout(files.library + "/layouts/Evil.wvt", "Evil", "evil.wvx", "Evil",
             ",\"layout_image\":\"../../../../../etc/passwd\"");
  // An archive entry leading out of the unpack folder.
  const std::string slip = files.library + "/layouts/Slip.wvt";
  {
    // Zips a folder holding only descriptor.json, then renames that entry by editing raw bytes.
    const std::string folder = testenv::MakeTempDir("slip");
    PutFile(folder + "/descriptor.json", "{}");
    ASSERT_TRUE(ZipArchiver().Zip(slip, folder));
    // Rename the entry inside the archive to one with "..".
    std::string bytes = FileText(slip);
    // Both names are 15 bytes, so the stored name lengths and every offset stay valid, and the
    // CRC, taken over content only, still matches. Each hit, in local and central headers alike,
    // is replaced; the search resumes at the replaced spot, which no longer matches.
    for (size_t at = bytes.find("descriptor.json"); at != std::string::npos; at = bytes.find("descriptor.json", at))
      bytes.replace(at, 15, "../../escape.js");
    PutFile(slip, bytes);
  }
  bus.Send(25000, 25100);
  // The descriptor names "layout_image" twice; the later, hostile one counts.
  ASSERT_EQ(1u, layouts.Layouts().count("Evil.wvt"));
  // The later, out-of-template layout_image is not kept: the image resolves to the unpack folder
  // itself, with a trailing slash.
  EXPECT_EQ(files.working + "/layouts/Evil/", layouts.Layouts().at("Evil.wvt").layout_image);
  // The renamed archive is not loaded, and no escape.js appears at either level above its unpack
  // folder.
  EXPECT_EQ(0u, layouts.Layouts().count("Slip.wvt"));
  EXPECT_FALSE(fs::exists(files.working + "/escape.js"));
  EXPECT_FALSE(fs::exists(files.working + "/layouts/escape.js"));
}

TEST_F(TemplateLibraryTest, WireframeLibraryAndApply) {
  MakeWireframe(files.library + "/wireframes/default.wvw", "default");
  MakeWireframe(files.library + "/wireframes/dark.wvw", "dark");
  bus.Send(29000, 29100);
  // Rows come sorted by file name.
  const std::vector<std::string> rows = {"dark.wvw=dark", "default.wvw=default"};
  EXPECT_EQ(rows, wireframes.rows);
  const Json::Value listed = ParseJson(bus.Send(29000, 29103));
  ASSERT_EQ(2u, listed["wireframes"].size());
  EXPECT_EQ("dark.wvw", listed["wireframes"][0]["wireframe_file"].asString());
  // The resources path resolves into the unpack folder; the "res/" of the descriptor loses its
  // trailing slash.
  EXPECT_EQ(files.working + "/wireframes/dark/res", listed["wireframes"][0]["wireframe_resources"].asString());

  // A stale theme file goes; the page answers with the model it took.
  const std::string theme = files.working + "/editor/layout/styles/wireframe-theme";
  PutFile(theme + "/old.css", "old");
  // The page answers 14223 by echoing the model it was sent plus a gridCss, so 1130 can show that
  // the project stores the page's answer rather than what was sent.
  page.SetAnswer([](int method, const Json::Value& params) {
    if (method != 14223) return std::string();
    Json::Value answer = params;
    answer["gridCss"] = "/* page took dark */";
    return WriteJson(answer);
  });
  bus.Send(29000, 29102, R"({"path":"dark.wvw"})");
  const Files expectedTheme = {
      {"dark.min.css", "/* min dark */"}, {"dark.css", "/* full dark */"}, {"res/bg.png", "BG dark"}};
  // The stale old.css is gone; the theme folder holds exactly the wireframe's two CSS files and
  // its resources.
  EXPECT_EQ(expectedTheme, FileTree(theme));
  ASSERT_EQ(1u, page.Calls().size());
  const Json::Value sent = page.Calls()[0].params;
  EXPECT_EQ("dark.wvw", sent["wireframe_file"].asString());
  // The page gets CSS paths relative to the editor's layout folder.
  EXPECT_EQ("styles/wireframe-theme/dark.min.css", sent["wireframe_csspath"].asString());
  EXPECT_EQ("styles/wireframe-theme/dark.css", sent["wireframe_cssfullpath"].asString());
  EXPECT_EQ("/* page took dark */", project.Model()["gridCss"].asString());
  EXPECT_EQ("dark.wvw", project.Model()["wireframe_file"].asString());

  // The chooser marks the project's wireframe.
  bus.Send(29000, 29101);
  EXPECT_EQ(files.documents + "/wireframes", wireframes.shownWith.back());
  // 29101 selects the project's current wireframe. 29105 selects the wireframe_file of the model
  // it is given, and "" when that key is absent.
  EXPECT_EQ("dark.wvw", wireframes.selected.back());
  bus.Send(29000, 29105, WriteJson(project.Model()));
  EXPECT_EQ("dark.wvw", wireframes.selected.back());
  bus.Send(29000, 29105, "{}");
  EXPECT_EQ("", wireframes.selected.back());
}

TEST_F(TemplateLibraryTest, UnknownWireframeChangesNothing) {
  const std::string theme = files.working + "/editor/layout/styles/wireframe-theme";
  PutFile(theme + "/kept.css", "kept");
  bus.Send(29000, 29102, R"({"path":"nope.wvw"})");
  // An unknown name logs an error but still sends one 14223 with an empty path. No 10101 follows
  // and the theme folder keeps its files.
  EXPECT_EQ(std::vector<std::string>{"Couldn't find the path: nope.wvw in the wireframes loaded."}, Errors());
  ASSERT_EQ(1u, page.Calls().size());
  EXPECT_EQ(14223, page.Calls()[0].method);
  EXPECT_EQ("", page.Calls()[0].params["path"].asString());
  EXPECT_TRUE(Sent(10101).empty());
  EXPECT_EQ("kept", FileText(theme + "/kept.css"));

  bus.Log().Clear();
  bus.Send(29000, 29102, "{}");
  // A payload without "path" logs the OpenFile param error.
  EXPECT_EQ(std::vector<std::string>{"Missing \"path\" param on OpenFile"}, Errors());
}

TEST_F(TemplateLibraryTest, HostileWireframeIsRefusedAndTheThemeStays) {
  MakeWireframe(files.library + "/wireframes/evil.wvw", "evil",
                R"({"wireframe_name":"evil","wireframe_css":"../../../../../../etc/hostname",)"
                R"("wireframe_full_css":"/etc/passwd","wireframe_resources":"../../../.."})");
  bus.Send(29000, 29100);
  ASSERT_EQ(1u, wireframes.Wireframes().count("evil.wvw"));
  const std::string unpack = files.working + "/wireframes/evil/";
  // Out-of-template css and resources paths are reset to the unpack folder itself.
  EXPECT_EQ(unpack, wireframes.Wireframes().at("evil.wvw").wireframe_css);
  EXPECT_EQ(unpack, wireframes.Wireframes().at("evil.wvw").wireframe_resources);

  const std::string theme = files.working + "/editor/layout/styles/wireframe-theme";
  PutFile(theme + "/kept.css", "kept");
  bus.Log().Clear();
  bus.Send(29000, 29102, R"({"path":"evil.wvw"})");
  // The apply of such a wireframe is refused: the theme folder keeps exactly its one file, the
  // page is not called and one alert is shown.
  EXPECT_EQ("kept", FileText(theme + "/kept.css"));
  EXPECT_EQ(1u, FileTree(theme).size());
  EXPECT_TRUE(page.Calls().empty());
  EXPECT_EQ(std::vector<std::string>{"The wireframe could not be applied.|OK"}, Alerts());
}

TEST_F(TemplateLibraryTest, ImportWireframe) {
  const std::string outside = testenv::MakeTempDir("dl") + "/Sea.wvw";
  MakeWireframe(outside, "Sea");
  EXPECT_EQ("{\"path\":\"Sea.wvw\"}\n", bus.Send(29000, 29106, "{\"path\":\"" + outside + "\",\"external\":true}"));
  EXPECT_EQ(std::vector<std::string>{"Wireframe imported succesfully|Ok"}, Alerts());
  EXPECT_TRUE(fs::exists(files.documents + "/wireframes/Sea.wvw"));
  // A second import of the same name replaces the entry.
  MakeWireframe(outside, "Sea", R"({"wireframe_name":"Sea two"})");
  bus.Send(29000, 29106, "{\"path\":\"" + outside + "\"}");
  EXPECT_EQ("Sea two", wireframes.Wireframes().at("Sea.wvw").wireframe_name);
}

}  // namespace
