// Receiver 36000, widget side: shows and closes the Get Started dialog.
//
// Threads: GUI thread only.
#pragma once

#include "interfaces/IGetStarted.h"

class GetStartedDelegate;

class GetStarted : public IGetStarted {
 public:
  GetStarted(DispatcherManager* dispatcher, GetStartedDelegate* dialog);

  void ShowGetStartedDialog() override;
  void CloseGetStartedDialog() override;

 private:
  GetStartedDelegate* m_dialog;
};
