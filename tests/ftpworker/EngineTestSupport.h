// Shared helpers of the transfer engine tests: a job callback that records
// every notified state, a fast-paced engine, and a way to run one command
// directly on a handle of its own.
#pragma once

#include "EventWait.h"

#include "FtpCurlInfo.h"
#include "FtpWorkerEngine.h"
#include "FtpWorkerMessages.h"
#include "ftpWorkerThreadPool.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace enginetest {

// Records the states a job notifies; thread-safe.
class StateRecorder {
 public:
  static void Callback(unsigned jobNumber, void* self) { static_cast<StateRecorder*>(self)->Record(jobNumber); }
  void Attach(ftpWorkerMsg* job) {
    job->callback = &StateRecorder::Callback;
    job->userData = this;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_jobs[job->jobNumber] = job;
  }
  void Record(unsigned jobNumber) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_jobs.find(jobNumber);
    int state = it == m_jobs.end() ? -1 : it->second->GetState();
    m_states[jobNumber].push_back(state);
    if (onNotify) onNotify(jobNumber, state);
    m_cv.notify_all();
  }
  // Waits until the job notified a state >= minState; false on time-out.
  bool WaitForState(unsigned jobNumber, int minState, int timeoutMs = testwait::kEventWaitMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
      for (int s : m_states[jobNumber])
        if (s >= minState) return true;
      return false;
    });
  }
  bool WaitForExactState(unsigned jobNumber, int state, int timeoutMs = testwait::kEventWaitMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
      for (int s : m_states[jobNumber])
        if (s == state) return true;
      return false;
    });
  }
  std::vector<int> States(unsigned jobNumber) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_states[jobNumber];
  }
  int Count(unsigned jobNumber, int state) {
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (int s : m_states[jobNumber]) n += s == state;
    return n;
  }
  // Runs under the recorder's mutex on the notifying thread.
  std::function<void(unsigned, int)> onNotify;

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::map<unsigned, ftpWorkerMsg*> m_jobs;
  std::map<unsigned, std::vector<int>> m_states;
};

// A place where a worker stops, once, until the test lets it go: Hold()
// on the worker, WaitReached() and Release() on the test's thread.
class HoldPoint {
 public:
  void Hold() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_reached) return;
    m_reached = true;
    m_cv.notify_all();
    m_cv.wait_for(lock, std::chrono::milliseconds(testwait::kEventWaitMs), [&] { return m_released; });
  }
  bool WaitReached() {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(testwait::kEventWaitMs), [&] { return m_reached; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_released = true;
    m_cv.notify_all();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_reached = false;
  bool m_released = false;
};

// Pool pacing for tests: short pauses, workers end soon when idle.
// Runs one command directly on a handle of its own, with the handle flags a
// worker sets; prepare, when given, sees the command before it runs.
template <class Command>
bool RunCommand(ftpWorkerMsg* job, const std::function<void(Command&)>& prepare = nullptr) {
  FtpCurlInfo info(nullptr);
  info.SetUseTempName((job->options & FTP_OPT_TEMP_NAME) != 0);
  Command command(&info);
  if (prepare) prepare(command);
  return command.Run(job, nullptr, nullptr, "");
}

inline PoolTiming FastTiming() {
  PoolTiming t;
  t.pauseAfterJobMs = 5;
  t.idleWaitMs = 20;
  t.idleCycles = 10;
  return t;
}

inline std::unique_ptr<FtpWorkerEngine> MakeFastEngine() {
  std::unique_ptr<FtpWorkerEngine> engine(new FtpWorkerEngine());
  engine->GetPool()->SetTiming(FastTiming());
  return engine;
}

// Waits (bounded) until no worker of the engine holds the job any more.
inline bool WaitUntilLetGo(FtpWorkerEngine* engine, unsigned number) {
  return testwait::Until([&] { return !engine->GetPool()->IsJobRunning(number); });
}

// A job of the engine's shape.
inline ftpWorkerMsg* NewJob(FtpWorkerEngine* engine, int type, int protocol, const wxString& folderUrl,
                            unsigned options = 0) {
  ftpWorkerMsg* job = new ftpWorkerMsg(engine ? engine->NextJobNumber() : 0, nullptr, options);
  job->type = type;
  job->protocol = protocol;
  job->SetRemoteDir(folderUrl);
  return job;
}

}  // namespace enginetest
