// Receiver 17000, widget side: shows the alert box of AlertsDelegate. The
// network receiver may send 17100 from a transfer worker; the worker then
// waits until the user has closed the box on the GUI thread.
//
// Threads: made and destroyed on the GUI thread; DisplayEditorAlertDialog
// runs on any thread. Once the application is quitting, an alert from
// another thread goes to stderr instead of waiting for a loop that is gone.
#pragma once

#include "interfaces/IAlerts.h"

#include <atomic>
#include <memory>

class AlertsDelegate;

class Alerts : public IAlerts {
 public:
  Alerts(DispatcherManager* dispatcher, AlertsDelegate* dialog);
  ~Alerts() override;

  std::string DisplayEditorAlertDialog(const std::string& params) override;

 private:
  AlertsDelegate* m_dialog;
  std::shared_ptr<std::atomic<bool>> m_quitting;
};
