// Receiver 11000, AppController (core/AppController.h): the document commands
// and the current action they run. Each code is named after the handler that
// answers it.
#pragma once

namespace app {

constexpr int kId = 11000;
constexpr int kBeginSaveProject = 11100;
constexpr int kBeginSaveProjectAs = 11101;
constexpr int kBeginNewProject = 11102;
constexpr int kBeginNewBootstrapProject = 11103;  // also answered by BeginNewProject
constexpr int kBeginOpenProject = 11104;
constexpr int kBeginOpenRecentProject = 11105;
constexpr int kBeginRevertToSaved = 11106;
constexpr int kBeginPublishProject = 11107;
constexpr int kBeginExportProject = 11108;
constexpr int kClearCurrentAction = 11109;
constexpr int kContinueCurrentAction = 11110;
constexpr int kReloadEditorProject = 11111;
constexpr int kBuildEditorLayout = 11112;
constexpr int kBeginQuitApplication = 11113;
constexpr int kBeginCheckUnsavedChanges = 11114;
constexpr int kBeginOpenProjectFile = 11115;
constexpr int kGetCurrentAction = 11116;

// The current action.
constexpr int kActionNone = 11200;
constexpr int kActionOpen = 11201;
constexpr int kActionNewProject = 11202;
constexpr int kActionSave = 11203;
constexpr int kActionSaveAs = 11204;
constexpr int kActionRevert = 11205;
constexpr int kActionOpenRecent = 11206;
constexpr int kActionPublishCheck = 11207;
constexpr int kActionPublish = 11208;
constexpr int kActionExportDialog = 11209;
constexpr int kActionExport = 11210;
constexpr int kActionQuit = 11211;
constexpr int kActionCheckUnsaved = 11212;
constexpr int kActionOpenFile = 11213;

}  // namespace app
