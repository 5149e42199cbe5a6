/*
 * Drives the application's multi-step user actions (save, open, new, revert, publish, export,
 * quit, unsaved check) over the message bus. Each Begin handler first pulls the editor page's
 * pending edits into the project, records the action in m_action and sends the first step to
 * another receiver. When that receiver is done, it posts kContinueCurrentAction, which reads
 * m_action to send the next step and, for some actions, moves to a follow-up state or ends the
 * action. kClearCurrentAction ends any action, and kGetCurrentAction reports it as JSON.
 */
#include "AppController.h"

#include "BusCall.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "buscodes/AppControllerCodes.h"
#include "buscodes/EditorPageCodes.h"
#include "buscodes/IExportCodes.h"
#include "buscodes/IMainWindowCodes.h"
#include "buscodes/IOpenProjectCodes.h"
#include "buscodes/IPublishCodes.h"
#include "buscodes/ISaveActionsCodes.h"
#include "buscodes/ISettingsCodes.h"
#include "buscodes/IWebBrowserCodes.h"
#include "buscodes/NewProjectControllerCodes.h"
#include "buscodes/ProjectControllerCodes.h"

// kBeginNewBootstrapProject shares BeginNewProject, so both run the same flow; m_action starts at
// none.
AppController::AppController(DispatcherManager* dispatcher) : MessageReceiver(dispatcher), m_action(app::kActionNone) {
  Register(app::kBeginSaveProject, &AppController::BeginSaveProject);
  Register(app::kBeginSaveProjectAs, &AppController::BeginSaveProjectAs);
  Register(app::kBeginNewProject, &AppController::BeginNewProject);
  Register(app::kBeginNewBootstrapProject, &AppController::BeginNewProject);
  Register(app::kBeginOpenProject, &AppController::BeginOpenProject);
  Register(app::kBeginOpenRecentProject, &AppController::BeginOpenRecentProject);
  Register(app::kBeginRevertToSaved, &AppController::BeginRevertToSaved);
  Register(app::kBeginPublishProject, &AppController::BeginPublishProject);
  Register(app::kBeginExportProject, &AppController::BeginExportProject);
  Register(app::kClearCurrentAction, &AppController::ClearCurrentAction);
  Register(app::kContinueCurrentAction, &AppController::ContinueCurrentAction);
  Register(app::kReloadEditorProject, &AppController::ReloadEditorProject);
  Register(app::kBuildEditorLayout, &AppController::BuildEditorLayout);
  Register(app::kBeginQuitApplication, &AppController::BeginQuitApplication);
  Register(app::kBeginCheckUnsavedChanges, &AppController::BeginCheckUnsavedChanges);
  Register(app::kBeginOpenProjectFile, &AppController::BeginOpenProjectFile);
  Register(app::kGetCurrentAction, &AppController::GetCurrentAction);
}

AppController::~AppController() = default;

// The reload comes first so the first step (a save, say) works on the page's current model.
// m_action is set before the call, so a continue that arrives during the call already sees the new
// action. Returns the receiver's reply.
std::string AppController::Begin(int action, int receiverId, int code, const std::string& params) {
  ReloadEditorProject(std::string());
  m_action = action;
  return BusCall(Dispatcher(), receiverId, code, params);
}

// Save handlers drop the receiver's reply and return "", while new, open, revert, publish and
// export return it.
std::string AppController::BeginSaveProject(const std::string&) {
  Begin(app::kActionSave, saveactions::kId, saveactions::kDoSave, std::string());
  return std::string();
}

std::string AppController::BeginSaveProjectAs(const std::string&) {
  Begin(app::kActionSaveAs, saveactions::kId, saveactions::kDoSaveAs, std::string());
  return std::string();
}

std::string AppController::BeginNewProject(const std::string&) {
  return Begin(app::kActionNewProject, newproject::kId, newproject::kCheckUnsavedChanges, std::string());
}

std::string AppController::BeginOpenProject(const std::string&) {
  return Begin(app::kActionOpen, openproject::kId, openproject::kCheckUnsavedChanges, std::string());
}

// The chosen project in params is passed on and also returned unchanged.
std::string AppController::BeginOpenRecentProject(const std::string& params) {
  Begin(app::kActionOpenRecent, openproject::kId, openproject::kCheckRecentProject, params);
  return params;
}

std::string AppController::BeginRevertToSaved(const std::string&) {
  return Begin(app::kActionRevert, saveactions::kId, saveactions::kShowRevertDialog, std::string());
}

// Publish and export both begin by ensuring the project is saved; only the recorded action tells
// ContinueCurrentAction which flow follows.
std::string AppController::BeginPublishProject(const std::string&) {
  return Begin(app::kActionPublishCheck, saveactions::kId, saveactions::kEnsureProjectSaved, std::string());
}

std::string AppController::BeginExportProject(const std::string&) {
  return Begin(app::kActionExportDialog, saveactions::kId, saveactions::kEnsureProjectSaved, std::string());
}

// Quit and the plain unsaved check reuse the new-project receiver's unsaved-changes check; the
// recorded action decides what happens after it.
std::string AppController::BeginQuitApplication(const std::string&) {
  Begin(app::kActionQuit, newproject::kId, newproject::kCheckUnsavedChanges, std::string());
  return std::string();
}

std::string AppController::BeginCheckUnsavedChanges(const std::string&) {
  Begin(app::kActionCheckUnsaved, newproject::kId, newproject::kCheckUnsavedChanges, std::string());
  return std::string();
}

std::string AppController::BeginOpenProjectFile(const std::string& params) {
  Begin(app::kActionOpenFile, openproject::kId, openproject::kCheckUnsavedChangesForFile, params);
  return params;
}

// After this, ContinueCurrentAction does nothing until another Begin.
std::string AppController::ClearCurrentAction(const std::string&) {
  m_action = app::kActionNone;
  return std::string();
}

// Gives e.g. {"currentaction": 0}, with the action's integer code.
std::string AppController::GetCurrentAction(const std::string&) {
  Json::Value out(Json::objectValue);
  out["currentaction"] = m_action.load();
  return WriteJson(out);
}

// Open, new, revert, open recent and open file leave m_action set after their step; only
// kClearCurrentAction ends them. Publish and export take two continues: check, then publish;
// dialog, then export. Always returns params unchanged.
std::string AppController::ContinueCurrentAction(const std::string& params) {
  DispatcherManager* d = Dispatcher();
  switch (m_action.load()) {
    case app::kActionOpen:
      BusCall(d, openproject::kId, openproject::kShowOpenProjectDialog, params);
      break;
    case app::kActionNewProject:
      BusCall(d, newproject::kId, newproject::kCreateNewProject, params);
      break;
    case app::kActionSave:
    case app::kActionSaveAs:
      // A save has no further step, so continuing just ends it.
      m_action = app::kActionNone;
      break;
    case app::kActionRevert:
      BusCall(d, saveactions::kId, saveactions::kRevertToSaved, params);
      break;
    case app::kActionOpenRecent:
      BusCall(d, openproject::kId, openproject::kOpenRecentProject, params);
      break;
    case app::kActionPublishCheck:
      // Set before the account check so that the continue that follows it publishes.
      m_action = app::kActionPublish;
      BusCall(d, publishcodes::kId, publishcodes::kCheckPublishAccount);
      break;
    case app::kActionPublish:
      // Cleared before the publish call, so a continue sent during publishing finds nothing to do.
      m_action = app::kActionNone;
      BusCall(d, publishcodes::kId, publishcodes::kPublishProject);
      break;
    case app::kActionExportDialog:
      m_action = app::kActionExport;
      BusCall(d, exportui::kId, exportui::kShowExportDialog);
      break;
    case app::kActionExport:
      m_action = app::kActionNone;
      BusCall(d, exportui::kId, exportui::kExportProjectData, params);
      break;
    case app::kActionQuit:
      BusCall(d, mainwindow::kId, mainwindow::kQuitApplication);
      // Cleared only after the call, unlike publish and export.
      m_action = app::kActionNone;
      break;
    case app::kActionCheckUnsaved:
      BusCall(d, mainwindow::kId, mainwindow::kEndCheckUnsavedChanges);
      m_action = app::kActionNone;
      break;
    case app::kActionOpenFile:
      BusCall(d, openproject::kId, openproject::kOpenProjectFile, params);
      break;
    case app::kActionNone:
      break;
    default:
      // An unknown value is reported but left in m_action.
      ReportError("ContinueCurrentAction: unknown current action " + std::to_string(m_action.load()));
      break;
  }
  return params;
}

std::string AppController::ReloadEditorProject(const std::string&) {
  DispatcherManager* d = Dispatcher();
  // The page knows whether it holds anything it has not answered yet; the
  // model travels to it and back only then, once.
  if (json::GetBool(ParseJson(SendToPage(d, pagemethod::kLoadProject)), "changes")) {
    const std::string model = BusCall(d, project::kId, project::kGetProjectData);
    // The page gets the model as one text, not as an object.
    const std::string pageModel = SendToPage(d, pagemethod::kLoadProject, model);
    // An empty reply from the page leaves the project model unchanged.
    if (!pageModel.empty()) BusCallBrief(d, project::kId, project::kSetProjectData, pageModel);
  }
  // The settings receiver stores the open settings dialog's values itself.
  BusCall(d, projectsettings::kId, projectsettings::kApplySettingsToProject);
  // Also run by Begin before every action, with an empty argument.
  return std::string();
}

std::string AppController::BuildEditorLayout(const std::string&) {
  DispatcherManager* d = Dispatcher();
  // The settings are four members of the model, read without its pages and
  // the editor's data.
  const Json::Value model = ParseJson(BusCall(d, project::kId, project::kGetProjectData, project::kSettings));

  Json::Value settings(Json::objectValue);
  for (const char* key : {"layout_name", "user_email", "useFlatModel", "frameworkComponents"})
    settings[key] = json::Member(model, key);
  BusCall(d, projectsettings::kId, projectsettings::kShowSettings, settings);

  // The shown page's file now; the others when first asked for, or once
  // the editor has painted (the page tree's load, 32101).
  Json::Value shown(Json::objectValue);
  shown["shown"] = true;
  BusCall(d, project::kId, project::kWriteLayoutPages, shown);
  // The editor loads only after the shown page's file is written; its argument is a null JSON
  // value.
  BusCall(d, webbrowser::kId, webbrowser::kLoadEditor, WriteJson(Json::Value()));
  return std::string();
}
