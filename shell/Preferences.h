// Receiver 21000, widget side: moves the preferences between the messages
// and the preferences dialog's check boxes.
//
// Threads: GUI thread only.
#pragma once

#include "interfaces/IPreferences.h"

class PreferencesDelegate;

class Preferences : public IPreferences {
 public:
  Preferences(DispatcherManager* dispatcher, PreferencesDelegate* dialog);
  ~Preferences() override;

  std::string SetPreferencesUI(const std::string& params) override;  // 21101
  std::string GetPreferencesUI(const std::string& params) override;  // 21103

 private:
  PreferencesDelegate* m_dialog;
};
