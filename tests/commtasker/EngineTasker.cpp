#include "EngineTasker.h"

#include "cloud/QVaultLib.h"
#include "ftpworker/FtpWorkerEngine.h"
#include "ftpworker/ftpWorkerThreadPool.h"

#include <chrono>
#include <thread>

EngineTasker::EngineTasker(const ServerRecord& server, Until until, int waitSeconds)
    : m_server(server), m_until(until), m_waitSeconds(waitSeconds), m_engine(new FtpWorkerEngine(true)) {
  m_engine->GetPool()->SetTiming(PoolTiming{5, 10, 20});
}

EngineTasker::~EngineTasker() {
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
  const bool settle = m_until == Until::FinalThenSettle;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(m_waitSeconds);
  while (std::chrono::steady_clock::now() < end) {
    std::shared_ptr<CommTaskerDat> found = FindTask(id);
    if (!found) return nullptr;
    {
      TaskGuard lock(*found);
      if (found->IsFinal() && (settle || found->GetJobCount() == 0)) {
        if (!settle) return found;
        break;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (settle) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return FindTask(id);
}

int EngineTasker::SessionState() {
  QVaultLib* session = ExistingSession();
  return session ? session->GetState() : 0;
}
