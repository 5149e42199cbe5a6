#include "DispatcherManager.h"

#include "text/JsonText.h"
#include "MessageReceiver.h"
#include "text/Redact.h"
#include "buscodes/LoggerControllerCodes.h"

#include <boost/format.hpp>

#include <atomic>

DispatcherManager::DispatcherManager() = default;

bool DispatcherManager::Attach(int receiverId, MessageReceiver* receiver) {
  if (!receiver || m_receivers.count(receiverId)) return false;
  m_receivers.emplace(receiverId, receiver);
  return true;
}

bool DispatcherManager::Detach(int receiverId) { return m_receivers.erase(receiverId) > 0; }

void DispatcherManager::Close() { m_closed.store(true); }

bool DispatcherManager::IsClosed() const { return m_closed.load(); }

void DispatcherManager::SetTracing(bool enabled) { m_tracing.store(enabled, std::memory_order_relaxed); }

bool DispatcherManager::IsTracing() const { return m_tracing.load(std::memory_order_relaxed); }

MessageReceiver* DispatcherManager::Find(int receiverId) const {
  auto it = m_receivers.find(receiverId);
  return it == m_receivers.end() ? nullptr : it->second;
}

void DispatcherManager::Trace(const char* verb, int methodCode, int receiverId, const char* what,
                              const std::string& text) {
  MessageReceiver* logger = Find(logger::kId);
  if (!logger || !IsTracing()) return;
  // A trace line is a side matter: whatever goes wrong while it is made or
  // written (no memory for a huge payload, a logger that throws) must not
  // end the dispatch it describes, which may run on a Qt slot or a worker.
  try {
    // Secrets travel over the bus in clear; they never reach the trace.
    const std::string shown = RedactForTrace(text);
    // Plain appends rather than a format object: the text is often a
    // whole project model, and it is built twice per dispatch.
    std::string line;
    line.reserve(shown.size() + 128);
    line += "DispatcherManager ";
    line += verb;
    line += " message eTypeMessage ";
    line += std::to_string(methodCode);
    line += " to Controller ";
    line += std::to_string(receiverId);
    line += " with ";
    line += what;
    line += ' ';
    line += shown;
    std::string message = MessageText(line);
    // Straight to the logger: the trace of a trace would never end.
    logger->Receive(logger::kLogDebug, message);
  } catch (...) {
  }
}

namespace {

thread_local bool t_briefReply = false;

}  // namespace

DispatcherManager::BriefReplyScope::BriefReplyScope(bool brief) : m_outer(t_briefReply) { t_briefReply = brief; }

DispatcherManager::BriefReplyScope::~BriefReplyScope() { t_briefReply = m_outer; }

bool DispatcherManager::BriefReplyAsked() { return t_briefReply; }

void DispatcherManager::Dispatch(int receiverId, int methodCode, std::string& payload, bool brief) {
  if (IsClosed()) return;

  const bool traced = receiverId != logger::kId && Find(logger::kId);
  MessageReceiver* target = Find(receiverId);

  if (traced) {
    if (!target) {
      std::string error = MessageText(
          (boost::format("DispatcherManager has not the controller/interface with code %1% attached") % receiverId)
              .str());
      Dispatch(logger::kId, logger::kLogError, error);
      return;
    }
    Trace("dispatching", methodCode, receiverId, "message", payload);
  }

  if (target) {
    BriefReplyScope scope(brief);
    target->Receive(methodCode, payload);
  }

  if (receiverId != logger::kId) Trace("dispatched", methodCode, receiverId, "response", payload);
}
