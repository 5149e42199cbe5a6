#include "ProjectController.h"

#include "Base64.h"
#include "BusCall.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "ProjectExport.h"
#include "ProjectImages.h"
#include "buscodes/EditorPageCodes.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/LoggerControllerCodes.h"
#include "buscodes/PreferencesControllerCodes.h"
#include "buscodes/ProjectControllerCodes.h"

#include <boost/filesystem/operations.hpp>

#include <set>
#include <utility>
#include <vector>

namespace {

const char kProjectFileName[] = "project.json";

// project.json must be a whole JSON object: a text that breaks off or holds
// something else is a damaged file, never a project with missing members.
bool ParseProjectFile(const Json::Value& text, Json::Value& out) {
  // Read where the reply holds it: the text is a megabyte.
  const char* begin = nullptr;
  const char* end = nullptr;
  if (!text.isString() || !text.getString(&begin, &end)) return false;
  Json::Value root;
  if (!ParseJsonStrict(begin, end, root) || !root.isObject()) return false;
  out.swap(root);
  return true;
}

Json::Value PathParams(const std::string& key, const std::string& value) {
  Json::Value out(Json::objectValue);
  out[key] = value;
  return out;
}

// {"content": text, "path": path}, written straight from the megabyte text.
std::string FileContentsParams(const std::string& path, const std::string& text) {
  Json::Value others(Json::objectValue);
  others["path"] = path;
  return WriteJsonWithText(others, "content", text);
}

bool Succeeded(const std::string& reply, const char* key = "success") { return json::GetBool(ParseJson(reply), key); }

// Every text of the pages that may name a picture.
template <class Model, class F>
void ForEachPageText(Model& model, F f) {
  for (auto& page : model.pages) {
    f(page.html);
    f(page.headerContent);
    for (auto& child : page.pages) {
      f(child.html);
      f(child.headerContent);
    }
  }
}

std::set<std::string> ReferencedImages(const ProjectModel& model) {
  std::set<std::string> names;
  ForEachPageText(model, [&](const std::string& text) {
    const std::set<std::string> found = ProjectImages::Referenced(text);
    names.insert(found.begin(), found.end());
  });
  return names;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

}  // namespace

ProjectController::ProjectController(DispatcherManager* dispatcher) : MessageReceiver(dispatcher) {
  Register(project::kGetProjectData, &ProjectController::GetProjectData);
  Register(project::kSetProjectData, &ProjectController::SetProjectData);
  Register(project::kSaveProjectData, &ProjectController::SaveProjectData);
  Register(project::kGetProjectChanges, &ProjectController::GetProjectChanges);
  Register(project::kGetProjectSavedState, &ProjectController::GetProjectSavedState);
  Register(project::kRevertProjectData, &ProjectController::RevertProjectData);
  Register(project::kNewProjectData, &ProjectController::NewProjectData);
  Register(project::kOpenProjectData, &ProjectController::OpenProjectData);
  Register(project::kGetProjectName, &ProjectController::GetProjectName);
  Register(project::kOpenTemplateProjectData, &ProjectController::OpenTemplateProjectData);
  Register(project::kAddProjectImage, &ProjectController::AddProjectImage);
  // The export reads the model through 10100 like any other receiver.
  Register(project::kExportProjectToFolder,
           [this](const std::string& params) { return ProjectExport(Dispatcher()).ExportToFolder(params); });
  Register(project::kExportProjectModular,
           [this](const std::string& params) { return ProjectExport(Dispatcher()).ExportModular(params); });
  Register(project::kExportProjectFlat,
           [this](const std::string& params) { return ProjectExport(Dispatcher()).ExportFlat(params); });
}

ProjectController::~ProjectController() = default;

ProjectModel ProjectController::CurrentModel() const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return m_current;
}

std::string ProjectController::ProjectPath() const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return m_path;
}

std::string ProjectController::GetProjectData(const std::string&) { return WriteJson(ModelToJson(CurrentModel())); }

std::string ProjectController::SetProjectData(const std::string& params) {
  const Json::Value members = ParseJson(params);
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  MergeModelJson(m_current, members);
  return WriteJson(ModelToJson(m_current));
}

std::string ProjectController::SaveProjectData(const std::string& params) {
  const Json::Value in = ParseJson(params);
  if (!json::HasString(in, "path")) {
    ReportMissing("path", "SaveProjectData");
    return std::string();
  }
  const std::string path = json::GetString(in, "path");
  if (path.empty()) {
    ReportError("Empty \"path\" param on SaveProjectData: nothing saved");
    return std::string();
  }
  const std::string folder = WellKnownPath(Dispatcher(), filesystem::kCompressFolder);
  if (folder.empty()) {
    ReportError("SaveProjectData: no staging folder, nothing saved");
    return std::string();
  }
  if (!Succeeded(BusCall(Dispatcher(), filesystem::kId, filesystem::kCreateDirectory, PathParams("path", folder)))) {
    ReportError("SaveProjectData: cannot create the staging folder " + folder);
    return std::string();
  }

  // What is written is a snapshot: it becomes the saved copy only when the
  // file is complete.
  ProjectModel snapshot = CurrentModel();
  const Json::Value modelJson = ModelToJson(snapshot);
  // The reply is the model JSON; the file holds the same text unless the
  // model came from another build, so a megabyte model is written once.
  const std::string reply = WriteJson(modelJson);
  const std::string filePath = folder + "/" + kProjectFileName;
  if (!Succeeded(
          BusCall(Dispatcher(), filesystem::kId, filesystem::kSetFileContents,
                  FileContentsParams(
                      filePath, HasProjectFileIdentity(snapshot) ? reply : WriteJson(ProjectFileJson(snapshot)))))) {
    ReportError("SaveProjectData: cannot write " + filePath);
    return std::string();
  }

  if (!StageImages(snapshot, folder)) return std::string();

  BusCall(Dispatcher(), prefs::kId, prefs::kSetLastGridConfig, GridConfigOf(modelJson));

  Json::Value zip(Json::objectValue);
  zip["zipfile"] = path;
  zip["path"] = folder;
  if (!Succeeded(BusCall(Dispatcher(), filesystem::kId, filesystem::kZipFolder, zip))) {
    ReportError("SaveProjectData: cannot write the project file " + path);
    return std::string();
  }

  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_path = path;
    m_saved = std::move(snapshot);
  }
  SendToPage(Dispatcher(), pagemethod::kProjectWritten);
  return reply;
}

std::string ProjectController::GetProjectChanges(const std::string&) {
  const Json::Value answer = ParseJson(SendToPage(Dispatcher(), pagemethod::kHasChanges));
  bool changes = json::GetBool(answer, "changes");
  if (!changes) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A saved copy without framework: no project was created or opened yet.
    changes = m_current != m_saved && !m_saved.framework.empty();
  }
  Json::Value out(Json::objectValue);
  out["changes"] = changes;
  return WriteJson(out);
}

std::string ProjectController::GetProjectSavedState(const std::string&) {
  const std::string path = ProjectPath();
  Json::Value out(Json::objectValue);
  out["saved"] = !path.empty();
  out["path"] = path;
  return WriteJson(out);
}

std::string ProjectController::RevertProjectData(const std::string&) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  m_current = m_saved;
  return WriteJson(ModelToJson(m_current));
}

std::string ProjectController::NewProjectData(const std::string& params) {
  std::string starter;
  const std::string library = WellKnownPath(Dispatcher(), filesystem::kLibraryFolder);
  if (!library.empty()) {
    const Json::Value reply = ParseJson(BusCall(Dispatcher(), filesystem::kId, filesystem::kGetFileContents,
                                                PathParams("path", library + "/editor/layout/index.html")));
    if (json::GetBool(reply, "sucess")) starter = json::GetString(reply, "content");
  }

  ProjectModel model = MakeProjectModel(json::GetString(ParseJson(params), "gridConfig"));
  ProjectPage page;
  page.html = starter;
  page.name = "Index";
  page.headerContent.clear();
  model.pages.push_back(page);
  model.position = {0};

  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  m_current = model;
  m_saved = model;
  m_path.clear();
  return WriteJson(ModelToJson(m_current));
}

std::string ProjectController::OpenProjectData(const std::string& params) { return OpenFile(params, false); }

std::string ProjectController::OpenTemplateProjectData(const std::string& params) { return OpenFile(params, true); }

std::string ProjectController::OpenFile(const std::string& params, bool asTemplate) {
  const Json::Value in = ParseJson(params);
  if (!json::HasString(in, "path")) {
    ReportMissing("path", "OpenProjectData");
    return std::string();
  }
  const std::string path = json::GetString(in, "path");
  const std::string folder = WellKnownPath(Dispatcher(), filesystem::kDecompressFolder);
  if (path.empty() || folder.empty()) {
    ReportError("OpenProjectData: no project file or extraction folder");
    return std::string();
  }

  // The extraction folder is emptied first: a project.json left there by an
  // earlier open must never be taken for this file's.
  BusCall(Dispatcher(), filesystem::kId, filesystem::kRemoveDir, PathParams("path", folder));
  if (!Succeeded(BusCall(Dispatcher(), filesystem::kId, filesystem::kCreateDirectory, PathParams("path", folder)))) {
    ReportError("OpenProjectData: cannot create the extraction folder " + folder);
    return std::string();
  }
  Json::Value unzip(Json::objectValue);
  unzip["zipfile"] = path;
  unzip["path"] = folder;
  if (!Succeeded(BusCall(Dispatcher(), filesystem::kId, filesystem::kUnZipToFolder, unzip))) {
    ReportError("OpenProjectData: cannot unzip the project file " + path);
    return std::string();
  }
  const Json::Value content = ParseJson(BusCall(Dispatcher(), filesystem::kId, filesystem::kGetFileContents,
                                                PathParams("path", folder + "/" + kProjectFileName)));
  if (!json::GetBool(content, "sucess")) {
    ReportError("OpenProjectData: the project file holds no project.json: " + path);
    return std::string();
  }
  Json::Value file;
  if (!ParseProjectFile(json::Member(content, "content"), file)) {
    ReportError("OpenProjectData: the project.json of " + path + " is not a JSON object");
    return std::string();
  }
  if (!HasUsablePage(file)) {
    ReportError("OpenProjectData: the project.json of " + path + " holds no page");
    return std::string();
  }

  ProjectModel model = ModelFromProjectFile(file);
  TakeInImages(folder, model, path);
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  m_saved = model;
  m_current = std::move(model);
  // A template opens as a new, never saved project.
  m_path = asTemplate ? std::string() : path;
  return WriteJson(ModelToJson(m_current));
}

std::string ProjectController::GetProjectName(const std::string&) {
  const std::string path = ProjectPath();
  std::string name = "New Project";
  if (!path.empty()) {
    Json::Value params(Json::objectValue);
    params["path"] = path;
    params["withoutFileExtension"] = true;
    name = json::GetString(ParseJson(BusCall(Dispatcher(), filesystem::kId, filesystem::kGetLastPathComponent, params)),
                           "path");
  }
  Json::Value out(Json::objectValue);
  out["projectName"] = name;
  return WriteJson(out);
}

std::string ProjectController::ImagesRoot() {
  const std::string working = WellKnownPath(Dispatcher(), filesystem::kWorkingFolder);
  return working.empty() ? std::string() : working + "/editor/layout";
}

std::string ProjectController::AddProjectImage(const std::string& params) {
  Json::Value out(Json::objectValue);
  const Json::Value in = ParseJson(params);
  // The picture is megabytes of text: decoded where the parsed params hold it.
  const char* begin = nullptr;
  const char* end = nullptr;
  std::string bytes;
  const Json::Value& data = json::Member(in, "data");
  // An empty text may hold no buffer at all.
  if (!data.isString() || !data.getString(&begin, &end)) begin = end = nullptr;
  if (!data.isString() || !DecodeBase64Exact(begin, end, bytes)) {
    out["error"] = "The image could not be read.";
    return WriteJson(out);
  }
  const std::string root = ImagesRoot();
  std::string address, error;
  if (root.empty() || !ProjectImages(root).Add(bytes.data(), bytes.size(), address, error)) {
    out["error"] = root.empty() ? "The image could not be stored: no working folder." : error;
    return WriteJson(out);
  }
  out["src"] = address;
  return WriteJson(out);
}

void ProjectController::TakeInImages(const std::string& unpacked, ProjectModel& model, const std::string& path) {
  const std::string root = ImagesRoot();
  if (root.empty()) return;
  const ProjectImages images(root);
  images.TakeFrom(unpacked);
  // Older files hold their pictures inline; they leave the model here, once.
  std::string error;
  ForEachPageText(model, [&](std::string& text) { images.TakeOutInline(text, &error); });
  if (!error.empty()) ReportError("OpenProjectData: a picture of " + path + " stays inside its page: " + error);

  std::vector<std::string> missing;
  boost::system::error_code ec;
  for (const std::string& name : ReferencedImages(model))
    if (!boost::filesystem::is_regular_file(images.FolderPath() + "/" + name, ec)) missing.push_back(name);
  if (!missing.empty())
    BusCall(Dispatcher(), logger::kId, logger::kLogWarn,
            MessageText("OpenProjectData: " + path + " lacks the pictures " + Joined(missing) +
                        "; they show as missing"));
}

bool ProjectController::StageImages(const ProjectModel& model, const std::string& folder) {
  // The staging folder outlives a save: pictures of an earlier project must
  // not ride along into this one.
  const std::string staged = folder + "/" + ProjectImages::kFolder;
  if (!Succeeded(BusCall(Dispatcher(), filesystem::kId, filesystem::kRemoveDir, PathParams("path", staged)))) {
    ReportError("SaveProjectData: cannot empty " + staged);
    return false;
  }
  const std::string root = ImagesRoot();
  const std::set<std::string> names = ReferencedImages(model);
  if (names.empty()) return true;
  std::vector<std::string> missing;
  std::string error;
  if (root.empty() || !ProjectImages(root).PlaceInto(folder, names, missing, error)) {
    ReportError("SaveProjectData: cannot stage the pictures: " + error);
    return false;
  }
  // A picture missing since the open stays named in its page, as it was.
  if (!missing.empty())
    BusCall(Dispatcher(), logger::kId, logger::kLogWarn,
            MessageText("SaveProjectData: the pictures " + Joined(missing) + " are missing and not saved"));
  return true;
}
