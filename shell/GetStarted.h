// Receiver 36000, widget side: shows and closes the Get Started dialog.
//
// Threads: GUI thread only.
#pragma once

#include "interfaces/IGetStarted.h"

#include <functional>

class GetStartedDelegate;

class GetStarted : public IGetStarted {
 public:
  GetStarted(DispatcherManager* dispatcher, GetStartedDelegate* dialog);
  // The dialog asked for when first needed.
  GetStarted(DispatcherManager* dispatcher, std::function<GetStartedDelegate*()> dialog);

  void ShowGetStartedDialog() override;
  void CloseGetStartedDialog() override;

 private:
  std::function<GetStartedDelegate*()> m_dialog;
};
