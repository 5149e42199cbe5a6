// Receiver 17000: the editor's alert box, a message with an OK button and
// optionally a help link and a "Don't show again" choice. Every part of the
// program that tells the user something simple sends 17100. The box itself
// is the shell's Alerts.
#pragma once

#include "MessageReceiver.h"

#include <string>

class IAlerts : public MessageReceiver {
 public:
  explicit IAlerts(DispatcherManager* dispatcher);
  ~IAlerts() override;

  // 17100: requires "message" and "okButton"; "helpURL", "helpButton" and
  // "dontShowCode" are optional. Answers "{}" (or "" when a key is missing).
  virtual std::string DisplayEditorAlertDialog(const std::string& params) = 0;

 protected:
  struct Alert {
    std::string message;
    std::string okButton;
    std::string helpButton;
    std::string helpURL;
    std::string dontShowCode;
  };
  // Reads the params of 17100; a missing required key is reported and
  // answers false.
  bool ReadAlert(const std::string& params, Alert& alert) const;
};
