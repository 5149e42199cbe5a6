// Receiver 18000, widget side: fills and reads the project settings dialog
// and selects its pages.
//
// Threads: GUI thread only.
#pragma once

#include "interfaces/ISettings.h"

#include <functional>

class SettingsDelegate;

class Settings : public ISettings {
 public:
  Settings(DispatcherManager* dispatcher, SettingsDelegate* dialog);
  // The dialog made when first asked for.
  Settings(DispatcherManager* dispatcher, std::function<SettingsDelegate*()> dialog);
  ~Settings() override;

  std::string SetSettingsUI(const std::string& params) override;            // 18103
  std::string GetSettingsUI(const std::string& params) override;            // 18101
  std::string RefreshFrameworkOptions(const std::string& params) override;  // 18105
  void ShowSettingsAtView(int view) override;
  void SelectSettingsView(int view) override;
  bool HasFrameworkComponent(const std::string& name) override;

 private:
  std::string framework() const;
  SettingsDelegate* dialog() const { return m_dialog(); }

  std::function<SettingsDelegate*()> m_dialog;
};
