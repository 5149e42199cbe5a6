// Receiver 12000: the entry of the page and of the publish flow to Q-Vault.
// It checks an account (12100) and stores the answer (12101), publishes a
// staged site (12103), cancels (12107), and carries the reports of the
// publish steps back to the publish dialogs and the logger. The task manager
// reports through the typed methods; 12101 and 12102 are the same reports
// for the page.
//
// Threads: made and destroyed on the GUI thread; the bus methods arrive
// there. The reports (ApplyAccountInfo, ShowLoginError, ReportProgress,
// ReportNotification, ReportPublishError, ReportSuccess, ShowTaskError)
// are called by the task manager on worker threads: each runs its dispatches on the
// GUI thread through GuiCall and waits for them, holding no lock, so the
// project model, the settings store and the dialogs are only ever touched
// there. Shutdown() (GUI thread, while the loop runs) lets waiting workers
// go, cancels the tasks, stops the engine and joins its workers; reports
// after that do nothing.
#pragma once

#include "GuiCall.h"

#include "cloud/QVaultSettings.h"
#include "core/MessageReceiver.h"

#include <json/value.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class MyCommTasker;
class PreferencesController;

class NetworkController : public MessageReceiver {
 public:
  explicit NetworkController(DispatcherManager* dispatcher);
  ~NetworkController() override;

  // ---- the bus (the page and the dialogs)
  // 12100 {"userEmail", "userPassword"}: stores the account, starts the
  // account query; "{}".
  std::string QVaultStartGetAccountInfo(const std::string& params);
  // 12101 {"user_name", "password", "response"}: ApplyAccountInfo; "{}".
  std::string ApplyQVaultAccountInfo(const std::string& params);
  // 12102: ShowLoginError; "".
  std::string ShowQVaultLoginError(const std::string& params);
  // 12103 {"userEmail", "path", "slug_id"}: publishes the staged folder; "{}".
  std::string UploadToQvault(const std::string& params);
  // 12107: cancels the running publish; "".
  std::string CancelUpload(const std::string& params);

  // ---- reports of the account check and the publish steps (any thread;
  // each runs on the GUI thread and returns when it is done there)
  // Stores the answer of a successful account query (its "response"
  // object) and shows it; "{}", or "" with the error reported when the
  // answer lacks the account or its sites.
  std::string ApplyAccountInfo(const std::string& user, const std::string& password, const Json::Value& response);
  // Clears the current action and shows the sign-in alert.
  void ShowLoginError();
  // A publish step: its progress line and its notification.
  void ReportProgress(const std::string& progress, const std::string& notification);
  // A file of the upload: the notification alone.
  void ReportNotification(const std::string& notification);
  // A publish that failed, with what went wrong (addresses masked).
  void ReportPublishError(const std::string& message);
  // A publish that ended well: its message and the published site's address.
  void ReportSuccess(const std::string& message, const std::string& url);
  // The same from a JSON text {"message", "url"}; a missing address is
  // reported as an error.
  std::string SuccessUpload(const std::string& params);
  // A text of the task manager meant for a box (an error page's readable
  // part); other texts are only logged.
  void ShowTaskError(const wxString& text, bool isError);

  // How the GUI thread is reached (the shell installs it).
  GuiCall& Gui() { return m_gui; }
  // Where the service, the CA file and the watchdog come from; by default
  // the environment and the built-in defaults.
  void SetSettingsResolver(std::function<QVaultSettings()> resolver);
  // A resolver that reads the stored extra settings of preferences (which
  // must outlive its use) under that receiver's lock.
  static std::function<QVaultSettings()> StoredSettingsResolver(PreferencesController* preferences);
  MyCommTasker* Tasker() { return m_tasker.get(); }
  void Shutdown();
  bool IsShutDown() const { return m_shutDown.load(); }

 private:
  // Runs fn on the GUI thread (directly there); false when shut down.
  bool OnGuiThread(const std::function<void()>& fn);
  std::string ApplyAccountOnGui(const std::string& user, const std::string& password, const Json::Value& response);
  void ProgressOnGui(const Json::Value& step);
  void PublishErrorOnGui(const std::string& message);
  std::string SuccessOnGui(const Json::Value& params);
  void ApplySettings();

  GuiCall m_gui;
  std::function<QVaultSettings()> m_resolver;
  std::atomic<bool> m_shutDown{false};
  std::unique_ptr<MyCommTasker> m_tasker;
};
