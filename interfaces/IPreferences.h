// Receiver 21000: fills the preferences dialog from the stored settings and
// stores what the user chose there (log level, the Get Started dialog at
// start-up, the publish save alert and five editor alerts that can be
// silenced). The dialog is the shell's Preferences.
#pragma once

#include "MessageReceiver.h"

#include <atomic>
#include <string>

class IPreferences : public MessageReceiver {
 public:
  explicit IPreferences(DispatcherManager* dispatcher);
  ~IPreferences() override;

  virtual std::string ShowPreferences(const std::string& params);       // 21100
  virtual std::string SetPreferencesUI(const std::string& params) = 0;  // 21101
  virtual std::string SavePreferences(const std::string& params);       // 21102
  virtual std::string GetPreferencesUI(const std::string& params) = 0;  // 21103
  virtual std::string ShowReopenAlert(const std::string& params);       // 21104
  virtual std::string OpenLogFile(const std::string& params);           // 21105

  // The silenceable editor alerts: the preferences key and the alert's code
  // in the settings store, in the order they are read and stored.
  struct AlertSwitch {
    const char* key;
    const char* code;
  };
  static const AlertSwitch kAlertSwitches[5];

 private:
  std::atomic<bool> m_reopenAlertShown{false};
};
