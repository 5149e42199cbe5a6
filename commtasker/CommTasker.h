// The task manager: creates tasks by type and protocol, numbers them, runs
// and removes them, owns the one cloud session and hands it the shared
// transfer engine, and is the callback target of both the engine's jobs and
// the cloud session: it finds the task a notification belongs to and calls
// the right task operation.
//
// Threads: tasks are made and started on the GUI thread or on a transfer
// worker (a later publish step starts from a task callback). Job and
// session callbacks arrive on worker threads. m_registryLock guards the
// task map only; a task is reached through a shared_ptr taken under it,
// so a task removed meanwhile (a cancel on the GUI thread) stays alive
// until the callback that holds it returns, and is then released. No lock
// of this class is held while a task runs or while a callback notifies.
#pragma once

#include "CommTaskerDat.h"

#include "cloud/QVaultTypes.h"

#include <wx/string.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

class FtpWorkerEngine;
class QVaultLib;
class wxEvtHandler;

class CommTasker {
 public:
  // How ShowError shows a box: plain, or with the error icon (wxICON_ERROR).
  enum BoxStyle { BOX_PLAIN = 0, BOX_ERROR = 512 };

  CommTasker();
  virtual ~CommTasker();
  CommTasker(const CommTasker&) = delete;
  CommTasker& operator=(const CommTasker&) = delete;

  // ---- answers of the subclass
  virtual ServerRecord GetServer(int serverId) = 0;
  virtual wxString GetProxy(const ServerRecord& server) = 0;
  virtual bool ShowHiddenFiles() = 0;
  virtual bool AllowPortFallback() = 0;
  virtual FtpWorkerEngine* GetEngine() = 0;
  virtual wxString GetAppTag() = 0;
  // The cloud session (made on first use); -1 only fetches it.
  virtual QVaultLib* GetQvaultSession(int serverId);
  virtual bool AskCredentials(ServerRecord& server) = 0;
  virtual int GetTransferMode() { return 2; }
  virtual bool AbortOnCancel() { return true; }
  // A cloud error page shows its readable part in a box; other texts are
  // logged. style: a BoxStyle.
  virtual void ShowError(const wxString& text, int style);
  // The factory: null (and a shown text) for a type the server's family
  // does not have. The caller owns the task until StartTask.
  virtual CommTaskerDat* CreateTask(int type, const ServerRecord& server, wxEvtHandler* eventHandler, void* userData,
                                    int account);

  // ---- running tasks
  // Registers and runs the task (taking it over). On false it is gone and
  // the code and text say why (also through GetLastError).
  bool StartTask(CommTaskerDat* task, int* errorCode = nullptr, wxString* errorText = nullptr,
                 int* taskIdOut = nullptr);
  bool RunTask(int taskId);
  int GetLastError(wxString* text);
  void SetProgressRate(int perSecond);
  // Unregisters the task, cancelling it first unless it has ended; false
  // when it is not registered.
  bool RemoveTask(int taskId);
  std::shared_ptr<CommTaskerDat> FindTask(int taskId);
  int TaskCount();
  void CancelAll();
  // Cancels and drops every task and the session. Callbacks are no-ops from
  // here on.
  virtual void Shutdown();
  bool IsClosing() const { return m_closing.load(); }

  // The readable part of a cloud error page (the text unchanged when it is
  // none).
  static wxString ReadableCloudError(const wxString& text);

  // ---- callbacks (user data = the tasker)
  static void OnJobEvent(unsigned jobNumber, void* userData);
  static void OnConnect(int code, unsigned number, const wxString& text, void* userData);
  static void OnTransaction(int code, unsigned number, const wxString& text, void* userData);
  static void OnFinished(int code, unsigned number, const wxString& text, void* userData);
  static void OnOutputCB(int kind, unsigned number, const wxString& text, void* userData);
  static bool OnQvaultStatusCB(int sessionState, unsigned number, const wxString& text, void* userData);

  // The session if it exists, without making it.
  QVaultLib* ExistingSession();

 protected:
  // Called once when the session is made (under the session lock).
  virtual void ConfigureSession(QVaultLib* session) {}
  // Called at every job or session notification (any thread, no lock).
  virtual void NoteActivity() {}
  // Deletes the session (its engine stays).
  void DropSession();

 private:
  // The task of a job, looked up by the job's task id; null when the job
  // or the task is gone.
  std::shared_ptr<CommTaskerDat> TaskOfJob(unsigned jobNumber, ftpWorkerMsg** job);
  void HandleJobEvent(unsigned jobNumber);
  void HandleConnect(int code, unsigned number, const wxString& text);
  void HandleTransaction(int code, unsigned number, const wxString& text);
  void HandleFinished(int code, unsigned number, const wxString& text);
  void HandleOutput(int kind, unsigned number, const wxString& text);
  bool HandleStatus(int sessionState, unsigned number, const wxString& text);
  void SetLastError(int code, const wxString& text);

  std::mutex m_sessionLock;  // guards m_session and m_sessionOptions
  std::unique_ptr<QVaultLib> m_session;
  QVaultSessionOptions m_sessionOptions;
  bool m_sessionOptionsSet = false;

  std::mutex m_registryLock;
  std::map<int, std::shared_ptr<CommTaskerDat>> m_tasks;
  int m_taskCounter = 0;
  bool m_registryMade = false;

  std::mutex m_errorLock;
  int m_lastTaskId = 0;
  int m_lastErrorCode = -1;
  wxString m_lastErrorText;

  std::atomic<int> m_progressInterval{100};
  std::atomic<int64_t> m_lastProgressMs{0};
  std::atomic<bool> m_closing{false};
};
