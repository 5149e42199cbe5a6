// Receiver ids and method codes of the pages, layout library, wireframe
// library, preview and export receivers, and the codes of other receivers
// and page methods that they send.
#pragma once

namespace multipage {

// 32100 to 32114 follow id + 100 + n without gaps. kId and kLoadCurrentPage have the same values
// as ifpeer::kMultipageId and ifpeer::kLoadCurrentPage, which other receivers send, so a change
// here must be made there as well.
constexpr int kId = 32000;
constexpr int kLoadCurrentPage = 32100;
constexpr int kLoadAllPages = 32101;
constexpr int kDuplicatePage = 32102;
constexpr int kInsertPage = 32103;
constexpr int kDeletePage = 32104;
constexpr int kMovePage = 32105;
constexpr int kOpenPage = 32106;
constexpr int kNextPage = 32107;
constexpr int kPreviousPage = 32108;
constexpr int kFillPagesMenu = 32109;
constexpr int kRenamePage = 32110;
constexpr int kGetCurrentPagePosition = 32111;
constexpr int kShowPageManager = 32112;
constexpr int kSetPageHeaderContent = 32113;
constexpr int kEditPageHeaderContent = 32114;

// Longest page name, in bytes.
constexpr int kMaxPageNameBytes = 35;

}  // namespace multipage

namespace layoutchooser {

// Codes 25100 to 25107 without gaps. Only the id ties them to the layout library receiver, so a
// new method takes the next free number.
constexpr int kId = 25000;
constexpr int kLoadLayoutLibrary = 25100;
constexpr int kShowLayoutChooser = 25101;
constexpr int kDoOpenLayoutChooser = 25102;
constexpr int kGetLayouts = 25103;
constexpr int kAddLayout = 25104;
constexpr int kImportLayout = 25105;
constexpr int kShowImportLayoutDialog = 25106;
constexpr int kAddBlankLayout = 25107;

}  // namespace layoutchooser

namespace wireframechooser {

// These are the codes written beside IWireframeChooser's methods. GetWireframes is 29103 and
// AddWireframe 29104, although the class declares them in the other order, so go by the number and
// not by the position.
constexpr int kId = 29000;
constexpr int kLoadWireframeLibrary = 29100;
constexpr int kShowWireframeChooser = 29101;
constexpr int kOpenFile = 29102;
constexpr int kGetWireframes = 29103;
constexpr int kAddWireframe = 29104;
constexpr int kSelectWireframe = 29105;
constexpr int kImportWireframe = 29106;
constexpr int kShowImportWireframeDialog = 29107;
constexpr int kRestoreWireframe = 29108;

}  // namespace wireframechooser

namespace preview {

// Like the other receivers, preview answers only codes from its id + 100 upward.
constexpr int kId = 15000;
constexpr int kLoadBrowserList = 15100;
constexpr int kRunPreviewInBrowser = 15101;

}  // namespace preview

namespace exportui {

// Export codes 24100 to 24103; a new one takes 24104.
constexpr int kId = 24000;
constexpr int kExportProjectData = 24100;
constexpr int kExportTargetExists = 24101;
constexpr int kShowExportDialog = 24102;
constexpr int kShowExportHelp = 24103;

}  // namespace exportui

// Codes these receivers send to others.
namespace pagespeer {

// Numbers owned by other receivers. Each must equal the value that receiver answers to:
// kFileSystemId, kOpenFile and kPathTo here match filesystem::kId, kOpenFile and kPathTo in
// InterfaceCodes.h, and a mismatch sends a call to the wrong method without any error here.
constexpr int kProjectId = 10000;
constexpr int kGetProjectData = 10100;
constexpr int kSetProjectData = 10101;
constexpr int kExportProjectToFolder = 10108;
constexpr int kGetProjectName = 10111;

constexpr int kAppId = 11000;
constexpr int kReloadEditorProject = 11111;

constexpr int kFileSystemId = 13000;
constexpr int kOpenFile = 13100;
constexpr int kPathTo = 13102;
constexpr int kFileExists = 13103;
constexpr int kCopyFile = 13104;
constexpr int kCopyDir = 13105;
constexpr int kRemoveDir = 13106;
constexpr int kGetLastPathComponent = 13108;
constexpr int kCreateDirectory = 13109;
constexpr int kGetFileContents = 13110;
constexpr int kSetFileContents = 13111;
constexpr int kUnZipToFolder = 13112;
constexpr int kListDirectory = 13114;
constexpr int kClearNotValidCharsInFileName = 13116;
constexpr int kCheckFileNameHasNoValidChars = 13117;

// These are "path_id" values for kPathTo (13102), not method codes; sent as a method code, they
// would reach no method.
constexpr int kLibraryFolder = 13200;
constexpr int kWorkingFolder = 13201;
constexpr int kDecompressFolder = 13203;
constexpr int kDocumentsFolder = 13204;

constexpr int kAlertsId = 17000;
constexpr int kDisplayEditorAlertDialog = 17100;

constexpr int kMainWindowId = 22000;
constexpr int kSetPageNameLabel = 22105;
constexpr int kEnablePagesMenu = 22106;

constexpr int kHelpId = 31000;
constexpr int kDisplayHelpDialog = 31100;

// Page methods (sent through the web-browser receiver's 14100).
constexpr int kPageApplyWireframe = 14223;
// Values match pagemethod in InterfaceCodes.h. They go in the "method" of a 14100 envelope, never
// as bus codes of their own.
constexpr int kPageExportContents = 14225;
constexpr int kPagePagesChanged = 14226;
constexpr int kPageLoadPage = 14229;
constexpr int kPagePageRemoved = 14230;
constexpr int kPageShowPage = 14231;
constexpr int kPagePageAdded = 14232;
constexpr int kPagePageRenamed = 14233;
constexpr int kPageExportSettings = 14234;
constexpr int kPageExportStylesheets = 14236;
constexpr int kPageAllPagesSent = 14239;

}  // namespace pagespeer
