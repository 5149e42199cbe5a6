// A stand-in logger for tests that drive receivers through the bus: it
// records the messages sent to the error method and quietly takes debug and
// info lines.
#pragma once

#include "buscodes/LoggerControllerCodes.h"
#include "core/MessageReceiver.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"

#include <string>
#include <vector>

namespace testbus {

class ErrorLog : public MessageReceiver {
 public:
  explicit ErrorLog(DispatcherManager* d) : MessageReceiver(d) {
    Register(logger::kLogError, [this](const std::string& p) {
      messages.push_back(json::GetString(ParseJson(p), "message"));
      return std::string();
    });
    Register(logger::kLogDebug, [](const std::string&) { return std::string(); });
    Register(logger::kLogInfo, [](const std::string&) { return std::string(); });
  }
  bool logged(const std::string& part) const {
    for (const std::string& m : messages)
      if (m.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> messages;
};

}  // namespace testbus
