// One worker of the pool: waits for queued jobs, takes them one at a time,
// keeps one libcurl handle open across consecutive jobs of one server, runs
// the command of each job's type, retries a job once per server after a
// transport error, and ends by itself after a run of idle cycles.
//
// Threads: made by the pool under the jobs lock; Entry() runs on its own
// thread. Delete() (pool destructor) sets the cancel flag and joins. The
// worker touches the queue, the engine's maps and its record only through
// pool and engine operations, which take the jobs lock themselves.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

class FtpCurlInfo;
class ThreadPool;
class ThreadPoolMsg;
class ftpWorkerMsg;

class FtpWorkerThread {
 public:
  typedef void (*EndNotification)(int workerNumber, void* data);
  // How many nice steps a worker runs below the process's main thread.
  static constexpr int kNiceBelowInterface = 5;

  FtpWorkerThread(ThreadPoolMsg* record, EndNotification onEnd, void* onEndData);
  ~FtpWorkerThread();
  FtpWorkerThread(const FtpWorkerThread&) = delete;
  FtpWorkerThread& operator=(const FtpWorkerThread&) = delete;

  // Starts the thread; false when the system could not create it.
  bool Run();
  // Cooperative delete: sets the cancel flag and waits for the thread.
  void Delete();
  // Joins an ended thread (no-op when not joinable or on itself).
  void Join();
  bool IsCurrentThread() const;
  // True once Delete() asked the thread to end.
  bool TestDestroy() const { return m_destroy.load(); }

  // The stop test handed to every command.
  static bool MustEndCallBack(FtpWorkerThread* thread);
  // Called by a command between Exec and GetFeedback when the verb failed:
  // true when the job will run again instead of ending (any failure but a
  // final one, see IsFinalOutcome; first one on this server; job still
  // owned and neither paused nor killed; a cloud request only when it
  // cannot have been sent). The server is then limited to one connection.
  // After such a failure the handle is closed, retried or not.
  bool RetryBeforeFeedback(ftpWorkerMsg* job, int curlCode);

 private:
  void Main();
  int Entry();
  void OnExit();
  bool GetNextJob();
  void doTransfer();
  bool Stopping();

  ThreadPoolMsg* m_record;
  ThreadPool* m_pool;
  ftpWorkerMsg* m_job = nullptr;
  EndNotification m_onEnd;
  void* m_onEndData;
  std::unique_ptr<FtpCurlInfo> m_curl;
  int m_idleCycles = 0;
  std::string m_userAgent;
  bool m_retryPending = false;
  bool m_cleanupAfterJob = false;
  std::atomic<bool> m_destroy{false};
  std::thread m_thread;
};
