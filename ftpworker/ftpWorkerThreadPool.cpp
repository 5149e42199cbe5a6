/*
 * Queues jobs for the worker threads and decides which worker takes which job. Queued jobs are
 * rows (job number, confirm, server id) in an in-memory SQLite table, and the job objects are
 * looked up in the engine by number. AddJobToQueue inserts a row, posts the semaphore that idle
 * workers wait on, and lets CheckThreads start a worker. GetJobFromQueue picks a row by server
 * preference and per-server connection limits. Worker records, limits and hooks are guarded by the
 * engine's recursive jobs lock. An ending worker reports through OnThreadExit, which parks its
 * thread object in m_finished so that another thread can join it.
 */
#include "ftpWorkerThreadPool.h"

#include "DirectAccess.h"
#include "FtpWorkerEngine.h"
#include "FtpWorkerMessages.h"
#include "ftpWorkerThread.h"
#include "trace/TraceSystem.h"

#include <chrono>
#include <thread>

// Statement numbers of the queue table.
enum QueueStatement {
  SQL_INSERT = 2,
  SQL_DELETE = 3,
  SQL_COUNT_ALL = 4,
  SQL_COUNT_RUNNABLE = 5,
  SQL_COUNT_SERVER = 6,
  SQL_COUNT_SERVER_RUNNABLE = 7,
  SQL_FIRST_RUNNABLE = 8,
  // Statements 9 to 11 are compiled in QueryJobNumber, which picks their text by statement minus
  // SQL_FIRST_OF_SERVER, so these three must stay consecutive and in this order.
  SQL_FIRST_OF_SERVER = 9,
  SQL_FIRST_OF_OTHER_SERVER = 10,
  SQL_FIRST_WITH_CONFIRM = 11,
  SQL_SERVERS = 12
};

// ------------------------------------------------------------ semaphore

void CountingSemaphore::Post() {
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_count;
  m_cv.notify_one();
}

bool CountingSemaphore::WaitTimeout(int ms) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // The predicate covers spurious wake-ups and posts made before anyone waited: two posts with no
  // waiter leave the count at 2, and the next two waits return at once. On timeout the count is
  // left unchanged and false is returned.
  if (!m_cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_count > 0; })) return false;
  --m_count;
  return true;
}

// --------------------------------------------------------- ThreadPoolMsg

ThreadPoolMsg::ThreadPoolMsg(ThreadPool* owner, int workerNumber, int server)
    : pool(owner), number(workerNumber), currentServer(server) {}

ThreadPoolMsg::~ThreadPoolMsg() {
  for (ftpWorkerMsg* job : privateQueue) delete job;
}

ftpWorkerMsg* ThreadPoolMsg::GetPrivateJob() {
  std::lock_guard<std::recursive_mutex> lock(pool->Lock());
  if (privateQueue.empty()) return nullptr;
  ftpWorkerMsg* job = privateQueue.front();
  privateQueue.pop_front();
  currentServer = job->serverId;
  // Only the front entry is looked at. A job already at READY or beyond is popped without being
  // deleted here, and the null result sends GetNextJob to the shared queue for this turn.
  if (job->GetState() < READY) {
    TRACE_MSG(TS_VERBOSE,
              wxString::Format("Get job %d from *private* queue of thread %d (remain %d).",
                               static_cast<int>(job->jobNumber), number, static_cast<int>(privateQueue.size())));
    return job;
  }
  TRACE_MSG(TS_VERBOSE, wxString::Format("Remove job %d from *private* queue of thread %d (remain %d, job state %d).",
                                         static_cast<int>(job->jobNumber), number,
                                         static_cast<int>(privateQueue.size()), job->GetState()));
  return nullptr;
}

void ThreadPoolMsg::SetBusy(bool busy) {
  std::lock_guard<std::recursive_mutex> lock(pool->Lock());
  idle = !busy;
  // An idle worker holds no server, so HasSpareThreadPerServer stops counting it.
  if (idle) currentServer = -1;
}

void ThreadPoolMsg::RequestEnd() {
  std::lock_guard<std::recursive_mutex> lock(pool->Lock());
  endRequested = true;
}

// ------------------------------------------------------------ ThreadPool

ThreadPool::ThreadPool(FtpWorkerEngine* engine) : m_engine(engine) {
  m_db = new DirectAccBase();
  // Any failed step returns with m_dbReady still false, and every queue method then acts on an
  // empty queue: counts are 0, look-ups give -1, and AddJobToQueue returns false.
  if (!m_db->Init(":memory:", false)) return;
  // jobnum is the primary key, so the INSERT OR REPLACE of a job queued again updates its row
  // instead of adding a second one.
  if (m_db->ExecDML("CREATE TABLE IF NOT EXISTS queue(jobnum INT PRIMARY KEY NOT NULL, confirm "
                    "INT, serverid INT KEY);") < 0)
    return;
  if (m_db->ExecDML("DELETE FROM queue") < 0) return;
  m_db->AddCompiledStatement(SQL_INSERT, "INSERT OR REPLACE INTO queue VALUES ( ?, ?, ? )");
  m_db->AddCompiledStatement(SQL_DELETE, "DELETE FROM queue WHERE jobnum = ?");
  m_db->AddCompiledStatement(SQL_COUNT_ALL, "SELECT count(*) FROM queue;");
  m_db->AddCompiledStatement(SQL_COUNT_RUNNABLE, "SELECT count(*) FROM queue WHERE confirm != 2;");
  m_db->AddCompiledStatement(SQL_COUNT_SERVER, "SELECT count(*) FROM queue WHERE serverid = ?;");
  m_db->AddCompiledStatement(SQL_COUNT_SERVER_RUNNABLE,
                             "SELECT count(*) FROM queue WHERE serverid = ? AND confirm != 2;");
  m_db->AddCompiledStatement(SQL_FIRST_RUNNABLE, "SELECT jobnum FROM queue WHERE confirm != 2 LIMIT 1;");
  m_db->AddCompiledStatement(SQL_SERVERS, "SELECT DISTINCT serverid FROM queue;");
  m_dbReady = true;
}

ThreadPool::~ThreadPool() {
  // This is set first, so that CheckThreads, reached from AddJobToQueue or a worker's
  // OnThreadExit, starts no worker during teardown.
  m_shuttingDown = true;
  {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    for (ThreadPoolMsg* worker : m_workers) worker->RequestEnd();
  }
  int loops = 0;
  // This runs up to 51 rounds of one post plus up to 100 ms of polling, about 5 s in all, before
  // the remaining workers are cancelled. Each post wakes one waiting worker, which ends if it
  // finds no job and its end was requested.
  for (; loops < 51 && WorkerCount() > 0; ++loops) {
    m_semaphore.Post();
    for (int step = 0; step < 10 && WorkerCount() > 0; ++step)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  TRACE_MSG(TS_VERBOSE, wxString::Format("Killing threads: pool_size %u, loop_count %d.",
                                         static_cast<unsigned>(WorkerCount()), loops));
  std::list<ThreadPoolMsg*> remaining;
  std::vector<std::unique_ptr<FtpWorkerThread>> finished;
  {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    // With the list taken, a worker ending now finds no record in RemoveThread, so each of these
    // records is deleted only here, after Delete has joined its thread.
    remaining.swap(m_workers);
  }
  // Without the lock: an ending worker takes it in OnThreadExit.
  for (ThreadPoolMsg* worker : remaining) {
    TRACE_MSG(TS_WARNING, wxString::Format("Thread %d has not respond to end request, call delete.", worker->number));
    if (worker->thread) worker->thread->Delete();
    delete worker;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    finished.swap(m_finished);
  }
  for (auto& thread : finished) thread->Join();
  // The table is deleted only after every worker has been joined, because workers read it through
  // GetJobFromQueue.
  delete m_db;
  m_db = nullptr;
}

// The pool shares the engine's jobs lock. It is recursive because pool methods call one another
// while holding it, as AddJobToQueue does into CheckThreads and then AddThread.
std::recursive_mutex& ThreadPool::Lock() { return m_engine->JobsLock(); }

void ThreadPool::SetExitHook(std::function<void(int)> hook) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  m_exitHook = std::move(hook);
}

std::function<void(int)> ThreadPool::ExitHook() {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  // A copy is returned, so the caller runs the hook without holding the lock.
  return m_exitHook;
}

void ThreadPool::SetJobHook(std::function<void(JobStage, unsigned)> hook) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  m_jobHook = std::move(hook);
}

std::function<void(ThreadPool::JobStage, unsigned)> ThreadPool::JobHook() {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  return m_jobHook;
}

size_t ThreadPool::WorkerCount() {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  return m_workers.size();
}

bool ThreadPool::AddJobToQueue(ftpWorkerMsg* job, bool notify) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  std::list<int> params = {static_cast<int>(job->jobNumber), job->confirm, job->serverId};
  // If the insert changes no row, or the queue never became ready, the job is not queued: there is
  // no post, no state change, and false is returned.
  int rows = m_dbReady ? m_db->ExecDML(SQL_INSERT, &params) : -1;
  if (rows <= 0) {
    TRACE_MSG(TS_WARNING, wxString::Format("Insert/Update job %d failed.", static_cast<int>(job->jobNumber)));
    return false;
  }
  TRACE_MSG(TS_MESSAGE, wxString::Format("Insert/Update job %d (confirm %d, state %d) for server %d to job queue "
                                         "%s notification event.",
                                         static_cast<int>(job->jobNumber), job->confirm, job->GetState(), job->serverId,
                                         notify ? "with" : "WITHOUT"));
  m_semaphore.Post();
  // The worker re-queuing a job it ran passes false, because it has already sent JOB_WAITING
  // itself.
  if (notify) job->SetState(JOB_WAITING);
  CheckThreads();
  return true;
}

void ThreadPool::DelJobNumFromQueue(unsigned jobNumber) {
  // Takes no lock itself, since its callers hold it; a number with no row changes nothing.
  TRACE_MSG(TS_VERBOSE, wxString::Format("Removing job %u from queue.", jobNumber));
  std::list<int> params = {static_cast<int>(jobNumber)};
  if (m_dbReady) m_db->ExecDML(SQL_DELETE, &params);
}

void ThreadPool::CancelJob(unsigned jobNumber) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  DelJobNumFromQueue(jobNumber);
}

int ThreadPool::CountQueued(bool excludeConfirm, int serverId) {
  if (!m_dbReady) return 0;
  if (serverId == -1) return m_db->ExecScalar(excludeConfirm ? SQL_COUNT_RUNNABLE : SQL_COUNT_ALL, nullptr);
  std::list<int> params = {serverId};
  return m_db->ExecScalar(excludeConfirm ? SQL_COUNT_SERVER_RUNNABLE : SQL_COUNT_SERVER, &params);
}

int ThreadPool::QueryJobNumber(int statement, int parameter) {
  if (!m_dbReady) return -1;
  static const char* const lazy[] = {"SELECT jobnum FROM queue WHERE confirm != 2 AND serverid = ? LIMIT 1;",
                                     "SELECT jobnum FROM queue WHERE confirm != 2 AND serverid != ? LIMIT 1;",
                                     "SELECT jobnum FROM queue WHERE confirm = ? LIMIT 1;"};
  // The statement is compiled again on each such call, from lazy[statement - SQL_FIRST_OF_SERVER];
  // for example, SQL_FIRST_WITH_CONFIRM (11) takes lazy[2].
  if (statement >= SQL_FIRST_OF_SERVER && statement <= SQL_FIRST_WITH_CONFIRM)
    m_db->AddCompiledStatement(statement, lazy[statement - SQL_FIRST_OF_SERVER]);
  std::list<int> params = {parameter};
  CppSQLite3Query query = m_db->ExecQuery(statement, parameter == -1 ? nullptr : &params);
  if (query.AtEnd()) return -1;
  int number = -1;
  // The result is -1 when the queue is not ready, when no row matches, or when the field cannot be
  // read.
  try {
    number = query.GetIntField("jobnum", -1);
  } catch (...) {
    number = -1;
  }
  return number;
}

std::vector<int> ThreadPool::QueuedServers() {
  std::vector<int> servers;
  if (m_dbReady) {
    CppSQLite3Query query = m_db->ExecQuery(SQL_SERVERS, nullptr);
    try {
      while (!query.AtEnd()) {
        servers.push_back(query.GetIntField(0, -1));
        query.NextRow();
      }
    } catch (...) {
    }
  }
  return servers;
}

int ThreadPool::GetJobFromQueue(ftpWorkerMsg** out, int preferred, int confirmFilter, bool keepRow) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  *out = nullptr;
  // The return value is this total of queued rows, whether or not a job is handed out.
  int total = CountQueued(false, -1);
  if (total <= 0) return 0;
  int found = -1;
  // The preferred server's first job while it may open another connection,
  // otherwise the first job of any other server.
  auto nearPreferred = [&] {
    return HasSpareThreadPerServer(preferred) > 0 ? QueryJobNumber(SQL_FIRST_OF_SERVER, preferred)
                                                  : QueryJobNumber(SQL_FIRST_OF_OTHER_SERVER, preferred);
  };
  // Rows are tried in this order: a job of the preferred server while it has rows; else, with
  // filter 0, any runnable row; else, with a preferred server, near it; else a row whose confirm
  // equals the filter. For example, if preferred server 3 has rows, a limit of 2 and two workers
  // on it, HasSpareThreadPerServer gives 0, so a runnable row of another server is taken.
  if (preferred != -1 && CountQueued(false, preferred) > 0) {
    found = nearPreferred();
  } else if (confirmFilter == 0) {
    found = QueryJobNumber(SQL_FIRST_RUNNABLE, -1);
  } else if (preferred != -1) {
    found = nearPreferred();
  } else {
    found = QueryJobNumber(SQL_FIRST_WITH_CONFIRM, confirmFilter);
  }
  if (found != -1) {
    ftpWorkerMsg* job = m_engine->FindJob(static_cast<unsigned>(found));
    if (!job) {
      TRACE_MSG(TS_WARNING, wxString::Format("Found job %d in queue table, but the job itself has "
                                             "disappeared from the jobs map.",
                                             found));
      // A row whose job is gone from the engine is dropped, and nothing is handed out this time.
      DelJobNumFromQueue(static_cast<unsigned>(found));
    } else if (HasSpareThreadPerServer(job->serverId) < 1) {
      TRACE_MSG(TS_MESSAGE, wxString::Format("Left job %d for server %d in queue table (preferred server was "
                                             "%d) because too many connections open.",
                                             found, job->serverId, preferred));
      // Look for a server that can take another connection.
      std::vector<int> servers = QueuedServers();
      // The first queued server that has a spare connection and a job the engine still holds wins,
      // and the job found first stays queued.
      for (int server : servers) {
        if (server == job->serverId || HasSpareThreadPerServer(server) < 1) continue;
        int other = QueryJobNumber(SQL_FIRST_OF_SERVER, server);
        ftpWorkerMsg* otherJob = other == -1 ? nullptr : m_engine->FindJob(static_cast<unsigned>(other));
        if (otherJob) {
          *out = otherJob;
          break;
        }
      }
    } else {
      *out = job;
    }
  }
  // The row is removed only when a job is handed out and keepRow is false, which is what
  // GetNextJob asks for.
  if (*out && !keepRow) DelJobNumFromQueue((*out)->jobNumber);
  return total;
}

int ThreadPool::HasSpareThreadPerServer(int serverId) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  auto it = m_limits.find(serverId);
  // No entry, or a limit of 0, means the server is unmanaged, and 1 is returned whatever the
  // number of workers.
  if (it == m_limits.end() || it->second.allowed == 0) {
    TRACE_MSG(TS_VERBOSE, wxString::Format("Thread count of server %d is not managed, allow more "
                                           "connections",
                                           serverId));
    return 1;
  }
  // Otherwise the result is the limit minus the workers on this server that are not holding a
  // paused job, and it can go below 0. For example, a limit of 2 with three workers on server 5,
  // one of them paused, gives 2 - 2 = 0.
  int busy = 0;
  for (ThreadPoolMsg* worker : m_workers) {
    if (worker->currentServer != serverId) continue;
    if (worker->currentJob && worker->currentJob->GetState() == JOB_PAUSED) continue;
    ++busy;
  }
  return it->second.allowed - busy;
}

int ThreadPool::SetMaxThreadNumber(int serverId, int allowed, bool lockEntry) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  if (serverId == -1) {
    TRACE_MSG(TS_WARNING, "There is no server id to reset the allowed connections");
    return -1;
  }
  ServerLimit& entry = m_limits[serverId];
  // A locked entry is never changed again. RetryBeforeFeedback sets 1 with the lock, so a later
  // retry on that server gets -1 and is refused: one retry per server.
  if (entry.locked) {
    TRACE_MSG(TS_WARNING, wxString::Format("Prevented update to locked entry in Threads-per-server "
                                           "list: server %d, allow connections %d",
                                           serverId, entry.allowed));
    return -1;
  }
  int previous = entry.allowed;
  entry.allowed = allowed;
  entry.locked = lockEntry;
  TRACE_MSG(TS_MESSAGE, wxString::Format("Threads-per-server list update: server %d, allow "
                                         "connections %d %s",
                                         serverId, allowed, lockEntry ? "(locked)" : ""));
  return previous;
}

bool ThreadPool::IsJobRunning(unsigned jobNumber, int* workerNumber) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  for (ThreadPoolMsg* worker : m_workers) {
    if (worker->currentJob && worker->currentJob->jobNumber == jobNumber) {
      if (workerNumber) *workerNumber = worker->number;
      return true;
    }
  }
  return false;
}

bool ThreadPool::JobsAvailable(int* serverId) {
  std::vector<int> servers = QueuedServers();
  for (int server : servers) {
    *serverId = server;
    if (HasSpareThreadPerServer(server) > 0) {
      TRACE_MSG(TS_MESSAGE, wxString::Format("Server %d can use more threads.", server));
      return true;
    }
  }
  TRACE_MSG(TS_MESSAGE, "No servers found that have jobs waiting AND can use more threads.");
  return false;
}

void ThreadPool::CheckThreads() {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  if (m_shuttingDown) return;
  if (CountQueued(true, -1) <= 0) return;
  // A worker that is ending takes no more jobs: it does not count.
  int live = 0;
  bool anyIdle = false;
  int pausedHolders = 0;
  for (ThreadPoolMsg* worker : m_workers) {
    if (worker->IsEndRequested()) continue;
    ++live;
    if (worker->idle) anyIdle = true;
    if (worker->currentJob && worker->currentJob->GetState() == JOB_PAUSED) ++pausedHolders;
  }
  if (live == 0) {
    AddThread(-1);
    return;
  }
  int server = -1;
  // A worker is added only when no live worker is idle, and a worker holding a paused job does not
  // count against the maximum. For example, with a maximum of 2 and two live workers, one holding
  // a paused job, there is room for a third if some queued server has a spare connection.
  if (!anyIdle && live < m_maxWorkers + pausedHolders && JobsAvailable(&server)) AddThread(server);
}

void ThreadPool::ReapFinished() {
  for (auto it = m_finished.begin(); it != m_finished.end();) {
    // An ending worker may get here itself (OnThreadExit -> CheckThreads).
    if ((*it)->IsCurrentThread()) {
      ++it;
      continue;
    }
    (*it)->Join();
    it = m_finished.erase(it);
  }
}

void ThreadPool::AddThread(int serverId) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  ReapFinished();
  // The record starts on the given server, so HasSpareThreadPerServer counts it there before it
  // takes a job.
  ThreadPoolMsg* record = new ThreadPoolMsg(this, m_nextWorkerNumber++, serverId);
  record->thread.reset(new FtpWorkerThread(record, &ThreadPool::OnThreadExit, this));
  m_workers.push_back(record);
  TRACE_MSG(TS_MESSAGE, wxString::Format("Added thread %d for server %d to the pool", record->number, serverId));
  if (!record->thread->Run()) {
    // The job stays queued; the next queued job tries again.
    TRACE_MSG(TS_ERROR, "Can't create thread!");
    m_workers.remove(record);
    delete record;
  }
}

void ThreadPool::RemoveThread(int workerNumber) {
  for (auto it = m_workers.begin(); it != m_workers.end(); ++it) {
    if ((*it)->number != workerNumber) continue;
    TRACE_MSG(TS_MESSAGE, wxString::Format("Finished thread %d removed from pool", workerNumber));
    ThreadPoolMsg* record = *it;
    m_workers.erase(it);
    // The caller is this worker's own thread, which cannot join itself, so the thread object waits
    // in m_finished for ReapFinished or the destructor.
    if (record->thread) m_finished.push_back(std::move(record->thread));
    delete record;
    return;
  }
}

void ThreadPool::OnThreadExit(int workerNumber, void* data) {
  ThreadPool* pool = static_cast<ThreadPool*>(data);
  TRACE_MSG(TS_MESSAGE, wxString::Format("Thread %d has invoked the end callback.", workerNumber));
  // Runs on the ending worker's own thread. After RemoveThread its record is deleted, and if
  // teardown already took the list, no record is found and nothing happens.
  std::lock_guard<std::recursive_mutex> lock(pool->Lock());
  pool->RemoveThread(workerNumber);
  // A job queued while this worker was ending must not be stranded.
  if (!pool->m_shuttingDown) pool->CheckThreads();
}
