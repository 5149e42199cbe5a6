// The engine, its pool and its workers: job bookkeeping, queueing rules,
// pacing, retries and shutdown. Jobs that need no server use confirm mode
// 5 (skipped) or confirm mode 2 (never handed out); the rest run against
// the HTTP stand-in or a closed loopback port.
#include "EngineTestSupport.h"
#include "TestEnv.h"
#include "TestServers.h"

#include "FtpWorkerEngine.h"
#include "ftpWorkerThread.h"
#include "ftpWorkerThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

using namespace enginetest;

namespace {

ftpWorkerMsg* AddSkippedJob(FtpWorkerEngine* engine, StateRecorder* recorder, int server = 1) {
  ftpWorkerMsg* job = NewJob(engine, FTP_JOB_HTTPGET, PROTOCOL_HTTP, "http://127.0.0.1:1/");
  job->confirm = CONFIRM_SKIP;
  job->serverId = server;
  recorder->Attach(job);
  engine->AddJob(job);
  return job;
}

TEST(EngineTexts, ErrorMessagesAndProtocols) {
  EXPECT_TRUE(FtpWorkerEngine::ErrorMessage(0).empty());
  EXPECT_EQ(wxString(" [4]"), FtpWorkerEngine::ErrorMessage(4));
  EXPECT_EQ(wxString("Aborted by callback function. [42]"), FtpWorkerEngine::ErrorMessage(42));
  EXPECT_EQ(wxString("An unexpected error occurred: 78. [78]"), FtpWorkerEngine::ErrorMessage(78));
  EXPECT_EQ(wxString("An unexpected error occurred: 80. [80]"), FtpWorkerEngine::ErrorMessage(80));
  EXPECT_TRUE(FtpWorkerEngine::ErrorMessage(34).Contains("Please restart the program"));
  EXPECT_TRUE(FtpWorkerEngine::ErrorMessage(60).Contains("Please check the server settings"));
  EXPECT_TRUE(FtpWorkerEngine::ErrorMessage(18).Contains("tranfering"));  // as written

  EXPECT_EQ(wxString("ftp"), FtpWorkerEngine::GetProtocolScheme(3));
  EXPECT_EQ(wxString("ftp"), FtpWorkerEngine::GetProtocolScheme(4));
  EXPECT_EQ(wxString("sftp"), FtpWorkerEngine::GetProtocolScheme(1));
  EXPECT_TRUE(FtpWorkerEngine::GetProtocolScheme(7).empty());
  EXPECT_TRUE(FtpWorkerEngine::GetProtocolScheme(8).empty());
  EXPECT_EQ(wxString("FTPS over TSL/SSL (implicit encryption)"), FtpWorkerEngine::GetProtocolDescription(2));
}

TEST(Engine, AddJobRenumbersATakenNumberAndKeepsTheOldJob) {
  auto engine = MakeFastEngine();
  ftpWorkerMsg* first = new ftpWorkerMsg(engine->NextJobNumber(), nullptr, 0);
  first->type = FTP_JOB_HTTPGET;
  first->confirm = CONFIRM_ASK;
  unsigned n1 = engine->AddJob(first);
  ftpWorkerMsg* second = new ftpWorkerMsg(n1, nullptr, 0);
  second->type = FTP_JOB_HTTPGET;
  second->confirm = CONFIRM_ASK;
  unsigned n2 = engine->AddJob(second);
  EXPECT_NE(n1, n2);
  EXPECT_EQ(first, engine->FindJob(n1));
  EXPECT_EQ(second, engine->FindJob(n2));
  EXPECT_TRUE(engine->RemoveJob(n1));
  EXPECT_EQ(nullptr, engine->FindJob(n1));
  EXPECT_TRUE(engine->RemoveJob(12345));  // unknown numbers count as removed
}

TEST(Engine, TenJobsRunOneAfterAnotherOnOneWorker) {
  auto engine = MakeFastEngine();
  StateRecorder recorder;
  std::atomic<size_t> maxWorkers{0};
  recorder.onNotify = [&](unsigned, int) {
    size_t n = engine->GetPool()->WorkerCount();
    if (n > maxWorkers) maxWorkers = n;
  };
  std::vector<unsigned> numbers;
  for (int i = 0; i < 10; ++i) numbers.push_back(AddSkippedJob(engine.get(), &recorder)->jobNumber);
  for (unsigned n : numbers) {
    ASSERT_TRUE(recorder.WaitForState(n, SKIPPED));
    EXPECT_EQ((std::vector<int>{JOB_WAITING, SKIPPED}), recorder.States(n));
  }
  EXPECT_EQ(1u, maxWorkers.load());
}

// A worker gives way to the interface's thread, yet is not put at the
// bottom of the scale, where a busy machine leaves a transfer almost no
// time at all.
TEST(Engine, AWorkerRunsBelowTheInterfaceButNotAtTheBottom) {
  auto engine = MakeFastEngine();
  StateRecorder recorder;
  std::atomic<int> workerNice{-100};
  recorder.onNotify = [&](unsigned, int) { workerNice = getpriority(PRIO_PROCESS, 0); };
  ftpWorkerMsg* job = AddSkippedJob(engine.get(), &recorder);
  ASSERT_TRUE(recorder.WaitForState(job->jobNumber, SKIPPED));
  const int interfaceNice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  if (interfaceNice + FtpWorkerThread::kNiceBelowInterface > 19) GTEST_SKIP() << "the suite itself runs near the bottom";
  EXPECT_EQ(interfaceNice + FtpWorkerThread::kNiceBelowInterface, workerNice.load());
  EXPECT_LT(workerNice.load(), 19);
}

TEST(Engine, UnknownJobTypeFails) {
  auto engine = MakeFastEngine();
  StateRecorder recorder;
  ftpWorkerMsg* job = NewJob(engine.get(), 4, PROTOCOL_FTP, "ftp://127.0.0.1:1/");
  recorder.Attach(job);
  engine->AddJob(job);
  ASSERT_TRUE(recorder.WaitForState(job->jobNumber, READY));
  EXPECT_EQ(JOB_FAILED, job->GetState());
  EXPECT_EQ(-1, job->curlCode);
  EXPECT_EQ(wxString("Unregnized FTP job type."), job->message);
}

TEST(Engine, ConfirmTwoJobsWaitWithoutAWorkerAndCanBeCancelledSilently) {
  auto engine = MakeFastEngine();
  StateRecorder recorder;
  ftpWorkerMsg* job = NewJob(engine.get(), FTP_JOB_HTTPGET, PROTOCOL_HTTP, "http://127.0.0.1:1/");
  job->confirm = CONFIRM_ASK;
  recorder.Attach(job);
  unsigned n = engine->AddJob(job);
  EXPECT_EQ((std::vector<int>{JOB_WAITING}), recorder.States(n));
  {
    std::lock_guard<std::recursive_mutex> lock(engine->JobsLock());
    EXPECT_EQ(1, engine->GetPool()->CountQueued(false, -1));
    EXPECT_EQ(0, engine->GetPool()->CountQueued(true, -1));
    // Queueing again keeps one row with the latest values.
    job->serverId = 9;
    EXPECT_TRUE(engine->GetPool()->AddJobToQueue(job, false));
    job->serverId = 10;
    EXPECT_TRUE(engine->GetPool()->AddJobToQueue(job, false));
    EXPECT_EQ(1, engine->GetPool()->CountQueued(false, -1));
    EXPECT_EQ(0, engine->GetPool()->CountQueued(false, 9));
    EXPECT_EQ(1, engine->GetPool()->CountQueued(false, 10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(0u, engine->GetPool()->WorkerCount());

  engine->CancelJob(n, false);
  EXPECT_EQ(KILLED, job->GetState());
  EXPECT_EQ((std::vector<int>{JOB_WAITING}), recorder.States(n));  // no KILLED notification
  {
    std::lock_guard<std::recursive_mutex> lock(engine->JobsLock());
    EXPECT_EQ(0, engine->GetPool()->CountQueued(false, -1));
  }
  engine->CancelJob(n, true);  // a finished job is left as it is
  EXPECT_EQ(job, engine->FindJob(n));
}

TEST(Engine, PauseAndResumeFollowTheStateRules) {
  auto engine = MakeFastEngine();
  StateRecorder recorder;
  ftpWorkerMsg* job = NewJob(engine.get(), FTP_JOB_HTTPGET, PROTOCOL_HTTP, "http://127.0.0.1:1/");
  job->confirm = CONFIRM_ASK;
  recorder.Attach(job);
  unsigned n = engine->AddJob(job);
  EXPECT_TRUE(engine->PauseJob(n));
  EXPECT_EQ(JOB_PAUSED, job->GetState());
  EXPECT_FALSE(engine->PauseJob(n));  // already paused
  {
    std::lock_guard<std::recursive_mutex> lock(engine->JobsLock());
    EXPECT_EQ(0, engine->GetPool()->CountQueued(false, -1));
  }
  EXPECT_TRUE(engine->ResumeJob(n));
  EXPECT_EQ(JOB_WAITING, job->GetState());
  EXPECT_EQ((std::vector<int>{JOB_WAITING, JOB_PAUSED, JOB_WAITING}), recorder.States(n));
  {
    std::lock_guard<std::recursive_mutex> lock(engine->JobsLock());
    EXPECT_EQ(1, engine->GetPool()->CountQueued(false, -1));
  }
  EXPECT_FALSE(engine->PauseJob(999));
  EXPECT_FALSE(engine->ResumeJob(999));

  job->SetStateSilently(READY);
  EXPECT_FALSE(engine->PauseJob(n));
  ftpWorkerMsg* cloud = NewJob(engine.get(), FTP_JOB_HTTPGET, PROTOCOL_QVAULT, "http://x/");
  cloud->confirm = CONFIRM_ASK;
  unsigned c = engine->AddJob(cloud);
  EXPECT_FALSE(engine->PauseJob(c));
}

TEST(Pool, ConnectionLimitsPerServer) {
  auto engine = MakeFastEngine();
  ThreadPool* pool = engine->GetPool();
  EXPECT_EQ(-1, pool->SetMaxThreadNumber(-1, 1, false));
  EXPECT_EQ(1, pool->HasSpareThreadPerServer(3));  // unmanaged
  EXPECT_EQ(0, pool->SetMaxThreadNumber(3, 2, false));
  EXPECT_EQ(2, pool->SetMaxThreadNumber(3, 1, true));
  EXPECT_EQ(-1, pool->SetMaxThreadNumber(3, 5, false));  // locked
  EXPECT_EQ(1, pool->HasSpareThreadPerServer(3));
}

TEST(Pool, IdleWorkerEndsAndANewJobStartsAnother) {
  auto engine = MakeFastEngine();
  StateRecorder recorder;
  unsigned a = AddSkippedJob(engine.get(), &recorder)->jobNumber;
  ASSERT_TRUE(recorder.WaitForState(a, SKIPPED));
  testwait::Until([&] { return engine->GetPool()->WorkerCount() == 0; });
  EXPECT_EQ(0u, engine->GetPool()->WorkerCount());
  unsigned b = AddSkippedJob(engine.get(), &recorder)->jobNumber;
  EXPECT_TRUE(recorder.WaitForState(b, SKIPPED));
}

// Regression: a job queued while the last worker was ending (between its
// last look at the queue and its end notification) was never run.
TEST(Pool, JobQueuedWhileTheLastWorkerEndsStillRuns) {
  StateRecorder recorder;
  std::mutex mutex;
  std::condition_variable cv;
  bool exiting = false;
  auto engine = MakeFastEngine();  // destroyed first: its workers use the above
  engine->GetPool()->SetExitHook([&](int) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      exiting = true;
    }
    cv.notify_all();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  });
  unsigned a = AddSkippedJob(engine.get(), &recorder)->jobNumber;
  ASSERT_TRUE(recorder.WaitForState(a, SKIPPED));
  {
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::milliseconds(testwait::kEventWaitMs), [&] { return exiting; }));
  }
  unsigned b = AddSkippedJob(engine.get(), &recorder)->jobNumber;
  EXPECT_TRUE(recorder.WaitForState(b, SKIPPED));
}

TEST(Worker, ConnectionRefusedIsRetriedOncePerServer) {
  auto engine = MakeFastEngine();
  StateRecorder recorder;
  int closedPort = testservers::FreePort();
  wxString url = wxString::Format("http://127.0.0.1:%d/", closedPort);
  ftpWorkerMsg* job = NewJob(engine.get(), FTP_JOB_HTTPGET, PROTOCOL_HTTP, url);
  job->serverId = 77;
  recorder.Attach(job);
  unsigned n = engine->AddJob(job);
  ASSERT_TRUE(recorder.WaitForState(n, READY));
  EXPECT_EQ(JOB_FAILED, job->GetState());
  EXPECT_EQ(CURLE_COULDNT_CONNECT, job->curlCode);
  EXPECT_EQ(2, recorder.Count(n, JOB_WAITING));  // queued, then queued again once
  EXPECT_EQ(2, recorder.Count(n, JOB_RUNNING));
  EXPECT_EQ(1, recorder.Count(n, JOB_FAILED));
  EXPECT_TRUE(job->message.StartsWith("There was a problem connecting"));

  // The server's one retry is used up: the next failure is final at once.
  ftpWorkerMsg* second = NewJob(engine.get(), FTP_JOB_HTTPGET, PROTOCOL_HTTP, url);
  second->serverId = 77;
  recorder.Attach(second);
  unsigned m = engine->AddJob(second);
  ASSERT_TRUE(recorder.WaitForState(m, READY));
  EXPECT_EQ(1, recorder.Count(m, JOB_RUNNING));
}

class EngineWithServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start(testenv::MakeTempDir("http"), false));
    testservers::WriteFile(server.Root() + "/hello.txt", "hello");
    engine = MakeFastEngine();
  }
  void TearDown() override {
    engine.reset();
    server.Stop();
  }
  ftpWorkerMsg* Job(int type, const std::string& path, int serverId = 1) {
    ftpWorkerMsg* job = NewJob(engine.get(), type, PROTOCOL_HTTP, server.BaseUrl() + path);
    job->remoteUrl = server.BaseUrl() + path;  // a request URL, no folder
    job->serverId = serverId;
    recorder.Attach(job);
    return job;
  }
  testservers::HttpStandin server;
  std::unique_ptr<FtpWorkerEngine> engine;
  StateRecorder recorder;
};

// Jobs that follow each other without a pause in between (each one is
// queued when the one before has ended, before the worker looks again, so
// no idle cycle closes the connection): jobs of one server share one
// connection; a job of another server, or a disconnect job, makes the next
// job open a new one.
TEST_F(EngineWithServer, AnotherServerOrADisconnectMakesTheNextJobReconnect) {
  struct Step {
    int serverId;
    int type;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int connections;
  } cases[] = {
      {"one server", {{1, FTP_JOB_HTTPGET}, {1, FTP_JOB_HTTPGET}, {1, FTP_JOB_HTTPGET}}, 1},
      {"another server between", {{1, FTP_JOB_HTTPGET}, {2, FTP_JOB_HTTPGET}, {1, FTP_JOB_HTTPGET}}, 3},
      {"a disconnect between", {{1, FTP_JOB_HTTPGET}, {1, FTP_JOB_DISCONNECT}, {1, FTP_JOB_HTTPGET}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Let the worker of the case before end (its idle cycles close the handle).
    ASSERT_TRUE(testwait::Until([&] { return engine->GetPool()->WorkerCount() == 0; }));
    int before = server.ConnectionCount();
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<unsigned> numbers;
    auto add = [&](size_t index) {
      ftpWorkerMsg* job = Job(c.steps[index].type, "/file/hello.txt", c.steps[index].serverId);
      unsigned n = engine->AddJob(job);
      std::lock_guard<std::mutex> lock(mutex);
      numbers.push_back(n);
      cv.notify_all();
    };
    engine->GetPool()->SetJobHook([&](ThreadPool::JobStage stage, unsigned n) {
      if (stage != ThreadPool::JobRunEnded) return;
      size_t next = 0;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (numbers.empty() || n != numbers.back()) return;
        next = numbers.size();
      }
      if (next < c.steps.size()) add(next);
    });
    add(0);
    {
      std::unique_lock<std::mutex> lock(mutex);
      ASSERT_TRUE(cv.wait_for(lock, std::chrono::milliseconds(testwait::kEventWaitMs),
                              [&] { return numbers.size() == c.steps.size(); }));
    }
    ASSERT_TRUE(recorder.WaitForState(numbers.back(), READY));
    engine->GetPool()->SetJobHook(nullptr);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      if (c.steps[i].type == FTP_JOB_DISCONNECT) continue;
      EXPECT_EQ(READY, engine->FindJob(numbers[i])->GetState()) << i;
      EXPECT_EQ(wxString("hello"), engine->FindJob(numbers[i])->message) << i;
    }
    EXPECT_EQ(c.connections, server.ConnectionCount() - before);
  }
}

TEST_F(EngineWithServer, PostDroppedByTheServerIsNotSentAgain) {
  ftpWorkerMsg* job = Job(FTP_JOB_POST, "/drop", 5);
  unsigned n = engine->AddJob(job);
  ASSERT_TRUE(recorder.WaitForState(n, READY));
  EXPECT_EQ(JOB_FAILED, job->GetState());
  EXPECT_EQ(CURLE_GOT_NOTHING, job->curlCode);
  int posts = 0;
  for (const std::string& line : server.LogLines()) posts += line.rfind("POST /drop", 0) == 0;
  EXPECT_EQ(1, posts);
}

TEST_F(EngineWithServer, RemovingARunningJobIsDeferredUntilItsWorkerLetsGo) {
  ftpWorkerMsg* job = Job(FTP_JOB_POST, "/slow");
  unsigned n = engine->AddJob(job);
  ASSERT_TRUE(recorder.WaitForExactState(n, JOB_TRANSFERRING));
  EXPECT_FALSE(engine->RemoveJob(n));
  bool deferred = false;
  EXPECT_EQ(job, engine->FindJob(n, &deferred));
  EXPECT_TRUE(deferred);
  EXPECT_EQ(nullptr, engine->FindLiveJob(n));
  engine->CancelJob(n, false);  // no live job: only traced
  // Let the transfer end: a kill through the state.
  job->SetStateSilently(KILLED);
  ASSERT_TRUE(WaitUntilLetGo(engine.get(), n));
  EXPECT_TRUE(engine->RemoveJob(99999));  // any call purges the deferred job
  EXPECT_EQ(nullptr, engine->FindJob(n));
}

// Regression: a forced removal deleted a job while its worker still ran it.
// It now cancels the job (its owner hears nothing more) and the job is
// deleted once the worker has let go of it.
TEST_F(EngineWithServer, AForcedRemovalOfARunningJobCancelsItAndDeletesItLater) {
  ftpWorkerMsg* job = Job(FTP_JOB_POST, "/slow");
  unsigned n = engine->AddJob(job);
  ASSERT_TRUE(recorder.WaitForExactState(n, JOB_TRANSFERRING));
  int heard = static_cast<int>(recorder.States(n).size());
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(engine->RemoveJob(n, false, true));
  bool deferred = false;
  EXPECT_EQ(job, engine->FindJob(n, &deferred));
  EXPECT_TRUE(deferred);
  EXPECT_EQ(nullptr, engine->FindLiveJob(n));
  ASSERT_TRUE(WaitUntilLetGo(engine.get(), n));
  // The slow reply would take two minutes: the transfer was stopped.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_EQ(heard, static_cast<int>(recorder.States(n).size()));
  EXPECT_EQ(nullptr, engine->FindJob(n));  // deleted when the worker let go

  // A job no worker holds is deleted at once, forced or not.
  ftpWorkerMsg* waiting = Job(FTP_JOB_HTTPGET, "/file/hello.txt");
  waiting->confirm = CONFIRM_ASK;
  unsigned w = engine->AddJob(waiting);
  EXPECT_TRUE(engine->RemoveJob(w, false, true));
  EXPECT_EQ(nullptr, engine->FindJob(w));
}

TEST_F(EngineWithServer, CancelStopsARunningTransferWithResult42) {
  ftpWorkerMsg* job = Job(FTP_JOB_POST, "/slow");
  unsigned n = engine->AddJob(job);
  ASSERT_TRUE(recorder.WaitForExactState(n, JOB_TRANSFERRING));
  engine->CancelJob(n, false);
  ASSERT_TRUE(WaitUntilLetGo(engine.get(), n));
  EXPECT_EQ(CURLE_ABORTED_BY_CALLBACK, job->curlCode);
  EXPECT_EQ(KILLED, job->GetState());
  EXPECT_EQ(0, recorder.Count(n, KILLED));
}

TEST_F(EngineWithServer, PausedDownloadStaysPausedAndIsNotRetried) {
  ftpWorkerMsg* job = Job(FTP_JOB_HTTPGET, "/slow");
  // HTTP GET makes no progress reports; pause it through the data callback.
  unsigned n = engine->AddJob(job);
  ASSERT_TRUE(recorder.WaitForExactState(n, JOB_RUNNING));
  // Paused once data moves.
  ASSERT_TRUE(testwait::Until([&] {
    const std::vector<std::string> lines = server.LogLines();
    return std::find(lines.begin(), lines.end(), "DATA /slow") != lines.end();
  })) << "no data sent";
  ASSERT_TRUE(engine->PauseJob(n));
  ASSERT_TRUE(WaitUntilLetGo(engine.get(), n));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(JOB_PAUSED, job->GetState());
  EXPECT_EQ(0, recorder.Count(n, JOB_FAILED));
  EXPECT_EQ(1, recorder.Count(n, JOB_WAITING));  // never re-queued by a retry
  EXPECT_EQ(CURLE_WRITE_ERROR, job->curlCode);
}

// Holds the worker at one stage of one job until released.
class WorkerGate {
 public:
  explicit WorkerGate(ThreadPool::JobStage stage) : m_stage(stage) {}
  void operator()(ThreadPool::JobStage stage, unsigned) {
    if (stage == m_stage) m_hold.Hold();
  }
  bool WaitReached() { return m_hold.WaitReached(); }
  void Release() { m_hold.Release(); }

 private:
  ThreadPool::JobStage m_stage;
  HoldPoint m_hold;
};

// Regression: a resume that reached a paused job while its worker was
// letting go of it (the worker had already decided not to run it again)
// left the job "running" with no worker, for ever. The pause lands during
// the transfer, or between taking the job and setting its command up.
TEST_F(EngineWithServer, AResumeWhileTheWorkerLetsGoOfThePausedJobRunsItAgain) {
  for (bool pauseBeforeStart : {false, true}) {
    SCOPED_TRACE(pauseBeforeStart ? "paused before its command started" : "paused while moving");
    WorkerGate taken(ThreadPool::JobTaken);
    WorkerGate ended(ThreadPool::JobRunEnded);
    engine->GetPool()->SetJobHook([&](ThreadPool::JobStage stage, unsigned n) {
      if (pauseBeforeStart) taken(stage, n);
      ended(stage, n);
    });
    ftpWorkerMsg* job = Job(FTP_JOB_POST, "/slow", pauseBeforeStart ? 11 : 12);
    unsigned n = engine->AddJob(job);
    if (pauseBeforeStart) {
      ASSERT_TRUE(taken.WaitReached());
      ASSERT_TRUE(engine->PauseJob(n));
      taken.Release();
    } else {
      ASSERT_TRUE(recorder.WaitForExactState(n, JOB_TRANSFERRING));
      ASSERT_TRUE(engine->PauseJob(n));
    }
    ASSERT_TRUE(ended.WaitReached());
    EXPECT_EQ(JOB_PAUSED, job->GetState());
    int transferring = recorder.Count(n, JOB_TRANSFERRING);
    ASSERT_TRUE(engine->ResumeJob(n));
    ended.Release();
    // A worker takes the job again: it reports data moving once more.
    EXPECT_TRUE(testwait::Until([&] { return recorder.Count(n, JOB_TRANSFERRING) > transferring; }))
        << "state " << job->GetState();
    engine->CancelJob(n, false);
    WaitUntilLetGo(engine.get(), n);
    engine->GetPool()->SetJobHook(nullptr);
  }
}

TEST(Engine, ResumeOfAJobThatIsGoneIsRefused) {
  auto engine = MakeFastEngine();
  EXPECT_FALSE(engine->ResumeJob(4242));
  EXPECT_FALSE(engine->QueueJob(nullptr));
}

TEST_F(EngineWithServer, DestroyingTheEngineAbortsARunningTransfer) {
  ftpWorkerMsg* job = Job(FTP_JOB_POST, "/slow");
  unsigned n = engine->AddJob(job);
  ASSERT_TRUE(recorder.WaitForExactState(n, JOB_TRANSFERRING));
  auto start = std::chrono::steady_clock::now();
  engine.reset();
  auto took = std::chrono::steady_clock::now() - start;
  // The slow reply would take two minutes; the worker must not wait for it.
  EXPECT_LT(took, std::chrono::seconds(60));
}

}  // namespace
