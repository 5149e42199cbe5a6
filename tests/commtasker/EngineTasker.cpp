/*
 * Runs each test task down the real task-manager path on its own engine: Run creates a task for
 * the stored server record, lets the caller fill it, starts it, then waits (bounded) until it is
 * over by the chosen Until rule. It hands back whatever FindTask still finds.
 */
#include "EngineTasker.h"

#include "EventWait.h"

#include "cloud/QVaultLib.h"
#include "ftpworker/FtpWorkerEngine.h"
#include "ftpworker/ftpWorkerThreadPool.h"

EngineTasker::EngineTasker(const ServerRecord& server, Until until)
    : m_server(server), m_until(until), m_engine(new FtpWorkerEngine(true)) {
  m_engine->GetPool()->SetTiming(PoolTiming{5, 10, 20});
}

EngineTasker::~EngineTasker() {
  // The manager is shut down while its engine still exists; the engine is freed last.
  CommTasker::Shutdown();
  m_engine->Shutdown();
  delete m_engine;
}

std::shared_ptr<CommTaskerDat> EngineTasker::Run(int type, const std::function<void(CommTaskerDat&)>& fill,
                                                 bool* started) {
  CommTaskerDat* task = CreateTask(type, m_server, nullptr, nullptr, -1);
  if (!task) return nullptr;
  fill(*task);
  int id = 0;
  wxString error;
  bool ok = StartTask(task, nullptr, &error, &id);
  if (started) *started = ok;
  if (!ok) {
    lastError = error.utf8_string();
    return nullptr;
  }
  testwait::Until([&] {
    std::shared_ptr<CommTaskerDat> found = FindTask(id);
    // A task no longer registered counts as over; the FindTask after the wait then returns null.
    if (!found) return true;
    {
      TaskGuard lock(*found);
      if (!found->IsFinal()) return false;
      if (m_until == Until::FinalAndJobsEnded) return found->GetJobCount() == 0;
    }
    return SessionState() == QVS_READY;  // asked without the task's lock
  });
  return FindTask(id);
}

int EngineTasker::SessionState() {
  QVaultLib* session = ExistingSession();
  return session ? session->GetState() : 0;
}
