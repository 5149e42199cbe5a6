// Receiver 36000: the Get Started dialog shown at start-up. It offers the
// online quick-start guide, a tutorial video, the quick-start template
// project and a plain start, and can be turned off for later starts
// (SHOW_GET_STARTED in the settings store). The dialog is the shell's
// GetStarted.
//
// Threads: GUI thread.
#pragma once

#include "MessageReceiver.h"

#include <string>

class IGetStarted : public MessageReceiver {
 public:
  explicit IGetStarted(DispatcherManager* dispatcher);

  virtual std::string ShowGetStartedOnStart(const std::string& params);              // 36100
  virtual std::string OpenQuickStartGuideFromGetStarted(const std::string& params);  // 36101
  virtual std::string OpenVideoTutorial(const std::string& params);                  // 36102
  virtual std::string StartQuickStartTemplate(const std::string& params);            // 36103
  virtual std::string CloseGetStarted(const std::string& params);                    // 36104
  virtual std::string DontShowAgainGetStart(const std::string& params);              // 36105

  // Widget side: shows the dialog modal without blocking the caller; closes
  // it (which stores the "Don't Show Again" choice through 36105).
  virtual void ShowGetStartedDialog() = 0;
  virtual void CloseGetStartedDialog() = 0;

  // The tutorial video (an https address on the maker's site).
  static const char* VideoTutorialUrl();
};
