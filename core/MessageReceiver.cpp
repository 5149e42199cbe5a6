#include "MessageReceiver.h"

#include "DispatcherManager.h"
#include "text/JsonText.h"
#include "buscodes/LoggerControllerCodes.h"

#include <boost/format.hpp>

#include <exception>

MessageReceiver::MessageReceiver(DispatcherManager* dispatcher) : m_dispatcher(dispatcher) {}

MessageReceiver::~MessageReceiver() = default;

void MessageReceiver::Register(int methodCode, Handler handler) { m_handlers[methodCode] = std::move(handler); }

void MessageReceiver::ReportError(const std::string& text) const {
  if (!m_dispatcher) return;
  std::string message = MessageText(text);
  m_dispatcher->Dispatch(logger::kId, logger::kLogError, message);
}

void MessageReceiver::ReportMissing(const std::string& key, const std::string& handlerName) const {
  ReportError("Missing \"" + key + "\" param on " + handlerName);
}

void MessageReceiver::Receive(int methodCode, std::string& payload) {
  auto it = m_handlers.find(methodCode);
  if (it == m_handlers.end()) {
    if (methodCode != logger::kLogDebug)
      ReportError((boost::format("MessageReceiver has not the the method with code %1% attached") % methodCode).str());
    return;
  }

  // A handler that throws (a JSON member of an unexpected type, a file
  // system error) must not unwind into the dispatcher's caller, which may be
  // a Qt slot or a transfer worker.
  std::string detail;
  try {
    payload = it->second(payload);
    return;
  } catch (const std::exception& e) {
    detail = e.what();
  } catch (...) {
    detail = "unknown exception";
  }
  ReportError((boost::format("Exception in method %1%: %2%") % methodCode % detail).str());
}
