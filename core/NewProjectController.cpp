/*
 * Carries out receiver 27000's handlers and the project steps that other receivers share, each
 * step being a chain of calls to other receivers through BusCall. SetNewProjectConfig stores the
 * grid configuration under m_mutex. CreateNewProject later reads that configuration under the same
 * lock and sends it on to the project model, then builds the editor layout, sets the window title
 * and clears the current action. The free functions keep no state of their own; they only pass
 * replies from one receiver to the next.
 */
#include "NewProjectController.h"

#include "BusCall.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "buscodes/AppControllerCodes.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/IMainWindowCodes.h"
#include "buscodes/ISaveActionsCodes.h"
#include "buscodes/IWireframeChooserCodes.h"
#include "buscodes/NewProjectControllerCodes.h"
#include "buscodes/PreferencesControllerCodes.h"
#include "buscodes/ProjectControllerCodes.h"

void CheckUnsavedChangesThenContinue(DispatcherManager* dispatcher) {
  // Exactly one of the two calls follows, so the current action either waits behind the save
  // prompt or goes on at once.
  const Json::Value reply = ParseJson(BusCall(dispatcher, project::kId, project::kGetProjectChanges));
  if (json::GetBool(reply, "changes"))
    BusCall(dispatcher, saveactions::kId, saveactions::kShowSaveChangesDialog);
  else
    BusCall(dispatcher, app::kId, app::kContinueCurrentAction);
}

void ShowProjectFile(DispatcherManager* d, const Json::Value& params) {
  const std::string fileName =
      json::GetString(ParseJson(BusCall(d, filesystem::kId, filesystem::kGetLastPathComponent, params)), "path");
  // recent is params with "filename" added, so the preferences receiver gets both the full "path"
  // and the bare file name it stores for the menu.
  Json::Value recent = params;
  recent["filename"] = fileName;
  BusCall(d, prefs::kId, prefs::kAddRecentProject, recent);
  BusCall(d, mainwindow::kId, mainwindow::kUpdateRecentProjectsMenu);
  // The title request carries the whole recent object with "title" added, so it also holds "path"
  // and "filename".
  Json::Value title = recent;
  title["title"] = fileName;
  BusCall(d, mainwindow::kId, mainwindow::kSetWindowTitle, title);
}

std::string RestoreProjectWireframe(DispatcherManager* d) {
  // The settings text is fetched twice. The second fetch runs after the restore, so the answer
  // shows what the restore changed rather than the text that was passed into it.
  BusCall(d, wireframechooser::kId, wireframechooser::kRestoreWireframe,
          BusCall(d, project::kId, project::kGetProjectData, project::kSettings));
  return BusCall(d, project::kId, project::kGetProjectData, project::kSettings);
}

NewProjectController::NewProjectController(DispatcherManager* dispatcher) : MessageReceiver(dispatcher) {
  Register(newproject::kCheckUnsavedChanges, &NewProjectController::CheckUnsavedChanges);
  Register(newproject::kCreateNewProject, &NewProjectController::CreateNewProject);
  Register(newproject::kSetNewProjectConfig, &NewProjectController::SetNewProjectConfig);
}

NewProjectController::~NewProjectController() = default;

std::string NewProjectController::CheckUnsavedChanges(const std::string&) {
  CheckUnsavedChangesThenContinue(Dispatcher());
  return std::string();
}

std::string NewProjectController::SetNewProjectConfig(const std::string& params) {
  // Handlers may run on any thread, hence the lock; a later call replaces the stored
  // configuration.
  std::lock_guard<std::mutex> lock(m_mutex);
  m_nextConfig = params;
  return std::string();
}

std::string NewProjectController::CreateNewProject(const std::string&) {
  Json::Value request(Json::objectValue);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The configuration travels as one string, not as an object.
    request["gridConfig"] = m_nextConfig;
  }
  DispatcherManager* d = Dispatcher();
  // The new model is read by the page; here only its success travels on.
  const std::string created = BusCallBrief(d, project::kId, project::kNewProjectData, request);
  // The new model's reply is passed on unchanged as the layout request's params.
  BusCall(d, app::kId, app::kBuildEditorLayout, created);
  Json::Value title(Json::objectValue);
  title["title"] = "New Project";
  BusCall(d, mainwindow::kId, mainwindow::kSetWindowTitle, title);
  // Clearing the current action comes last, after the layout and the title are in place.
  BusCall(d, app::kId, app::kClearCurrentAction);
  return std::string();
}
