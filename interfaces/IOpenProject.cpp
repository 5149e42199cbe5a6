/*
 * Replaces the open project with a project file that comes from the open dialog, the
 * recent-projects list, a path handed over from outside or the quick-start template. The check
 * steps (CheckUnsavedChanges, CheckRecentProject, CheckUnsavedChangesForFile) store what to open
 * in m_recentId, m_keptRecentPath or m_handedOverPath. They then either start the save prompt or
 * continue the current action. OpenRecentProject and OpenProjectFile later read and clear that
 * state, and both funnel into OpenProjectApply. OpenProjectApply asks the project controller to
 * open the file, then either tells the user why it failed or builds the editor, reports left-out
 * pictures, clears the current action and selects the wireframe. The template skips the
 * unsaved-changes check and never clears the current action.
 */
#include "IOpenProject.h"

#include "BusCall.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "NewProjectController.h"
#include "ProjectController.h"
#include "ProjectImages.h"
#include "buscodes/AppControllerCodes.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/IMainWindowCodes.h"
#include "buscodes/IOpenProjectCodes.h"
#include "buscodes/ISaveActionsCodes.h"
#include "buscodes/IWireframeChooserCodes.h"
#include "buscodes/PreferencesControllerCodes.h"
#include "buscodes/ProjectControllerCodes.h"

#include <boost/filesystem/path.hpp>

namespace {

// Wraps a path in the {"path": ...} object that the file-system and project calls here take; for
// example, "/a/b.wvxp" becomes {"path":"/a/b.wvxp"}.
Json::Value PathParams(const std::string& path) {
  Json::Value p(Json::objectValue);
  p["path"] = path;
  return p;
}

// The open's reply is the model JSON (or "{}" to a brief caller, or the
// pictures it left out), or says why the file could not be opened. Empty
// when opened; else the text that tells the user why not.
std::string TemplateOpenFailure(const std::string& reply) {
  const std::string what = "The quick-start template";
  // Too-large is tested first so that its bound text can be appended after a space; an empty bound
  // appends nothing.
  if (ProjectController::IsTooLargeReply(reply)) {
    const std::string bound = ProjectController::TooLargeWhy(reply);
    return what + " could not be opened because it is too large." + (bound.empty() ? "" : " " + bound);
  }
  // An empty reply counts as a failure with no reason given; OpenQuickStartTemplate passes an
  // empty reply when the library folder is unknown.
  if (reply.empty() || !ProjectController::OpenFailure(reply).empty()) return what + " could not be opened.";
  return std::string();
}

// What the user is told after an open that left pictures out: how many, a
// few of them by name with the reason, and how many more.
std::string LeftOutPicturesText(const std::vector<ProjectController::LeftOutPicture>& pictures) {
  const size_t count = pictures.size();
  // One picture gets the singular text; otherwise the count is written out, so 3 gives "3 pictures
  // of this project were left out and show as missing:". The caller only gets here with a
  // non-empty list.
  std::string text = count == 1
                         ? std::string("A picture of this project was left out and shows as missing:")
                         : std::to_string(count) + " pictures of this project were left out and show as missing:";
  return text + "\n\n" + ProjectImages::ListForUser(pictures);
}

// Once per open, after the project is in place: the pictures the open
// left out, which the pages show as missing.
void ShowLeftOutPictures(DispatcherManager* d, const std::string& opened) {
  const std::vector<ProjectController::LeftOutPicture> pictures = ProjectController::LeftOutPictures(opened);
  // No alert at all when nothing was left out.
  if (!pictures.empty()) ShowEditorAlert(d, LeftOutPicturesText(pictures));
}

// Reads the project's settings from the model and hands that reply unchanged to the wireframe
// chooser, so it must run after the opened project is in place.
void SelectProjectWireframe(DispatcherManager* d) {
  BusCall(d, wireframechooser::kId, wireframechooser::kSelectWireframe,
          BusCall(d, project::kId, project::kGetProjectData, project::kSettings));
}

}  // namespace

// Each bus code is bound to the member of the same name; the check handlers and the open handlers
// are separate codes so that the save prompt can run between them.
IOpenProject::IOpenProject(DispatcherManager* dispatcher) : MessageReceiver(dispatcher) {
  Register(openproject::kCheckUnsavedChanges, &IOpenProject::CheckUnsavedChanges);
  Register(openproject::kCheckRecentProject, &IOpenProject::CheckRecentProject);
  Register(openproject::kCheckUnsavedChangesForFile, &IOpenProject::CheckUnsavedChangesForFile);
  Register(openproject::kOpenProjectApply, &IOpenProject::OpenProjectApply);
  Register(openproject::kOpenQuickStartTemplate, &IOpenProject::OpenQuickStartTemplate);
  Register(openproject::kOpenRecentProject, &IOpenProject::OpenRecentProject);
  Register(openproject::kOpenProjectFile, &IOpenProject::OpenProjectFile);
  Register(openproject::kShowOpenProjectDialog, &IOpenProject::ShowOpenProjectDialog);
}

IOpenProject::~IOpenProject() = default;

// Relative to the library folder; the leading slash lets it be appended directly to the folder
// path.
const char* IOpenProject::QuickStartTemplatePath() { return "/templates/wvx-quickstarter.wvxp"; }

std::string IOpenProject::NotOpenedText(const std::string& path, const std::string& why, const std::string& bound) {
  // Only the file name is shown, not its folder: "/home/u/site.wvxp" with kNotFound gives 'The
  // file "site.wvxp" does not exist.'
  const std::string file = "The file \"" + boost::filesystem::path(path).filename().string() + "\"";
  if (why == ProjectController::kNotFound) return file + " does not exist.";
  if (why == ProjectController::kUnreadable) return file + " could not be read.";
  if (why == ProjectController::kTooLarge)
    return file + " could not be opened because it is too large." + (bound.empty() ? "" : " " + bound);
  const std::string notOpened = file + " could not be opened";
  if (why == ProjectController::kEmpty) return notOpened + ": it is empty.";
  if (why == ProjectController::kNotProject) return notOpened + ": it is not a project file.";
  if (why == ProjectController::kDamaged) return notOpened + ": it is damaged.";
  if (why == ProjectController::kNoPage) return notOpened + ": its project has no page.";
  // An empty or unrecognised why falls through to this plain sentence.
  return notOpened + ".";
}

std::string IOpenProject::CheckUnsavedChanges(const std::string&) {
  // The parameters are ignored and the answer is always empty; the outcome arrives later through
  // the bus.
  CheckUnsavedChangesThenContinue(Dispatcher());
  return std::string();
}

std::string IOpenProject::CheckUnsavedChangesForFile(const std::string& params) {
  // Stored for OpenProjectFile; a second call before the open overwrites the first path.
  m_handedOverPath = json::GetString(ParseJson(params), "path");
  CheckUnsavedChangesThenContinue(Dispatcher());
  return std::string();
}

std::string IOpenProject::CheckRecentProject(const std::string& params) {
  DispatcherManager* d = Dispatcher();
  // -1 when the request has no id; OpenRecentProject uses this id only when no path was kept.
  m_recentId = json::GetInt(ParseJson(params), "id", -1);
  const std::string entry = BusCall(d, prefs::kId, prefs::kGetRecentProject, params);
  // The chosen entry's path is kept whatever happens next: saving first
  // re-adds the open project under a new id and may push old entries out.
  m_keptRecentPath = json::GetString(ParseJson(entry), "path");

  const Json::Value exists =
      ParseJson(BusCall(d, filesystem::kId, filesystem::kFileExists, PathParams(m_keptRecentPath)));
  // Both an empty path and a missing file take the else branch. An existing file either opens the
  // save prompt or continues the action with the entry's JSON.
  if (!m_keptRecentPath.empty() && json::GetBool(exists, "exists")) {
    const Json::Value changes = ParseJson(BusCall(d, project::kId, project::kGetProjectChanges));
    if (json::GetBool(changes, "changes"))
      BusCall(d, saveactions::kId, saveactions::kShowSaveChangesDialog);
    else
      BusCall(d, app::kId, app::kContinueCurrentAction, entry);
  } else {
    // The dead entry is removed and the menu refreshed so it is not offered again, and the action
    // is cleared so nothing waits for a continue step.
    BusCall(d, prefs::kId, prefs::kRemoveRecentProject, params);
    BusCall(d, mainwindow::kId, mainwindow::kUpdateRecentProjectsMenu);
    ShowEditorAlert(d, "The project does not longer exist");
    BusCall(d, app::kId, app::kClearCurrentAction);
  }
  return std::string();
}

// Every flow except the template ends here with a {"path"} request.
std::string IOpenProject::OpenProjectApply(const std::string& params) {
  DispatcherManager* d = Dispatcher();
  const Json::Value in = ParseJson(params);
  // A request without a path is reported, and the action is cleared so the flow does not hang.
  if (!json::HasString(in, "path")) {
    ReportMissing("path", "OpenProjectApply");
    BusCall(d, app::kId, app::kClearCurrentAction);
    return std::string();
  }
  const std::string opened = BusCallBrief(d, project::kId, project::kOpenProjectData, params);
  const std::string failure = ProjectController::OpenFailure(opened);
  // Covers both an empty reply and a reply that names a reason.
  if (opened.empty() || !failure.empty()) {
    // The current project stays as it was, with its path. The user who
    // cancelled knows why.
    if (failure != ProjectController::kCancelled)
      ShowEditorAlert(d, NotOpenedText(json::GetString(in, "path"), failure, ProjectController::TooLargeWhy(opened)));
    BusCall(d, app::kId, app::kClearCurrentAction);
    return std::string();
  }
  // The page builds the project with its wireframe's files in place.
  BusCall(d, app::kId, app::kBuildEditorLayout, RestoreProjectWireframe(d));
  // After the layout is built: the file is shown first, the left-out pictures are reported once
  // the project is in place, the action is cleared, and only then is the wireframe selected.
  ShowProjectFile(d, in);
  ShowLeftOutPictures(d, opened);
  BusCall(d, app::kId, app::kClearCurrentAction);
  SelectProjectWireframe(d);
  return std::string();
}

std::string IOpenProject::OpenRecentProject(const std::string&) {
  // Both values are copied and cleared before opening, so a later flow cannot reuse them. The path
  // kept at 28101 wins; only without it is the entry fetched again by id, which may no longer name
  // the same project.
  const std::string path = m_keptRecentPath;
  const int id = m_recentId;
  m_recentId = -1;
  m_keptRecentPath.clear();
  if (!path.empty()) {
    OpenProjectApply(WriteJson(PathParams(path)));
  } else {
    Json::Value request(Json::objectValue);
    request["id"] = id;
    OpenProjectApply(BusCall(Dispatcher(), prefs::kId, prefs::kGetRecentProject, request));
  }
  return std::string();
}

std::string IOpenProject::OpenProjectFile(const std::string&) {
  const std::string path = m_handedOverPath;
  m_handedOverPath.clear();
  // The handed-over path is cleared first, so each handed-over file is opened at most once.
  OpenProjectApply(WriteJson(PathParams(path)));
  return std::string();
}

std::string IOpenProject::ShowOpenProjectDialog(const std::string& params) {
  // The dialog itself is the subclass's ChooseProjectFile.
  ChooseProjectFile(params);
  return std::string();
}

std::string IOpenProject::OpenQuickStartTemplate(const std::string&) {
  DispatcherManager* d = Dispatcher();
  // An unknown library folder skips the open, and TemplateOpenFailure then reports a plain
  // failure.
  const std::string library = WellKnownPath(d, filesystem::kLibraryFolder);
  const std::string opened = library.empty() ? std::string()
                                             : BusCallBrief(d, project::kId, project::kOpenTemplateProjectData,
                                                            PathParams(library + QuickStartTemplatePath()));
  const std::string failure = TemplateOpenFailure(opened);
  if (!failure.empty()) {
    // A cancelled open stays silent.
    if (ProjectController::OpenFailure(opened) != ProjectController::kCancelled) ShowEditorAlert(d, failure);
    return std::string();
  }
  // Unlike OpenProjectApply, the wireframe is selected before the pictures alert, and the current
  // action is left as it is.
  BusCall(d, app::kId, app::kBuildEditorLayout, RestoreProjectWireframe(d));
  SelectProjectWireframe(d);
  ShowLeftOutPictures(d, opened);
  return std::string();
}
