// Receiver 26000: every flow that ends in writing the project file or in
// deciding not to: Save, Save As, the unsaved-changes question before a new
// project, an open or quitting, the check before publishing or exporting,
// and Revert to Saved. Each flow ends by continuing the current action
// (11110) or clearing it (11109). The five dialogs are the shell's
// SaveActions.
#pragma once

#include "MessageReceiver.h"

#include <string>
#include <vector>

class ISaveActions : public MessageReceiver {
 public:
  explicit ISaveActions(DispatcherManager* dispatcher);
  ~ISaveActions() override;

  virtual std::string DoSave(const std::string& params);                            // 26100
  virtual std::string DoSaveAs(const std::string& params);                          // 26101
  virtual std::string ShowSaveChangesDialog(const std::string& params) = 0;         // 26103
  virtual std::string ShowSaveAsDialog(const std::string& params) = 0;              // 26104
  virtual std::string ShowNeedsSaveAlert(const std::string& params) = 0;            // 26105
  virtual std::string EnsureProjectSaved(const std::string& params);                // 26106
  virtual std::string ShowSaveBeforeContinueDialog(const std::string& params) = 0;  // 26107
  virtual std::string ShowRevertDialog(const std::string& params) = 0;              // 26108
  virtual std::string RevertToSaved(const std::string& params);                     // 26109
  // 26110 {"missing": [addresses], "names": {address: name}}: asks whether
  // to save without pictures that are gone (MissingPicturesText of
  // MissingPicturesNamed); answers {"saveWithout": bool}.
  virtual std::string ShowMissingPicturesDialog(const std::string& params) = 0;

  // The pictures of 26110's params as the user knows them: each by the name
  // of the file it was chosen from where the project knows it, else by its
  // address.
  static std::vector<std::string> MissingPicturesNamed(const std::string& params);
  // The question of 26110: the pictures that the project held and that are
  // gone from the working folder and from its files (by those names), a
  // few by name and the rest counted.
  static std::string MissingPicturesText(const std::vector<std::string>& addresses);
  // Its informative text and the button that saves.
  static std::string MissingPicturesQuestion(size_t count);
  static std::string SaveWithoutButton(size_t count);

  // What a save that wrote nothing tells the user: the file, and why when
  // the system said (why) or the file is read-only.
  static std::string NotSavedText(const std::string& path, const std::string& why);

  // 26102: saves to "path" (the extension made ".wvxp"). A failed save tells
  // the user, ends the current action and adds no recent entry; a target in
  // the program's working folder is refused the same way before anything is
  // written. Pictures the project held that are gone everywhere make it ask
  // (26110): saved without them, or cancelled with the old file whole.
  std::string SaveProject(const std::string& params);

 private:
  bool IsInWorkingFolder(const std::string& path);
};
