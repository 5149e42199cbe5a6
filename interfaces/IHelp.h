// Receiver 31000: the help box, a bold title, a message and a link to an
// online help article. The export help sends 31100; the box itself is the
// shell's Help.
#pragma once

#include "MessageReceiver.h"

#include <string>

class IHelp : public MessageReceiver {
 public:
  explicit IHelp(DispatcherManager* dispatcher);

  // 31100: requires "message" and "okButton"; "bold_message", "helpURL" and
  // "helpText" are optional. Answers "{}" (or "" when a key is missing).
  virtual std::string DisplayHelpDialog(const std::string& params) = 0;

 protected:
  struct HelpText {
    std::string boldMessage;
    std::string message;
    std::string okButton;
    std::string helpText;
    std::string helpURL;
  };
  // Reads the params of 31100; a missing required key is reported (with
  // the alert's text, which the two boxes share) and answers false.
  bool ReadHelp(const std::string& params, HelpText& help) const;
};
