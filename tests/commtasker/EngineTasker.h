// A task manager over its own engine for one server record, for the task
// tests: makes, fills and starts a task the way a creator does, then waits
// for its end.
#pragma once

#include "commtasker/CommTasker.h"

#include <functional>
#include <memory>
#include <string>

class FtpWorkerEngine;

class EngineTasker : public CommTasker {
 public:
  // When Run counts a task as over. A cloud task counts files as its jobs,
  // so it is over once final and its session is ready again (a transaction
  // ends with the close, then the session asks for the user's info).
  enum class Until { FinalAndJobsEnded, FinalThenReady };

  EngineTasker(const ServerRecord& server, Until until);
  ~EngineTasker() override;

  ServerRecord GetServer(int) override { return m_server; }
  wxString GetProxy(const ServerRecord&) override { return wxString(); }
  bool ShowHiddenFiles() override { return false; }
  bool AllowPortFallback() override { return true; }
  FtpWorkerEngine* GetEngine() override { return m_engine; }
  wxString GetAppTag() override { return "WVX"; }
  bool AskCredentials(ServerRecord&) override { return false; }

  // Makes, fills and starts a task; waits (bounded) until it is over. The task, still
  // registered, or null when it did not start (lastError says why; started
  // tells a failed start from a lost task).
  std::shared_ptr<CommTaskerDat> Run(int type, const std::function<void(CommTaskerDat&)>& fill,
                                     bool* started = nullptr);
  // The cloud session's state (0 without one).
  int SessionState();

  std::string lastError;

 private:
  ServerRecord m_server;
  Until m_until;
  FtpWorkerEngine* m_engine;
};
