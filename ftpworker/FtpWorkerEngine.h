// The front of the transfer engine: owns every submitted job in a map by
// job number, hands jobs to its worker pool, and offers submit, find,
// remove, cancel, pause and resume; turns libcurl result codes into texts
// for the user and knows the protocols' descriptions and URL schemes.
//
// Threads: made on the GUI thread (or by the cloud session); its operations
// may be called from the GUI thread and from worker threads. The jobs lock
// (re-entrant) guards the job maps and all of the pool's state. Job
// callbacks never run under it from the engine: the first JOB_WAITING of a
// job is notified after the lock is released, on the submitting thread,
// before the job is queued.
// Shutdown: Shutdown() (or the destructor) stops the workers and joins
// them; a running transfer is aborted.
#pragma once

#include "FtpWorkerMessages.h"

#include <wx/event.h>
#include <wx/string.h>

#include <map>
#include <mutex>
#include <string>

class ThreadPool;

class FtpWorkerEngine : public wxEvtHandler {
 public:
  explicit FtpWorkerEngine(bool flag = false);
  ~FtpWorkerEngine() override;

  // Asked by a worker before it runs a job; this engine runs every job.
  virtual bool NeedsConflictCheck(ftpWorkerMsg* job) { return false; }
  // The handler of wxEVT_JOB_CONFIRM_ASK; does nothing here.
  virtual void OnConfirmAsk(wxThreadEvent& event) {}

  // Stops the pool's workers and drops the pool; with create a new pool is
  // made. The shared transfer-mode rules are dropped as well.
  void ReplacePool(bool create);
  // Stops and joins every worker (the engine then runs no more jobs).
  void Shutdown() { ReplacePool(false); }

  unsigned NextJobNumber();
  // The client counter: a task without a client id takes the next value.
  int NextClientId();

  // Takes ownership of the job; a number already in use is replaced by a
  // fresh one. Unless noQueue, the job becomes JOB_WAITING (notified on
  // this thread, outside the lock) and is queued. Returns the job number.
  unsigned AddJob(ftpWorkerMsg* job, bool lock = true, bool noQueue = false);
  // The job, or null; deferred tells whether its removal is pending.
  ftpWorkerMsg* FindJob(unsigned jobNumber, bool* deferred = nullptr);
  // As FindJob, but null for a job whose removal is pending.
  ftpWorkerMsg* FindLiveJob(unsigned jobNumber);
  // Deletes the job, deferred while a worker runs it (with force such a
  // job is cancelled too: it stops and notifies no one); detachOnly only
  // takes it out of the map. false when deferred.
  bool RemoveJob(unsigned jobNumber, bool detachOnly = false, bool force = false);
  void ForgetJob(unsigned jobNumber);
  // Moves a job whose removal is pending back into the map.
  bool SafeRestoreJob(unsigned jobNumber);
  // Clears the job's notification targets, marks it KILLED (unnotified)
  // and drops its queue row; a running transfer stops with result 42.
  void CancelJob(unsigned jobNumber, bool remove);
  // States 1-3 only, and never a cloud request.
  bool PauseJob(unsigned jobNumber);
  bool ResumeJob(unsigned jobNumber);
  void DequeueJob(unsigned jobNumber);
  void deleteJobMessageMap();

  // Notifies JOB_WAITING outside the lock, then queues the job unless its
  // owner removed, paused or cancelled it in that notification.
  bool QueueJob(ftpWorkerMsg* job);

  static wxString ErrorMessage(int curlCode);
  static wxString GetProtocolDescription(int protocol);
  static wxString GetProtocolScheme(int protocol);

  // The extra CA file for TLS jobs (adds to the system store). The
  // environment variable LOOMSTEAD_CA_FILE, when set, wins over it.
  static void SetCaFile(const wxString& path);
  static wxString ResolvedCaFile();

  ThreadPool* GetPool() const { return m_pool; }
  std::string GetUserAgent();
  void SetUserAgent(const std::string& agent);
  std::recursive_mutex& JobsLock() { return m_jobsLock; }

 private:
  std::recursive_mutex m_jobsLock;
  std::map<unsigned, ftpWorkerMsg*> m_jobs;
  int m_clientCounter = 0;
  ThreadPool* m_pool = nullptr;
  std::map<unsigned, ftpWorkerMsg*> m_deferred;
  unsigned m_jobCounter = 0;
  std::string m_userAgent;
};

// The engine the cloud session makes when it was given none.
class Q2WFtpWorker : public FtpWorkerEngine {
 public:
  using FtpWorkerEngine::FtpWorkerEngine;
};
