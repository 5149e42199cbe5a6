// The client session of the Q-Vault cloud service: signs in, fetches the
// action map, keeps the user's accounts, sends every request as a Post job
// of the transfer engine, runs upload and download transactions, and tells
// its owner everything through five callbacks.
//
// Session states: QVaultState (QVaultTypes.h) lists them in the order a
// publish passes them.
//
// Threads: the owner calls the public operations on the GUI thread or on a
// transfer worker; job notifications arrive on worker threads through
// FtpFeedbackCB. One re-entrant session lock serialises all of it, so one
// reply is processed at a time. Owner callbacks are queued while the lock
// is held and delivered after it is released, so an owner may call back in
// (or wait for the GUI thread) from a callback without a deadlock. The
// lock is never held across a callback; it is held across AddJob (whose
// first notification comes back on the same thread).
// Destruction cancels every job the session started and waits until no
// notification is inside the session any more.
#pragma once

#include "MessageFactory.h"
#include "QVaultTypes.h"

#include <json/value.h>
#include <wx/string.h>

#include <atomic>
#include <climits>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class FileItem;
class FtpWorkerEngine;
class Q2WFileList;
class Q2WRespHandler;

// The status callback answers: true keeps an attachment job without a list
// item in the engine for its owner.
typedef bool (*QVaultStatusCallback)(int kind, unsigned id, const wxString& text, void* userData);

// The job callback of every job the session submits (userData = session).
void FtpFeedbackCB(unsigned jobNumber, void* userData);

class QVaultLib {
 public:
  QVaultLib();
  ~QVaultLib();
  QVaultLib(const QVaultLib&) = delete;
  QVaultLib& operator=(const QVaultLib&) = delete;

  // ---- set-up by the owner
  // Hands in the shared engine (only while the session has none); the
  // session never deletes an engine it was given.
  void SetEngine(FtpWorkerEngine* engine);
  FtpWorkerEngine* GetEngine();
  // Forgets a handed-in engine (the owner's shutdown does this first).
  void DetachEngine();
  void SetAppTag(const wxString& tag);
  void SetOptions(const QVaultSessionOptions& options);
  QVaultSessionOptions GetOptions();
  void SetCallbacks(void* userData, QVaultCallback connect, QVaultCallback transaction, QVaultCallback finished,
                    QVaultCallback output, QVaultStatusCallback status);
  // Silence limit of the inactivity watchdog (default: the resolved
  // QVAULT_WATCHDOG_MS setting, 15000).
  void SetWatchdogMs(int ms);

  // ---- requests (job number >= 0, or a negative QVaultError)
  int Login(const wxString& userName, const wxString& password, const wxString& baseUrl, const wxString& authScheme,
            int taskId);
  int Connect(const wxString& baseUrl, int taskId);
  int GetUserInfo(int taskId);
  int ListFolder(const wxString& path, int accountId, int taskId);
  int DeleteItem(const wxString& path, int accountId, int taskId);
  int MakeFolder(const wxString& path, int accountId, const std::string& mode, int taskId);
  int MoveItem(const wxString& newPath, int accountId, const wxString& path, int taskId);

  // ---- transactions
  int StartTransaction(const TransferRequest& request);
  int GetFile(int itemId, wxString* localPath = nullptr);
  int CloseTransaction(bool abort, int taskId);

  // The account of the last transaction (-1: the current account); the
  // record stays valid until the next user-info reply.
  const QVaultAccount* GetTransactionResult(int accountId);
  // The same as a copy; false when the account is unknown.
  bool CopyTransactionResult(int accountId, QVaultAccount& out);
  static wxString GetErrorText(int code);

  // ---- read-outs
  int GetState();
  QVaultProgress GetProgress();
  wxString GetUserName();
  wxString GetPassword();
  bool IsCommLost();
  std::map<int, QVaultAccount> GetAccounts();

  // ---- used by the reply handlers and the intake (session lock held)
  // newState: the QVaultState the request moves the session to, or
  // kKeepState to leave it as it is.
  static constexpr int kKeepState = 0;
  int SendMessage(const std::string& text, int messageId, int newState, int taskId, const wxString& localPath,
                  int confirm, unsigned extraOptions);
  // As SendMessage, with the job's remote name set before it is queued.
  int SendMessageNamed(const std::string& text, int messageId, int newState, int taskId, const wxString& localPath,
                       int confirm, unsigned extraOptions, const wxString& remoteName);
  wxString GetActionUrl(int messageId);
  // The URL with the session's credentials inserted; empty for a text
  // without "://" or with a scheme other than http(s).
  wxString BuildUrl(const wxString& url, const wxString& extraPath);
  void SetCredentials(const wxString& userName, const wxString& password);
  void SetSessionId(const std::string& id);
  int ResolveAccount(wxString& path, int accountId);
  bool IsPathAllowed(int mode, const wxString& path);
  void AbortRequests();
  const std::string& GetRequestText(unsigned jobNumber);
  void ClearAccounts();
  void AddAccount(const QVaultAccount& account);
  void ReportLocalFile(const wxString& localPath, int itemId);
  void SendNextManifest(int taskId);
  void EndTransaction(Q2WRespHandler* handler);

  void NotifyOutput(const wxString& text, int kind, unsigned id);
  void NotifyOutputTaskId(int kind, unsigned id);
  void NotifyConnect(int kind, unsigned id, const wxString& text);
  void NotifyTransaction(int kind, unsigned id, const wxString& text);
  void NotifyFinished(int kind, unsigned id, const wxString& text);

  // The engine job number that a reply handler runs for, its items' list
  // and the request; only valid under the session lock.
  Q2WFileList* FileList() { return m_fileList.get(); }
  TransferRequest& Request() { return m_request; }
  QVaultProgress& Progress() { return m_progress; }
  MessageFactory* Factory() { return m_factory.get(); }
  const QVaultSessionOptions& Options() const { return m_options; }
  FtpWorkerEngine* Engine() { return m_engine; }
  const wxString& Switches() const { return m_switches; }
  int State() const { return m_state; }
  void SetState(int state) { m_state = state; }
  void SetGroupId(int id) { m_groupId = id; }
  int GroupId() const { return m_groupId; }
  bool HasUserName() const { return !m_userName.empty(); }
  std::map<int, std::string>& ActionMap() { return m_actionMap; }
  std::map<std::string, std::string>& UrlMap() { return m_urlMap; }
  // Jobs of the session that the engine still holds (uploads included).
  void TrackJob(unsigned jobNumber) { m_ownJobs.insert(jobNumber); }
  // A local path built from names the service sent stays below the target
  // folder; an unsafe item gets error -1 and an output line.
  bool CheckServerNames(FileItem* item, unsigned jobNumber);
  // Delivers the queued callbacks when the outermost lock holder leaves.
  class Guard;

 private:
  friend void FtpFeedbackCB(unsigned jobNumber, void* userData);
  struct Pending {
    std::string text;
    int messageId = 0;
  };
  struct Outgoing {
    int which;  // 0 connect, 1 transaction, 2 finished, 3 output, 4 status
    int kind;
    unsigned id;
    wxString text;
  };

  void Queue(int which, int kind, unsigned id, const wxString& text);
  void Release();
  void OnFeedback(unsigned jobNumber);
  // The intake; returns true when the status callback must be asked about
  // an attachment without list item (kind, and the job stays until then).
  bool OnReply(unsigned jobNumber);
  // OnReply that cannot throw: a reply it fails on ends its request as a
  // failed one.
  bool TakeReply(unsigned jobNumber);
  // Removes the job (unless its owner keeps it) and forgets its request.
  void FinishReply(unsigned jobNumber, bool keepForOwner, bool forceRemove);
  void UpdateProgress(unsigned jobNumber);
  void OnJobRunning(unsigned jobNumber);
  bool HandleErrorReply(const Json::Value& object, unsigned jobNumber);
  bool SelectHandler(int replyId);
  bool TakeRecoveryClose(unsigned jobNumber, bool ended);
  // Ends the operation of a job that brought no usable reply.
  void OnFailedJob(unsigned jobNumber, int taskId, const wxString& message, bool notifyConnect);
  void FileTestAndClose(int taskId);
  void CloseAfterError(int taskId);
  void CompleteDownloadIfDone();
  int StartUpload();
  int StartDownload();
  bool StartDownloadItem(FileItem* item, int& result);
  int FolderRequest(int messageId, const wxString& path, int accountId, const wxString& newPath,
                    const std::string& mode, int taskId);
  void RemoveFinishedJob(unsigned jobNumber);
  void CreateFactory();

  std::recursive_mutex m_lock;
  int m_depth = 0;
  bool m_closing = false;  // the destructor runs: no callbacks any more
  std::vector<Outgoing> m_outbox;

  int m_state = 0;
  QVaultSessionOptions m_options;
  wxString m_userName;
  wxString m_password;
  wxString m_appTag = "QVaultLib";
  int m_groupId = 0;
  wxString m_fullUrl;
  wxString m_baseUrl;
  wxString m_authScheme;
  wxString m_switches;
  bool m_commLost = false;
  TransferRequest m_request;
  FtpWorkerEngine* m_engine = nullptr;
  bool m_ownsEngine = false;
  std::unique_ptr<Q2WFileList> m_fileList;
  std::unique_ptr<MessageFactory> m_factory;
  std::map<int, std::map<int, Q2WRespHandler*>> m_handlers;
  std::map<int, std::string> m_actionMap;
  std::map<std::string, std::string> m_urlMap;
  std::map<int, QVaultAccount> m_accounts;
  std::map<unsigned, Pending> m_pendingRequests;
  std::list<unsigned> m_recoveryCloses;
  std::set<unsigned> m_ownJobs;
  int m_currentAccount = -1;
  Q2WRespHandler* m_currentHandler = nullptr;
  std::vector<std::unique_ptr<Q2WRespHandler>> m_handlerObjects;
  QVaultProgress m_progress;

  void* m_callbackUserData = nullptr;
  QVaultCallback m_connectCallback = nullptr;
  QVaultCallback m_transactionCallback = nullptr;
  QVaultCallback m_finishedCallback = nullptr;
  QVaultCallback m_outputCallback = nullptr;
  QVaultStatusCallback m_statusCallback = nullptr;

  // Inactivity watchdog: the last job seen moving, its byte count and when.
  int m_watchdogMs;
  unsigned m_lastJob = UINT_MAX;
  double m_lastBytes = 0;
  int64_t m_markMs = 0;

  // Notifications inside the session right now (see the destructor).
  std::atomic<int> m_inFlight{0};
};

// Takes the session lock; when the outermost holder leaves, the callbacks
// queued meanwhile are delivered without the lock.
class QVaultLib::Guard {
 public:
  explicit Guard(QVaultLib& session) : m_session(session) {
    m_session.m_lock.lock();
    ++m_session.m_depth;
  }
  ~Guard() { m_session.Release(); }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  QVaultLib& m_session;
};
