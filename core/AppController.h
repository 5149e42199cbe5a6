// Receiver 11000: turns the user's document commands (save, save as, new,
// open, open recent, revert, publish, export, quit, a file handed over from
// outside) into actions that run across several receivers. It keeps one
// current action: a begin message pulls the page's state into the model,
// records the action and hands over to the receiver that asks the user;
// whichever receiver finishes its step sends 11110 and the action's next step
// runs here, or 11109 ends it.
//
// Threads: GUI thread, except 11109 and 11116, which the network receiver
// may send from a transfer worker; the current action is atomic.
#pragma once

#include "MessageReceiver.h"

#include <atomic>
#include <string>

class AppController : public MessageReceiver {
 public:
  explicit AppController(DispatcherManager* dispatcher);
  ~AppController() override;

  int CurrentAction() const { return m_action.load(); }

 private:
  std::string BeginSaveProject(const std::string& params);
  std::string BeginSaveProjectAs(const std::string& params);
  std::string BeginNewProject(const std::string& params);
  std::string BeginOpenProject(const std::string& params);
  std::string BeginOpenRecentProject(const std::string& params);
  std::string BeginRevertToSaved(const std::string& params);
  std::string BeginPublishProject(const std::string& params);
  std::string BeginExportProject(const std::string& params);
  std::string ClearCurrentAction(const std::string& params);
  std::string ContinueCurrentAction(const std::string& params);
  std::string ReloadEditorProject(const std::string& params);
  std::string BuildEditorLayout(const std::string& params);
  std::string BeginQuitApplication(const std::string& params);
  std::string BeginCheckUnsavedChanges(const std::string& params);
  std::string BeginOpenProjectFile(const std::string& params);
  std::string GetCurrentAction(const std::string& params);

  // Pulls the page's state into the model, records the action, then hands
  // params over to (receiverId, code) and returns that reply.
  std::string Begin(int action, int receiverId, int code, const std::string& params);

  std::atomic<int> m_action;
};
