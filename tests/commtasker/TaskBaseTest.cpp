// The task base as its owner meets it: the two notifications (what the
// output callback answers, a state callback changed before delivery),
// cancel and pause of the task's jobs, the status line of a job in every
// state, the speed and the file count; and a listing that cannot be
// parsed, from a real FTP server.
#include "EngineTasker.h"
#include "EventWait.h"
#include "TestEnv.h"
#include "TestServers.h"

#include "commtasker/CommTaskerDat.h"
#include "ftpworker/FtpWorkerEngine.h"
#include "ftpworker/FtpWorkerMessages.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The base's own behaviour, with nothing of a task class on top.
class BareTask : public CommTaskerDat {
 public:
  BareTask() : CommTaskerDat(TASK_RDIR, nullptr, nullptr) {}
  int Start(CommTasker*, const ServerRecord&, const wxString&) override { return 0; }
  bool CanStart() override { return true; }
};

ServerRecord NowhereRecord() {
  ServerRecord record;
  record.IDServer = 1;
  record.Url = "127.0.0.1";
  record.port = testservers::FreePort();
  record.ServerUser = "nobody";
  record.ServerPass = "none";
  record.Protocol = PROTOCOL_FTP;
  record.PassiveMode = true;
  return record;
}

// What the callbacks heard, and on which terms.
struct Heard {
  std::mutex lock;
  std::vector<std::string> calls;
  int answer = 0;
  void Add(const std::string& call) {
    std::lock_guard<std::mutex> guard(lock);
    calls.push_back(call);
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<std::string> out;
    out.swap(calls);
    return out;
  }
};
Heard g_heard;

int OutputA(int taskId, unsigned job, void*) {
  g_heard.Add("output A " + std::to_string(taskId) + " " + std::to_string(job));
  return g_heard.answer;
}
void StateA(int taskId, int value, void*) {
  g_heard.Add("state A " + std::to_string(taskId) + " " + std::to_string(value));
}
void StateB(int taskId, int value, void*) {
  g_heard.Add("state B " + std::to_string(taskId) + " " + std::to_string(value));
}

}  // namespace

class TaskBaseTest : public ::testing::Test {
 protected:
  TaskBaseTest() : tasker(NowhereRecord(), EngineTasker::Until::FinalAndJobsEnded) {
    task.taskId = 7;
    task.tasker = &tasker;
    g_heard.Take();
    g_heard.answer = 0;
  }

  // A job of the task in that state, known to the engine but never queued:
  // nothing runs it unless the test resumes it.
  unsigned Job(int state, int jobType = FTP_JOB_PUT, BareTask* owner = nullptr) {
    FtpWorkerEngine* engine = tasker.GetEngine();
    ftpWorkerMsg* job = new ftpWorkerMsg(engine->NextJobNumber(), nullptr, 0);
    job->type = jobType;
    job->protocol = PROTOCOL_FTP;
    job->SetRemoteDir(CommTaskerDat::BuildServerUrl(tasker.GetServer(0), "/"));
    unsigned number = engine->AddJob(job, true, true);
    job->SetStateSilently(state);
    (owner ? *owner : task).TrackJob(number);
    return number;
  }
  ftpWorkerMsg* Find(unsigned number) { return tasker.GetEngine()->FindLiveJob(number); }

  EngineTasker tasker;
  BareTask task;  // after the tasker: it goes first, while the engine lives
};

TEST_F(TaskBaseTest, NotifyOutputAnswersWithTheCallbacksResult) {
  task.outputCallback = &OutputA;
  g_heard.answer = 42;
  task.currentJob = 5;
  // Outside the task's lock the callback is called at once.
  EXPECT_EQ(task.NotifyOutput(), 42);
  EXPECT_EQ(g_heard.Take(), std::vector<std::string>{"output A 7 5"});

  // Under the lock it waits for the lock's release: no answer yet.
  {
    TaskGuard lock(task);
    EXPECT_EQ(task.NotifyOutput(), 0);
    EXPECT_TRUE(g_heard.Take().empty());
  }
  EXPECT_EQ(g_heard.Take(), std::vector<std::string>{"output A 7 5"});

  task.outputCallback = nullptr;
  EXPECT_EQ(task.NotifyOutput(), 0);
  EXPECT_TRUE(g_heard.Take().empty());
}

TEST_F(TaskBaseTest, NotifyStateReachesOnlyTheCallbackStillSet) {
  struct Case {
    const char* name;
    TaskStateCallback before;  // set when the notice is made
    TaskStateCallback after;   // set before the lock is released
    std::vector<std::string> heard;
  } cases[] = {
      {"unchanged", &StateA, &StateA, {"state A 7 3"}},
      {"replaced", &StateA, &StateB, {}},
      {"cleared", &StateA, nullptr, {}},
      {"set late", nullptr, &StateB, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    task.stateCallback = c.before;
    {
      TaskGuard lock(task);
      task.NotifyState(3);
      task.stateCallback = c.after;
    }
    EXPECT_EQ(g_heard.Take(), c.heard);
  }
}

// A callback that takes itself off: the notices queued behind it are not
// delivered to it any more.
TEST_F(TaskBaseTest, AStateCallbackThatUnsetsItselfHearsNoMore) {
  static BareTask* self = nullptr;
  self = &task;
  task.stateCallback = [](int taskId, int value, void*) {
    g_heard.Add("state " + std::to_string(taskId) + " " + std::to_string(value));
    self->stateCallback = nullptr;
  };
  {
    TaskGuard lock(task);
    task.NotifyState(0);
    task.NotifyState(1);
  }
  EXPECT_EQ(g_heard.Take(), std::vector<std::string>{"state 7 0"});
}

// The owner's callback may wait for another thread that needs the task:
// the lock is free while it runs.
TEST_F(TaskBaseTest, NotificationsAreDeliveredOutsideTheTasksLock) {
  static BareTask* self = nullptr;
  static std::atomic<int> lockedElsewhere{0};
  self = &task;
  lockedElsewhere = 0;
  task.stateCallback = [](int, int, void*) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread other([&] {
      TaskGuard lock(*self);
      std::lock_guard<std::mutex> g(m);
      done = true;
      cv.notify_all();
    });
    {
      std::unique_lock<std::mutex> g(m);
      if (cv.wait_for(g, std::chrono::milliseconds(testwait::kEventWaitMs), [&] { return done; })) ++lockedElsewhere;
    }
    other.join();
  };
  {
    TaskGuard lock(task);
    task.NotifyState(-1);
  }
  EXPECT_EQ(lockedElsewhere.load(), 1);
}

TEST_F(TaskBaseTest, CancelKillsTheJobsThatHaveNotEnded) {
  // Without an owner there is nothing to cancel yet.
  BareTask alone;
  EXPECT_EQ(alone.Cancel(0), 0);

  unsigned waiting = Job(JOB_WAITING);
  unsigned moving = Job(JOB_TRANSFERRING);
  unsigned done = Job(READY);
  unsigned failed = Job(JOB_FAILED);
  // One job by number; a number of another task matches nothing.
  EXPECT_EQ(task.Cancel(moving), 1);
  EXPECT_EQ(Find(moving)->GetState(), KILLED);
  EXPECT_EQ(Find(waiting)->GetState(), JOB_WAITING);
  EXPECT_EQ(task.Cancel(moving + 100), 0);
  // Then all: only the waiting one is left to cancel.
  EXPECT_EQ(task.Cancel(0), 1);
  EXPECT_EQ(Find(waiting)->GetState(), KILLED);
  EXPECT_EQ(Find(done)->GetState(), READY);
  EXPECT_EQ(Find(failed)->GetState(), JOB_FAILED);
  EXPECT_EQ(task.Cancel(0), 0);
}

TEST_F(TaskBaseTest, PauseAndResumeCountTheJobsTheEngineTook) {
  unsigned waiting = Job(JOB_WAITING);
  unsigned running = Job(JOB_RUNNING);
  Job(READY);
  task.SetState(JOB_TRANSFERRING);
  EXPECT_EQ(task.Pause(true), 2);
  EXPECT_EQ(task.GetState(), JOB_PAUSED);
  EXPECT_EQ(Find(waiting)->GetState(), JOB_PAUSED);
  EXPECT_EQ(Find(running)->GetState(), JOB_PAUSED);
  // Paused jobs cannot be paused again.
  task.SetState(JOB_TRANSFERRING);
  EXPECT_EQ(task.Pause(true), 0);
  EXPECT_EQ(task.GetState(), JOB_PAUSED);
  // Resumed, they are queued again (and fail: nothing listens there).
  EXPECT_EQ(task.Pause(false), 2);
  EXPECT_EQ(task.GetState(), JOB_PAUSED);
  EXPECT_EQ(task.Pause(false), 0);
}

TEST_F(TaskBaseTest, StatusLineOfAJobInEveryState) {
  struct Case {
    int state;
    int type;
    const char* message;
    int curlCode;
    std::string expected;
  } cases[] = {
      {JOB_PAUSED, FTP_JOB_PUT, "", 0, "Paused at 1.50 KB of 4.00 KB"},
      {JOB_WAITING, FTP_JOB_PUT, "", 0, "Waiting in queue."},
      {JOB_WAITING, FTP_JOB_GETBUF, "", 0, "(editor) Waiting in queue."},
      {JOB_RUNNING, FTP_JOB_PUT, "", 0, "1.50 KB of 4.00 KB at 768 B/s"},
      {JOB_TRANSFERRING, FTP_JOB_GET, "", 0, "1.50 KB of 4.00 KB at 768 B/s"},
      {READY, FTP_JOB_PUT, "", 0, "4.00 KB completed"},
      {READY_WITH_WARNING, FTP_JOB_PUT, "kept", 0, ""},
      {JOB_FAILED, FTP_JOB_PUT, "550 Permission denied", 9, "Failed (550 Permission denied)"},
      {JOB_FAILED, FTP_JOB_PUT, "", 7, "Failed (" + FtpWorkerEngine::ErrorMessage(7).utf8_string() + ")"},
      {KILLED, FTP_JOB_PUT, "", 42, "Cancelled"},
      {SKIPPED, FTP_JOB_PUT, "", 0, "Skipped"},
      {SKIPPED, FTP_JOB_PUT, "The file exists already.", 0, "The file exists already."},
  };
  for (const Case& c : cases) {
    unsigned number = Job(c.state, c.type);
    SCOPED_TRACE(c.expected);
    ftpWorkerMsg* job = Find(number);
    job->bytesDone = 1536;
    job->bytesTotal = 4096;
    job->elapsedMs = 2000;
    job->message = c.message;
    job->curlCode = c.curlCode;
    wxString text = "old";
    EXPECT_TRUE(task.GetJobStatusText(number, text));
    EXPECT_EQ(text.utf8_string(), c.expected);
  }
  // A job of another task, and a number the engine does not know.
  BareTask other;
  other.tasker = &tasker;
  unsigned foreign = Job(JOB_WAITING, FTP_JOB_PUT, &other);
  for (unsigned number : {foreign, foreign + 100}) {
    wxString text;
    EXPECT_FALSE(task.GetJobStatusText(number, text));
    EXPECT_EQ(text, "Job is not part of this task.");
  }
}

TEST_F(TaskBaseTest, SpeedIsTheMeanOfTheMovingJobsUntilReady) {
  EXPECT_EQ(task.GetSpeed(), 0);  // nothing moves yet
  struct Row {
    int state;
    double bytes;
  } rows[] = {{JOB_RUNNING, 2000}, {JOB_TRANSFERRING, 6000}, {JOB_WAITING, 90000}, {JOB_PAUSED, 90000}};
  for (const Row& row : rows) {
    ftpWorkerMsg* job = Find(Job(row.state));
    job->bytesDone = row.bytes;
    job->elapsedMs = 1000;
  }
  task.SetState(JOB_TRANSFERRING);
  EXPECT_DOUBLE_EQ(task.GetSpeed(), 4000);
  // Once ready, the speed the task kept.
  task.speed = 1234.5;
  task.SetState(READY);
  EXPECT_DOUBLE_EQ(task.GetSpeed(), 1234.5);
}

TEST_F(TaskBaseTest, FileCountLeavesOutFolderJobsAndJobsThatAreGone) {
  EXPECT_EQ(task.GetFileCount(), 0);
  Job(READY, FTP_JOB_PUT);
  Job(JOB_WAITING, FTP_JOB_GET);
  Job(READY, FTP_JOB_GETFOLDER);
  Job(READY, FTP_JOB_PUTFOLDER);
  unsigned gone = Job(READY, FTP_JOB_PUTBUF);
  EXPECT_EQ(task.GetFileCount(), 3);
  tasker.GetEngine()->RemoveJob(gone, false, false);
  EXPECT_EQ(task.GetFileCount(), 2);
  // Another task with as many jobs counts its own.
  BareTask other;
  other.tasker = &tasker;
  for (int type : {FTP_JOB_GETFOLDER, FTP_JOB_PUTFOLDER, FTP_JOB_GETFOLDER, FTP_JOB_PUT, FTP_JOB_GETFOLDER})
    Job(READY, type, &other);
  EXPECT_EQ(other.GetFileCount(), 1);
  EXPECT_EQ(task.GetFileCount(), 2);
}

// A listing the parser cannot read ends with its own result code; the
// lines it could read are kept.
TEST(TaskBaseListing, AListingThatCannotBeParsedGivesItsCode) {
  namespace fs = boost::filesystem;
  std::string dir = testenv::MakeTempDir("oddlisting");
  fs::create_directories(dir + "/root/odd");
  fs::create_directories(dir + "/listings");
  ASSERT_TRUE(testservers::WriteFile(dir + "/listings/odd.txt",
                                     "total 2\r\n"
                                     "-rw-r--r--   1 owner    group           5 Jan  1  2020 a.txt\r\n"
                                     "this line is no entry of any server\r\n"
                                     "-rw-r--r--   1 owner    group           6 Jan  1  2020 b.txt\r\n"));
  int port = testservers::FreePort();
  testservers::ServerProcess server;
  ASSERT_TRUE(server.Start({"/usr/bin/python3", testenv::SourceDir() + "/tests/servers/scripted_ftpd.py", "--port",
                            std::to_string(port), "--root", dir + "/root", "--listings", dir + "/listings"},
                           dir + "/ftpd.log"));
  ASSERT_TRUE(server.WaitForPort(port));
  ServerRecord record;
  record.IDServer = 1;
  record.Url = "127.0.0.1";
  record.port = port;
  record.ServerUser = "tester";
  record.ServerPass = "pw";
  record.Protocol = PROTOCOL_FTP;
  record.PassiveMode = true;
  EngineTasker tasker(record, EngineTasker::Until::FinalAndJobsEnded);
  auto listing = tasker.Run(TASK_RDIR, [](CommTaskerDat& t) { t.SetRemotePaths("/odd/", ""); });
  ASSERT_NE(listing, nullptr) << tasker.lastError;
  TaskGuard lock(*listing);
  EXPECT_EQ(listing->resultCode, TASK_ERR_LISTING);
  std::vector<std::string> names;
  for (const FolderEntry& entry : listing->files) names.push_back(entry.name.utf8_string());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt"}));
}
