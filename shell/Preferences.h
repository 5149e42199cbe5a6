// Receiver 21000, widget side: moves the preferences between the messages
// and the preferences dialog's check boxes.
//
// Threads: GUI thread only.
#pragma once

#include "interfaces/IPreferences.h"

#include <functional>

class PreferencesDelegate;

class Preferences : public IPreferences {
 public:
  Preferences(DispatcherManager* dispatcher, PreferencesDelegate* dialog);
  // The dialog asked for when first needed.
  Preferences(DispatcherManager* dispatcher, std::function<PreferencesDelegate*()> dialog);
  ~Preferences() override;

  std::string SetPreferencesUI(const std::string& params) override;  // 21101
  std::string GetPreferencesUI(const std::string& params) override;  // 21103

 private:
  std::function<PreferencesDelegate*()> m_dialog;
};
