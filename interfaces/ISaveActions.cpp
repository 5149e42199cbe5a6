#include "ISaveActions.h"

#include "BusCall.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "NewProjectController.h"
#include "ProjectController.h"
#include "ProjectExport.h"
#include "buscodes/AppControllerCodes.h"
#include "buscodes/EditorPageCodes.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/ISaveActionsCodes.h"
#include "buscodes/PreferencesControllerCodes.h"
#include "buscodes/ProjectControllerCodes.h"
#include "platform/SafeFile.h"

#include <boost/filesystem/operations.hpp>

ISaveActions::ISaveActions(DispatcherManager* dispatcher) : MessageReceiver(dispatcher) {
  Register(saveactions::kDoSave, &ISaveActions::DoSave);
  Register(saveactions::kDoSaveAs, &ISaveActions::DoSaveAs);
  Register(saveactions::kSaveProject, &ISaveActions::SaveProject);
  Register(saveactions::kShowSaveChangesDialog, &ISaveActions::ShowSaveChangesDialog);
  Register(saveactions::kShowSaveAsDialog, &ISaveActions::ShowSaveAsDialog);
  Register(saveactions::kShowNeedsSaveAlert, &ISaveActions::ShowNeedsSaveAlert);
  Register(saveactions::kEnsureProjectSaved, &ISaveActions::EnsureProjectSaved);
  Register(saveactions::kShowSaveBeforeContinueDialog, &ISaveActions::ShowSaveBeforeContinueDialog);
  Register(saveactions::kShowRevertDialog, &ISaveActions::ShowRevertDialog);
  Register(saveactions::kRevertToSaved, &ISaveActions::RevertToSaved);
}

ISaveActions::~ISaveActions() = default;

bool ISaveActions::IsInWorkingFolder(const std::string& path) {
  // The working folder is the program's own: its staging folder is what a
  // save zips (the save's temporary file would go into the archive), its
  // extraction folder is emptied at every open, and all of it at every start.
  // ".." and links are read as the system reads them.
  const std::string working = WellKnownPath(Dispatcher(), filesystem::kWorkingFolder);
  if (working.empty()) return false;
  if (ProjectExport::IsStrictlyInside(working, path)) return true;
  boost::system::error_code pathError, workingError;
  const boost::filesystem::path real = boost::filesystem::weakly_canonical(path, pathError);
  const boost::filesystem::path realWorking = boost::filesystem::weakly_canonical(working, workingError);
  return !pathError && !workingError && ProjectExport::IsStrictlyInside(realWorking.string(), real.string());
}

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
      json::GetString(ParseJson(BusCall(d, filesystem::kId, filesystem::kNormalizeFilePath, in)), "path");
  if (!normalized.empty()) in["path"] = normalized;

  const std::string path = json::GetString(in, "path");
  if (IsInWorkingFolder(path)) {
    // Nothing is written: the project keeps its file.
    ShowEditorAlert(d, "The project could not be saved: \"" + path +
                           "\" is inside the program's working folder, which is emptied at every start. Use Save "
                           "As to save the project in another folder.");
    BusCall(d, app::kId, app::kClearCurrentAction);
    return std::string();
  }

  const std::string reply = BusCallBrief(d, project::kId, project::kSaveProjectData, in);
  const std::vector<std::string> missing = ProjectController::MissingPictures(reply);
  if (reply.empty() || !missing.empty()) {
    // The old file is whole and the project keeps its path; the user is told
    // and the action ends, so that a quit never follows a failed save. A
    // read-only file is named, and Save As is the way on; so are pictures
    // that could not be found, so that none is dropped without a word.
    std::string names;
    for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
    ShowEditorAlert(d, !missing.empty()
                           ? "The project could not be saved: the pictures " + names +
                                 " that its pages show are no longer in the program's working folder, nor in the "
                                 "project file. Add them again, or remove them from the pages, and save again."
                       : platform::IsReadOnlyFile(path)
                           ? "The project could not be saved: the file \"" + path +
                                 "\" is read-only. Use Save As to save the project under another name."
                           : std::string("The project could not be saved."));
    BusCall(d, app::kId, app::kClearCurrentAction);
    return std::string();
  }

  ShowProjectFile(d, in);
  SendToPage(d, pagemethod::kProjectSaved);
  BusCall(d, app::kId, app::kContinueCurrentAction);
  return std::string();
}

std::string ISaveActions::EnsureProjectSaved(const std::string&) {
  DispatcherManager* d = Dispatcher();
  const bool changes = json::GetBool(ParseJson(BusCall(d, project::kId, project::kGetProjectChanges)), "changes");
  const std::string state = BusCall(d, project::kId, project::kGetProjectSavedState);
  if (!json::GetBool(ParseJson(state), "saved")) {
    BusCall(d, saveactions::kId, saveactions::kShowNeedsSaveAlert);
  } else if (changes) {
    const Json::Value alert = ParseJson(BusCall(d, prefs::kId, prefs::kGetShowPublishSaveAlert));
    if (json::GetBool(alert, "show_save_alert"))
      BusCall(d, saveactions::kId, saveactions::kShowSaveBeforeContinueDialog);
    else
      BusCall(d, saveactions::kId, saveactions::kSaveProject, state);
  } else {
    BusCall(d, app::kId, app::kContinueCurrentAction);
  }
  return "{}";
}

std::string ISaveActions::RevertToSaved(const std::string& params) {
  DispatcherManager* d = Dispatcher();
  BusCallBrief(d, project::kId, project::kRevertProjectData, params);
  // The saved wireframe's files come back with the saved model.
  std::string text = BusCall(d, app::kId, app::kBuildEditorLayout, RestoreProjectWireframe(d));
  BusCall(d, app::kId, app::kClearCurrentAction, text);
  return std::string();
}
