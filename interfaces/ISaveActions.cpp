#include "ISaveActions.h"

#include "BusCall.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "NewProjectController.h"
#include "ProjectController.h"
#include "ProjectImages.h"
#include "buscodes/AppControllerCodes.h"
#include "buscodes/EditorPageCodes.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/ISaveActionsCodes.h"
#include "buscodes/PreferencesControllerCodes.h"
#include "buscodes/ProjectControllerCodes.h"
#include "platform/Paths.h"
#include "platform/SafeFile.h"

#include <map>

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
  Register(saveactions::kShowMissingPicturesDialog, &ISaveActions::ShowMissingPicturesDialog);
}

ISaveActions::~ISaveActions() = default;

bool ISaveActions::IsInWorkingFolder(const std::string& path) {
  // The working folder is the program's own: its staging folder is what a
  // save zips (the save's temporary file would go into the archive), its
  // extraction folder is emptied at every open, and all of it at every start.
  // ".." and links are read as the system reads them.
  const std::string working = WellKnownPath(Dispatcher(), filesystem::kWorkingFolder);
  return !working.empty() && platform::IsInsideAsResolved(working, path);
}

std::vector<std::string> ISaveActions::MissingPicturesNamed(const std::string& params) {
  const Json::Value ask = ParseJson(params);
  const Json::Value& names = json::Member(ask, "names");
  std::vector<std::string> out;
  for (const Json::Value& address : json::GetArray(ask, "missing")) {
    if (!address.isString()) continue;
    const std::string name = json::GetString(names, address.asString().c_str());
    out.push_back(name.empty() ? address.asString() : name);
  }
  return out;
}

std::string ISaveActions::MissingPicturesText(const std::vector<std::string>& addresses) {
  std::vector<ProjectImages::LeftOut> pictures;
  for (const std::string& address : addresses) pictures.push_back({address, std::string()});
  const std::string head =
      addresses.size() == 1
          ? std::string("A picture that was added to this project is no longer in the program's working folder, "
                        "nor in the project file, so it cannot be saved with the project:")
          : std::to_string(addresses.size()) +
                " pictures that were added to this project are no longer in the program's working folder, nor in "
                "the project file, so they cannot be saved with the project:";
  return head + "\n\n" + ProjectImages::ListForUser(pictures);
}

std::string ISaveActions::MissingPicturesQuestion(size_t count) {
  return count == 1 ? "Save the project without it, or cancel and add it again?"
                    : "Save the project without them, or cancel and add them again?";
}

std::string ISaveActions::SaveWithoutButton(size_t count) {
  return count == 1 ? "Save Without It" : "Save Without Them";
}

std::string ISaveActions::NotSavedText(const std::string& path, const std::string& why) {
  if (platform::IsReadOnlyFile(path))
    return "The project could not be saved: the file \"" + path +
           "\" is read-only. Use Save As to save the project under another name.";
  return "The project could not be saved to \"" + path + "\"" + (why.empty() ? "." : ": " + why + ".");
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

  std::string reply = BusCallBrief(d, project::kId, project::kSaveProjectData, in);
  // Pictures the project held are gone from everywhere: the user decides.
  // Saving without them can meet more that went meanwhile; each is asked
  // about once.
  std::map<std::string, std::string> names;
  for (std::vector<std::string> missing = ProjectController::MissingPictures(reply, &names); !missing.empty();
       missing = ProjectController::MissingPictures(reply, &names)) {
    Json::Value ask(Json::objectValue);
    Json::Value& list = ask["missing"] = Json::Value(Json::arrayValue);
    for (const std::string& address : missing) list.append(address);
    Json::Value& named = ask["names"] = Json::Value(Json::objectValue);
    for (const auto& name : names) named[name.first] = name.second;
    names.clear();
    const Json::Value answer = ParseJson(BusCall(d, saveactions::kId, saveactions::kShowMissingPicturesDialog, ask));
    if (!json::GetBool(answer, "saveWithout")) {
      // Nothing is written: the old file stays whole, and a quit waits.
      BusCall(d, app::kId, app::kClearCurrentAction);
      return std::string();
    }
    Json::Value& without = in["withoutPictures"];
    if (!without.isArray()) without = Json::Value(Json::arrayValue);
    for (const std::string& address : missing) without.append(address);
    reply = BusCallBrief(d, project::kId, project::kSaveProjectData, in);
  }
  if (ProjectController::IsTooLargeReply(reply)) {
    // Nothing was written: the old file is whole, and the project stays as
    // it is, to be trimmed and saved again.
    ShowEditorAlert(d, "The project could not be saved because it is too large. " +
                           ProjectController::TooLargeWhy(reply));
    BusCall(d, app::kId, app::kClearCurrentAction);
    return std::string();
  }
  const std::string why = ProjectController::NotWrittenWhy(reply);
  if (reply.empty() || !why.empty()) {
    // The old file is whole and the project keeps its path; the user is told
    // which file and, where the system said, why, and the action ends, so
    // that a quit never follows a failed save. A read-only file is named,
    // and Save As is the way on.
    ShowEditorAlert(d, NotSavedText(path, why));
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
