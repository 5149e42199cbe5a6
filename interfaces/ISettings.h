// Receiver 18000: the project settings dialog's side of the bus. It fills the
// dialog from the project model and the stored cloud account (18102), writes
// the dialog's values back into the model and tells the page (18100), and
// opens the dialog on a chosen page (18104). The dialog itself is the
// shell's Settings.
#pragma once

#include "MessageReceiver.h"

#include <string>

class ISettings : public MessageReceiver {
 public:
  explicit ISettings(DispatcherManager* dispatcher);
  ~ISettings() override;

  // 18102: answers the reply of 18103. The model is not changed.
  virtual std::string ShowSettings(const std::string& params);
  // 18103: fills the dialog from the extended model text.
  virtual std::string SetSettingsUI(const std::string& params) = 0;
  // 18100: merges the dialog's values (its five members: layout_name,
  // user_email, slug_id, useFlatModel, frameworkComponents) into the model
  // and sends those, not the whole model, to the page (14235); answers them,
  // or "" while the dialog is hidden.
  virtual std::string ApplySettingsToProject(const std::string& params);
  // 18101: the dialog's values, "" while the dialog is hidden.
  virtual std::string GetSettingsUI(const std::string& params) = 0;
  // 18104: params {"view"} (optional, 0 when absent); returns when the
  // dialog closes.
  virtual std::string SetSettingsView(const std::string& params);
  // 18105
  virtual std::string RefreshFrameworkOptions(const std::string& params) = 0;

  // Selects the page, then runs the dialog modally.
  virtual void ShowSettingsAtView(int view) = 0;
  // 18200 the project page, 18201 the Q-Vault page; others change nothing.
  virtual void SelectSettingsView(int view) = 0;
  // Whether the model's "frameworkComponents" holds exactly that name.
  virtual bool HasFrameworkComponent(const std::string& name) = 0;
};
