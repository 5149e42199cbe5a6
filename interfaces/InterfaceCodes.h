// Receiver ids and method codes of the editor interface receivers, one
// namespace per receiver. A receiver's codes are its id + 100 + n; values it
// keeps or accepts as an enumeration are its id + 200 + n.
#pragma once

namespace filesystem {

constexpr int kId = 13000;
constexpr int kOpenFile = 13100;
constexpr int kOpenURL = 13101;
constexpr int kPathTo = 13102;
constexpr int kFileExists = 13103;
constexpr int kCopyFile = 13104;
constexpr int kCopyDir = 13105;
constexpr int kRemoveDir = 13106;
constexpr int kDeleteLastPathComponent = 13107;
constexpr int kGetLastPathComponent = 13108;
constexpr int kCreateDirectory = 13109;
constexpr int kGetFileContents = 13110;
constexpr int kSetFileContents = 13111;
constexpr int kUnZipToFolder = 13112;
constexpr int kZipFolder = 13113;
constexpr int kListDirectory = 13114;
constexpr int kNormalizeFilePath = 13115;
constexpr int kClearNotValidCharsInFileName = 13116;
constexpr int kCheckFileNameHasNoValidChars = 13117;

// Well-known folders and files ("path_id" of PathTo).
constexpr int kLibraryFolder = 13200;
constexpr int kWorkingFolder = 13201;
constexpr int kCompressFolder = 13202;
constexpr int kDecompressFolder = 13203;
constexpr int kDocumentsFolder = 13204;
constexpr int kLogFile = 13205;
constexpr int kSeedSettingsDatabase = 13206;
constexpr int kSharedSettingsDatabase = 13207;

}  // namespace filesystem

namespace webbrowser {

constexpr int kId = 14000;
constexpr int kSendMessage = 14100;
constexpr int kLoadSnippets = 14101;
constexpr int kLoadEditor = 14102;
constexpr int kSendElementsCss = 14103;
constexpr int kUpdateLoading = 14104;
constexpr int kStopLoading = 14105;
constexpr int kReloadCurrentPage = 14106;

}  // namespace webbrowser

// Methods of the editor page, the "method" of a SendMessage envelope.
namespace pagemethod {

constexpr int kLoadProject = 14201;
constexpr int kAddSnippet = 14202;
constexpr int kSetElementsCss = 14203;
constexpr int kCopy = 14204;
constexpr int kCut = 14205;
constexpr int kPaste = 14206;
constexpr int kDuplicate = 14207;
constexpr int kEditText = 14208;
constexpr int kCanCopy = 14209;
constexpr int kCanDelete = 14210;
constexpr int kCanPaste = 14211;
constexpr int kCanDuplicate = 14212;
constexpr int kCanEditText = 14213;
constexpr int kCanSelectAll = 14214;
constexpr int kCanGoToPanel = 14215;
constexpr int kCanSelectParent = 14216;
constexpr int kUndo = 14217;
constexpr int kRedo = 14218;
constexpr int kCanUndo = 14219;
constexpr int kCanRedo = 14220;
constexpr int kProjectSaved = 14221;
constexpr int kDelete = 14222;
constexpr int kApplyWireframe = 14223;
constexpr int kExportContents = 14225;
constexpr int kPagesChanged = 14226;
constexpr int kTogglePreview = 14228;
constexpr int kLoadPage = 14229;
constexpr int kPageRemoved = 14230;
constexpr int kShowPage = 14231;
constexpr int kPageAdded = 14232;
constexpr int kPageRenamed = 14233;
constexpr int kExportSettings = 14234;
constexpr int kSettingsChanged = 14235;
constexpr int kExportStylesheets = 14236;
constexpr int kHasChanges = 14237;
constexpr int kProjectWritten = 14238;
constexpr int kAllPagesSent = 14239;
constexpr int kShowPanel = 14240;
constexpr int kSelectionParents = 14241;
constexpr int kSelectParent = 14242;

}  // namespace pagemethod

// Codes of other receivers that the interface receivers send.
namespace ifpeer {

constexpr int kGetProjectData = 10100;    // ProjectController
constexpr int kLoadCurrentPage = 32100;   // Multipage
constexpr int kMultipageId = 32000;
constexpr int kProjectId = 10000;

}  // namespace ifpeer
