// The base of every publishing task: one user-level transfer operation
// (list a folder, upload files, download, make, rename or delete an item,
// change permissions, download into a zip) carried out as jobs of the
// transfer engine or as requests of the cloud session. A task keeps its
// identity, its state, the numbers of its jobs, byte counts, its error texts
// and one result item per finished item, and turns job and session
// notifications into task notifications for its owner.
//
// Task states use the job-state numbers and only move forward:
//   JOB_PAUSED (made) -> JOB_WAITING (first job queued)
//   -> JOB_TRANSFERRING (progress) -> READY | READY_WITH_WARNING
//   | JOB_FAILED | KILLED | SKIPPED (final)
//
// Threads: the task manager calls a task only under its TaskGuard (one
// re-entrant lock per task); job and session notifications come from worker
// threads, Start and Cancel from the thread of the caller. Notifications to
// the owner are queued under the lock and delivered by the outermost guard
// after it is released, so an owner callback may block (waiting for the GUI
// thread) without holding any task lock; a notice made outside the guard is
// delivered at once. A notice reaches only the callback that is still set
// when it is delivered (the callbacks may be changed from any thread). A
// task never owns its jobs: it keeps job numbers and looks each job up in
// the engine when it needs it.
#pragma once

#include "TaskResultItem.h"

#include "dbsettings/src/ServerRecord.h"
#include "ftpworker/FolderEntry.h"
#include "ftpworker/FtpWorkerMessages.h"

#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

class CommTasker;
class FtpWorkerEngine;
class ftpWorkerMsg;
class wxEvtHandler;

using dbsettings::ServerRecord;

// Task result codes (negative; positive codes are libcurl's).
enum TaskResultCode {
  TASK_ERR_BAD_REPLY = -2,       // a cloud reply that could not be read
  TASK_ERR_NO_CREDENTIALS = -3,  // a server without user name or password
  TASK_ERR_REFUSED = -4,         // the session refused, or an unknown task id
  TASK_ERR_NOT_READY = -5,       // session not signed in or busy
  TASK_ERR_NOTHING = -6,         // nothing to download
  TASK_ERR_NO_CONNECTION = -10,  // the session's "no connection"
  TASK_ERR_LISTING = -1000       // a listing text that could not be parsed
};

// Task types: the engine's job-type numbers for the single operations,
// plus the task-only ones 3, 4, 5 and 11. CommTasker::CreateTask maps a
// requested type to a class; some classes keep another type than the one
// requested (a folder upload becomes a file upload, buffers a download).
enum TaskType : int {
  TASK_GET = 0,                    // download a file
  TASK_GETBUF = 1,                 // download a file for editing
  TASK_ZIP = 3,                    // download into a zip
  TASK_GETFILES = 4,               // download files
  TASK_GETBUFFERS = 5,             // download files into memory
  TASK_PUTFILE = 9,                // upload a file
  TASK_PUTFOLDER = 10,             // upload a folder (cloud only)
  TASK_PUTFILES = 11,              // upload files
  TASK_PUTBUF = 12,                // upload from memory
  TASK_PUTNEWDIR = 13,             // make a remote folder
  TASK_RENAME = 14,                // rename a remote item
  TASK_REMOVEFILE = 15,            // delete a remote file
  TASK_REMOVEDIRWITHCONTENT = 17,  // delete a remote folder with its content
  TASK_CHMOD = 18,                 // change permissions
  TASK_RDIR = 19                   // list a remote folder (and sign in)
};

// Levels of CommTaskerDat::AddError; errorLevel keeps the highest one.
enum TaskErrorLevel { TASK_LEVEL_NONE = 0, TASK_LEVEL_NOTE = 1, TASK_LEVEL_WARNING = 2, TASK_LEVEL_ERROR = 3 };

// Option bits of tasks (besides the job bits they copy into their jobs).
enum TaskOption : unsigned {
  TASK_OPT_SERVER_SWITCH = 0x20000,   // the server's first curl-switch bit
  TASK_OPT_ABSOLUTE_NAMES = 0x4000,   // upload entry names are absolute paths
  TASK_OPT_KEEP_DUPLICATES = 0x10000  // a cloud upload keeps duplicates
};

// Progress-type notification: task id, job number, user data.
typedef int (*TaskOutputCallback)(int taskId, unsigned jobNumber, void* userData);
// State-type notification: task id, index of the newest result item or -1.
typedef void (*TaskStateCallback)(int taskId, int value, void* userData);

class CommTaskerDat {
 public:
  CommTaskerDat(int type, wxEvtHandler* eventHandler, void* userData);
  virtual ~CommTaskerDat();
  CommTaskerDat(const CommTaskerDat&) = delete;
  CommTaskerDat& operator=(const CommTaskerDat&) = delete;

  // ---- the task's own operations (under the task's guard)
  // Non-zero when the task started.
  virtual int Start(CommTasker* tasker, const ServerRecord& server, const wxString& proxy) = 0;
  // Cancels the matching jobs (0 = all); the number cancelled.
  virtual int Cancel(unsigned jobNumber);
  virtual int Pause(bool pause);
  virtual bool CanStart() = 0;
  virtual bool IsCloudTask() const { return false; }
  // A task that waits for one cloud reply: a failed request ends it.
  virtual bool IsRequestTask() const { return false; }
  virtual bool OnJobFinished();
  virtual bool OnJobQueued();
  virtual bool OnJobStarted() { return false; }
  virtual bool OnJobProgress();
  virtual bool IsEnabled() const { return enabled; }
  virtual void SetState(int newState) { state.store(newState); }
  virtual int GetJobCount();
  virtual int GetFinishedJobCount();
  virtual int GetFileCount();
  virtual void TrackJob(unsigned jobNumber);
  virtual double GetSpeed();
  virtual wxString GetCaption();
  virtual bool GetJobName(unsigned jobNumber, wxString& name);
  virtual wxString GetDescription();
  virtual bool GetJobStatusText(unsigned jobNumber, wxString& text);
  virtual wxString GetErrorText();
  virtual ftpWorkerMsg* CreateJob(unsigned jobNumber, const ServerRecord& server, const wxString& proxy);
  virtual void SubmitJob(CommTasker* owner);
  virtual void CollectJobResult();
  virtual void UpdateTotals();
  virtual void ParseListing(ftpWorkerMsg* job);
  virtual void UpdateProgress(int kind);

  // The output callback's answer when it was called at once (outside the
  // task's lock); 0 without a callback or when the notice waits for the
  // lock's release.
  int NotifyOutput();
  void NotifyState(int value);
  // level: a TaskErrorLevel.
  void AddError(int level, const wxString& text);
  void SetJobInfo(ftpWorkerMsg* job, const wxString& text, int value);
  ftpWorkerMsg* OwnsJob(unsigned jobNumber);
  void SetLocalPaths(const wxString& folder, const wxString& target);
  void SetRemotePaths(const wxString& folder, const wxString& item);
  int GetState() const { return state.load(); }
  bool IsFinal() const { return state.load() >= READY; }

  // The server URL for the task's remote folder (see CreateJob).
  static wxString BuildServerUrl(const ServerRecord& server, const wxString& remoteFolder);
  // The comment of a server record as curl switch words: only switches of
  // a fixed list, and never for the cloud record.
  static wxString AllowedSwitches(const ServerRecord& server);

  // ---- members (the names the task classes share)
  bool hasWarnings = false;
  int sessionValue = 0;
  wxString sessionText;
  FolderEntryList files;
  wxString resultText;
  int resultCode = 0;
  std::atomic<int> state{0};
  unsigned options = 0;
  double bytesTotal = 0;
  double bytesDone = 0;
  double speed = 0;
  CommTasker* tasker = nullptr;
  std::vector<std::unique_ptr<TaskResultItem>> results;
  int type;  // a TaskType
  int taskId = 0;
  int serverId = -1;
  int account = -1;
  wxString localFolder;
  wxString localTarget;
  wxString remoteFolder;
  wxString itemName;
  wxString itemMode;
  int64_t fileSize = 0;
  int64_t fileTime = -1;
  wxString certInfo;
  wxEvtHandler* eventHandler;
  void* userData;
  std::atomic<TaskOutputCallback> outputCallback{nullptr};
  std::atomic<TaskStateCallback> stateCallback{nullptr};
  int transferMode = 2;
  int conflictMode = 0;
  bool enabled = true;
  std::set<unsigned> activeJobs;
  std::set<unsigned> finishedJobs;
  std::set<unsigned> trackedJobs;
  int clientId = 0;
  std::vector<wxString> errors;
  int errorLevel = TASK_LEVEL_NONE;  // a TaskErrorLevel
  ftpWorkerMsg* newJob = nullptr;
  unsigned currentJob = 0;
  // Job numbers start at 0: whether currentJob names a job at all.
  bool hasCurrentJob = false;

 protected:
  // The engine of the owner (null without one).
  FtpWorkerEngine* Engine();
  // The job of the last notification (newJob first), or null. Call it
  // under LockJobs().
  ftpWorkerMsg* CurrentJobRecord();
  // The engine's jobs lock (not locked without an engine).
  std::unique_lock<std::recursive_mutex> LockJobs();
  // The number of items in results minus one (the newest item's index).
  int AppendResult(TaskResultItem* item);

 private:
  friend class TaskGuard;
  struct Notice {
    bool isState;
    int value;
    unsigned jobNumber;
    TaskOutputCallback output;
    TaskStateCallback stateCb;
  };
  // Calls the callback of the notice when it is still the one set; its
  // answer, or 0.
  int Deliver(const Notice& notice);
  // Whether this thread holds the task's guard.
  bool IsGuardedHere() const { return m_holder.load() == std::this_thread::get_id(); }

  std::recursive_mutex m_lock;
  int m_depth = 0;
  std::atomic<std::thread::id> m_holder{};
  std::vector<Notice> m_outbox;
  // The engine kept for the destructor (the owner may be gone by then).
  FtpWorkerEngine* m_engine = nullptr;
};

// Holds a task's lock; the outermost guard delivers the notifications
// queued meanwhile once the lock is released. Hold a shared_ptr to the task
// for the guard's lifetime.
class TaskGuard {
 public:
  explicit TaskGuard(CommTaskerDat& task) : m_task(task) {
    m_task.m_lock.lock();
    if (m_task.m_depth++ == 0) m_task.m_holder = std::this_thread::get_id();
  }
  ~TaskGuard();
  TaskGuard(const TaskGuard&) = delete;
  TaskGuard& operator=(const TaskGuard&) = delete;

 private:
  CommTaskerDat& m_task;
};
