/*
 * Builds the network receiver and the publish receiver the way the main window needs them, and
 * stops the network receiver at quit. The network controller gets two functions: one posts work to
 * the application's event loop and one tells whether the caller is on the GUI thread. The publish
 * receiver gets a factory that it calls to make its four dialogs.
 */
#include "NetworkWiring.h"

#include "Publish.h"
#include "PublishAlertDelegate.h"
#include "PublishCancelTransferDelegate.h"
#include "PublishSuccessDelegate.h"
#include "PublishTransferDelegate.h"

#include "commtasker/NetworkController.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace networkwiring {

MessageReceiver* MakeNetworkController(DispatcherManager* dispatcher, PreferencesController* preferences) {
  auto* controller = new NetworkController(dispatcher);
  if (preferences) controller->SetSettingsResolver(NetworkController::StoredSettingsResolver(preferences));
  // The first function returns false when there is no application or the post fails, so the caller
  // knows the work will not run. The second function treats the absence of an application as being
  // on the GUI thread.
  controller->Gui().Install(
      [](std::function<void()> fn) {
        QCoreApplication* app = QCoreApplication::instance();
        return app && QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
      },
      [] {
        QCoreApplication* app = QCoreApplication::instance();
        return !app || QThread::currentThread() == app->thread();
      });
  return controller;
}

Publish* MakePublish(DispatcherManager* dispatcher, QWidget* mainWindow) {
  return new Publish(dispatcher, [dispatcher, mainWindow] {
    // The transfer dialog has no parent: disabling the main window while it
    // runs must not disable the dialog and its Cancel button.
    Publish::Dialogs dialogs;
    // The cancel dialog is made first because the transfer dialog takes it, and then it is told
    // about the transfer dialog, so each dialog refers to the other.
    dialogs.cancel = new PublishCancelTransferDelegate(dispatcher, nullptr);
    dialogs.transfer = new PublishTransferDelegate(dispatcher, dialogs.cancel, mainWindow, nullptr);
    dialogs.cancel->setTransferDialog(dialogs.transfer);
    dialogs.alert = new PublishAlertDelegate(dispatcher, mainWindow);
    dialogs.success = new PublishSuccessDelegate(dispatcher, mainWindow);
    return dialogs;
  });
}

void Shutdown(MessageReceiver* networkController) {
  // For null, or for a receiver of any other type, dynamic_cast gives null and nothing happens.
  if (auto* controller = dynamic_cast<NetworkController*>(networkController)) controller->Shutdown();
}

}  // namespace networkwiring
