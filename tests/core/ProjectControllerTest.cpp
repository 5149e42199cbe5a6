#include "ProjectTestBus.h"

#include "../interfaces/RawZip.h"
#include "TestEnv.h"
#include "buscodes/ProjectControllerCodes.h"
#include "text/JsonAccess.h"
#include "core/ProjectController.h"
#include "platform/ZipReader.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <dlfcn.h>
#include <fstream>
#include <malloc.h>
#include <thread>

namespace fs = boost::filesystem;
using namespace projecttest;

namespace {
std::atomic<int> g_heapTrims{0};
}  // namespace

// Counts the heap trims of this program, then trims as the C library does.
extern "C" int malloc_trim(size_t pad) noexcept {
  ++g_heapTrims;
  static const auto real = reinterpret_cast<int (*)(size_t)>(::dlsym(RTLD_NEXT, "malloc_trim"));
  return real ? real(pad) : 0;
}

namespace {

using testenv::ReadFile;
using testenv::WriteFile;

// A project file holding project.json with content; "no project.json" makes
// one that holds another file instead.
void WriteArchive(const std::string& path, const std::string& content) {
  rawzip::Write(path, {content == "no project.json" ? rawzip::File("other.json", "{}")
                                                    : rawzip::File("project.json", content)});
}

// The project.json of a project file written by the stand-in below.
std::string ReadArchive(const std::string& path) {
  ZipReader zip;
  std::string out;
  if (zip.Open(path) && !zip.Entries().empty())
    zip.Read(zip.Entries()[0], [&](const char* data, size_t size) {
      out.append(data, size);
      return true;
    });
  return out;
}

// A file-system stand-in on a temporary folder. Its archives hold only
// project.json, which the controller reads from the archive itself; the
// real zip receiver is tested with the controller in the interfaces tests.
struct FakeFiles {
  std::string root = testenv::MakeTempDir("pc");
  bool failZip = false;
  bool failUnzip = false;

  std::string Folder(int id) const {
    switch (id) {
      case 13200:
        return root + "/library";
      case 13201:
        return root + "/work";
      case 13202:
        return root + "/work/compress_folder";
      case 13203:
        return root + "/work/decompress_folder";
      default:
        return std::string();
    }
  }

  bool Answer(int code, const std::string& params, std::string& reply) {
    const Json::Value in = ParseJson(params);
    const std::string path = json::GetString(in, "path");
    Json::Value out(Json::objectValue);
    switch (code) {
      case 13102:
        out["path"] = Folder(json::GetInt(in, "path_id"));
        break;
      case 13106: {
        boost::system::error_code ec;
        fs::remove_all(path, ec);
        out["success"] = !ec;
        break;
      }
      case 13109:
        fs::create_directories(path);
        out["success"] = fs::is_directory(path);
        break;
      case 13110:
        out["sucess"] = fs::exists(path);
        out["content"] = ReadFile(path);
        break;
      case 13112:
        // Nothing but project.json, which stays in the archive.
        if (!failUnzip && fs::exists(json::GetString(in, "zipfile")) &&
            json::GetString(in, "keepInArchive") == "project.json") {
          out["success"] = true;
        } else {
          out["success"] = false;
        }
        break;
      case 13113:
        if (!failZip) WriteArchive(json::GetString(in, "zipfile"), ReadFile(path + "/project.json"));
        out["success"] = !failZip;
        break;
      case 13108: {
        std::string name = fs::path(path).filename().string();
        if (json::GetBool(in, "withoutFileExtension") && name.rfind('.') != std::string::npos)
          name = name.substr(0, name.rfind('.'));
        out["path"] = name;
        break;
      }
      default:
        return false;
    }
    reply = WriteJson(out);
    return true;
  }
};

class ProjectControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bus.Fake(19000);
    bus.Fake(20000);
    bus.Fake(13000, [this](int code, const std::string& p, std::string& r) { return files.Answer(code, p, r); });
    bus.Fake(14000, [this](int, const std::string&, std::string& r) {
      r = pageAnswer;
      return true;
    });
    controller.reset(new ProjectController(bus.Dispatcher()));
    bus.Attach(10000, controller.get());
    WriteFile(files.Folder(13200) + "/editor/layout/index.html", "<html>start</html>");
  }

  Json::Value Send(int code, const std::string& params = std::string()) {
    return ParseJson(bus.Send(10000, code, params));
  }
  bool Changes() { return Send(project::kGetProjectChanges)["changes"].asBool(); }
  std::string Errors() {
    std::string out;
    for (const Sent& s : bus.Log().All())
      if (s.receiver == 19000 && s.code == 19105) out += json::GetString(ParseJson(s.params), "message") + "\n";
    return out;
  }
  std::string NewProject(const std::string& config = "{}") {
    Json::Value p(Json::objectValue);
    p["gridConfig"] = config;
    return bus.Send(10000, project::kNewProjectData, WriteJson(p));
  }
  std::string PathParams(const std::string& path) {
    Json::Value p(Json::objectValue);
    p["path"] = path;
    return WriteJson(p);
  }

  TestBus bus;
  FakeFiles files;
  std::string pageAnswer = "{\"changes\":false}\n";
  std::unique_ptr<ProjectController> controller;
};

TEST_F(ProjectControllerTest, BeforeAnyProjectOnlyThePageReportsChanges) {
  EXPECT_FALSE(Changes());
  Send(project::kSetProjectData, R"({"layout_name":"changed"})");
  EXPECT_FALSE(Changes());
  pageAnswer = "{\"changes\":true}";
  EXPECT_TRUE(Changes());
  pageAnswer = "not json";
  EXPECT_FALSE(Changes());
}

TEST_F(ProjectControllerTest, NewProjectFromEitherPreset) {
  Json::Value m = ParseJson(NewProject(R"({"framework":"bootstrap2"})"));
  EXPECT_EQ(m["framework"].asString(), "bootstrap2");
  EXPECT_EQ(m["gutter"].asDouble(), 32.0);
  EXPECT_EQ(WriteJson(m["breakpoints"]), "[\"480\",\"767\",\"979\",\"1200\"]\n");
  ASSERT_EQ(m["pages"].size(), 1u);
  EXPECT_EQ(m["pages"][0]["name"].asString(), "Index");
  EXPECT_EQ(m["pages"][0]["html"].asString(), "<html>start</html>");
  EXPECT_EQ(WriteJson(m["position"]), "[0]\n");
  EXPECT_EQ(WriteJson(Send(project::kGetProjectSavedState)), "{\"path\":\"\",\"saved\":false}\n");
  EXPECT_EQ(Send(project::kGetProjectName)["projectName"].asString(), "New Project");
  EXPECT_FALSE(Changes());

  // No stored configuration: the empty text gives the quernstone preset.
  m = ParseJson(bus.Send(10000, project::kNewProjectData, "{}"));
  EXPECT_EQ(m["framework"].asString(), "quernstone");
  EXPECT_EQ(m["gutter"].asDouble(), 16.0);
}

TEST_F(ProjectControllerTest, SaveWritesTheFileAndTakesTheSavedCopy) {
  NewProject();
  Send(project::kSetProjectData, R"({"layout_name":"Site","build_number":"1"})");
  EXPECT_TRUE(Changes());
  const std::string file = files.root + "/out/Site.home.wvxp";
  fs::create_directories(files.root + "/out");
  bus.Log().Clear();
  const Json::Value reply = Send(project::kSaveProjectData, PathParams(file));
  EXPECT_EQ(reply["layout_name"].asString(), "Site");
  EXPECT_EQ(Errors(), "");

  const Json::Value written = ParseJson(ReadArchive(file));
  EXPECT_EQ(written["build_number"].asString(), "2746");
  EXPECT_EQ(written["app_id"].asString(), "LoomsteadPro");
  EXPECT_EQ(Send(project::kGetProjectData)["build_number"].asString(), "2746");
  EXPECT_EQ(bus.Log().Last(20120),
            "{\"breakpoints\":[],\"framework\":\"quernstone\",\"gutter\":16.0,\"max_columns\":12.0,"
            "\"mobileFirst\":false,\"useEM\":false}\n");
  EXPECT_EQ(bus.Log().Last(14100), "{\"method\":14238}\n");
  EXPECT_FALSE(Changes());
  EXPECT_TRUE(Send(project::kGetProjectSavedState)["saved"].asBool());
  EXPECT_EQ(Send(project::kGetProjectName)["projectName"].asString(), "Site.home");
}

// The save writes the model text once and answers it: the file must still
// carry this program's identity when the model holds another build's.
TEST_F(ProjectControllerTest, SaveAnswersTheModelAndWritesThisProgramsIdentity) {
  struct Case {
    const char* what;
    const char* identity;
  } cases[] = {
      {"this program's file", R"("app_id":"LoomsteadPro","build_number":"2746","pro_version":true)"},
      {"another build's file", R"("app_id":"Other","build_number":"1","pro_version":false)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string source = files.root + "/source.wvxp";
    WriteArchive(source, std::string(R"({"layout_name":"Site","pages":[{"name":"Home","html":"<p>é \"q\"</p>"}],)") +
                          c.identity + "}");
    const std::string opened = bus.Send(10000, project::kOpenProjectData, PathParams(source));
    ASSERT_NE(opened, "");

    const std::string file = files.root + "/saved.wvxp";
    const std::string reply = bus.Send(10000, project::kSaveProjectData, PathParams(file));
    EXPECT_EQ(reply, opened);
    EXPECT_EQ(reply, bus.Send(10000, project::kGetProjectData));

    Json::Value expected = ParseJson(opened);
    expected["app_id"] = "LoomsteadPro";
    expected["build_number"] = "2746";
    expected["pro_version"] = true;
    EXPECT_EQ(ReadArchive(file), WriteJson(expected));
  }
}

TEST_F(ProjectControllerTest, FailedSaveChangesNeitherPathNorSavedCopy) {
  NewProject();
  const std::string file = files.root + "/first.wvxp";
  Send(project::kSaveProjectData, PathParams(file));
  Send(project::kSetProjectData, R"({"layout_name":"after"})");

  for (int step = 0; step < 2; ++step) {
    SCOPED_TRACE(step == 0 ? "write fails" : "zip fails");
    // project.json cannot be written where a folder of that name stands.
    const std::string staged = files.Folder(13202) + "/project.json";
    boost::system::error_code ec;
    fs::remove_all(staged, ec);
    if (step == 0) fs::create_directories(staged + "/in-the-way");
    files.failZip = step == 1;
    bus.Log().Clear();
    EXPECT_EQ(bus.Send(10000, project::kSaveProjectData, PathParams(files.root + "/second.wvxp")), "");
    EXPECT_NE(Errors(), "");
    EXPECT_EQ(bus.Log().Count(14100), 0);  // the page is not told
    EXPECT_EQ(Send(project::kGetProjectSavedState)["path"].asString(), file);
    EXPECT_TRUE(Changes());
  }

  bus.Log().Clear();
  EXPECT_EQ(bus.Send(10000, project::kSaveProjectData, "{}"), "");
  EXPECT_EQ(Errors(), "Missing \"path\" param on SaveProjectData\n");
  bus.Log().Clear();
  EXPECT_EQ(bus.Send(10000, project::kSaveProjectData, R"({"path":""})"), "");
  EXPECT_NE(Errors(), "");
}

TEST_F(ProjectControllerTest, SavedProjectReopensEqual) {
  Json::Value created = ParseJson(NewProject(R"({"framework":"bootstrap2"})"));
  Send(
      project::kSetProjectData,
      R"({"pages":[{"name":"Index","html":"<p>é</p>","headerContent":"<meta>","pages":[{"name":"About","html":"a"}]}],)"
      R"("position":[0,0],"usedFonts":{"Roboto":[400]},"useFlatModel":false,"slug_id":"s"})");
  const std::string before = bus.Send(10000, project::kGetProjectData);
  const std::string file = files.root + "/site.wvxp";
  Send(project::kSaveProjectData, PathParams(file));
  NewProject();
  const std::string opened = bus.Send(10000, project::kOpenProjectData, PathParams(file));
  EXPECT_EQ(opened, before);
  EXPECT_EQ(bus.Send(10000, project::kGetProjectData), before);
  EXPECT_FALSE(Changes());
  EXPECT_EQ(Send(project::kGetProjectSavedState)["path"].asString(), file);
}

TEST_F(ProjectControllerTest, FailedOpenKeepsTheCurrentProject) {
  NewProject();
  const std::string good = files.root + "/good.wvxp";
  Send(project::kSetProjectData, R"({"layout_name":"Current"})");
  Send(project::kSaveProjectData, PathParams(good));
  const std::string model = bus.Send(10000, project::kGetProjectData);

  // A stale project.json in the extraction folder must not be taken.
  struct Case {
    const char* what;
    const char* content;  // nullptr: no file at all
    bool unzipFails;
    const char* why;
  } cases[] = {
      {"missing file", nullptr, false, ProjectController::kNotFound},
      {"unzip fails", "{}", true, ProjectController::kDamaged},
      {"no project.json", "no project.json", false, ProjectController::kNotProject},
      {"not an object", "[1,2,3]", false, ProjectController::kDamaged},
      {"truncated", "{\"layout_name\":\"x\",\"pages\":[", false, ProjectController::kDamaged},
      {"not json", "PK\x03\x04garbage", false, ProjectController::kDamaged},
      {"no pages", "{\"layout_name\":\"x\",\"pages\":[]}", false, ProjectController::kNoPage},
      {"pages not objects", "{\"layout_name\":\"x\",\"pages\":[1,\"Home\",null]}", false, ProjectController::kNoPage},
      {"pages an object", "{\"layout_name\":\"x\",\"pages\":{\"Home\":{\"name\":\"Home\"}}}", false,
       ProjectController::kNoPage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = files.root + "/bad.wvxp";
    fs::remove(file);
    if (c.content) WriteArchive(file, c.content);
    files.failUnzip = c.unzipFails;
    bus.Log().Clear();
    // The reply says why, for the user.
    EXPECT_EQ(ProjectController::OpenFailure(bus.Send(10000, project::kOpenProjectData, PathParams(file))), c.why);
    EXPECT_NE(Errors(), "");
    EXPECT_EQ(bus.Send(10000, project::kGetProjectData), model);
    EXPECT_EQ(Send(project::kGetProjectSavedState)["path"].asString(), good);
    EXPECT_FALSE(Changes());
  }
  bus.Log().Clear();
  EXPECT_EQ(bus.Send(10000, project::kOpenProjectData, "{\"path\":3}"), "");
  EXPECT_EQ(Errors(), "Missing \"path\" param on OpenProjectData\n");
  bus.Log().Clear();
  EXPECT_EQ(bus.Send(10000, project::kOpenTemplateProjectData, ""), "");
  EXPECT_EQ(Errors(), "Missing \"path\" param on OpenProjectData\n");
}

TEST_F(ProjectControllerTest, TemplateOpensAsNeverSavedProject) {
  const std::string file = files.root + "/template.wvxp";
  WriteArchive(file, R"({"layout_name":"Quick","pages":[{"name":"Home"}]})");
  NewProject();
  const Json::Value m = ParseJson(bus.Send(10000, project::kOpenTemplateProjectData, PathParams(file)));
  EXPECT_EQ(m["layout_name"].asString(), "Quick");
  EXPECT_FALSE(Send(project::kGetProjectSavedState)["saved"].asBool());
  EXPECT_EQ(Send(project::kGetProjectName)["projectName"].asString(), "New Project");
  EXPECT_FALSE(Changes());
  Send(project::kSetProjectData, R"({"pages":[]})");
  EXPECT_TRUE(Changes());
}

TEST_F(ProjectControllerTest, RevertRestoresTheSavedState) {
  const std::string created = NewProject();
  EXPECT_EQ(bus.Send(10000, project::kRevertProjectData), created);
  Send(project::kSetProjectData, R"({"layout_name":"x","pages":[],"gridCss":"a{}"})");
  EXPECT_EQ(bus.Send(10000, project::kRevertProjectData), created);
  EXPECT_EQ(bus.Send(10000, project::kGetProjectData), created);
  Send(project::kSetProjectData, R"({"app_id":"Other","pro_version":false})");
  EXPECT_EQ(bus.Send(10000, project::kGetProjectData), created);
}

// A flow that reads only whether a step worked gets "{}" for it: the model
// is not written for nobody. Failures stay empty; the model is the same.
TEST_F(ProjectControllerTest, BriefCallersGetNoModelText) {
  const std::string file = files.root + "/brief.wvxp";
  const auto brief = [this](int code, const std::string& params) {
    std::string payload = params;
    bus.Dispatcher()->Dispatch(10000, code, payload, true);
    return payload;
  };
  struct Case {
    const char* what;
    int code;
    std::string params;
    std::string reply;
  } cases[] = {
      {"new", project::kNewProjectData, R"({"gridConfig":""})", "{}\n"},
      {"set", project::kSetProjectData, R"({"layout_name":"Brief"})", "{}\n"},
      {"save", project::kSaveProjectData, PathParams(file), "{}\n"},
      {"open", project::kOpenProjectData, PathParams(file), "{}\n"},
      {"open template", project::kOpenTemplateProjectData, PathParams(file), "{}\n"},
      {"revert", project::kRevertProjectData, "", "{}\n"},
      {"open, no file", project::kOpenProjectData, PathParams(files.root + "/none.wvxp"),
       ProjectController::OpenFailedReply(ProjectController::kNotFound)},
      {"save, no path", project::kSaveProjectData, "{}", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(brief(c.code, c.params), c.reply);
    // Whoever reads the model reads it whole.
    EXPECT_EQ(Send(project::kGetProjectData)["layout_name"].asString(),
              c.code == project::kNewProjectData ? "" : "Brief");
  }
}

// Readers of the settings, framework or wireframe ask for the model without
// its pages, the editor after a page event for it without the pages' html;
// each gets every other member as the whole model has it.
TEST_F(ProjectControllerTest, TheModelWithoutItsPagesOrTheirHtmlHoldsAllElse) {
  NewProject(R"({"framework":"bootstrap2"})");
  Send(project::kSetProjectData, R"({"layout_name":"Site","wireframe_file":"w.zip"})");
  Json::Value whole = Send(project::kGetProjectData);
  ASSERT_TRUE(whole.isMember("pages"));
  whole.removeMember("pages");
  EXPECT_EQ(WriteJson(Send(project::kGetProjectData, R"({"pages":false})")), WriteJson(whole));
  EXPECT_TRUE(Send(project::kGetProjectData, R"({"pages":true})").isMember("pages"));

  // The settings: neither the pages nor the data the editor keeps, which
  // may be megabytes.
  Send(project::kSetProjectData, R"({"classAutoCompletes":{"a":"b"},"usedFonts":{"f":1}})");
  Json::Value settings = Send(project::kGetProjectData);
  for (const char* key :
       {"pages", "classAutoCompletes", "usedFonts", "inheritanceMap", "baseSelectors", "reverseBaseSelectors"}) {
    ASSERT_TRUE(settings.isMember(key)) << key;
    settings.removeMember(key);
  }
  EXPECT_EQ(WriteJson(Send(project::kGetProjectData, project::kSettings)), WriteJson(settings));

  // The page tree: every page and member but the pages' html.
  Json::Value tree = Send(project::kGetProjectData);
  for (Json::Value& page : tree["pages"]) {
    page.removeMember("html");
    for (Json::Value& child : page["pages"]) child.removeMember("html");
  }
  EXPECT_EQ(WriteJson(Send(project::kGetProjectData, R"({"html":false})")), WriteJson(tree));
  // The program's page list reads it without the editor's data.
  for (const char* key : {"classAutoCompletes", "usedFonts", "inheritanceMap", "baseSelectors", "reverseBaseSelectors"})
    tree.removeMember(key);
  EXPECT_EQ(WriteJson(Send(project::kGetProjectData, project::kPageTree)), WriteJson(tree));
}

// The change check compares the models again only after a change, and the
// answer follows the content, not the number of changes.
TEST_F(ProjectControllerTest, ChangesFollowTheContent) {
  NewProject();
  EXPECT_FALSE(Changes());
  Send(project::kSetProjectData, R"({"layout_name":"x"})");
  EXPECT_TRUE(Changes());
  EXPECT_TRUE(Changes());
  Send(project::kSetProjectData, R"({"layout_name":""})");
  EXPECT_FALSE(Changes());
  Send(project::kSetProjectData, R"({"layout_name":"y"})");
  Send(project::kSaveProjectData, PathParams(files.root + "/c.wvxp"));
  EXPECT_FALSE(Changes());
  Send(project::kSetProjectData, R"({"layout_name":"z"})");
  EXPECT_TRUE(Changes());
  Send(project::kRevertProjectData);
  EXPECT_FALSE(Changes());
}

// The saved state guards against lost work: the change check and revert
// must read it exactly, also now that it is no second copy of the model.
// An edit anywhere in 800 pages is a change; the edit taken back is none;
// revert gives the saved model back byte for byte, after an open and after
// a save alike.
TEST_F(ProjectControllerTest, TheSavedStateTellsEveryEditAndItsUndo) {
  NewProject(R"({"framework":"bootstrap2"})");
  Json::Value pages(Json::arrayValue);
  for (int i = 0; i < 800; ++i) {
    Json::Value& page = pages.append(Json::Value(Json::objectValue));
    page["name"] = "Page " + std::to_string(i);
    page["html"] = "<p>" + std::string(3000, static_cast<char>('a' + i % 26)) + "</p>";
    page["headerContent"] = "<meta name=\"p\" content=\"" + std::to_string(i) + "\">";
    Json::Value& children = page["pages"] = Json::Value(Json::arrayValue);
    if (i % 100 == 7) {
      Json::Value& child = children.append(Json::Value(Json::objectValue));
      child["name"] = "Child of " + std::to_string(i);
      child["html"] = "<p>child</p>";
      child["headerContent"] = "";
    }
  }
  Json::Value set(Json::objectValue);
  set["pages"] = pages;
  set["layout_name"] = "Eight hundred";
  Send(project::kSetProjectData, WriteJson(set));
  const std::string file = files.root + "/eight-hundred.wvxp";
  const std::string saved = bus.Send(10000, project::kSaveProjectData, PathParams(file));
  ASSERT_NE(saved, "");

  const auto editPage = [&](int i, const char* member, const std::string& value) {
    Json::Value edited = pages;
    edited[i][member] = value;
    Json::Value out(Json::objectValue);
    out["pages"] = edited;
    return WriteJson(out);
  };
  const auto editChild = [&](int i, const char* member, const std::string& value) {
    Json::Value edited = pages;
    edited[i]["pages"][0][member] = value;
    Json::Value out(Json::objectValue);
    out["pages"] = edited;
    return WriteJson(out);
  };
  Json::Value withoutLast = pages;
  Json::Value removed;
  withoutLast.removeIndex(799, &removed);
  const struct {
    const char* what;
    std::string edit;
    std::string undo;
  } cases[] = {
      {"the name of the first page", editPage(0, "name", "First"), WriteJson(set)},
      {"the name of page 400", editPage(400, "name", "Middle"), WriteJson(set)},
      {"the header of the last page", editPage(799, "headerContent", "<meta>"), WriteJson(set)},
      {"the name of a child page", editChild(507, "name", "Moved child"), WriteJson(set)},
      {"the last page removed", "{\"pages\":" + WriteJson(withoutLast) + "}", WriteJson(set)},
      {"the layout name", R"({"layout_name":"Other"})", R"({"layout_name":"Eight hundred"})"},
      {"the breakpoints", R"({"breakpoints":["480","767","979"]})", R"({"breakpoints":["480","767","979","1200"]})"},
      {"the grid", R"({"max_columns":16})", R"({"max_columns":12})"},
  };
  for (const bool afterOpen : {false, true}) {
    if (afterOpen) {
      NewProject();
      ASSERT_EQ(bus.Send(10000, project::kOpenProjectData, PathParams(file)), saved);
    }
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (afterOpen ? ", after the open" : ", after the save"));
      EXPECT_FALSE(Changes());
      Send(project::kSetProjectData, c.edit);
      EXPECT_TRUE(Changes());
      Send(project::kSetProjectData, c.undo);
      EXPECT_FALSE(Changes());
      EXPECT_EQ(bus.Send(10000, project::kGetProjectData), saved);
      // Reverted from the edit: the saved model, byte for byte.
      Send(project::kSetProjectData, c.edit);
      EXPECT_EQ(bus.Send(10000, project::kRevertProjectData), saved);
      EXPECT_FALSE(Changes());
    }
  }
}

// The editor's page files: sub-pages before their page, so a page wins
// over a sub-page of the same file name; the texts go straight into the
// files. The shown page's file is written with the layout, each other one
// when first asked for, and all that are left once the editor asks for
// them all.
TEST_F(ProjectControllerTest, PageFilesAreWrittenWhenShownOrAskedFor) {
  const std::string layout = files.Folder(13201) + "/editor/layout/";
  const auto filesNow = [&]() {
    std::vector<std::string> names;
    boost::system::error_code ec;
    for (fs::directory_iterator it(layout, ec), end; !ec && it != end; it.increment(ec))
      if (fs::is_regular_file(it->path())) names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : " ") + name;
    return out;
  };
  const struct {
    const char* what;
    const char* position;
    std::vector<std::string> asks;  // after {"shown":true}, each a 10114 params
    const char* written;
  } cases[] = {
      {"the shown page alone", "[1]", {}, "..contact.html"},
      {"a shown sub-page", "[0,0]", {}, "about.html"},
      {"the shown page of a file name shared with a sub-page", "[0]", {}, "index.html"},
      {"a page asked for", "[1]", {R"({"names":["Team"]})"}, "..contact.html team.html"},
      {"a name asked for is the last page of its file name", "[1]", {R"({"names":["INDEX"]})"},
       "..contact.html index.html"},
      {"an unknown name", "[1]", {R"({"names":["Nowhere"]})"}, "..contact.html"},
      {"every page", "[1]", {"{}"}, "..contact.html about.html index.html team.html"},
      {"nothing once all were written", "[1]", {"{}", R"({"names":["Team"]})"},
       "..contact.html about.html index.html team.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(layout);
    NewProject();
    Send(project::kSetProjectData,
         std::string(R"({"position":)") + c.position +
             R"(,"pages":[{"name":"Index","html":"i","pages":[{"name":"About","html":"a",)"
             R"("pages":[{"name":"Deep","html":"d"}]},{"name":"INDEX","html":"sub"},{"name":"Team","html":"t"}]},)"
             R"({"name":"../Contact","html":"c\u0000é"}]})");
    EXPECT_TRUE(Send(project::kWriteLayoutPages, R"({"shown":true})")["success"].asBool());
    for (const std::string& ask : c.asks) EXPECT_TRUE(Send(project::kWriteLayoutPages, ask)["success"].asBool());
    EXPECT_EQ(filesNow(), c.written);
    if (fs::exists(layout + "index.html")) EXPECT_EQ(ReadFile(layout + "index.html"), "i");
    if (fs::exists(layout + "..contact.html"))
      EXPECT_EQ(ReadFile(layout + "..contact.html"), std::string("c\0\xC3\xA9", 4));
  }
  // Once all are written, a later edit's file is not written again on ask.
  Send(project::kSetProjectData, R"({"pages":[{"name":"Team","html":"new"}]})");
  Send(project::kWriteLayoutPages, R"({"names":["Team"]})");
  EXPECT_EQ(ReadFile(layout + "team.html"), "t");
  EXPECT_EQ(Errors(), "");
}

// The publish reads the model on a worker thread while the GUI thread
// changes it; run under ThreadSanitizer this shows the guard works.
TEST_F(ProjectControllerTest, ModelReadsFromAnotherThreadAreSafe) {
  NewProject();
  std::thread reader([this] {
    for (int i = 0; i < 300; ++i) {
      std::string payload;
      controller->Receive(project::kGetProjectData, payload);
      ASSERT_EQ(ParseJson(payload)["framework"].asString(), "quernstone");
    }
  });
  for (int i = 0; i < 300; ++i) {
    std::string payload = "{\"layout_name\":\"n" + std::to_string(i) + "\",\"pages\":[{\"name\":\"P\"}]}";
    controller->Receive(project::kSetProjectData, payload);
  }
  reader.join();
}

// The page reads the model back after its edits: a heap trim after each
// write of a model of megabytes held the interface thread for 4 to 58 ms,
// and for 113 to 548 ms on a fragmented heap. Typing never trims.
TEST_F(ProjectControllerTest, TypingInALargeProjectNeverTrimsTheHeap) {
  NewProject();
  Json::Value set(Json::objectValue);
  Json::Value& pages = set["pages"] = Json::Value(Json::arrayValue);
  for (int i = 0; i < 200; ++i) {
    Json::Value page(Json::objectValue);
    page["name"] = "Page " + std::to_string(i);
    page["html"] = "<p>" + std::string(25000, 'a') + "</p>";
    pages.append(page);
  }
  Send(project::kSetProjectData, WriteJson(set));
  ASSERT_GE(bus.Send(10000, project::kGetProjectData).size(), 4u << 20);
  const int before = g_heapTrims;
  std::string typed;
  for (const char key : std::string("typed")) {
    typed += key;
    Json::Value edit(Json::objectValue);
    edit["layout_name"] = typed;
    Send(project::kSetProjectData, WriteJson(edit));
    ASSERT_EQ(Send(project::kGetProjectData)["layout_name"].asString(), typed);
  }
  EXPECT_EQ(g_heapTrims - before, 0);
}

}  // namespace
