// Receiver 26000, ISaveActions (interfaces/ISaveActions.h): saving, the save
// prompts and reverting. Each code is named after the handler that answers it.
#pragma once

namespace saveactions {

constexpr int kId = 26000;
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
constexpr int kShowMissingPicturesDialog = 26110;

}  // namespace saveactions
