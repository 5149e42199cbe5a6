// The worker pool of the transfer engine: queued jobs are rows (job number,
// confirm mode, server id) of a table in a private in-memory SQLite
// database; workers wait on the pool's semaphore and take the next row,
// preferring the server they talked to last and respecting per-server
// connection limits. One worker runs at a time, plus one for each worker
// that sits on a paused job.
//
// Threads: the pool is made and destroyed with the engine. Every operation
// that touches the table, the worker list, the worker records or the limits
// holds the engine's jobs lock (re-entrant); the semaphore is waited on
// without it. No job callback runs under the lock from here, except
// through AddJobToQueue(job, true), which the engine avoids.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class DirectAccBase;
class FtpWorkerEngine;
class FtpWorkerThread;
class ThreadPool;
class ftpWorkerMsg;

// A counting semaphore without a maximum.
class CountingSemaphore {
 public:
  void Post();
  // true when a post was taken, false after the time-out.
  bool WaitTimeout(int ms);

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  long m_count = 0;
};

// The pacing of the workers. Defaults: 100 ms pause after every job, idle
// waits of up to 75 ms, a worker ends after 20 idle cycles.
struct PoolTiming {
  int pauseAfterJobMs = 100;
  int idleWaitMs = 75;
  int idleCycles = 20;
};

// One worker's record in the pool.
class ThreadPoolMsg {
 public:
  ThreadPoolMsg(ThreadPool* pool, int number, int server);
  ~ThreadPoolMsg();

  // The first job of the private queue (nothing fills it in this program).
  ftpWorkerMsg* GetPrivateJob();
  void SetBusy(bool busy);
  void RequestEnd();
  bool IsEndRequested() const { return endRequested.load(); }

  std::unique_ptr<FtpWorkerThread> thread;
  ThreadPool* pool;
  std::deque<ftpWorkerMsg*> privateQueue;
  std::atomic<bool> endRequested{false};
  bool idle = true;
  int number;
  int currentServer;
  ftpWorkerMsg* currentJob = nullptr;
};

class ThreadPool {
 public:
  explicit ThreadPool(FtpWorkerEngine* engine);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Writes the job's row (a queued job replaces its row); with notify the
  // job becomes JOB_WAITING with a notification. false when nothing was
  // written.
  bool AddJobToQueue(ftpWorkerMsg* job, bool notify);
  // The next job for a worker; returns the number of rows before taking.
  int GetJobFromQueue(ftpWorkerMsg** job, int preferredServer, int confirmFilter, bool keepRow);
  void DelJobNumFromQueue(unsigned jobNumber);
  void CancelJob(unsigned jobNumber);
  int CountQueued(bool excludeConfirm, int serverId);
  int QueryJobNumber(int statement, int parameter);
  bool JobsAvailable(int* serverId);
  int HasSpareThreadPerServer(int serverId);
  // Previous allowed count, or -1 (no server id, or a locked entry).
  int SetMaxThreadNumber(int serverId, int allowed, bool lock);
  bool IsJobRunning(unsigned jobNumber, int* workerNumber = nullptr);
  // Starts a worker when work waits and no worker is free.
  void CheckThreads();
  void AddThread(int serverId);
  void RemoveThread(int workerNumber);
  // The end notification of a worker, on the ending worker's thread.
  static void OnThreadExit(int workerNumber, void* pool);

  CountingSemaphore& Semaphore() { return m_semaphore; }
  FtpWorkerEngine* Engine() const { return m_engine; }
  std::recursive_mutex& Lock();
  // The worker records (under the lock) and their number.
  size_t WorkerCount();
  bool IsShuttingDown() const { return m_shuttingDown.load(); }

  void SetTiming(const PoolTiming& timing) { m_timing = timing; }
  const PoolTiming& Timing() const { return m_timing; }
  // Runs on an ending worker right before its end notification (tests use
  // it to widen the window in which a job may arrive).
  void SetExitHook(std::function<void(int)> hook);
  std::function<void(int)> ExitHook();
  // Runs on a worker when it has taken a job (before the job's command)
  // and when the command has ended (before the worker lets go of the job);
  // tests use it to hold the worker in those places.
  enum JobStage { JobTaken, JobRunEnded };
  void SetJobHook(std::function<void(JobStage, unsigned jobNumber)> hook);
  std::function<void(JobStage, unsigned)> JobHook();

 private:
  struct ServerLimit {
    int allowed = 0;
    bool locked = false;
  };
  // Joins the threads of workers that have ended.
  void ReapFinished();
  // The servers that have rows in the queue, in the table's order.
  std::vector<int> QueuedServers();

  CountingSemaphore m_semaphore;
  std::list<ThreadPoolMsg*> m_workers;
  FtpWorkerEngine* m_engine;
  std::map<int, ServerLimit> m_limits;
  int m_nextWorkerNumber = 0;
  int m_maxWorkers = 1;
  DirectAccBase* m_db = nullptr;
  bool m_dbReady = false;
  std::vector<std::unique_ptr<FtpWorkerThread>> m_finished;
  std::atomic<bool> m_shuttingDown{false};
  PoolTiming m_timing;
  std::function<void(int)> m_exitHook;
  std::function<void(JobStage, unsigned)> m_jobHook;
};
