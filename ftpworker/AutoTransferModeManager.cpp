/*
 * Keeps one shared manager, created on demand and deleted by Release. GetTransferMode answers 1
 * (binary) on every path and traces that decision while no masks are loaded.
 */
#include "AutoTransferModeManager.h"

#include "trace/TraceSystem.h"

#include <mutex>

namespace {
std::mutex g_instanceMutex;
CAutoTransferModeManager* g_instance = nullptr;
}  // namespace

CAutoTransferModeManager* CAutoTransferModeManager::Instance() {
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  // The object is created lazily under the mutex, so concurrent first calls make only one.
  if (!g_instance) g_instance = new CAutoTransferModeManager();
  return g_instance;
}

void CAutoTransferModeManager::Release() {
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  delete g_instance;
  g_instance = nullptr;
}

int CAutoTransferModeManager::GetTransferMode(const wxString& path, bool sniffContent) const {
  if (!m_loaded) {
    TRACE_MSG(TS_VERBOSE, wxString::Format("File: %s. Will be transferred using the mode Binary", path));
    return 1;
  }
  return 1;
}
