// The project flows end to end through the dispatcher: the real project,
// application, new-project, save, open, main-window and file-system
// receivers on a temporary folder; dialogs answer from a script, the page
// and the settings store are small stand-ins.
#include "../core/ProjectTestBus.h"

#include "BoundedChild.h"
#include "TestEnv.h"
#include "Unprivileged.h"
#include "core/AppController.h"
#include "core/BusCall.h"
#include "text/JsonAccess.h"
#include "core/NewProjectController.h"
#include "core/ProjectController.h"
#include "core/ProjectFileBounds.h"
#include "core/ProjectImages.h"
#include "interfaces/IAlerts.h"
#include "interfaces/IFileSystem.h"
#include "interfaces/IMainWindow.h"
#include "interfaces/IOpenProject.h"
#include "interfaces/ISaveActions.h"
#include "interfaces/ZipArchiver.h"
#include "platform/ZipReader.h"
#include "PictureBytes.h"
#include "InlineZerosFile.h"
#include "RawZip.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sys/stat.h>

namespace fs = boost::filesystem;
using namespace projecttest;

namespace {

using testenv::ReadFile;

Json::Value Path(const std::string& p) {
  Json::Value v(Json::objectValue);
  v["path"] = p;
  return v;
}

// Records every dispatch from the bus's trace lines, and every error.
class TraceLogger : public MessageReceiver {
 public:
  explicit TraceLogger(DispatcherManager* d) : MessageReceiver(d) {}
  void Receive(int code, std::string& payload) override {
    // A trace line names its message in its first words, and may carry a
    // whole model of tens of megabytes after them: only its head is read.
    if (code == 19102) {
      static const std::regex kTrace("dispatching message eTypeMessage (\\d+) to Controller (\\d+)");
      const std::string head = payload.substr(0, 256);
      std::smatch m;
      if (std::regex_search(head, m, kTrace)) codes.push_back(std::stoi(m[1]));
    }
    if (code == 19105) errors.push_back(json::GetString(ParseJson(payload), "message"));
  }
  std::vector<int> codes;
  std::vector<std::string> errors;
};

class TestFileSystem : public IFileSystem {
 public:
  TestFileSystem(DispatcherManager* d, const std::string& root) : IFileSystem(d), m_root(root) {}
  std::string OpenFile(const std::string&) override { return SuccessReply(true); }
  std::string OpenURL(const std::string&) override { return SuccessReply(true); }
  std::string PathTo(const std::string& params) override {
    Json::Value out(Json::objectValue);
    switch (json::GetInt(ParseJson(params), "path_id")) {
      case 13200:
        out["path"] = m_root + "/library";
        break;
      case 13201:
        out["path"] = m_root + "/work";
        break;
      case 13202:
        out["path"] = m_root + "/work/compress_folder";
        break;
      case 13203:
        out["path"] = m_root + "/work/decompress_folder";
        break;
      case 13204:
        out["path"] = m_root + "/docs";
        break;
      default:
        out["path"] = "";
        break;
    }
    return WriteJson(out);
  }

 private:
  std::string m_root;
};

// The user's answers to the dialogs.
struct Answers {
  std::string saveChanges = "save";  // save, discard, cancel
  std::string saveAsFile;            // empty: cancel
  std::string needsSave = "save";
  std::string saveBeforeContinue = "save";
  std::string revert = "revert";
  std::string openFile;  // empty: cancel
  bool saveWithoutMissing = false;
};

class ScriptedSaveActions : public ISaveActions {
 public:
  ScriptedSaveActions(DispatcherManager* d, Answers* a) : ISaveActions(d), m_answers(a) {}
  std::string ShowSaveChangesDialog(const std::string&) override {
    const std::string& a = m_answers->saveChanges;
    BusCall(Dispatcher(), a == "save" ? 26000 : 11000, a == "save" ? 26100 : a == "discard" ? 11110 : 11109);
    return "{}";
  }
  std::string ShowSaveAsDialog(const std::string&) override {
    BusCall(Dispatcher(), 10000, 10111);
    if (m_answers->saveAsFile.empty())
      BusCall(Dispatcher(), 11000, 11109);
    else
      BusCall(Dispatcher(), 26000, 26102, Path(m_answers->saveAsFile));
    return "{}";
  }
  std::string ShowNeedsSaveAlert(const std::string&) override {
    if (m_answers->needsSave == "save")
      ShowSaveAsDialog(std::string());
    else
      BusCall(Dispatcher(), 11000, 11109);
    return "{}";
  }
  std::string ShowSaveBeforeContinueDialog(const std::string&) override {
    BusCall(Dispatcher(), m_answers->saveBeforeContinue == "save" ? 26000 : 11000,
            m_answers->saveBeforeContinue == "save" ? 26100 : 11109);
    return "{}";
  }
  std::string ShowRevertDialog(const std::string&) override {
    BusCall(Dispatcher(), m_answers->revert == "revert" ? 26000 : 11000, m_answers->revert == "revert" ? 26109 : 11109);
    return "{}";
  }
  // Records the question as the box words it.
  std::string ShowMissingPicturesDialog(const std::string& params) override {
    asked.push_back(MissingPicturesText(MissingPicturesNamed(params)));
    return m_answers->saveWithoutMissing ? "{\"saveWithout\":true}" : "{\"saveWithout\":false}";
  }
  std::vector<std::string> asked;

 private:
  Answers* m_answers;
};

class ScriptedOpenProject : public IOpenProject {
 public:
  ScriptedOpenProject(DispatcherManager* d, Answers* a) : IOpenProject(d), m_answers(a) {}
  std::string ChooseProjectFile(const std::string&) override {
    if (m_answers->openFile.empty())
      BusCall(Dispatcher(), 11000, 11109);
    else
      BusCall(Dispatcher(), 28000, 28103, Path(m_answers->openFile));
    return std::string();
  }

 private:
  Answers* m_answers;
};

class RecordingMainWindow : public IMainWindow {
 public:
  explicit RecordingMainWindow(DispatcherManager* d) : IMainWindow(d) {}
  std::string QuitApplication(const std::string&) override {
    ++quits;
    return "{}";
  }
  std::string EndCheckUnsavedChanges(const std::string&) override { return "{}"; }
  std::string NoOperation(const std::string&) override { return "{}"; }
  std::string SetPageNameLabel(const std::string&) override { return ""; }
  std::string EnablePagesMenu(const std::string&) override { return ""; }
  std::string ShowProjectChanges(const std::string&) override { return ""; }
  void AddRecentProjectItem(int id, const std::string& name) override { recent.push_back(name); }
  void ClearRecentProjectItems() override { recent.clear(); }
  void SetWindowTitleText(const std::string& text) override { title = text; }
  int quits = 0;
  std::vector<std::string> recent;
  std::string title;
};

class RecordingAlerts : public IAlerts {
 public:
  explicit RecordingAlerts(DispatcherManager* d) : IAlerts(d) {}
  std::string DisplayEditorAlertDialog(const std::string& params) override {
    Alert a;
    if (!ReadAlert(params, a)) return std::string();
    shown.push_back(a.message);
    return "{}";
  }
  std::vector<std::string> shown;
};

// The settings store's recent projects and the publish save alert.
struct FakePreferences {
  struct Recent {
    int id;
    std::string filename, path;
  };
  std::vector<Recent> recent;
  int nextId = 1;
  bool showSaveAlert = true;

  bool Answer(int code, const std::string& params, std::string& reply) {
    const Json::Value in = ParseJson(params);
    Json::Value out(Json::objectValue);
    switch (code) {
      case 20103: {
        const std::string path = json::GetString(in, "path");
        recent.erase(std::remove_if(recent.begin(), recent.end(), [&](const Recent& r) { return r.path == path; }),
                     recent.end());
        recent.insert(recent.begin(), {nextId++, json::GetString(in, "filename"), path});
        break;
      }
      case 20104: {
        Json::Value list(Json::arrayValue);
        for (const Recent& r : recent) {
          Json::Value e(Json::objectValue);
          e["id"] = r.id;
          e["filename"] = r.filename;
          e["path"] = r.path;
          list.append(e);
        }
        out["recent_projects"] = list;
        break;
      }
      case 20105: {
        const int id = json::GetInt(in, "id");
        recent.erase(std::remove_if(recent.begin(), recent.end(), [&](const Recent& r) { return r.id == id; }),
                     recent.end());
        break;
      }
      case 20106:
        for (const Recent& r : recent) {
          if (r.id == json::GetInt(in, "id")) {
            out["filename"] = r.filename;
            out["path"] = r.path;
          }
        }
        break;
      case 20113:
        showSaveAlert = json::GetBool(in, "show_save_alert");
        break;
      case 20114:
        out["show_save_alert"] = showSaveAlert;
        break;
      default:
        reply = "{}";
        return true;
    }
    reply = WriteJson(out);
    return true;
  }
};

class ProjectFlowTest : public ::testing::Test {
 protected:
  void SetUp() override { Build(testenv::MakeTempDir("flow")); }

  // The receivers on the folder given as the temporary root.
  void Build(const std::string& folder) {
    root = folder;
    fs::create_directories(root + "/library/editor/layout");
    std::ofstream(root + "/library/editor/layout/index.html") << "<html>starter</html>";
    fs::create_directories(root + "/docs");

    DispatcherManager* d = bus.Dispatcher();
    logger.reset(new TraceLogger(d));
    bus.Attach(19000, logger.get());
    files.reset(new TestFileSystem(d, root));
    bus.Attach(13000, files.get());
    bus.Fake(20000, [this](int c, const std::string& p, std::string& r) { return prefs.Answer(c, p, r); });
    project.reset(new ProjectController(d));
    bus.Attach(10000, project.get());
    newProject.reset(new NewProjectController(d));
    bus.Attach(27000, newProject.get());
    alerts.reset(new RecordingAlerts(d));
    bus.Attach(17000, alerts.get());
    app.reset(new AppController(d));
    bus.Attach(11000, app.get());
    bus.Fake(14000, [this](int code, const std::string& p, std::string& r) { return Page(code, p, r); });
    bus.Fake(18000, Replies({{18100, ""}, {18102, ""}}));
    mainWindow.reset(new RecordingMainWindow(d));
    bus.Attach(22000, mainWindow.get());
    bus.Fake(23000, Replies({{23105, "{}"}, {23106, "{}"}}));
    bus.Fake(24000, Replies({{24100, ""}, {24102, "{}"}}));
    saveActions.reset(new ScriptedSaveActions(d, &answers));
    bus.Attach(26000, saveActions.get());
    bus.Fake(29000, Replies({{29105, ""}}));
    openProject.reset(new ScriptedOpenProject(d, &answers));
    bus.Attach(28000, openProject.get());

    bus.Send(27000, 27102, R"({"framework":"bootstrap2"})");
    bus.Send(27000, 27101);
  }

  // The page: answers the change queries and hands the model back as it
  // holds it (with the page's own edits applied). Asked without the model,
  // 14201 tells whether an edit was not handed over yet.
  bool Page(int code, const std::string& params, std::string& reply) {
    if (code != 14100) {
      reply = "";
      return true;
    }
    const Json::Value envelope = ParseJson(params);
    const int method = json::GetInt(envelope, "method");
    pageMethods.push_back(method);
    if (method == 14237) {
      reply = pageChanges ? "{\"changes\":true}" : "{\"changes\":false}";
    } else if (method == 14201 && !json::HasMember(envelope, "params")) {
      reply = pageUnanswered ? "{\"changes\":true}" : "{\"changes\":false}";
    } else if (method == 14201) {
      ++modelTrips;
      pageUnanswered = false;
      Json::Value model = ParseJson(json::GetString(envelope, "params"));
      for (const std::string& key : pageEdits.getMemberNames()) model[key] = pageEdits[key];
      reply = WriteJson(model);
    } else {
      reply = "";
    }
    return true;
  }

  int Action() { return json::GetInt(ParseJson(bus.Send(11000, 11116)), "currentaction"); }
  Json::Value Model() { return ParseJson(bus.Send(10000, 10100)); }
  std::string SavedPath() { return json::GetString(ParseJson(bus.Send(10000, 10104)), "path"); }
  void Edit(const std::string& layoutName) {
    pageEdits["layout_name"] = layoutName;
    pageUnanswered = true;
    bus.Send(11000, 11111);
  }
  // The dialog and step codes seen since the last call.
  std::vector<int> Seen() {
    // 10102 and 10107 stand for the save and the open themselves.
    static const std::set<int> kShown = {10102, 10107, 26103, 26104, 26105, 26107, 26108, 26109, 28103,
                                         28106, 22102, 22103, 23105, 23106, 24102, 24100, 17100, 27101};
    std::vector<int> out;
    for (int c : logger->codes)
      if (kShown.count(c)) out.push_back(c);
    logger->codes.clear();
    return out;
  }

  TestBus bus;
  std::string root;
  Answers answers;
  FakePreferences prefs;
  bool pageChanges = false;
  bool pageUnanswered = false;
  int modelTrips = 0;  // 14201 with the model
  Json::Value pageEdits{Json::objectValue};
  std::vector<int> pageMethods;
  std::unique_ptr<TraceLogger> logger;
  std::unique_ptr<TestFileSystem> files;
  std::unique_ptr<ProjectController> project;
  std::unique_ptr<NewProjectController> newProject;
  std::unique_ptr<RecordingAlerts> alerts;
  std::unique_ptr<AppController> app;
  std::unique_ptr<RecordingMainWindow> mainWindow;
  std::unique_ptr<ScriptedSaveActions> saveActions;
  std::unique_ptr<ScriptedOpenProject> openProject;
};

TEST_F(ProjectFlowTest, SaveChangeSaveAsRevertAndOpenCycle) {
  EXPECT_EQ(mainWindow->title, "Loomstead Pro - New Project");
  EXPECT_TRUE(fs::exists(root + "/work/editor/layout/index.html"));

  // Save on a never saved project asks for a file; the extension is made .wvxp.
  answers.saveAsFile = root + "/docs/site.txt";
  Edit("My Site");
  bus.Send(11000, 11100);
  const std::string file = root + "/docs/site.wvxp";
  EXPECT_EQ(SavedPath(), file);
  EXPECT_EQ(mainWindow->title, "Loomstead Pro - site.wvxp");
  EXPECT_EQ(mainWindow->recent, (std::vector<std::string>{"site.wvxp"}));
  EXPECT_EQ(Action(), 11200);
  EXPECT_TRUE(ZipArchiver().Unzip(file, root + "/check"));
  const Json::Value saved = ParseJson(ReadFile(root + "/check/project.json"));
  EXPECT_EQ(saved["layout_name"].asString(), "My Site");
  EXPECT_EQ(saved["build_number"].asString(), "2746");

  // A change, then the unsaved-changes check sees it.
  Edit("Changed");
  EXPECT_TRUE(json::GetBool(ParseJson(bus.Send(10000, 10103)), "changes"));

  // Save again goes to the known file without a dialog.
  Seen();
  bus.Send(11000, 11100);
  EXPECT_EQ(Seen(), (std::vector<int>{10102}));  // no dialog
  EXPECT_FALSE(json::GetBool(ParseJson(bus.Send(10000, 10103)), "changes"));

  // Save As another file.
  answers.saveAsFile = root + "/docs/copy.wvxp";
  bus.Send(11000, 11101);
  EXPECT_EQ(SavedPath(), root + "/docs/copy.wvxp");
  EXPECT_EQ(mainWindow->recent, (std::vector<std::string>{"copy.wvxp", "site.wvxp"}));

  // Revert to saved.
  Edit("Unsaved edit");
  pageEdits = Json::Value(Json::objectValue);
  bus.Send(11000, 11106);
  EXPECT_EQ(Model()["layout_name"].asString(), "Changed");
  EXPECT_EQ(Action(), 11200);

  // Open the first file from the open dialog.
  answers.openFile = file;
  bus.Send(11000, 11104);
  EXPECT_EQ(Model()["layout_name"].asString(), "Changed");  // site.wvxp was saved with "Changed"
  EXPECT_EQ(SavedPath(), file);
  EXPECT_EQ(mainWindow->title, "Loomstead Pro - site.wvxp");
  EXPECT_EQ(Action(), 11200);
  EXPECT_TRUE(logger->errors.empty()) << logger->errors.front();
}

// Each action from its begin message to its end, with the user's answer.
TEST_F(ProjectFlowTest, ActionFlowsTable) {
  const std::string existing = root + "/docs/existing.wvxp";
  answers.saveAsFile = existing;
  bus.Send(11000, 11100);  // a saved project to start from

  struct Case {
    const char* what;
    int begin;
    std::string params;
    bool changes;
    std::function<void(Answers&)> answer;
    std::vector<int> seen;
    int finalAction;
  } cases[] = {
      {"save without changes", 11100, "", false, [](Answers&) {}, {10102}, 11200},
      {"new project, no changes", 11102, "", false, [](Answers&) {}, {27101}, 11200},
      {"new project, cancel", 11102, "", true, [](Answers& a) { a.saveChanges = "cancel"; }, {26103}, 11200},
      {"new project, discard", 11102, "", true, [](Answers& a) { a.saveChanges = "discard"; }, {26103, 27101}, 11200},
      {"new project, save", 11102, "", true, [](Answers&) {}, {26103, 10102, 27101}, 11200},
      {"open, cancel dialog", 11104, "", false, [](Answers& a) { a.openFile.clear(); }, {28106}, 11200},
      {"quit, cancel", 11113, "", true, [](Answers& a) { a.saveChanges = "cancel"; }, {26103}, 11200},
      {"quit, save", 11113, "", true, [](Answers&) {}, {26103, 10102, 22102}, 11200},
      {"quit, no changes", 11113, "", false, [](Answers&) {}, {22102}, 11200},
      {"check unsaved", 11114, "", false, [](Answers&) {}, {22103}, 11200},
      {"revert, cancel", 11106, "", true, [](Answers& a) { a.revert = "cancel"; }, {26108}, 11200},
      {"publish, no changes", 11107, "", false, [](Answers&) {}, {23105}, 11208},
      {"publish, changes, ask, cancel",
       11107,
       "",
       true,
       [](Answers& a) { a.saveBeforeContinue = "cancel"; },
       {26107},
       11200},
      {"export, changes, ask, save", 11108, "", true, [](Answers&) {}, {26107, 10102, 24102}, 11210},
      {"file handed over, no changes", 11115, "", false, [](Answers&) {}, {10107}, 11200},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    answers = Answers();
    answers.saveAsFile = existing;
    answers.openFile = existing;
    c.answer(answers);
    bus.Send(10000, 10106, "{\"gridConfig\":\"\"}");
    bus.Send(10000, 10107, WriteJson(Path(existing)));  // back to the saved project, no changes
    pageChanges = c.changes;
    pageUnanswered = c.changes;
    modelTrips = 0;
    if (c.begin == 11115) c.params = WriteJson(Path(existing));
    Seen();
    bus.Send(11000, c.begin, c.params);
    pageChanges = false;
    EXPECT_EQ(Seen(), c.seen);
    // The page's model crosses once where the page changed, never otherwise.
    EXPECT_EQ(modelTrips, c.changes ? 1 : 0);
    EXPECT_EQ(Action(), c.finalAction);
    bus.Send(11000, 11109);
  }
  EXPECT_EQ(mainWindow->quits, 2);
}

TEST_F(ProjectFlowTest, PublishOnNeverSavedProjectAsksToSaveFirst) {
  answers.saveAsFile = root + "/docs/pub.wvxp";
  Seen();
  bus.Send(11000, 11107);
  EXPECT_EQ(Seen(), (std::vector<int>{26105, 10102, 23105}));
  EXPECT_EQ(Action(), 11208);
  bus.Send(11000, 11109);

  // With the alert turned off a changed, saved project is saved silently.
  prefs.showSaveAlert = false;
  pageChanges = true;
  bus.Send(11000, 11107);
  pageChanges = false;
  EXPECT_EQ(Seen(), (std::vector<int>{10102, 23105}));
}

TEST_F(ProjectFlowTest, FailedSaveTellsTheUserAndNeverQuits) {
  const std::string file = root + "/docs/keep.wvxp";
  answers.saveAsFile = file;
  bus.Send(11000, 11100);
  const std::string old = ReadFile(file);
  ASSERT_FALSE(old.empty());

  // Save As into a "folder" that is a file: the file and the system's
  // reason are named.
  std::ofstream(root + "/blocked") << "not a folder";
  answers.saveAsFile = root + "/blocked/x.wvxp";
  bus.Send(11000, 11101);
  EXPECT_EQ(alerts->shown, (std::vector<std::string>{"The project could not be saved to \"" + root +
                                                     "/blocked/x.wvxp\": " + std::strerror(ENOTDIR) + "."}));
  EXPECT_EQ(SavedPath(), file);
  EXPECT_EQ(mainWindow->title, "Loomstead Pro - keep.wvxp");
  EXPECT_EQ(Action(), 11200);

  // Quit with changes and Save onto a read-only folder (not for root, who
  // may write anywhere): the program stays and the old file is whole.
  fs::permissions(root + "/docs", fs::owner_read | fs::owner_exe);
  if (::access((root + "/docs").c_str(), W_OK) != 0) {
    pageChanges = true;
    bus.Send(11000, 11113);
    pageChanges = false;
    EXPECT_EQ(mainWindow->quits, 0);
    EXPECT_EQ(Action(), 11200);
    EXPECT_EQ(ReadFile(file), old);
  }
  fs::permissions(root + "/docs", fs::owner_all);

  // Quit where the project file became a folder: the write is refused.
  fs::remove(file);
  fs::create_directories(file);
  alerts->shown.clear();
  pageChanges = true;
  bus.Send(11000, 11113);
  pageChanges = false;
  EXPECT_EQ(mainWindow->quits, 0);
  EXPECT_EQ(Action(), 11200);
  EXPECT_EQ(alerts->shown, (std::vector<std::string>{"The project could not be saved to \"" + file +
                                                     "\": " + std::strerror(EISDIR) + "."}));
  fs::remove(file);
}

// The pictures in images/ of a project file, by file name, and its pages'
// html.
struct SavedProject {
  std::map<std::string, std::string> pictures;
  std::string layoutName;
  std::string html;
};

SavedProject ReadProject(const std::string& file) {
  SavedProject out;
  const std::string folder = testenv::MakeTempDir("saved");
  EXPECT_TRUE(ZipArchiver().Unzip(file, folder)) << file;
  boost::system::error_code ec;
  for (fs::directory_iterator it(folder + "/images", ec), end; !ec && it != end; it.increment(ec))
    out.pictures[it->path().filename().string()] = ReadFile(it->path().string());
  const Json::Value model = ParseJson(ReadFile(folder + "/project.json"));
  out.layoutName = json::GetString(model, "layout_name");
  out.html = json::GetString(model["pages"][0], "html");
  return out;
}

// Projects that older builds saved, and hand-made ones, that could never be
// saved again (a picture named but not held, an address only in text) or
// lost pictures they held at the first save (beyond the limits, a name
// spelled another way). Each is opened, edited and saved with Save and with
// Save As: the save is done, holds the edit and every picture the opened
// file held, as a file of the same bytes or inline as it came.
TEST_F(ProjectFlowTest, EveryOpenedProjectSavesWithEveryPictureItHeld) {
  const std::string absent = "images/" + std::string(64, 'e') + ".png";
  const std::string png = picturetest::Png(20, 20, 300, 51);
  const std::string jpeg = picturetest::Jpeg(64, 48, 300, 52);
  const std::string huge = picturetest::Png(30000, 30000, 300, 53);
  std::string big = picturetest::Jpeg(640, 480, 0, 54);
  big.resize(ProjectImages::kMaxBytes + 1);
  std::string upperHash = picturetest::PictureName(png, "png");
  std::transform(upperHash.begin(), upperHash.end() - 4, upperHash.begin(), ::toupper);
  const auto img = [](const std::string& src) { return "<img src=\"" + src + "\">"; };
  struct Case {
    const char* what;
    std::string html;
    std::map<std::string, std::string> pictures;  // images/ of the file
  };
  const std::string bigName = picturetest::PictureName(big, "jpg");
  const std::string hugeName = picturetest::PictureName(huge, "png");
  const Case cases[] = {
      {"a page naming a picture its file lacks", img(absent), {}},
      {"an address only in a paragraph", "<p>" + absent + "</p>", {}},
      {"an address only in a comment", "<!-- " + img(absent) + " -->", {}},
      {"an address only in a script string", "<script>var s = \"" + absent + "\";</script>", {}},
      {"an address only in a link", "<a href=\"" + absent + "\">photo</a>", {}},
      {"beyond the limits inline", img("data:image/png;base64," + picturetest::Base64(huge)), {}},
      {"beyond the limits in images/", img("images/" + hugeName) + img("images/" + bigName),
       {{hugeName, huge}, {bigName, big}}},
      {".PNG", img("images/" + picturetest::PictureName(png, "PNG")), {{picturetest::PictureName(png, "PNG"), png}}},
      {".jpeg", img("images/" + picturetest::PictureName(jpeg, "jpeg")),
       {{picturetest::PictureName(jpeg, "jpeg"), jpeg}}},
      {"a hash in capitals", img("images/" + upperHash), {{upperHash, png}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++n;
    const std::string folder = testenv::MakeTempDir("older");
    Json::Value file(Json::objectValue);
    file["framework"] = "quernstone";
    file["pages"] = ParseJson(R"([{"name":"Index","headerContent":""}])");
    file["pages"][0]["html"] = c.html;
    testenv::WriteFile(folder + "/project.json", WriteJson(file));
    for (const auto& picture : c.pictures) testenv::WriteFile(folder + "/images/" + picture.first, picture.second);
    const std::string path = root + "/docs/older" + std::to_string(n) + ".wvxp";
    ASSERT_TRUE(ZipArchiver().Zip(path, folder));

    // Each row on its own: what an earlier row left unsaved is discarded.
    answers.saveChanges = "discard";
    answers.openFile = path;
    bus.Send(11000, 11104);
    answers.saveChanges = "save";
    ASSERT_EQ(SavedPath(), path);
    alerts->shown.clear();
    saveActions->asked.clear();
    for (const std::string& target : {path, root + "/docs/older" + std::to_string(n) + "-as.wvxp"}) {
      SCOPED_TRACE(target);
      const std::string edit = std::string("Edited ") + c.what;
      Edit(edit);
      if (target == path) {
        bus.Send(11000, 11100);
      } else {
        answers.saveAsFile = target;
        bus.Send(11000, 11101);
      }
      EXPECT_TRUE(alerts->shown.empty()) << alerts->shown.front();
      EXPECT_TRUE(saveActions->asked.empty());
      EXPECT_EQ(SavedPath(), target);
      EXPECT_EQ(Action(), 11200);
      const SavedProject saved = ReadProject(target);
      EXPECT_EQ(saved.layoutName, edit);
      EXPECT_EQ(saved.html, c.html);
      EXPECT_TRUE(saved.pictures == c.pictures) << saved.pictures.size() << " pictures";
    }
  }
}

// A picture added since the open and then gone from the working folder,
// with no file holding it: the save asks, naming a few and counting the
// rest. Cancel keeps the old file whole and the program running; saving
// without them saves, and File > Exit then quits.
TEST_F(ProjectFlowTest, APictureGoneFromEverywhereMakesTheSaveAsk) {
  const std::string file = root + "/docs/keep.wvxp";
  answers.saveAsFile = file;
  Edit("Kept");
  bus.Send(11000, 11100);
  const std::string old = ReadFile(file);
  ASSERT_FALSE(old.empty());

  std::string html;
  std::vector<std::string> names;
  for (unsigned seed = 60; seed < 67; ++seed) {
    Json::Value picture(Json::objectValue);
    picture["data"] = picturetest::Base64(picturetest::Png(16, 16, 100, seed));
    const std::string src = json::GetString(ParseJson(bus.Send(10000, 10113, WriteJson(picture))), "src");
    ASSERT_FALSE(src.empty());
    html += "<img src=\"" + src + "\">";
    names.push_back(src);
    fs::remove(root + "/work/editor/layout/" + src);
  }
  std::sort(names.begin(), names.end());
  Json::Value pages = ParseJson("[{\"name\":\"Index\"}]");
  pages[0]["html"] = html;
  pageEdits["pages"] = pages;
  pageUnanswered = true;
  std::string question = "7 pictures that were added to this project are no longer in the program's working folder, "
                         "nor in the project file, so they cannot be saved with the project:\n";
  for (size_t i = 0; i < 5; ++i) question += "\n\u2022 " + names[i].substr(0, 19) + "\u2026.png";
  question += "\nand 2 more.";

  // Save, and File > Exit with Save, each cancelled at the question.
  for (int begin : {11100, 11113}) {
    SCOPED_TRACE(begin);
    saveActions->asked.clear();
    pageChanges = true;
    bus.Send(11000, begin);
    pageChanges = false;
    EXPECT_EQ(saveActions->asked, std::vector<std::string>{question});
    EXPECT_EQ(ReadFile(file), old);
    EXPECT_EQ(mainWindow->quits, 0);
    EXPECT_EQ(Action(), 11200);
    EXPECT_TRUE(alerts->shown.empty()) << alerts->shown.front();
  }

  // Saved without them, then the quit goes on.
  answers.saveWithoutMissing = true;
  saveActions->asked.clear();
  pageChanges = true;
  bus.Send(11000, 11113);
  pageChanges = false;
  EXPECT_EQ(saveActions->asked.size(), 1u);
  EXPECT_EQ(mainWindow->quits, 1);
  const SavedProject saved = ReadProject(file);
  EXPECT_EQ(saved.html, html) << "the page keeps their addresses";
  EXPECT_TRUE(saved.pictures.empty());
  // Asked about once: the next save goes on without a word.
  saveActions->asked.clear();
  bus.Send(11000, 11100);
  EXPECT_TRUE(saveActions->asked.empty());
  EXPECT_TRUE(alerts->shown.empty()) << alerts->shown.front();
}

// The question named a picture the user chose as "photo2.jpg" by its file's
// hash: it names each picture by the name of the file it was chosen from,
// where the add was told one, and by its address where not.
TEST_F(ProjectFlowTest, TheSaveNamesAGonePictureByTheNameItWasChosenBy) {
  const std::string file = root + "/docs/named.wvxp";
  answers.saveAsFile = file;
  Edit("Named");
  bus.Send(11000, 11100);
  ASSERT_FALSE(ReadFile(file).empty());

  const struct {
    unsigned seed;
    const char* name;  // null: none given
  } chosen[] = {{70, "photo2.jpg"}, {71, nullptr}, {72, "Logo \"final\" <b>.png"}};
  std::string html, unnamed;
  for (const auto& c : chosen) {
    Json::Value picture(Json::objectValue);
    picture["data"] = picturetest::Base64(picturetest::Png(16, 16, 100, c.seed));
    if (c.name) picture["name"] = c.name;
    const std::string src = json::GetString(ParseJson(bus.Send(10000, 10113, WriteJson(picture))), "src");
    ASSERT_FALSE(src.empty());
    html += "<img src=\"" + src + "\">";
    if (!c.name) unnamed = src;
    fs::remove(root + "/work/editor/layout/" + src);
  }
  Json::Value pages = ParseJson("[{\"name\":\"Index\"}]");
  pages[0]["html"] = html;
  pageEdits["pages"] = pages;
  pageUnanswered = true;
  saveActions->asked.clear();
  pageChanges = true;
  bus.Send(11000, 11100);
  pageChanges = false;
  ASSERT_EQ(saveActions->asked.size(), 1u);
  const std::string& question = saveActions->asked.front();
  EXPECT_NE(question.find("\u2022 photo2.jpg"), std::string::npos) << question;
  EXPECT_NE(question.find("\u2022 Logo \"final\" <b>.png"), std::string::npos) << question;
  EXPECT_NE(question.find("\u2022 " + unnamed.substr(0, 19) + "\u2026.png"), std::string::npos) << question;
  EXPECT_EQ(Action(), 11200);
}

// The working folder is the program's own. A project saved into its staging
// folder took the save's own temporary file into the next archive; one in its
// extraction folder was gone at the next open, and anywhere in it at the next
// start. Such a target is refused with a message, also when a link or ".."
// leads there, and the project keeps its file.
TEST_F(ProjectFlowTest, ASaveIntoTheWorkingFolderIsRefused) {
  const std::string file = root + "/docs/keep.wvxp";
  answers.saveAsFile = file;
  Edit("Kept");
  bus.Send(11000, 11100);
  ASSERT_EQ(SavedPath(), file);
  const std::string old = ReadFile(file);
  const std::string work = root + "/work";
  fs::create_directories(work + "/compress_folder");
  fs::create_directories(work + "/decompress_folder");
  fs::create_directory_symlink(work, root + "/docs/cache");
  const std::string targets[] = {
      work + "/compress_folder/x.wvxp",  work + "/decompress_folder/x.wvxp",
      work + "/x.wvxp",                  root + "/docs/../work/compress_folder/x.wvxp",
      root + "/docs/cache/x.wvxp",       root + "/docs/cache/compress_folder/x.wvxp",
  };
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    alerts->shown.clear();
    Edit("Elsewhere");
    answers.saveAsFile = target;
    bus.Send(11000, 11101);
    EXPECT_EQ(alerts->shown, (std::vector<std::string>{
                                 "The project could not be saved: \"" + target +
                                 "\" is inside the program's working folder, which is emptied at every start. Use "
                                 "Save As to save the project in another folder."}));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(SavedPath(), file);
    EXPECT_EQ(mainWindow->title, "Loomstead Pro - keep.wvxp");
    EXPECT_EQ(Action(), 11200);
  }
  EXPECT_EQ(ReadFile(file), old);
  // Beside the link, outside the working folder, the save is done.
  alerts->shown.clear();
  answers.saveAsFile = root + "/docs/cached.wvxp";
  bus.Send(11000, 11101);
  EXPECT_TRUE(alerts->shown.empty());
  EXPECT_EQ(SavedPath(), root + "/docs/cached.wvxp");
}

// An open that left pictures out (refused, or missing from the file) told
// only the log, which writes nothing at the usual level: the user saw
// missing photos without a word. Every way of opening shows one box.
TEST_F(ProjectFlowTest, PicturesAnOpenLeavesOutAreNamedInOneBox) {
  const std::string png = picturetest::Png(30, 30, 500, 41);
  const std::string posing = picturetest::PictureName(png, "jpg");  // a png named as a jpeg
  const std::string clean = picturetest::PictureName(png, "png");
  const auto archive = [&](const std::string& file, const std::string& name) {
    const std::string folder = testenv::MakeTempDir("received");
    fs::create_directories(folder + "/images");
    std::ofstream(folder + "/project.json")
        << R"({"layout_name":"Received","pages":[{"name":"Home","html":"<img src=\"images/)" << name << R"(\">"}]})";
    std::ofstream(folder + "/images/" + name, std::ios::binary) << png;
    ASSERT_TRUE(ZipArchiver().Zip(file, folder)) << file;
  };
  const std::string hostile = root + "/docs/received.wvxp";
  const std::string fine = root + "/docs/fine.wvxp";
  archive(hostile, posing);
  archive(fine, clean);
  fs::create_directories(root + "/library/templates");
  const std::string expected = "A picture of this project was left out and shows as missing:\n\n\u2022 images/" +
                               posing.substr(0, 12) + "\u2026.jpg: It is a picture of the kind png, not jpg.";

  struct Case {
    const char* how;
    std::function<void(const std::string& file)> open;
  } cases[] = {
      {"File > Open",
       [&](const std::string& file) {
         answers.openFile = file;
         bus.Send(11000, 11104);
       }},
      {"Open Recent",
       [&](const std::string& file) {
         Json::Value entry = Path(file);
         entry["filename"] = fs::path(file).filename().string();
         bus.Send(20000, 20103, WriteJson(entry));
         bus.Send(11000, 11105, "{\"id\":" + std::to_string(prefs.recent.front().id) + "}");
       }},
      {"handed over", [&](const std::string& file) { bus.Send(11000, 11115, WriteJson(Path(file))); }},
      {"quick-start template",
       [&](const std::string& file) {
         fs::copy_file(file, root + "/library/templates/wvx-quickstarter.wvxp", fs::copy_options::overwrite_existing);
         bus.Send(28000, 28107);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    for (const std::string& file : {hostile, fine}) {
      SCOPED_TRACE(file);
      bus.Send(27000, 27101);
      alerts->shown.clear();
      c.open(file);
      EXPECT_EQ(Model()["layout_name"].asString(), "Received");
      EXPECT_EQ(Action(), 11200);
      if (file == hostile) {
        EXPECT_EQ(alerts->shown, std::vector<std::string>{expected});
      } else {
        EXPECT_TRUE(alerts->shown.empty()) << alerts->shown.front();
      }
    }
  }
}

// A project may name hundreds of pictures: the box names a handful, with the
// reason of each, and counts the rest.
TEST_F(ProjectFlowTest, TheBoxOfLeftOutPicturesNamesAFewAndCountsTheRest) {
  const std::string png = picturetest::Png(30, 30, 500, 42);
  const std::string other = picturetest::Png(30, 30, 500, 43);
  const std::string named = picturetest::PictureName(png, "png");  // holding the other bytes
  std::string html = "<img src=\"images/" + named + "\">";
  for (char c = 'a'; c <= 'f'; ++c) html += "<img src=\"images/" + std::string(64, c) + ".png\">";
  const std::string folder = testenv::MakeTempDir("many");
  fs::create_directories(folder + "/images");
  Json::Value file(Json::objectValue);
  file["pages"] = ParseJson(R"([{"name":"Home"}])");
  file["pages"][0]["html"] = html;
  std::ofstream(folder + "/project.json") << WriteJson(file);
  std::ofstream(folder + "/images/" + named, std::ios::binary) << other;
  const std::string path = root + "/docs/many.wvxp";
  ASSERT_TRUE(ZipArchiver().Zip(path, folder));

  bus.Send(11000, 11115, WriteJson(Path(path)));
  std::string expected = "7 pictures of this project were left out and show as missing:\n\n\u2022 images/" +
                         named.substr(0, 12) + "\u2026.png: Its bytes are not the picture its name stands for.";
  for (const char* letters : {"aaaaaaaaaaaa", "bbbbbbbbbbbb", "cccccccccccc", "dddddddddddd"})
    expected += "\n\u2022 images/" + std::string(letters) + "\u2026.png: The project file does not hold it.";
  expected += "\nand 2 more.";
  EXPECT_EQ(alerts->shown, std::vector<std::string>{expected});
}

// A project file whose page shows the pictures given, its images/ holding
// the bytes given under each name.
void WriteProjectFile(const std::string& file, const std::string& html,
                      const std::map<std::string, std::string>& pictures) {
  const std::string folder = testenv::MakeTempDir("made");
  Json::Value model(Json::objectValue);
  model["framework"] = "quernstone";
  model["pages"] = ParseJson(R"([{"name":"Index","headerContent":""}])");
  model["pages"][0]["html"] = html;
  testenv::WriteFile(folder + "/project.json", WriteJson(model));
  for (const auto& picture : pictures) testenv::WriteFile(folder + "/images/" + picture.first, picture.second);
  ASSERT_TRUE(ZipArchiver().Zip(file, folder));
  fs::remove_all(folder);
}

// A picture the open did not take in (here a name spelled another way) was
// carried from the opened file into each save: once that file was moved,
// deleted, replaced or saved without it, the next save dropped the picture
// with a log line only. It now stays with the project until the project is
// closed: each row's save holds its bytes as they came, or, where it truly
// is gone, asks.
TEST_F(ProjectFlowTest, APictureTheOpenLeftAsItCameStaysUntilTheProjectIsClosed) {
  const std::string kept = picturetest::Png(24, 24, 300, 71);
  const std::string plain = picturetest::Png(24, 24, 300, 72);
  const std::string impostor = picturetest::Png(24, 24, 300, 73);
  const std::string keptName = picturetest::PictureName(kept, "PNG");
  const std::string plainName = picturetest::PictureName(plain, "png");
  const auto img = [](const std::string& name) { return "<img src=\"images/" + name + "\">"; };
  const std::string both = img(keptName) + img(plainName);
  const auto showPage = [&](const std::string& html) {
    Json::Value pages = ParseJson(R"([{"name":"Index","headerContent":""}])");
    pages[0]["html"] = html;
    pageEdits["pages"] = pages;
    pageUnanswered = true;
  };
  const auto open = [&](const std::string& file) {
    answers.saveChanges = "discard";
    answers.openFile = file;
    bus.Send(11000, 11104);
    answers.saveChanges = "save";
    ASSERT_EQ(SavedPath(), file);
  };
  struct Case {
    const char* what;
    std::function<void(const std::string& opened)> before;
    bool saveAs;
    bool asks;
    std::string expected;  // the bytes the saved file holds under keptName
  };
  const std::string docs = root + "/docs";
  const std::string copy = root + "/work/kept_pictures.zip";
  // Flips a byte of the kept picture's data in an archive.
  const auto damageEntry = [&](const std::string& archive) {
    std::string bytes = ReadFile(archive);
    const size_t name = bytes.find("images/" + keptName);  // in its local header, before its data
    ASSERT_NE(name, std::string::npos);
    bytes[name + keptName.size() + 7 + 40] ^= 0x55;
    testenv::WriteFile(archive, bytes);
  };
  const Case cases[] = {
      {"moved away, Save", [&](const std::string& f) { fs::rename(f, docs + "/moved.wvxp"); }, false, false, kept},
      {"moved away, Save As", [&](const std::string& f) { fs::rename(f, docs + "/moved.wvxp"); }, true, false, kept},
      {"deleted, Save", [&](const std::string& f) { fs::remove(f); }, false, false, kept},
      {"deleted, Save As", [&](const std::string& f) { fs::remove(f); }, true, false, kept},
      {"replaced by another project, Save",
       [&](const std::string& f) { WriteProjectFile(f, img(keptName), {{keptName, impostor}}); }, false, false, kept},
      {"replaced by another project, Save As",
       [&](const std::string& f) { WriteProjectFile(f, img(keptName), {{keptName, impostor}}); }, true, false, kept},
      {"taken off the page, saved, put back",
       [&](const std::string&) {
         showPage("<p>none</p>");
         bus.Send(11000, 11100);
         showPage(both);
       },
       false, false, kept},
      {"taken off the page, saved, put back, the file deleted",
       [&](const std::string& f) {
         showPage("<p>none</p>");
         bus.Send(11000, 11100);
         fs::remove(f);
         showPage(both);
       },
       true, false, kept},
      {"closed, another opened showing its own under the name, its file deleted",
       [&](const std::string&) {
         bus.Send(27000, 27101);
         const std::string other = docs + "/other.wvxp";
         WriteProjectFile(other, both, {{keptName, impostor}, {plainName, plain}});
         open(other);
         fs::remove(other);
       },
       true, false, impostor},
      // The copy is the working folder's: one damaged there is taken from
      // the opened file where that holds it whole (the save asked, and
      // saving without it dropped it from that very file).
      {"the open's copy of it damaged, Save", [&](const std::string&) { damageEntry(copy); }, false, false, kept},
      {"the open's copy of it damaged, Save As", [&](const std::string&) { damageEntry(copy); }, true, false,
       kept},
      {"the open's copy cut short", [&](const std::string&) { testenv::WriteFile(copy, ReadFile(copy).substr(0, 30)); },
       false, false, kept},
      {"the open's copy removed", [&](const std::string&) { fs::remove(copy); }, true, false, kept},
      {"the open's copy damaged and the file deleted",
       [&](const std::string& f) {
         damageEntry(copy);
         fs::remove(f);
       },
       true, true, ""},
      {"the open's copy and the file's entry damaged",
       [&](const std::string& f) {
         damageEntry(copy);
         damageEntry(f);
       },
       false, true, ""},
      {"the open's copy damaged and the file replaced by another project",
       [&](const std::string& f) {
         damageEntry(copy);
         WriteProjectFile(f, img(keptName), {{keptName, impostor}});
       },
       true, true, ""},
      {"the working folder emptied and the file deleted",
       [&](const std::string& f) {
         fs::remove(f);
         fs::remove_all(root + "/work");
         showPage(img(keptName));
       },
       false, true, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string opened = docs + "/carried" + std::to_string(++n) + ".wvxp";
    WriteProjectFile(opened, both, {{keptName, kept}, {plainName, plain}});
    pageEdits = Json::Value(Json::objectValue);
    open(opened);
    alerts->shown.clear();
    c.before(opened);
    saveActions->asked.clear();
    Edit("Edited");
    const std::string target = c.saveAs ? docs + "/carried" + std::to_string(n) + "-as.wvxp" : SavedPath();
    const std::string old = ReadFile(target);
    if (c.saveAs) {
      answers.saveAsFile = target;
      bus.Send(11000, 11101);
    } else {
      bus.Send(11000, 11100);
    }
    EXPECT_EQ(Action(), 11200);
    if (c.asks) {
      ASSERT_EQ(saveActions->asked.size(), 1u);
      EXPECT_NE(saveActions->asked[0].find("images/" + keptName.substr(0, 12)), std::string::npos)
          << saveActions->asked[0];
      EXPECT_EQ(ReadFile(target), old);
      continue;
    }
    EXPECT_TRUE(saveActions->asked.empty()) << saveActions->asked.front();
    SavedProject saved = ReadProject(target);
    EXPECT_EQ(saved.layoutName, "Edited");
    EXPECT_EQ(saved.pictures.count(keptName), 1u);
    EXPECT_TRUE(saved.pictures[keptName] == c.expected) << "not the bytes that came with the project";
    EXPECT_TRUE(saved.pictures[plainName] == plain);
  }
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// What a tool prints, both streams, and how it ended; at most a minute.
std::string ToolOutput(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = ::popen(("LC_ALL=C.UTF-8 timeout 60 " + command + " 2>&1").c_str(), "r");
  if (!pipe) {
    *status = -1;
    return out;
  }
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  *status = ::pclose(pipe);
  return out;
}

// A received file whose pictures beyond the limits lie about their size or
// check sum, or whose picture names are in a code page (no UTF-8 mark):
// they were copied into each save unchecked, and every name that was not
// ASCII was marked as UTF-8, so that unzip reported "bad CRC" and "ucsize
// <> csize", Python's zipfile could not open the saved file and bsdtar
// failed on it. The lying ones are now left out at the open, which says so,
// and the others keep their names' bytes and marks: the tools read the
// saved file without a word.
TEST_F(ProjectFlowTest, AReceivedFileOfLyingOrCodePagePicturesSavesAFileEveryToolReads) {
  for (const char* tool : {"unzip", "bsdtar", "python3"})
    if (std::system(("command -v " + std::string(tool) + " >/dev/null").c_str()) != 0)
      GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh --tests)";
  const std::string png = picturetest::Png(24, 24, 300, 81);
  const uint32_t aboveTheLimit = ProjectImages::kMaxBytes + (10u << 20);
  // Stored, its data far shorter than the size it gives.
  rawzip::Entry shortStored;
  shortStored.name = "images/" + std::string(64, 'a') + ".jpg";
  shortStored.method = 0;
  shortStored.data = "tiny";
  shortStored.crc = rawzip::Crc("tiny");
  shortStored.size = aboveTheLimit;
  // Deflated, inflating to far less than it gives.
  rawzip::Entry shortDeflated = rawzip::File("images/" + std::string(64, 'b') + ".png", png);
  shortDeflated.size = aboveTheLimit;
  // Its size true, its check sum not.
  rawzip::Entry badCrc = rawzip::Zeros("images/" + std::string(64, 'c') + ".png", 51);
  badCrc.crc ^= 1;
  // Latin-1 from a Unix machine, code page 437 from DOS, neither marked.
  rawzip::Entry latin1 = rawzip::File("images/caf\xe9.png", png);
  rawzip::Entry cp437 = rawzip::File("images/\x82t\x82.png", png);
  cp437.madeBy = 0x0014;
  cp437.external = 0x20;
  const std::vector<rawzip::Entry> pictures = {shortStored, shortDeflated, badCrc, latin1, cp437};
  std::string html;
  for (const rawzip::Entry& e : pictures) html += "<img src=\"" + e.name + "\">";
  // The page text as such a file holds it: the names' bytes as they are.
  const std::string model = "{\"framework\":\"quernstone\",\"pages\":[{\"name\":\"Index\",\"headerContent\":\"\","
                            "\"html\":\"" + std::regex_replace(html, std::regex("\""), "\\\"") + "\"}]}";
  std::vector<rawzip::Entry> entries = {rawzip::File("project.json", model)};
  entries.insert(entries.end(), pictures.begin(), pictures.end());
  const std::string received = root + "/docs/received.wvxp";
  rawzip::Write(received, entries);

  answers.openFile = received;
  bus.Send(11000, 11104);
  ASSERT_EQ(SavedPath(), received);
  ASSERT_EQ(alerts->shown.size(), 1u);
  for (const rawzip::Entry& e : {shortStored, shortDeflated, badCrc}) {
    SCOPED_TRACE(e.name);
    const std::string line = "\u2022 " + e.name.substr(0, 19) + "\u2026" + e.name.substr(e.name.size() - 4) +
                             ": It cannot be read.";
    EXPECT_NE(alerts->shown[0].find(line), std::string::npos) << alerts->shown[0];
  }

  for (const bool saveAs : {false, true}) {
    SCOPED_TRACE(saveAs ? "Save As" : "Save");
    alerts->shown.clear();
    saveActions->asked.clear();
    Edit(saveAs ? "Saved as" : "Saved");
    const std::string target = saveAs ? root + "/docs/saved-as.wvxp" : received;
    if (saveAs) {
      answers.saveAsFile = target;
      bus.Send(11000, 11101);
    } else {
      bus.Send(11000, 11100);
    }
    EXPECT_TRUE(alerts->shown.empty()) << alerts->shown.front();
    EXPECT_TRUE(saveActions->asked.empty()) << saveActions->asked.front();
    ASSERT_EQ(SavedPath(), target);

    // The names that came in a code page keep their bytes and marks.
    ZipReader reader;
    ASSERT_TRUE(reader.Open(target));
    std::map<std::string, ZipReader::Entry> saved;
    for (const ZipReader::Entry& e : reader.Entries()) saved[e.name] = e;
    for (const rawzip::Entry& e : {latin1, cp437}) {
      SCOPED_TRACE(e.name);
      ASSERT_EQ(saved.count(e.name), 1u);
      EXPECT_EQ(saved[e.name].flags & 0x800, 0);
      EXPECT_EQ(saved[e.name].versionMadeBy >> 8, e.madeBy >> 8);
      std::string bytes;
      EXPECT_TRUE(reader.Read(saved[e.name], [&](const char* d, size_t n) { return bytes.append(d, n), true; }));
      EXPECT_TRUE(bytes == png);
    }
    for (const rawzip::Entry& e : {shortStored, shortDeflated, badCrc}) EXPECT_EQ(saved.count(e.name), 0u) << e.name;

    int status = 0;
    std::string out = ToolOutput("unzip -t " + Quote(target), &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("No errors detected"), std::string::npos) << out;
    EXPECT_EQ(out.find("warning"), std::string::npos) << out;
    out = ToolOutput("python3 -W error -c " +
                         Quote("import sys, zipfile\n"
                               "z = zipfile.ZipFile(sys.argv[1])\n"
                               "sys.exit(z.testzip() is not None or len(z.namelist()) != 3)\n") +
                         " " + Quote(target),
                     &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "");
    const std::string extracted = testenv::MakeTempDir("bsdtar");
    out = ToolOutput("bsdtar -xf " + Quote(target) + " -C " + Quote(extracted), &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "");
    EXPECT_TRUE(ReadFile(extracted + "/images/caf\xe9.png") == png);
  }
}

// The base of the flows run as an unprivileged user (file modes do not
// count for root): the flow built in dir, its project edited and saved once
// as docs/site.wvxp, whose path it gives.
class UnprivilegedSaveFlow : public ProjectFlowTest {
 public:
  void TestBody() override {}

 protected:
  std::string SaveOnceAsSite(const std::string& dir) {
    EXPECT_NE(::geteuid(), 0u) << "file modes do not count for root";
    Build(dir + "/flow");
    const std::string file = root + "/docs/site.wvxp";
    answers.saveAsFile = file;
    Edit("First");
    bus.Send(11000, 11100);
    EXPECT_EQ(SavedPath(), file);
    return file;
  }

  // A Save As to target goes through without a word, and the file holds
  // the project under layoutName.
  void ExpectSaveAsWrites(const std::string& target, const std::string& layoutName) {
    alerts->shown.clear();
    answers.saveAsFile = target;
    bus.Send(11000, 11101);
    EXPECT_TRUE(alerts->shown.empty());
    EXPECT_EQ(SavedPath(), target);
    ASSERT_TRUE(ZipArchiver().Unzip(target, root + "/check"));
    EXPECT_EQ(ParseJson(ReadFile(root + "/check/project.json"))["layout_name"].asString(), layoutName);
  }
};

// A project file the user may not write (mode 0444 in a writable folder):
// Save is refused with a message naming the file, the file stays as it was
// (before, the rename replaced it silently), and Save As still saves.
class ReadOnlySaveFlow : public UnprivilegedSaveFlow {
 public:
  void Run(const std::string& dir) {
    const std::string file = SaveOnceAsSite(dir);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    const std::string old = ReadFile(file);
    ASSERT_FALSE(old.empty());
    const std::string refused = "The project could not be saved: the file \"" + file +
                                "\" is read-only. Use Save As to save the project under another name.";

    // Save, and a quit that saves first.
    Edit("Second");
    bus.Send(11000, 11100);
    pageChanges = true;
    bus.Send(11000, 11113);
    pageChanges = false;
    EXPECT_EQ(alerts->shown, (std::vector<std::string>{refused, refused}));
    EXPECT_EQ(mainWindow->quits, 0);
    EXPECT_EQ(Action(), 11200);
    EXPECT_EQ(SavedPath(), file);
    EXPECT_EQ(ReadFile(file), old);
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    size_t entries = 0;
    for (fs::directory_iterator it(root + "/docs"), end; it != end; ++it) ++entries;
    EXPECT_EQ(entries, 1u) << "a temporary file was left beside the project";

    // Save As to another file works.
    ExpectSaveAsWrites(root + "/docs/other.wvxp", "Second");
    if (HasFatalFailure()) return;
    EXPECT_EQ(ReadFile(file), old);
  }
};

TEST(ProjectFlowReadOnly, SaveOntoAReadOnlyFileIsRefusedAndSaveAsStaysOpen) {
  const std::string skipped = testenv::RunUnprivileged([](const std::string& dir) { ReadOnlySaveFlow().Run(dir); });
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// A Save As the system refuses names the file and the system's reason (it
// said only "The project could not be saved."); the project keeps its file,
// its title and its edits, and no temporary file is left behind.
class RefusedSaveAsFlow : public UnprivilegedSaveFlow {
 public:
  void Run(const std::string& dir) {
    const std::string file = SaveOnceAsSite(dir);
    ASSERT_FALSE(HasFailure());
    Edit("Kept edit");

    fs::create_directories(root + "/locked");
    ASSERT_EQ(::chmod((root + "/locked").c_str(), 0555), 0);
    std::ofstream(root + "/docs/other.wvxp") << "someone else's";
    ASSERT_EQ(::chmod((root + "/docs/other.wvxp").c_str(), 0444), 0);
    std::ofstream(root + "/blocked") << "not a folder";
    struct Case {
      const char* what;
      std::string target;
      std::string message;
    };
    const std::string locked = root + "/locked/site.wvxp", other = root + "/docs/other.wvxp",
                      blocked = root + "/blocked/site.wvxp";
    const Case cases[] = {
        {"a folder that cannot be written", locked,
         "The project could not be saved to \"" + locked + "\": " + std::strerror(EACCES) + "."},
        {"a read-only file", other,
         "The project could not be saved: the file \"" + other +
             "\" is read-only. Use Save As to save the project under another name."},
        {"a path whose parent is a file", blocked,
         "The project could not be saved to \"" + blocked + "\": " + std::strerror(ENOTDIR) + "."},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      alerts->shown.clear();
      answers.saveAsFile = c.target;
      bus.Send(11000, 11101);
      EXPECT_EQ(alerts->shown, (std::vector<std::string>{c.message}));
      EXPECT_EQ(SavedPath(), file);
      EXPECT_EQ(mainWindow->title, "Loomstead Pro - site.wvxp");
      EXPECT_EQ(Action(), 11200);
      EXPECT_TRUE(json::GetBool(ParseJson(bus.Send(10000, 10103)), "changes"));
    }
    EXPECT_EQ(ReadFile(other), "someone else's");
    EXPECT_TRUE(fs::is_empty(root + "/locked"));
    for (fs::directory_iterator it(root + "/docs"), end; it != end; ++it)
      EXPECT_NE(it->path().filename().string()[0], '.') << "a temporary file was left: " << it->path();

    // Nothing of the project was lost: the edit is saved where it may be.
    ExpectSaveAsWrites(root + "/docs/copy.wvxp", "Kept edit");
    ::chmod((root + "/locked").c_str(), 0755);
  }
};

TEST(ProjectFlowRefusedSave, SaveAsTheSystemRefusesNamesTheFileAndWhy) {
  const std::string skipped = testenv::RunUnprivileged([](const std::string& dir) { RefusedSaveAsFlow().Run(dir); });
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// A full disk: a small memory file system where one can be mounted (root).
TEST_F(ProjectFlowTest, SaveOntoAFullDiskKeepsTheOldFile) {
  const std::string small = root + "/small";
  fs::create_directories(small);
  if (std::system(("mount -t tmpfs -o size=64k tmpfs '" + small + "' >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "cannot mount a small file system here";
  const std::string file = small + "/site.wvxp";
  answers.saveAsFile = file;
  bus.Send(11000, 11100);
  const std::string old = ReadFile(file);

  // Page html that does not compress: the archive no longer fits.
  std::string noise;
  unsigned x = 12345;
  for (int i = 0; i < 200000; ++i) {
    x = x * 1103515245u + 12345u;
    noise += static_cast<char>('!' + (x >> 16) % 90);
  }
  Json::Value pages = ParseJson("[{\"name\":\"Index\"}]");
  pages[0]["html"] = noise;
  pageEdits["pages"] = pages;
  pageChanges = true;
  pageUnanswered = true;
  bus.Send(11000, 11113);
  pageChanges = false;
  const std::string after = ReadFile(file);
  const size_t filesLeft = std::distance(fs::directory_iterator(small), fs::directory_iterator());
  std::system(("umount '" + small + "'").c_str());
  EXPECT_FALSE(old.empty());
  EXPECT_EQ(after, old);
  EXPECT_EQ(filesLeft, 1u);
  EXPECT_EQ(mainWindow->quits, 0);
  EXPECT_EQ(alerts->shown, (std::vector<std::string>{"The project could not be saved to \"" + file +
                                                     "\": " + std::strerror(ENOSPC) + "."}));
}

TEST_F(ProjectFlowTest, OpenFailuresKeepTheProject) {
  const std::string good = root + "/docs/good.wvxp";
  answers.saveAsFile = good;
  Edit("Good");
  bus.Send(11000, 11100);
  const std::string model = bus.Send(10000, 10100);

  // The user is told which file and why.
  struct Case {
    const char* what;
    std::function<std::string()> make;
    const char* why;
  } cases[] = {
      {"damaged",
       [this] {
         std::ofstream(root + "/bad1.wvxp") << "PK garbage";
         return root + "/bad1.wvxp";
       },
       ": it is damaged."},
      {"no project.json",
       [this] {
         fs::create_directories(root + "/s2");
         std::ofstream(root + "/s2/other.txt") << "x";
         ZipArchiver().Zip(root + "/bad2.wvxp", root + "/s2");
         return root + "/bad2.wvxp";
       },
       ": it is not a project file."},
      {"not an object",
       [this] {
         fs::create_directories(root + "/s3");
         std::ofstream(root + "/s3/project.json") << "[\"pages\"]";
         ZipArchiver().Zip(root + "/bad3.wvxp", root + "/s3");
         return root + "/bad3.wvxp";
       },
       ": it is damaged."},
      {"slipping entry",
       [this] {
         fs::create_directories(root + "/s4/sub");
         std::ofstream(root + "/s4/project.json") << "{}";
         ZipArchiver().Zip(root + "/bad4.wvxp", root + "/s4");
         // Rename the entry in place so that it leads out of the folder.
         std::string bytes = ReadFile(root + "/bad4.wvxp");
         for (size_t at = bytes.find("project.json"); at != std::string::npos; at = bytes.find("project.json", at))
           bytes.replace(at, 12, "../../x.json");
         std::ofstream(root + "/bad4.wvxp", std::ios::binary) << bytes;
         return root + "/bad4.wvxp";
       },
       ": it is damaged."},
      // A few MB that inflate to 3 GiB.
      {"bomb",
       [this] {
         rawzip::Write(root + "/bomb.wvxp",
                       {rawzip::File("project.json", R"({"pages":[{"name":"Index","html":"<p>b</p>"}]})"),
                        rawzip::Zeros("fill.bin", 3072)});
         return root + "/bomb.wvxp";
       },
       " because it is too large."},
      {"project.json twice",
       [this] {
         rawzip::Write(root + "/twice.wvxp",
                       {rawzip::File("project.json", R"({"pages":[{"name":"A","html":"<p>a</p>"}]})"),
                        rawzip::File("project.json", R"({"pages":[{"name":"B","html":"<p>b</p>"}]})")});
         return root + "/twice.wvxp";
       },
       ": it is damaged."},
  };
  // A model without one usable page used to open as an empty project.
  const struct {
    const char* what;
    const char* json;
  } pageless[] = {
      {"no pages", R"({"layout_name":"x"})"},
      {"pages a text", R"({"pages":"Index"})"},
      {"pages an object", R"({"pages":{"0":{"name":"Index","html":"<p>i</p>"}}})"},
      {"pages empty", R"({"pages":[]})"},
      {"no page an object", R"({"pages":[1,"Index",null,[]]})"},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  int n = 0;
  for (const auto& p : pageless) {
    const std::string folder = root + "/p" + std::to_string(++n);
    const std::string file = folder + ".wvxp";
    fs::create_directories(folder);
    std::ofstream(folder + "/project.json") << p.json;
    ZipArchiver().Zip(file, folder);
    all.push_back({p.what, [file] { return file; }, ": its project has no page."});
  }
  for (const Case& c : all) {
    SCOPED_TRACE(c.what);
    alerts->shown.clear();
    answers.openFile = c.make();
    const std::string bytes = ReadFile(answers.openFile);
    bus.Send(11000, 11104);
    EXPECT_EQ(ReadFile(answers.openFile), bytes);
    // The bomb's 3 GiB entry is above what an open takes of any one file.
    EXPECT_EQ(alerts->shown, (std::vector<std::string>{"The file \"" + fs::path(answers.openFile).filename().string() +
                                                       "\" could not be opened" + c.why}));
    EXPECT_EQ(bus.Send(10000, 10100), model);
    EXPECT_EQ(SavedPath(), good);
    EXPECT_EQ(mainWindow->title, "Loomstead Pro - good.wvxp");
    EXPECT_EQ(Action(), 11200);
  }
  EXPECT_FALSE(fs::exists(root + "/work/x.json"));
  EXPECT_FALSE(fs::exists(root + "/x.json"));
  // Nothing large was left in the working folder.
  for (fs::recursive_directory_iterator it(root + "/work"), end; it != end; ++it)
    if (fs::is_regular_file(it->symlink_status())) {
      EXPECT_LT(fs::file_size(it->path()), 64u << 20) << it->path();
    }
}

// A 2 MB project whose project.json inflated to 2 GB passed the unpack
// limit: the open wrote it out, read it whole and copied it on while the
// window froze. The model has a limit of its own: a project.json that keeps
// more than it once its inline pictures are out is refused as it is read
// (one above what an archive may unpack, on its declared size), the user is
// told why, and what an open wrote before it failed is removed again.
TEST_F(ProjectFlowTest, AModelAboveTheLimitIsRefusedAsTooLarge) {
  const std::string good = root + "/docs/good.wvxp";
  answers.saveAsFile = good;
  Edit("Good");
  bus.Send(11000, 11100);
  const std::string model = bus.Send(10000, 10100);
  const uint32_t overLimit = static_cast<uint32_t>(ProjectController::kMaxModelBytes >> 20) + 1;
  rawzip::Entry liar = rawzip::Zeros("project.json", 3);
  liar.size = 1000;
  const struct {
    const char* what;
    std::vector<rawzip::Entry> entries;
    const char* alert;
  } cases[] = {
      {"above the limit",
       {rawzip::File("images/a.png", "png"), rawzip::Zeros("project.json", overLimit)},
       "The file \"big.wvxp\" could not be opened because it is too large. It holds more than 128 MB of text "
       "besides its pictures, the most a project file may hold."},
      {"a header that says less",
       {rawzip::File("images/a.png", "png"), liar},
       "The file \"big.wvxp\" could not be opened: it is damaged."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    alerts->shown.clear();
    answers.openFile = root + "/big.wvxp";
    rawzip::Write(answers.openFile, c.entries);
    EXPECT_LT(fs::file_size(answers.openFile), 1u << 20);
    bus.Send(11000, 11104);
    EXPECT_EQ(alerts->shown, (std::vector<std::string>{c.alert}));
    EXPECT_EQ(bus.Send(10000, 10100), model);
    EXPECT_EQ(SavedPath(), good);
    EXPECT_EQ(mainWindow->title, "Loomstead Pro - good.wvxp");
    EXPECT_EQ(Action(), 11200);
    // Nothing of the refused file is left in the working folder.
    for (fs::recursive_directory_iterator it(root + "/work"), end; it != end; ++it)
      EXPECT_NE(it->path().filename(), "a.png") << it->path();
  }
}

// A 2 MB project file whose project.json inflated to 2 GiB made every open
// write the whole entry into the working folder before reading it (269 MB
// written when a check stopped it; a 1.9 MB file wrote 1.9 GB). project.json
// is read from the archive as it inflates: nothing of it is written, and
// the open stops once what it keeps passes the model's limit.
TEST_F(ProjectFlowTest, AProjectJsonThatInflatesToGigabytesIsNeitherWrittenNorReadWhole) {
  const std::string good = root + "/docs/good.wvxp";
  answers.saveAsFile = good;
  Edit("Good");
  bus.Send(11000, 11100);
  const std::string model = bus.Send(10000, 10100);
  answers.openFile = root + "/inflates.wvxp";
  rawzip::Write(answers.openFile, {rawzip::File("images/a.png", "png"), rawzip::Zeros("project.json", 2047)});
  ASSERT_LT(fs::file_size(answers.openFile), 4u << 20);
  const testenv::Watched watched = testenv::RunWatched(
      [&] {
        bus.Send(11000, 11104);
        return alerts->shown ==
                   std::vector<std::string>{
                       "The file \"inflates.wvxp\" could not be opened because it is too large. It holds more than "
                       "128 MB of text besides its pictures, the most a project file may hold."} &&
               bus.Send(10000, 10100) == model && SavedPath() == good;
      },
      3ULL << 30, 256ULL << 20);
  EXPECT_FALSE(watched.stopped) << "wrote " << (watched.writtenBytes >> 20) << " MB";
  EXPECT_STREQ(testenv::ToText(watched.result), "true");
  EXPECT_LT(watched.writtenBytes, 256ULL << 20);
  EXPECT_LT(watched.seconds, 60);
}

// A 2 MB project of 42 pictures of 48 MiB of zeros wrote 2 GB at the open,
// each refused as no picture only once written; a valid PNG header of
// 64 x 64 in front of the zeros got the same bytes past a look at the first
// bytes. Each is now refused before it is written, by its first bytes or
// once the pictures written reach what a file of its size may write: the
// box names those refused for their bytes (those past the bound stay in the
// file, and are named too: their bytes are not their names'), the rest of the
// project opens with its pictures byte for byte, the open writes little
// more than the file's bound, and a save keeps them all as they came.
TEST_F(ProjectFlowTest, AnOpenWritesOnlyWhatCanBeAPicture) {
  const std::vector<std::string> valid = {
      picturetest::Png(30, 30, 500, 44),
      picturetest::Jpeg(640, 480, 3000, 45),
      picturetest::Gif(320, 200, picturetest::GifFrame(0, 0, 320, 200) + picturetest::Noise(2000, 46)),
      picturetest::WebpCanvas(800, 600, true, picturetest::WebpFrame(0, 0, 800, 600)),
      picturetest::Bmp(64, 48) + picturetest::Noise(64 * 48 * 3, 47),
  };
  const char* const kinds[] = {"png", "jpg", "gif", "webp", "bmp"};
  const struct {
    const char* name;
    std::string first;
    std::string why;
  } cases[] = {
      {"zeros", "", "That file is not an image."},
      {"a png header of 64 x 64, then zeros", picturetest::Png(64, 64, 0), ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = root + "/docs/zeros" + std::to_string(++n) + ".wvxp";
    std::vector<std::string> zeros, names;
    std::string html;
    std::vector<rawzip::Entry> entries;
    for (int i = 0; i < 42; ++i) {
      zeros.push_back(picturetest::PictureName(c.first + std::to_string(i), "png"));
      entries.push_back(rawzip::Zeros("images/" + zeros.back(), 48, c.first));
      html += "<img src=\"images/" + zeros.back() + "\">";
    }
    for (size_t k = 0; k < valid.size(); ++k) {
      names.push_back(picturetest::PictureName(valid[k], kinds[k]));
      entries.push_back(rawzip::File("images/" + names.back(), valid[k]));
      html += "<img src=\"images/" + names.back() + "\">";
    }
    Json::Value model(Json::objectValue);
    model["layout_name"] = "Zeros";
    model["pages"] = ParseJson(R"([{"name":"Index","headerContent":""}])");
    model["pages"][0]["html"] = html;
    entries.insert(entries.begin(), rawzip::File("project.json", WriteJson(model)));
    rawzip::Write(file, entries);
    ASSERT_LT(fs::file_size(file), 4u << 20);
    // Those refused: without a header, every one; with one, those the open
    // writes within the file's bound, in the file's order, each whole or
    // not at all (each is then refused for its bytes).
    int refused = 0;
    uint64_t left = ProjectImages::MostOpenedBytes(fs::file_size(file));
    for (size_t i = 0; i < zeros.size(); ++i) {
      if (!c.why.empty()) {
        ++refused;
      } else if (entries[i + 1].size <= left) {
        left -= entries[i + 1].size;
        ++refused;
      }
    }
    // The file holds pictures on both sides of the bound.
    if (c.why.empty()) ASSERT_TRUE(refused > 0 && refused < static_cast<int>(zeros.size())) << refused;

    // Past the file's bound, pictures stay in the file; those written within
    // it are refused for their bytes.
    const std::string why = c.why.empty() ? "Its bytes are not the picture its name stands for." : c.why;
    const std::string saved = root + "/docs/saved" + std::to_string(n) + ".wvxp";
    answers.saveAsFile = saved;
    const testenv::Watched watched = testenv::RunWatched(
        [&] {
          alerts->shown.clear();
          bus.Send(11000, 11115, WriteJson(Path(file)));
          // The box names those refused: none is taken in (those of a
          // header are not the pictures their names stand for, within the
          // bound or past it), the first five with the reason of their
          // bytes.
          bool taken = false;
          for (const std::string& zero : zeros) taken = taken || fs::exists(root + "/work/editor/layout/images/" + zero);
          const std::string text = alerts->shown.size() == 1 ? alerts->shown[0] : std::string();
          // Every picture the test put in: those the file keeps are named
          // too, their bytes not their names'.
          const int refused = static_cast<int>(zeros.size());
          const std::string head =
              std::to_string(refused) + " pictures of this project were left out and show as missing:\n\n";
          const std::string tail = refused > 5 ? "\nand " + std::to_string(refused - 5) + " more." : "";
          bool named = text.compare(0, head.size(), head) == 0 && text.size() > tail.size() &&
                       text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
          size_t lines = 0;
          for (size_t at = text.find("\u2022 images/"); at != std::string::npos; at = text.find("\u2022 images/", at + 1)) {
            ++lines;
            const size_t end = text.find('\n', at);
            named = named && text.find(".png: " + why, at) == text.find(".png: ", at) &&
                    text.find(".png: " + why, at) + 6 + why.size() == (end == std::string::npos ? text.size() : end);
          }
          bool ok = named && lines == static_cast<size_t>(std::min(refused, 5)) && !taken && Model()["layout_name"] == "Zeros" && SavedPath() == file &&
                    Action() == 11200;
          if (!ok) std::fprintf(stderr, "the box: %s\n", alerts->shown.empty() ? "none" : alerts->shown[0].c_str());
          for (size_t k = 0; k < valid.size(); ++k)
            ok = ok && ReadFile(root + "/work/editor/layout/images/" + names[k]) == valid[k];
          // Saved elsewhere, the refused pictures go along as they came.
          Edit("Saved");
          bus.Send(11000, 11101);
          return ok && SavedPath() == saved;
        },
        3ULL << 30, 256ULL << 20);
    EXPECT_FALSE(watched.stopped) << "wrote " << (watched.writtenBytes >> 20) << " MB";
    EXPECT_STREQ(testenv::ToText(watched.result), "true");
    EXPECT_LT(watched.writtenBytes, 256ULL << 20);
    ZipReader reader;
    ASSERT_TRUE(reader.Open(saved, ZipReader::kMaxEntries)) << reader.LastError();
    std::map<std::string, std::pair<uint64_t, uint32_t>> held;  // size and check sum
    for (const ZipReader::Entry& e : reader.Entries()) held[e.name] = {e.size, e.crc};
    for (size_t i = 0; i < zeros.size(); ++i) {
      SCOPED_TRACE(zeros[i]);
      const std::pair<uint64_t, uint32_t> came = {entries[i + 1].size, entries[i + 1].crc};
      EXPECT_EQ(held["images/" + zeros[i]], came);
    }
    for (const std::string& name : names) EXPECT_EQ(held.count("images/" + name), 1u) << name;
  }
}

// A 300 KB older project file whose page held eight pictures inline, each a
// PNG header and 36 MiB of zeros, wrote 288 MB at its open: the inline
// pictures were not counted against what the file's pictures may write.
// They now share one bound with the file's images: those past it stay in
// their page as they came, named in the box, and a save after an edit keeps
// them; when what stays is more text than a project may keep, the open is
// refused as too large, writing little.
TEST_F(ProjectFlowTest, InlinePicturesShareTheBoundOfWhatAnOpenWrites) {
  // As the program runs at its info level: no trace line copies, escapes
  // and logs each of the models of tens of megabytes this test moves.
  bus.Dispatcher()->SetTracing(false);
  const struct {
    const char* name;
    int pictures;
    uint32_t base64Mebibytes;  // of each picture's zeros
    bool tooLarge;             // the open is refused as too large
  } cases[] = {
      {"more stays inline than a project keeps", 8, 48, true},
      {"what stays inline fits", 45, 4, false},
  };
  const std::string good = root + "/docs/good.wvxp";
  answers.saveAsFile = good;
  Edit("Good");
  bus.Send(11000, 11100);
  const std::string earlier = bus.Send(10000, 10100);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = root + "/docs/" + std::to_string(c.pictures) + "inline.wvxp";
    std::vector<std::string> firsts;
    for (int i = 0; i < c.pictures; ++i) firsts.push_back(picturetest::Png(64 + i, 64, 0));
    rawzip::Write(file, {rawzip::InlineZerosProjectJson(firsts, c.base64Mebibytes)});
    ASSERT_LT(fs::file_size(file), 1u << 20);
    const uint64_t bound = ProjectImages::MostOpenedBytes(fs::file_size(file));
    // Taken out: those that fit in what the bound leaves, in the page's
    // order, each whole or not at all; the rest stay inline.
    int taken = 0;
    uint64_t room = bound;
    for (const std::string& first : firsts) {
      const uint64_t bytes = (first.size() + 2) / 3 * 3 + (static_cast<uint64_t>(c.base64Mebibytes) << 20) / 4 * 3;
      if (bytes <= room) {
        room -= bytes;
        ++taken;
      }
    }
    const int left = c.pictures - taken;
    ASSERT_GT(taken, 0);
    ASSERT_GT(left, 1);
    const std::string saved = root + "/docs/saved" + std::to_string(c.pictures) + ".wvxp";
    answers.saveAsFile = saved;
    const testenv::Watched watched = testenv::RunWatched(
        [&] {
          alerts->shown.clear();
          const unsigned long long before = testenv::WrittenBytes(::getpid());
          bus.Send(11000, 11115, WriteJson(Path(file)));
          const unsigned long long written = testenv::WrittenBytes(::getpid()) - before;
          const std::string box = alerts->shown.size() == 1 ? alerts->shown[0] : std::string();
          // Besides the pictures, the open writes the shown page's file for
          // the canvas: its text, with what stays inline.
          // The model is read once: at this size each read is seconds of work.
          const std::string html = c.tooLarge ? std::string() : json::GetString(Model()["pages"][0], "html");
          const uint64_t page = html.size();
          std::fprintf(stderr, "wrote %llu MB, %llu MB of it the page; the box: %s\n", written >> 20,
                       static_cast<unsigned long long>(page >> 20), box.substr(0, 400).c_str());
          if (written > bound + page + (1 << 20)) return false;
          if (c.tooLarge)
            return box == "The file \"" + fs::path(file).filename().string() +
                              "\" could not be opened because it is too large. It holds more than 128 MB of text "
                              "besides its pictures, the most a project file may hold." &&
                   bus.Send(10000, 10100) == earlier;
          // The box names those past the bound, with the reason.
          const std::string why = ProjectImages::PastOpenedBytesText(fs::file_size(file));
          bool ok = box.find(std::to_string(left) + " pictures of this project were left out") == 0;
          size_t lines = 0;
          for (size_t at = box.find("\u2022 images/"); at != std::string::npos; at = box.find("\u2022 images/", at + 1)) {
            ++lines;
            ok = ok && box.find(".png: " + why, at) == box.find(".png: ", at);
          }
          int files = 0;
          boost::system::error_code ec;
          for (fs::directory_iterator it(root + "/work/editor/layout/images", ec), end; !ec && it != end;
               it.increment(ec))
            ++files;
          // Their page keeps them as they came.
          const auto inlineIn = [](const std::string& text) {
            int n = 0;
            for (size_t at = text.find("data:image/png;base64,"); at != std::string::npos;
                 at = text.find("data:image/png;base64,", at + 1))
              ++n;
            return n;
          };
          ok = ok && lines == static_cast<size_t>(std::min(left, 5)) && files == taken && inlineIn(html) == left;
          // Edited and saved elsewhere, they go along: the model the page
          // hands back keeps them.
          Edit("Saved");
          bus.Send(11000, 11101);
          ZipReader reader;
          std::string text;
          ok = ok && SavedPath() == saved && reader.Open(saved, ZipReader::kMaxEntries);
          for (const ZipReader::Entry& e : reader.Entries())
            if (e.name == "project.json")
              reader.Read(e, [&](const char* d, size_t n) { return text.append(d, n), true; });
          return ok && inlineIn(text) == left && ParseJson(text)["layout_name"] == "Saved";
        },
        3ULL << 30, 1ULL << 30);
    EXPECT_FALSE(watched.stopped) << "wrote " << (watched.writtenBytes >> 20) << " MB";
    EXPECT_STREQ(testenv::ToText(watched.result), "true");
    if (c.tooLarge) EXPECT_LT(watched.writtenBytes, 256ULL << 20);
  }
}

// A 56 KB project file whose forty entries all pointed at one 50 MiB
// stream wrote 2.1 GB, and left 2.0 GB in the extraction folder after the
// open. An archive whose entries' data overlap, or whose local headers are
// not the entries', is refused as damaged before anything is written; and
// whatever an open leaves out (files it does not use, pictures it refuses)
// is not left behind in the working folder.
TEST_F(ProjectFlowTest, ArchivesWhoseEntriesShareDataAreRefusedWritingNothing) {
  const std::string good = root + "/docs/good.wvxp";
  answers.saveAsFile = good;
  Edit("Good");
  bus.Send(11000, 11100);
  const std::string model = bus.Send(10000, 10100);
  const rawzip::Entry projectJson =
      rawzip::File("project.json", R"({"layout_name":"Shared","pages":[{"name":"Index","html":"<p>s</p>"}]})");
  std::vector<rawzip::Entry> allShare{projectJson, rawzip::Zeros("images/0.png", 50)};
  for (int n = 1; n < 40; ++n) {
    rawzip::Entry e = rawzip::Zeros("images/" + std::to_string(n) + ".png", 50);
    e.sameDataAs = 1;
    allShare.push_back(e);
  }
  rawzip::Entry inner = rawzip::Zeros("images/inner.png", 8);
  rawzip::Entry outer;
  outer.name = "images/outer.png";
  outer.method = 0;
  outer.data = rawzip::LocalRecord(inner);
  outer.crc = rawzip::Crc(outer.data);
  outer.size = static_cast<uint32_t>(outer.data.size());
  inner.insideOf = 1;
  rawzip::Entry renamed = projectJson;
  renamed.localName = "images/a.png";
  const struct {
    const char* what;
    std::vector<rawzip::Entry> entries;
  } cases[] = {
      {"forty entries share one stream", allShare},
      {"one entry inside another's data", {projectJson, outer, inner}},
      {"a local header naming another entry", {rawzip::File("images/a.png", "png"), renamed}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    alerts->shown.clear();
    answers.openFile = root + "/shared.wvxp";
    rawzip::Write(answers.openFile, c.entries);
    ASSERT_LT(fs::file_size(answers.openFile), 1u << 20);
    const testenv::Watched watched = testenv::RunWatched(
        [&] {
          bus.Send(11000, 11104);
          return alerts->shown ==
                     std::vector<std::string>{"The file \"shared.wvxp\" could not be opened: it is damaged."} &&
                 bus.Send(10000, 10100) == model && SavedPath() == good;
        },
        2ULL << 30, 64ULL << 20);
    EXPECT_FALSE(watched.stopped) << "wrote " << (watched.writtenBytes >> 20) << " MB";
    EXPECT_STREQ(testenv::ToText(watched.result), "true");
    EXPECT_LT(watched.writtenBytes, 1u << 20);
    EXPECT_TRUE(!fs::exists(root + "/work/decompress_folder") || fs::is_empty(root + "/work/decompress_folder"));
  }

  // Opened, with files the open does not use (200 MiB of them) and a
  // picture it refuses: they are not written, and nothing is left.
  answers.openFile = root + "/extras.wvxp";
  rawzip::Write(answers.openFile, {projectJson, rawzip::File("notes/readme.txt", "notes"),
                                   rawzip::Zeros("notes/fill.bin", 200), rawzip::File("images/not-a-picture.txt", "text")});
  alerts->shown.clear();
  const testenv::Watched watched = testenv::RunWatched(
      [&] {
        bus.Send(11000, 11104);
        return alerts->shown.empty() && Model()["layout_name"].asString() == "Shared" &&
               (!fs::exists(root + "/work/decompress_folder") || fs::is_empty(root + "/work/decompress_folder"));
      },
      2ULL << 30, 64ULL << 20);
  EXPECT_STREQ(testenv::ToText(watched.result), "true");
  EXPECT_LT(watched.writtenBytes, 1u << 20);
}

// Each value of a model costs about 48 bytes once read: a 38 KB file of
// 32 MB of [0,0,...] grew the open by 1.58 GB, and the text limit allowed
// about 6 GB. An open counts the values as it reads: a file of more than a
// project holds is refused as too large before it is parsed, and one
// within the limits opens.
TEST_F(ProjectFlowTest, AProjectJsonOfManySmallValuesOpensOrIsRefusedWithinAGigabyte) {
  const std::string good = root + "/docs/good.wvxp";
  answers.saveAsFile = good;
  Edit("Good");
  bus.Send(11000, 11100);
  const std::string model = bus.Send(10000, 10100);
  const auto numbers = [](size_t bytes) {
    std::string out = "[0";
    out.reserve(bytes + 2);
    while (out.size() < bytes) out += ",0";
    return out + "]";
  };
  const struct {
    const char* what;
    std::string member;
    size_t bytes;
    bool opens;
  } cases[] = {
      {"32 MB in a member the model does not keep", "unknown", 32u << 20, false},
      {"32 MB in one it keeps", "usedFonts", 32u << 20, false},
      {"a few thousand in one it keeps", "usedFonts", 20000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    alerts->shown.clear();
    const std::string text = "{\"framework\":\"quernstone\",\"layout_name\":\"Values\",\"pages\":[{\"name\":\"Index\","
                             "\"html\":\"<p>x</p>\"}],\"" + c.member + "\":" + numbers(c.bytes) + "}";
    answers.openFile = root + "/values.wvxp";
    rawzip::Write(answers.openFile, {rawzip::File("project.json", text)});
    const testenv::Watched watched = testenv::RunWatched(
        [&] {
          bus.Send(11000, 11104);
          if (!c.opens)
            return alerts->shown ==
                       std::vector<std::string>{
                           "The file \"values.wvxp\" could not be opened because it is too large. It holds more "
                           "than 500,000 values, the most a project file may hold."} &&
                   bus.Send(10000, 10100) == model && SavedPath() == good;
          return alerts->shown.empty() && Model()["layout_name"].asString() == "Values" &&
                 SavedPath() == answers.openFile;
        },
        2ULL << 30);
    EXPECT_STREQ(testenv::ToText(watched.result), "true");
    EXPECT_LT(watched.grownBytes, 1ULL << 30) << (watched.grownBytes >> 20) << " MB";
  }
}

// A 126 MB number took 783 MB to parse before the open refused it; no
// program writes a number of more than a few dozen characters. A number
// longer than the bound is refused as it is read, before it is parsed.
TEST_F(ProjectFlowTest, ANumberLongerThanTheBoundIsRefusedBeforeItIsParsed) {
  const std::string good = root + "/docs/good.wvxp";
  answers.saveAsFile = good;
  Edit("Good");
  bus.Send(11000, 11100);
  const std::string model = bus.Send(10000, 10100);
  const size_t bound = ProjectFileBounds::kMaxNumberChars;
  const auto number = [](size_t chars) { return "1." + std::string(chars - 2, '0'); };
  const struct {
    const char* what;
    size_t chars;
    bool opens;
  } cases[] = {
      {"at the bound", bound, true},
      {"one above it", bound + 1, false},
      {"64 MB", 64u << 20, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    alerts->shown.clear();
    answers.openFile = root + "/number.wvxp";
    rawzip::Write(answers.openFile,
                  {rawzip::File("project.json", "{\"layout_name\":\"Number\",\"pages\":[{\"name\":\"Index\",\"html\":"
                                                "\"<p>n</p>\"}],\"usedFonts\":[" + number(c.chars) + "]}")});
    const testenv::Watched watched = testenv::RunWatched(
        [&] {
          bus.Send(11000, 11104);
          if (!c.opens)
            return alerts->shown ==
                       std::vector<std::string>{"The file \"number.wvxp\" could not be opened because it is too large. "
                                                "It holds a number of more than 1,000 characters, the longest a "
                                                "project file may hold."} &&
                   bus.Send(10000, 10100) == model && SavedPath() == good;
          return alerts->shown.empty() && Model()["layout_name"].asString() == "Number";
        },
        2ULL << 30);
    EXPECT_STREQ(testenv::ToText(watched.result), "true");
    EXPECT_LT(watched.grownBytes, 256ULL << 20) << (watched.grownBytes >> 20) << " MB";
  }
}

// A model whose lists held 600,000 values was saved without a word, and its
// own open then refused the file as too large: the save checked bytes only.
// The save keeps the bounds of a project file as the open does: a model
// beyond them is refused with the reason before anything is written, the
// old file stays whole and the project stays as it is, to be trimmed and
// saved; one at the bounds is saved and opens again.
TEST_F(ProjectFlowTest, TheSaveKeepsTheBoundsTheOpenKeeps) {
  const std::string file = root + "/docs/values.wvxp";
  answers.saveAsFile = file;
  Edit("Values");
  bus.Send(11000, 11100);
  const std::string saved = ReadFile(file);
  ASSERT_FALSE(saved.empty());
  // The values the open counts in the text the save writes: containers and
  // commas outside strings.
  const auto values = [](const std::string& text) {
    size_t n = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
      if (inString) {
        if (text[i] == '\\') ++i;
        else if (text[i] == '"') inString = false;
      } else if (text[i] == '"') {
        inString = true;
      } else if (text[i] == '{' || text[i] == '[' || text[i] == ',') {
        ++n;
      }
    }
    return n;
  };
  const auto zeros = [](size_t n) {
    Json::Value list(Json::arrayValue);
    for (size_t i = 0; i < n; ++i) list.append(0);
    return list;
  };
  pageEdits["usedFonts"] = zeros(1);
  pageUnanswered = true;
  bus.Send(11000, 11111);
  const size_t withOne = values(bus.Send(10000, 10100));
  const size_t atTheCap = ProjectFileBounds::kMaxModelValues - withOne + 1;

  // One over: refused with the reason; nothing written, nothing changed.
  alerts->shown.clear();
  pageEdits["usedFonts"] = zeros(atTheCap + 1);
  pageUnanswered = true;
  bus.Send(11000, 11100);
  EXPECT_EQ(alerts->shown, (std::vector<std::string>{"The project could not be saved because it is too large. It "
                                                     "holds more than 500,000 values, the most a project file may "
                                                     "hold."}));
  EXPECT_EQ(ReadFile(file), saved);
  EXPECT_EQ(fs::directory_iterator(root + "/docs")->path(), file);  // no temporary file beside it
  EXPECT_EQ(Model()["usedFonts"].size(), atTheCap + 1);
  EXPECT_EQ(SavedPath(), file);
  EXPECT_EQ(Action(), 11200);

  // Trimmed to the cap: saved, and opened again.
  alerts->shown.clear();
  pageEdits["usedFonts"] = zeros(atTheCap);
  pageUnanswered = true;
  bus.Send(11000, 11100);
  EXPECT_TRUE(alerts->shown.empty());
  EXPECT_NE(ReadFile(file), saved);
  Edit("Other");
  pageEdits.removeMember("usedFonts");
  answers.saveAsFile = root + "/docs/other.wvxp";
  bus.Send(11000, 11101);
  answers.openFile = file;
  bus.Send(11000, 11104);
  EXPECT_TRUE(alerts->shown.empty());
  EXPECT_EQ(SavedPath(), file);
  EXPECT_EQ(Model()["usedFonts"].size(), atTheCap);
}

namespace {
// count pages of htmlBytes bytes of html each, told apart by their letter.
Json::Value LargePages(int count, size_t htmlBytes) {
  Json::Value out(Json::arrayValue);
  for (int i = 0; i < count; ++i) {
    Json::Value& page = out.append(Json::Value(Json::objectValue));
    page["name"] = "Page " + std::to_string(i);
    page["html"] = "<p>" + std::string(htmlBytes - 7, static_cast<char>('a' + i % 26)) + "</p>";
    page["headerContent"] = "";
    page["pages"] = Json::Value(Json::arrayValue);
  }
  return out;
}
}  // namespace

// When the bound on text fell from 128 MB to 32 MB, files the program's
// previous build wrote and reopened were refused as too large. Every file
// within the bound older builds kept opens, and saves again.
TEST_F(ProjectFlowTest, FilesOlderBuildsWroteOpenAndSaveAgain) {
  // As the program runs at its info level: no trace line copies, escapes
  // and logs each of the models of tens of megabytes this test moves.
  bus.Dispatcher()->SetTracing(false);
  const struct {
    const char* what;
    int pages;
    size_t htmlBytes;
    bool savedByTheProgram;  // else written by another tool, stored
  } cases[] = {
      {"a site of 100 pages of 38 MB of html", 100, (38u << 20) / 100, false},
      {"one page of 34 MB", 1, 34u << 20, false},
      {"36 MB as the previous build saved it", 12, 3u << 20, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    alerts->shown.clear();
    const std::string file = root + "/docs/large.wvxp";
    Json::Value written = c.savedByTheProgram ? ProjectFileJson(Bootstrap2Preset()) : Json::Value(Json::objectValue);
    written["layout_name"] = c.what;
    written["pages"] = LargePages(c.pages, c.htmlBytes);
    if (c.savedByTheProgram) {
      fs::remove_all(root + "/previous");
      fs::create_directories(root + "/previous");
      std::ofstream(root + "/previous/project.json", std::ios::binary) << WriteJson(written);
      ASSERT_TRUE(ZipArchiver().Zip(file, root + "/previous"));
    } else {
      rawzip::Write(file, {rawzip::File("project.json", WriteJson(written))});
    }
    answers.openFile = file;
    bus.Send(11000, 11104);
    EXPECT_EQ(alerts->shown, std::vector<std::string>{});
    ASSERT_EQ(SavedPath(), file);
    EXPECT_EQ(Model()["pages"], written["pages"]);

    // Saved again where it came from, and the same pages open from it.
    Edit(std::string(c.what) + ", saved");
    bus.Send(11000, 11100);
    EXPECT_EQ(alerts->shown, std::vector<std::string>{});
    EXPECT_FALSE(json::GetBool(ParseJson(bus.Send(10000, 10103)), "changes"));
    pageEdits = Json::Value(Json::objectValue);
    bus.Send(27000, 27101);
    bus.Send(11000, 11104);
    EXPECT_EQ(alerts->shown, std::vector<std::string>{});
    const Json::Value reopened = Model();
    EXPECT_EQ(reopened["layout_name"].asString(), std::string(c.what) + ", saved");
    EXPECT_EQ(reopened["pages"], written["pages"]);
  }
}

// 90 pages of 400,000 characters that the editor handed back were not
// saved ("too large"), so Exit kept asking. Work the editor accepted saves,
// and opens again.
TEST_F(ProjectFlowTest, NinetyPagesOfFourHundredThousandCharactersSaveAndReopen) {
  const std::string file = root + "/docs/ninety.wvxp";
  answers.saveAsFile = file;
  pageEdits["pages"] = LargePages(90, 400000);
  pageUnanswered = true;
  bus.Send(11000, 11100);
  EXPECT_EQ(alerts->shown, std::vector<std::string>{});
  ASSERT_EQ(SavedPath(), file);
  EXPECT_FALSE(json::GetBool(ParseJson(bus.Send(10000, 10103)), "changes"));
  const Json::Value pages = pageEdits["pages"];
  pageEdits = Json::Value(Json::objectValue);
  bus.Send(27000, 27101);
  answers.openFile = file;
  bus.Send(11000, 11104);
  EXPECT_EQ(alerts->shown, std::vector<std::string>{});
  EXPECT_EQ(SavedPath(), file);
  EXPECT_EQ(Model()["pages"], pages);
}

// The temporary name of a save added 8 bytes to the file's name, so a
// project file name of 248 to 255 bytes could not be saved.
TEST_F(ProjectFlowTest, ProjectFilesWithTheLongestNamesSaveAndOpen) {
  for (size_t length : {250u, 255u}) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length - 5, 'n') + ".wvxp";
    answers.saveAsFile = root + "/docs/" + name;
    Edit("Long " + std::to_string(length));
    bus.Send(11000, 11101);
    ASSERT_EQ(SavedPath(), answers.saveAsFile);
    EXPECT_EQ(mainWindow->title, "Loomstead Pro - " + name);
    bus.Send(27000, 27101);  // a new project, then the saved one again
    ASSERT_EQ(SavedPath(), "");
    answers.openFile = answers.saveAsFile;
    bus.Send(11000, 11104);
    EXPECT_EQ(Model()["layout_name"].asString(), "Long " + std::to_string(length));
    EXPECT_EQ(SavedPath(), answers.saveAsFile);
    EXPECT_TRUE(alerts->shown.empty()) << alerts->shown.front();
  }
}

TEST_F(ProjectFlowTest, OpenRecentKeepsItsPathAcrossTheSavePrompt) {
  const std::string a = root + "/docs/a.wvxp";
  answers.saveAsFile = a;
  bus.Send(11000, 11100);
  const int id = prefs.recent.front().id;

  // Open Recent of the open project itself, with changes and Save: saving
  // re-adds it under a new id, and it still reopens from its path.
  pageChanges = true;
  bus.Send(11000, 11105, "{\"id\":" + std::to_string(id) + "}");
  pageChanges = false;
  EXPECT_NE(prefs.recent.front().id, id);
  EXPECT_EQ(SavedPath(), a);
  EXPECT_EQ(Action(), 11200);
  EXPECT_TRUE(alerts->shown.empty());

  // A recent entry whose file is gone disappears and the user is told.
  fs::remove(a);
  const std::string model = bus.Send(10000, 10100);
  bus.Send(11000, 11105, "{\"id\":" + std::to_string(prefs.recent.front().id) + "}");
  EXPECT_EQ(alerts->shown, (std::vector<std::string>{"The project does not longer exist"}));
  EXPECT_TRUE(prefs.recent.empty());
  EXPECT_TRUE(mainWindow->recent.empty());
  EXPECT_EQ(bus.Send(10000, 10100), model);
  EXPECT_EQ(Action(), 11200);
}

TEST_F(ProjectFlowTest, HandedOverFileOpensAfterThePrompt) {
  const std::string other = root + "/docs/other.wvxp";
  answers.saveAsFile = other;
  Edit("Other");
  bus.Send(11000, 11100);
  bus.Send(27000, 27101);  // a new project
  Edit("Fresh");

  pageChanges = true;
  answers.saveChanges = "discard";
  EXPECT_EQ(bus.Send(11000, 11115, WriteJson(Path(other))), WriteJson(Path(other)));
  pageChanges = false;
  EXPECT_EQ(Model()["layout_name"].asString(), "Other");
  EXPECT_EQ(SavedPath(), other);
  EXPECT_EQ(Action(), 11200);
}

TEST_F(ProjectFlowTest, QuickStartTemplateOpensAsNewProject) {
  // The template as the build makes it: a project file in the library.
  fs::create_directories(root + "/tpl");
  std::ofstream(root + "/tpl/project.json") << R"({"layout_name":"Quick Start","pages":[{"name":"Home","html":"h"}]})";
  fs::create_directories(root + "/library/templates");
  ASSERT_TRUE(ZipArchiver().Zip(root + "/library/templates/wvx-quickstarter.wvxp", root + "/tpl"));
  const std::string title = mainWindow->title;
  bus.Send(28000, 28107);
  EXPECT_EQ(Model()["layout_name"].asString(), "Quick Start");
  EXPECT_EQ(SavedPath(), "");
  EXPECT_EQ(mainWindow->title, title);
  EXPECT_TRUE(prefs.recent.empty());
  EXPECT_TRUE(fs::exists(root + "/work/editor/layout/home.html"));
  EXPECT_FALSE(json::GetBool(ParseJson(bus.Send(10000, 10103)), "changes"));
}

// The template the build puts into the library folder.
TEST_F(ProjectFlowTest, BuiltQuickStartTemplateOpens) {
  const char* library = std::getenv("LOOMSTEAD_LIBRARY_DIR");
  const std::string built = std::string(library ? library : "") + "/templates/wvx-quickstarter.wvxp";
  ASSERT_TRUE(fs::exists(built)) << built;
  fs::create_directories(root + "/library/templates");
  fs::copy_file(built, root + "/library/templates/wvx-quickstarter.wvxp");
  bus.Send(28000, 28107);
  const Json::Value m = Model();
  EXPECT_EQ(m["layout_name"].asString(), "Quick Start");
  EXPECT_EQ(m["framework"].asString(), "quernstone");
  ASSERT_EQ(m["pages"].size(), 2u);
  EXPECT_EQ(m["pages"][0]["pages"][0]["name"].asString(), "About");
  // The shown page's file is written with the layout, the others once the
  // editor asks for its page tree after its first paint.
  EXPECT_TRUE(fs::exists(root + "/work/editor/layout/index.html"));
  EXPECT_FALSE(fs::exists(root + "/work/editor/layout/about.html"));
  bus.Send(10000, 10114, "{}");
  EXPECT_TRUE(fs::exists(root + "/work/editor/layout/about.html"));
  EXPECT_TRUE(fs::exists(root + "/work/editor/layout/contact.html"));
  EXPECT_TRUE(alerts->shown.empty());
}

TEST_F(ProjectFlowTest, MainWindowTitleAndRecentMenu) {
  bus.Send(22000, 22101, "{\"title\":\"New Project\"}");
  EXPECT_EQ(mainWindow->title, "Loomstead Pro - New Project");
  bus.Send(22000, 22101, "{}");
  EXPECT_EQ(mainWindow->title, "Loomstead Pro - ");

  for (const char* name : {"one", "two", "three"}) {
    const std::string path = root + "/docs/" + name + ".wvxp";
    std::ofstream(path) << "x";
    Json::Value p = Path(path);
    p["filename"] = std::string(name) + ".wvxp";
    bus.Send(20000, 20103, WriteJson(p));
  }
  fs::remove(root + "/docs/two.wvxp");
  EXPECT_EQ(bus.Send(22000, 22100), "{}");
  EXPECT_EQ(mainWindow->recent, (std::vector<std::string>{"three.wvxp", "one.wvxp"}));
  EXPECT_EQ(prefs.recent.size(), 2u);
}

TEST_F(ProjectFlowTest, AlertNeedsMessageAndButton) {
  EXPECT_EQ(bus.Send(17000, 17100, "{\"message\":\"m\"}"), "");
  ASSERT_FALSE(logger->errors.empty());
  EXPECT_EQ(logger->errors.back(), "Missing \"message\" or \"okButton\" param on DisplayEditorAlertDialog");
  EXPECT_EQ(bus.Send(17000, 17100, "{\"message\":\"m\",\"okButton\":\"OK\"}"), "{}");
  EXPECT_EQ(alerts->shown, (std::vector<std::string>{"m"}));
}

}  // namespace
