// The program's task manager: supplies the shared transfer engine, the
// application tag and the cloud server record, and carries the steps of
// an account check and of a publish:
//
//   account check: listing task (sign-in, user information)
//     -> OnAccountInfoDone -> the account is stored and shown
//   publish: "Retrieving account information..." -> listing task
//     -> OnUploadTaskDone -> UploadFiles: "Uploading to Q-Vault..."
//     -> upload task (one notification per file)
//     -> OnUploadTaskDone -> the published page's address, or the error
//
// Every task is acted on once, at its first final state, and released
// right after. A cancel (the GUI thread) removes the running publish task;
// a cancel that comes between the two steps stops the second one.
//
// Threads: made and destroyed on the GUI thread, with the network
// controller. The task callbacks run on worker threads (or on the starting
// thread for a request refused at once). m_lock guards the publish record
// (server, staged path, slug, last notification, acted-on tasks) and is
// never held while a task starts or a report goes out.
#pragma once

#include "CommTasker.h"

#include "cloud/QVaultSettings.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <set>
#include <string>

class NetworkController;

class MyCommTasker : public CommTasker {
 public:
  explicit MyCommTasker(NetworkController* controller);
  ~MyCommTasker() override;

  ServerRecord GetServer(int serverId) override;
  wxString GetProxy(const ServerRecord&) override { return wxString(); }
  bool ShowHiddenFiles() override { return false; }
  bool AllowPortFallback() override { return true; }
  FtpWorkerEngine* GetEngine() override;
  wxString GetAppTag() override { return "WVX"; }
  bool AskCredentials(ServerRecord&) override { return false; }
  void ShowError(const wxString& text, int style) override;
  // Cancels the tasks, stops the engine and joins its workers, drops the
  // session. Run it while the GUI thread still serves calls (or after the
  // controller's GUI calls were closed).
  void Shutdown() override;

  // Where the service is and how long its watchdog waits (before a start).
  void SetCloudSettings(const QVaultSettings& settings);

  // ---- the publish steps
  bool GetAccountInfo(const ServerRecord& record);
  bool UploadToQvault(const ServerRecord& record, const std::string& stagedPath, const std::string& slugId);
  bool UploadFiles();
  bool CancelCurrentTask();
  int PublishTaskId() const { return m_publishTaskId.load(); }
  // How long the running account or publish task may hear nothing from
  // the engine or the session before it ends as failed (default 60 s).
  void SetSilenceLimitMs(int ms) { m_silenceLimitMs = ms; }

 protected:
  void ConfigureSession(QVaultLib* session) override;
  void NoteActivity() override;

 private:
  static int OnAccountOutput(int taskId, unsigned jobNumber, void* userData);
  static void OnAccountInfoDone(int taskId, int value, void* userData);
  static int OnUploadNotify(int taskId, unsigned jobNumber, void* userData);
  static void OnUploadTaskDone(int taskId, int value, void* userData);
  void AccountInfoDone(int taskId);
  void UploadNotify(int taskId, unsigned jobNumber);
  void UploadTaskDone(int taskId);
  // True the first time a task reaches a final state; its state, type and
  // texts come back.
  bool TakeFinal(int taskId, int* state, int* type, wxString* errorText, wxString* resultText);
  // Keeps the account and paths of a new publish step and drops the task
  // of the last one.
  void BeginPublishStep(const ServerRecord& record, const std::string& stagedPath, const std::string& slugId);
  // Gives a publish task its callbacks and starts it as the current task;
  // false with the error when it did not start.
  bool StartPublishTask(CommTaskerDat* task, TaskOutputCallback output, TaskStateCallback done, bool watchSilence,
                        wxString* error, int* id);
  // A publish step's progress line and a publish error, to the controller.
  void ReportStep(const char* progress, const char* notification);
  void ReportPublishError(const std::string& text);
  // The account task with the given callbacks, started.
  bool StartAccountTask(const ServerRecord& record, TaskOutputCallback output, TaskStateCallback done, wxString* error);
  // The last line of defence against a task that would wait for ever: a
  // thread that ends the running task after a silence of the limit.
  void StartSilenceWatch();
  void StopSilenceWatch();
  void WatchSilence();

  NetworkController* m_controller;
  std::mutex m_lock;
  ServerRecord m_cloudServer;
  std::string m_stagedPath;
  std::string m_slugId;
  std::string m_lastNotification;
  std::set<int> m_actedOn;
  QVaultSettings m_settings;
  std::atomic<int> m_publishTaskId{0};
  std::atomic<bool> m_cancelRequested{false};

  std::mutex m_engineLock;
  FtpWorkerEngine* m_engine = nullptr;

  std::atomic<int64_t> m_lastActivityMs{0};
  std::atomic<int> m_silenceLimitMs{60000};
  std::mutex m_watchLock;  // guards the watch thread and m_watchStop
  bool m_watchStop = false;
  std::thread m_watch;
};
