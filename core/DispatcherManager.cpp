#include "DispatcherManager.h"

#include "BusIds.h"
#include "JsonText.h"
#include "MessageReceiver.h"
#include "Redact.h"

#include <boost/format.hpp>

DispatcherManager::DispatcherManager() = default;

bool DispatcherManager::Attach(int receiverId, MessageReceiver* receiver)
{
    if (!receiver || m_receivers.count(receiverId))
        return false;
    m_receivers.emplace(receiverId, receiver);
    return true;
}

bool DispatcherManager::Detach(int receiverId)
{
    return m_receivers.erase(receiverId) > 0;
}

void DispatcherManager::Close()
{
    m_closed.store(true);
}

bool DispatcherManager::IsClosed() const
{
    return m_closed.load();
}

MessageReceiver* DispatcherManager::Find(int receiverId) const
{
    auto it = m_receivers.find(receiverId);
    return it == m_receivers.end() ? nullptr : it->second;
}

void DispatcherManager::Trace(const char* format, int methodCode, int receiverId, const std::string& text)
{
    MessageReceiver* logger = Find(bus::kLoggerId);
    if (!logger)
        return;
    // Secrets travel over the bus in clear; they never reach the trace.
    const std::string line =
        (boost::format(format) % methodCode % receiverId % RedactForTrace(text)).str();
    std::string message = MessageText(line);
    // Straight to the logger: the trace of a trace would never end.
    logger->Receive(bus::kLoggerDebug, message);
}

void DispatcherManager::Dispatch(int receiverId, int methodCode, std::string& payload)
{
    if (IsClosed())
        return;

    const bool traced = receiverId != bus::kLoggerId && Find(bus::kLoggerId);
    MessageReceiver* target = Find(receiverId);

    if (traced) {
        if (!target) {
            std::string error = MessageText(
                (boost::format("DispatcherManager has not the controller/interface with code %1% attached")
                 % receiverId).str());
            Dispatch(bus::kLoggerId, bus::kLoggerError, error);
            return;
        }
        Trace("DispatcherManager dispatching message eTypeMessage %1% to Controller %2% with message %3%",
              methodCode, receiverId, payload);
    }

    if (target)
        target->Receive(methodCode, payload);

    if (receiverId != bus::kLoggerId)
        Trace("DispatcherManager dispatched message eTypeMessage %1% to Controller %2% with response %3%",
              methodCode, receiverId, payload);
}
