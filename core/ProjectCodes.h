// Receiver ids and method codes of the project flows: the project model
// (10000), the application actions (11000), new project (27000) and the
// quick-start guide (30000), plus the codes of other receivers these flows
// send to.
#pragma once

namespace project {

// The project model's receiver id. Each namespace here follows the same scheme: a receiver id that
// is a multiple of 1000, with its method codes at id plus 100 and up. For example, 10000 has 10100
// to 10112.
constexpr int kId = 10000;
constexpr int kGetProjectData = 10100;
constexpr int kSetProjectData = 10101;
// Needs a non-empty "path". When the save fails, the reply is empty or one of the error objects
// tooLarge, missingPictures or notWritten, and the earlier file stays whole.
constexpr int kSaveProjectData = 10102;
// Asks the page first through 14237. When the page reports no changes, the answer compares the
// model with the state last saved, and it also reports a file that still holds its pictures
// inline.
constexpr int kGetProjectChanges = 10103;
constexpr int kGetProjectSavedState = 10104;
// Restores the saved model text. When no saved state was ever taken, it leaves an empty model.
constexpr int kRevertProjectData = 10105;
constexpr int kNewProjectData = 10106;
constexpr int kOpenProjectData = 10107;
// 10108 to 10110 each build a fresh exporter. That exporter reads the model through 10100 and
// takes pictures left in the project file from the archive that keeps them.
constexpr int kExportProjectToFolder = 10108;
constexpr int kExportProjectModular = 10109;
constexpr int kExportProjectFlat = 10110;
// The reply is "New Project" while the project has no path. Otherwise it is the file's name
// without its extension.
constexpr int kGetProjectName = 10111;
// Opens like 10107 but clears the path, so the opened project counts as new and never saved.
constexpr int kOpenTemplateProjectData = 10112;

}  // namespace project

namespace app {

constexpr int kId = 11000;
constexpr int kBeginSaveProject = 11100;
constexpr int kBeginSaveProjectAs = 11101;
constexpr int kBeginNewProject = 11102;
constexpr int kBeginNewBootstrapProject = 11103;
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
// Values 11200 to 11213 sit in their own hundred so they are never mistaken for the method codes
// above.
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

namespace newproject {

constexpr int kId = 27000;
constexpr int kCheckUnsavedChanges = 27100;
constexpr int kCreateNewProject = 27101;
constexpr int kSetNewProjectConfig = 27102;

}  // namespace newproject

namespace qsg {

constexpr int kId = 30000;
constexpr int kOpenQuickStartGuide = 30100;

}  // namespace qsg

// Codes of other receivers that the project flows send.
namespace peer {

// The file system receiver. 13101 to 13115 are its methods, and 13200 to 13208 name its well-known
// folders, which callers turn into paths.
constexpr int kFileSystemId = 13000;
constexpr int kOpenURL = 13101;
constexpr int kPathTo = 13102;
constexpr int kFileExists = 13103;
constexpr int kRemoveDir = 13106;
constexpr int kGetLastPathComponent = 13108;
constexpr int kCreateDirectory = 13109;
constexpr int kGetFileContents = 13110;
constexpr int kSetFileContents = 13111;
constexpr int kUnZipToFolder = 13112;
constexpr int kZipFolder = 13113;
constexpr int kNormalizeFilePath = 13115;

// Of these, the compress folder is the staging folder a save writes project.json and pictures into
// before zipping. The decompress folder is the one an open empties and unzips into.
constexpr int kLibraryFolder = 13200;
constexpr int kWorkingFolder = 13201;
constexpr int kCompressFolder = 13202;
constexpr int kDecompressFolder = 13203;
constexpr int kDocumentsFolder = 13204;

constexpr int kWebBrowserId = 14000;
constexpr int kSendMessage = 14100;
constexpr int kLoadEditor = 14102;

// Page methods.
constexpr int kPageGetModel = 14201;
// 14238 goes to the page once a save has fully written the project file. 14237 is how 10103 asks
// the page for unsaved edits.
constexpr int kPageProjectSaved = 14221;
constexpr int kPageHasChanges = 14237;
constexpr int kPageProjectWritten = 14238;

constexpr int kSettingsId = 18000;
constexpr int kApplySettingsToProject = 18100;
constexpr int kSetSettingsFromProject = 18102;

// The preferences receiver. A save sends the grid configuration of the written model to 20120
// before it zips the file.
constexpr int kPreferencesId = 20000;
constexpr int kAddRecentProject = 20103;
constexpr int kRemoveRecentProject = 20105;
constexpr int kGetRecentProject = 20106;
constexpr int kGetRecentProjects = 20104;
constexpr int kSetShowPublishSaveAlert = 20113;
constexpr int kGetShowPublishSaveAlert = 20114;
constexpr int kGetDontShowAlert = 20115;
constexpr int kSetDontShowAlert = 20116;
constexpr int kSetLastGridConfig = 20120;

constexpr int kAlertsId = 17000;
constexpr int kDisplayEditorAlertDialog = 17100;

constexpr int kMainWindowId = 22000;
constexpr int kUpdateRecentProjectsMenu = 22100;
constexpr int kSetWindowTitle = 22101;
constexpr int kQuitApplication = 22102;
constexpr int kEndCheckUnsavedChanges = 22103;
constexpr int kNoOperation = 22104;
constexpr int kSetPageNameLabel = 22105;
constexpr int kEnablePagesMenu = 22106;

constexpr int kPublishId = 23000;
constexpr int kCheckPublishAccount = 23105;
constexpr int kStartPublish = 23106;

// The export flow's receiver. Its 24100 is distinct from the model's own export codes 10108 to
// 10110.
constexpr int kExportId = 24000;
constexpr int kExportProjectData = 24100;
constexpr int kShowExportDialog = 24102;

constexpr int kSaveActionsId = 26000;
constexpr int kDoSave = 26100;
constexpr int kDoSaveAs = 26101;
constexpr int kSaveProject = 26102;
constexpr int kShowSaveChangesDialog = 26103;
constexpr int kShowSaveAsDialog = 26104;
constexpr int kShowNeedsSaveAlert = 26105;
constexpr int kEnsureProjectSaved = 26106;
constexpr int kShowSaveBeforeContinueDialog = 26107;
constexpr int kShowRevertDialog = 26108;
constexpr int kRevertToSaved = 26109;

constexpr int kOpenProjectId = 28000;
constexpr int kCheckUnsavedChangesOpen = 28100;
constexpr int kCheckRecentProject = 28101;
constexpr int kCheckUnsavedChangesForFile = 28102;
constexpr int kOpenProjectApply = 28103;
constexpr int kOpenRecentProject = 28104;
constexpr int kOpenProjectFile = 28105;
constexpr int kShowOpenProjectDialog = 28106;
constexpr int kOpenQuickStartTemplate = 28107;

constexpr int kWireframeChooserId = 29000;
constexpr int kSelectWireframe = 29105;
constexpr int kRestoreWireframe = 29108;

}  // namespace peer
