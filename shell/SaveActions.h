// Receiver 26000, widget side: the save prompts, the save-as file dialog and
// the save-before-publishing dialog. Every box is a CustomMessageBox whose
// parent is the main window; a cancelled box or dialog always ends the
// current action.
//
// Threads: GUI thread only.
#pragma once

#include "interfaces/ISaveActions.h"

#include <QString>

#include <functional>

class QWidget;
class SaveActionsDelegate;

class SaveActions : public ISaveActions {
 public:
  // The save-before-publishing dialog asked for when first needed (a
  // LazyDialog's); none when dialog is empty or gives none.
  SaveActions(DispatcherManager* dispatcher, std::function<SaveActionsDelegate*()> dialog, QWidget* window);
  ~SaveActions() override;

  std::string ShowSaveChangesDialog(const std::string& params) override;
  std::string ShowSaveAsDialog(const std::string& params) override;
  std::string ShowNeedsSaveAlert(const std::string& params) override;
  std::string ShowSaveBeforeContinueDialog(const std::string& params) override;
  std::string ShowRevertDialog(const std::string& params) override;
  std::string ShowMissingPicturesDialog(const std::string& params) override;

  // The file filter of the project dialogs.
  static QString ProjectFilter(const char* pattern);

 private:
  // Asks before the save replaces an existing file that the file dialog did
  // not ask about; true to replace it.
  bool ConfirmReplace(const QString& file);

  std::function<SaveActionsDelegate*()> m_dialog;
  QWidget* m_window;
};
