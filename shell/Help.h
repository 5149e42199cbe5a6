// Receiver 31000, widget side: shows the help box of HelpDelegate. Like the
// alert box it may be asked for from another thread; that thread then waits
// until the user has closed the box on the GUI thread.
//
// Threads: made and destroyed on the GUI thread; DisplayHelpDialog runs on
// any thread. Once the application is quitting, a help text from another
// thread goes to stderr instead of waiting for a loop that is gone.
#pragma once

#include "interfaces/IHelp.h"

#include <atomic>
#include <memory>

class HelpDelegate;

class Help : public IHelp {
 public:
  Help(DispatcherManager* dispatcher, HelpDelegate* dialog);

  std::string DisplayHelpDialog(const std::string& params) override;

 private:
  HelpDelegate* m_dialog;
  std::shared_ptr<std::atomic<bool>> m_quitting;
};
