/*
 * Tests how a project model is built from a grid configuration text or a project file, compared,
 * written to JSON and merged back, and how page names become file names. MakeProjectModel picks a
 * preset and applies overrides, ModelToJson and MergeModelJson form a round trip, and
 * ModelFromProjectFile and ProjectFileJson fill in defaults on open and write fixed values on
 * save. PageFileName and PageFileNamesCollide are checked against names that could leave the
 * folder, long names and case. Each test builds its own models, so nothing is shared between
 * tests.
 */
#include "text/JsonText.h"
#include "core/PageFileName.h"
#include "core/ProjectModel.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The component list expected of the quernstone preset; it is used both for a config of "{}" and
// for a project file that names no components.
const std::vector<std::string> kQuernstoneComponents = {"essentials", "forms",  "typography", "tooltips-popover",
                                                        "tags",       "panels", "modal",      "icons-only"};

// Configs that are empty, unreadable, not an object or name an unknown framework fall back to
// quernstone, and the framework name is matched case by case ("Bootstrap2" falls back). Members of
// the wrong type are dropped one by one: "gutter":"wide" keeps 16 while "useEM":true still
// applies, "useEM":1 reads as true, and a string "breakpoints" is ignored. An empty breakpoints
// array replaces bootstrap2's four.
TEST(ProjectModelTest, GridConfigurationPicksPresetAndOverrides) {
  struct Case {
    const char* config;
    const char* framework;
    std::vector<std::string> breakpoints;
    double columns;
    double gutter;
    bool useEM;
  } cases[] = {
      {"", "quernstone", {}, 12.0, 16.0, false},
      {"{}", "quernstone", {}, 12.0, 16.0, false},
      {"not json", "quernstone", {}, 12.0, 16.0, false},
      {"[1,2]", "quernstone", {}, 12.0, 16.0, false},
      {R"({"framework":"Bootstrap2"})", "quernstone", {}, 12.0, 16.0, false},
      {R"({"framework":2})", "quernstone", {}, 12.0, 16.0, false},
      {R"({"framework":"bootstrap2"})", "bootstrap2", {"480", "767", "979", "1200"}, 12.0, 32.0, false},
      {R"({"framework":"bootstrap2","breakpoints":[]})", "bootstrap2", {}, 12.0, 32.0, false},
      {R"({"framework":"quernstone","breakpoints":["600"]})", "quernstone", {"600"}, 12.0, 16.0, false},
      {R"({"max_columns":16})", "quernstone", {}, 16.0, 16.0, false},
      {R"({"useEM":true,"gutter":"wide"})", "quernstone", {}, 12.0, 16.0, true},
      {R"({"framework":"other","useEM":1,"breakpoints":"480"})", "quernstone", {}, 12.0, 16.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    ProjectModel m = MakeProjectModel(std::string(c.config));
    EXPECT_EQ(m.framework, c.framework);
    EXPECT_EQ(m.breakpoints, c.breakpoints);
    EXPECT_EQ(m.max_columns, c.columns);
    EXPECT_EQ(m.gutter, c.gutter);
    EXPECT_EQ(m.useEM, c.useEM);
    // Whatever the config, these members keep their preset values: not mobile-first, the default
    // wireframe file, and no pages or position.
    EXPECT_FALSE(m.mobileFirst);
    EXPECT_EQ(m.wireframe_file, "default.wvw");
    EXPECT_TRUE(m.pages.empty());
    EXPECT_TRUE(m.position.empty());
  }
  // Components come from the chosen preset; bootstrap2's list begins with "grid".
  EXPECT_EQ(MakeProjectModel(std::string("{}")).frameworkComponents, kQuernstoneComponents);
  EXPECT_EQ(MakeProjectModel(std::string(R"({"framework":"bootstrap2"})")).frameworkComponents.front(), "grid");
}

// The inequality ignores page html, grid css, the framework, position and editor data such as
// usedFonts. Page names at both levels, the shape of the page tree, header content, breakpoints,
// layout name, gutter, the flat model flag and the component list all make two models differ.
TEST(ProjectModelTest, ComparisonLooksOnlyAtWhatTheUserSaves) {
  ProjectModel base = QuernstonePreset();
  ProjectPage index;
  index.name = "Index";
  ProjectPage about;
  about.name = "About";
  index.pages.push_back(about);
  base.pages.push_back(index);

  struct Case {
    const char* what;
    std::function<void(ProjectModel&)> change;
    bool differs;
  } cases[] = {
      {"page html", [](ProjectModel& m) { m.pages[0].html = "<p>x</p>"; }, false},
      {"grid css", [](ProjectModel& m) { m.gridCss = "a{}"; }, false},
      {"framework", [](ProjectModel& m) { m.framework = "bootstrap2"; }, false},
      {"position",
       [](ProjectModel& m) {
         m.position = {0, 0};
       },
       false},
      {"editor data", [](ProjectModel& m) { m.usedFonts["x"] = 1; }, false},
      {"page renamed", [](ProjectModel& m) { m.pages[0].name = "Home"; }, true},
      {"child renamed", [](ProjectModel& m) { m.pages[0].pages[0].name = "Team"; }, true},
      {"child added", [](ProjectModel& m) { m.pages[0].pages.push_back(ProjectPage()); }, true},
      {"header content", [](ProjectModel& m) { m.pages[0].headerContent = "<meta>"; }, true},
      {"breakpoint", [](ProjectModel& m) { m.breakpoints.push_back("600"); }, true},
      {"layout name", [](ProjectModel& m) { m.layout_name = "Site"; }, true},
      {"gutter", [](ProjectModel& m) { m.gutter = 20; }, true},
      {"flat model", [](ProjectModel& m) { m.useFlatModel = false; }, true},
      {"components", [](ProjectModel& m) { m.frameworkComponents.pop_back(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case changes a copy, so base is the same for every case.
    ProjectModel changed = base;
    c.change(changed);
    EXPECT_EQ(changed != base, c.differs);
  }
}

// The JSON form holds exactly these 26 members.
TEST(ProjectModelTest, JsonFormHasExactlyTheModelMembers) {
  ProjectModel m = Bootstrap2Preset();
  ProjectPage page;
  page.name = "Index";
  ProjectPage child;
  child.name = "About";
  child.pages.push_back(ProjectPage());  // a third level is not part of the form
  page.pages.push_back(child);
  m.pages.push_back(page);
  m.position = {0};

  const Json::Value json = ModelToJson(m);
  const std::vector<std::string> expected = {
      "app_id",         "baseSelectors", "breakpoints",          "build_number",      "classAutoCompletes",
      "elementsCss",    "framework",     "frameworkComponents",  "gridCss",           "gutter",
      "inheritanceMap", "layout_name",   "max_columns",          "mobileFirst",       "pages",
      "position",       "pro_version",   "reverseBaseSelectors", "slug_id",           "useEM",
      "useFlatModel",   "usedFonts",     "user_email",           "wireframe_csspath", "wireframe_cssfullpath",
      "wireframe_file"};
  // Sorting both lists compares the sets of names whatever order getMemberNames gives.
  std::vector<std::string> names = json.getMemberNames();
  std::sort(names.begin(), names.end());
  std::vector<std::string> sorted = expected;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(names, sorted);

  const std::string text = WriteJson(json);
  // Numbers are written as doubles ("12.0", "32.0"), empty usedFonts as an object and unset
  // classAutoCompletes as null; pinning this spelling is what lets the round trip below reproduce
  // the text byte for byte.
  EXPECT_NE(text.find("\"max_columns\":12.0"), std::string::npos) << text;
  EXPECT_NE(text.find("\"gutter\":32.0"), std::string::npos);
  EXPECT_NE(text.find("\"usedFonts\":{}"), std::string::npos);
  EXPECT_NE(text.find("\"classAutoCompletes\":null"), std::string::npos);
  // Only two page levels are written: the child has no "pages" member, so the grandchild added
  // above is dropped.
  const Json::Value& childJson = json["pages"][0]["pages"][0];
  EXPECT_FALSE(childJson.isMember("pages"));
  EXPECT_EQ(childJson["name"].asString(), "About");

  // Back through the merge: equal, and the third level is gone.
  ProjectModel back;
  // Merging the JSON into a default model gives back m, and writing it again gives the same text.
  MergeModelJson(back, json, true);
  EXPECT_EQ(back, m);
  EXPECT_EQ(WriteJson(ModelToJson(back)), text);
  EXPECT_TRUE(back.pages[0].pages[0].pages.empty());
}

// Merge takes only members that are present and of the right type: layout_name 5 and gutter "x"
// leave the old values. Arrays are filtered item by item: breakpoints keep "320" and take 480 as
// "480" but drop true and {}, and position [0,"1",2] becomes {0,2}. usedFonts takes any JSON
// value, here an array.
TEST(ProjectModelTest, MergeTakesPresentMembersOfTheRightType) {
  ProjectModel m = QuernstonePreset();
  m.layout_name = "Old";
  m.position = {1};
  Json::Value in = ParseJson(R"({"layout_name":5,"gutter":"x","useEM":true,"app_id":"Other",)"
                             R"("pages":[{"html":"<p/>"},{"name":"B","pages":[{"name":"C","pages":[{}]}]}],)"
                             R"("breakpoints":["320",480,true,{}],"position":[0,"1",2],"usedFonts":[1]})");
  MergeModelJson(m, in);
  EXPECT_EQ(m.layout_name, "Old");
  EXPECT_EQ(m.gutter, 16.0);
  EXPECT_TRUE(m.useEM);
  // app_id keeps the preset's value although the input gives "Other".
  EXPECT_EQ(m.app_id, "LoomsteadPro");
  ASSERT_EQ(m.pages.size(), 2u);
  EXPECT_EQ(m.pages[0].name, "");  // a missing member reads as the empty text
  EXPECT_EQ(m.pages[0].html, "<p/>");
  // A page three levels deep is dropped even when its parents are kept.
  EXPECT_EQ(m.pages[1].pages[0].name, "C");
  EXPECT_TRUE(m.pages[1].pages[0].pages.empty());
  EXPECT_EQ(m.breakpoints, (std::vector<std::string>{"320", "480"}));
  EXPECT_EQ(m.position, (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(WriteJson(m.usedFonts), "[1]\n");

  // Empty pages remove every page and keep the position.
  MergeModelJson(m, ParseJson(R"({"pages":[]})"));
  // An empty pages array removes every page, while members the input lacks, such as position, are
  // left as they were.
  EXPECT_TRUE(m.pages.empty());
  EXPECT_EQ(m.position, (std::vector<int32_t>{0, 2}));
}

// A project file that lacks them opens as quernstone with its components, position {0} and the
// flat model on; members that are present override each default.
TEST(ProjectModelTest, ProjectFileOpensWithItsDefaults) {
  struct Case {
    const char* file;
    const char* framework;
    std::vector<std::string> components;
    std::vector<int32_t> position;
    bool flat;
  } cases[] = {
      {"{}", "quernstone", kQuernstoneComponents, {0}, true},
      {R"({"framework":"bootstrap2","frameworkComponents":["grid"]})", "bootstrap2", {"grid"}, {0}, true},
      {R"({"position":[1,0],"useFlatModel":false})", "quernstone", kQuernstoneComponents, {1, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ProjectModel m = ModelFromProjectFile(ParseJson(c.file));
    EXPECT_EQ(m.framework, c.framework);
    EXPECT_EQ(m.frameworkComponents, c.components);
    EXPECT_EQ(m.position, c.position);
    EXPECT_EQ(m.useFlatModel, c.flat);
  }
  ProjectModel m = ModelFromProjectFile(ParseJson(R"({"build_number":"1","app_id":"X","pro_version":false})"));
  EXPECT_EQ(m.build_number, "1");
  // ProjectFileJson writes fixed build_number, app_id and pro_version over what the model holds.
  // The model itself is not changed: its build_number is still "1" after the save.
  const Json::Value saved = ProjectFileJson(m);
  EXPECT_EQ(saved["build_number"].asString(), "2746");
  EXPECT_EQ(saved["app_id"].asString(), "LoomsteadPro");
  EXPECT_TRUE(saved["pro_version"].asBool());
  EXPECT_EQ(m.build_number, "1");
}

// A file the open lets go gives its editor data to the model by moving it:
// the model is the one a kept file gives.
TEST(ProjectModelTest, AFileLetGoGivesTheSameModel) {
  // The files cover an empty object, editor data of odd types (null, a string, an array, a nested
  // object), a plain usedFonts with a layout name, and a top-level array.
  const char* files[] = {
      "{}",
      R"({"classAutoCompletes":{"a":["b"]},"usedFonts":null,"inheritanceMap":"x","baseSelectors":[1],)"
      R"("reverseBaseSelectors":{},"pages":[{"name":"A","html":"h"}]})",
      R"({"usedFonts":{"f":1},"layout_name":"L"})",
      "[]",
  };
  for (const char* text : files) {
    SCOPED_TRACE(text);
    const Json::Value kept = ParseJson(text);
    const ProjectModel fromKept = ModelFromProjectFile(kept);
    const ProjectModel fromLetGo = ModelFromProjectFile(ParseJson(text));
    EXPECT_EQ(WriteJson(ModelToJson(fromLetGo)), WriteJson(ModelToJson(fromKept)));
  }
}

// Path separators, characters not allowed in file names and control characters are removed, while
// dots are kept, so "../../x" gives "....x.html". Only ASCII letters are lowercased, so "Ü" stays.
// A name left empty becomes "page", and ".." keeps its extension, so it never names a dot folder.
TEST(PageFileNameTest, CleansNamesThatWouldLeaveTheFolder) {
  struct Case {
    const char* name;
    const char* file;
  } cases[] = {
      {"Index", "index.html"},
      {"About Us", "about us.html"},
      {"Ünïcode Page", "Ünïcode page.html"},
      {"../../x", "....x.html"},
      {"a\\b/c:d*e?f\"g<h>i|j", "abcdefghij.html"},
      {"tab\there\nnl", "tabherenl.html"},
      {"", "page.html"},
      {"///", "page.html"},
      {"..", "...html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = PageFileName(c.name);
    EXPECT_EQ(file, c.file);
    EXPECT_EQ(file.find('/'), std::string::npos);
  }
  // Two names collide when they give the same file, whether through case or through characters
  // that are dropped.
  EXPECT_TRUE(PageFileNamesCollide("Home", "home"));
  EXPECT_TRUE(PageFileNamesCollide("a/b", "ab"));
  EXPECT_FALSE(PageFileNamesCollide("Home", "Homes"));
}

// A project file can hold page names of any length: the file names fit in
// 255 bytes, stay valid UTF-8, and long names that differ only at their
// end still give two files.
TEST(PageFileNameTest, LongNamesAreCutToFitAndKeptApart) {
  std::string accents;
  // Each é is two bytes, so this name is 600 bytes and must be cut between characters.
  for (int i = 0; i < 300; ++i) accents += "\xc3\xa9";  // é
  const std::string names[] = {std::string(300, 'a') + "1", std::string(300, 'a') + "2", std::string(300, 'A') + "1",
                               accents, std::string(245, 'b'), std::string(250, 'c'), std::string(251, 'c')};
  std::set<std::string> files;
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    const std::string file = PageFileName(name);
    EXPECT_LE(file.size(), 255u);
    EXPECT_EQ(file.substr(file.size() - 5), ".html");
    EXPECT_EQ(PageFileName(name), file);  // the same every time
    files.insert(file);
    // Cut at a character boundary: no lone continuation byte before the hash.
    const size_t dash = file.rfind('-');
    // Only names over 250 bytes are cut and given a dash and a hash; 245 and 250 bytes fit as they
    // are. The byte before the dash must not be a UTF-8 lead byte, which would be left without the
    // continuation byte it needs.
    if (name.size() > 250) {
      ASSERT_NE(dash, std::string::npos);
      EXPECT_NE(static_cast<unsigned char>(file[dash - 1]) & 0xc0, 0xc0u);
    }
  }
  EXPECT_EQ(PageFileName(std::string(250, 'c')), std::string(250, 'c') + ".html");  // fits as it is
  // Seven names give six files because the 'a' and 'A' names ending in "1" lowercase to the same
  // text before the cut.
  EXPECT_EQ(files.size(), 6u);  // "aaa…1" and "AAA…1" are the same page file
  EXPECT_FALSE(PageFileNamesCollide(names[0], names[1]));
  EXPECT_TRUE(PageFileNamesCollide(names[0], names[2]));
}

}  // namespace
