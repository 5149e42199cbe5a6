#include "ISaveActions.h"

#include "BusCall.h"
#include "JsonAccess.h"
#include "JsonText.h"
#include "NewProjectController.h"
#include "ProjectCodes.h"

ISaveActions::ISaveActions(DispatcherManager* dispatcher) : MessageReceiver(dispatcher) {
  Register(peer::kDoSave, &ISaveActions::DoSave);
  Register(peer::kDoSaveAs, &ISaveActions::DoSaveAs);
  Register(peer::kSaveProject, &ISaveActions::SaveProject);
  Register(peer::kShowSaveChangesDialog, &ISaveActions::ShowSaveChangesDialog);
  Register(peer::kShowSaveAsDialog, &ISaveActions::ShowSaveAsDialog);
  Register(peer::kShowNeedsSaveAlert, &ISaveActions::ShowNeedsSaveAlert);
  Register(peer::kEnsureProjectSaved, &ISaveActions::EnsureProjectSaved);
  Register(peer::kShowSaveBeforeContinueDialog, &ISaveActions::ShowSaveBeforeContinueDialog);
  Register(peer::kShowRevertDialog, &ISaveActions::ShowRevertDialog);
  Register(peer::kRevertToSaved, &ISaveActions::RevertToSaved);
}

ISaveActions::~ISaveActions() = default;

std::string ISaveActions::DoSave(const std::string&) {
  const std::string state = BusCall(Dispatcher(), project::kId, project::kGetProjectSavedState);
  if (json::GetBool(ParseJson(state), "saved"))
    SaveProject(state);
  else
    ShowSaveAsDialog(std::string());
  return "{}";
}

std::string ISaveActions::DoSaveAs(const std::string&) {
  ShowSaveAsDialog(std::string());
  return "{}";
}

std::string ISaveActions::SaveProject(const std::string& params) {
  DispatcherManager* d = Dispatcher();
  Json::Value in = ParseJson(params);
  if (!json::HasString(in, "path")) {
    ReportMissing("path", "SaveProject");
    // Nothing was saved: a waiting quit or open must not go on.
    BusCall(d, app::kId, app::kClearCurrentAction);
    return std::string();
  }
  const std::string normalized =
      json::GetString(ParseJson(BusCall(d, peer::kFileSystemId, peer::kNormalizeFilePath, in)), "path");
  if (!normalized.empty()) in["path"] = normalized;

  if (BusCall(d, project::kId, project::kSaveProjectData, in).empty()) {
    // The old file is whole and the project keeps its path; the user is told
    // and the action ends, so that a quit never follows a failed save.
    ShowEditorAlert(d, "The project could not be saved.");
    BusCall(d, app::kId, app::kClearCurrentAction);
    return std::string();
  }

  ShowProjectFile(d, in);
  SendToPage(d, peer::kPageProjectSaved);
  BusCall(d, app::kId, app::kContinueCurrentAction);
  return std::string();
}

std::string ISaveActions::EnsureProjectSaved(const std::string&) {
  DispatcherManager* d = Dispatcher();
  const bool changes = json::GetBool(ParseJson(BusCall(d, project::kId, project::kGetProjectChanges)), "changes");
  const std::string state = BusCall(d, project::kId, project::kGetProjectSavedState);
  if (!json::GetBool(ParseJson(state), "saved")) {
    BusCall(d, peer::kSaveActionsId, peer::kShowNeedsSaveAlert);
  } else if (changes) {
    const Json::Value alert = ParseJson(BusCall(d, peer::kPreferencesId, peer::kGetShowPublishSaveAlert));
    if (json::GetBool(alert, "show_save_alert"))
      BusCall(d, peer::kSaveActionsId, peer::kShowSaveBeforeContinueDialog);
    else
      BusCall(d, peer::kSaveActionsId, peer::kSaveProject, state);
  } else {
    BusCall(d, app::kId, app::kContinueCurrentAction);
  }
  return "{}";
}

std::string ISaveActions::RevertToSaved(const std::string& params) {
  DispatcherManager* d = Dispatcher();
  BusCall(d, project::kId, project::kRevertProjectData, params);
  // The saved wireframe's files come back with the saved model.
  std::string text = BusCall(d, app::kId, app::kBuildEditorLayout, RestoreProjectWireframe(d));
  BusCall(d, app::kId, app::kClearCurrentAction, text);
  return std::string();
}
