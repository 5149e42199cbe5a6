// The editor page (editor/src/bridge/receiver.js): the editor page's methods,
// the "method" of a SendMessage (14100) envelope. The page's own side keeps
// its numbers; these are the names the program sends them by.
#pragma once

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
// A notice of the program's over the canvas: {"message"}; {"response": true} once shown.
constexpr int kShowNotice = 14243;

}  // namespace pagemethod
