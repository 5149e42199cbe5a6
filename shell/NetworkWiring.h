// The network receiver (12000) and the publish receiver (23000) as the main
// window makes them: the network receiver reaches the GUI thread through
// this application's event loop, the publish receiver gets its four
// dialogs (transfer and cancel without a parent, alert and success as
// children of the main window), made when it first needs them.
//
// Threads: GUI thread only.
#pragma once

class DispatcherManager;
class MessageReceiver;
class PreferencesController;
class Publish;
class QWidget;

namespace networkwiring {

// With preferences, the service address, CA file and watchdog also come
// from its stored extra settings (the environment still wins).
MessageReceiver* MakeNetworkController(DispatcherManager* dispatcher, PreferencesController* preferences = nullptr);
Publish* MakePublish(DispatcherManager* dispatcher, QWidget* mainWindow);

// At quit, while the event loop still turns: lets workers waiting for the
// GUI thread go, cancels the tasks, stops the transfer engine and joins its
// workers. Safe with null.
void Shutdown(MessageReceiver* networkController);

}  // namespace networkwiring
