// What the shell tests share: a library folder holding the test editor page,
// a recording logger, and a desktop launcher that records instead of opening.
#pragma once

#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "MessageReceiver.h"

#include <string>
#include <vector>

namespace shelltest {

// Records the messages sent to the logger's error method (19105).
class ErrorLog : public MessageReceiver {
 public:
  explicit ErrorLog(DispatcherManager* d) : MessageReceiver(d) {
    Register(19105, [this](const std::string& p) {
      messages.push_back(json::GetString(ParseJson(p), "message"));
      return std::string();
    });
    Register(19102, [](const std::string&) { return std::string(); });
    Register(19103, [](const std::string&) { return std::string(); });
  }
  bool logged(const std::string& part) const {
    for (const std::string& m : messages)
      if (m.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> messages;
};

// A fresh library folder with the test editor page; LOOMSTEAD_LIBRARY_DIR
// points at it until the next call.
std::string MakeLibrary();

// Every address and program the desktop was asked to open, since the last
// call of RecordDesktop().
struct DesktopCalls {
  std::vector<std::string> urls;
  std::vector<std::string> programs;
  std::vector<std::vector<std::string>> arguments;
};
DesktopCalls& RecordDesktop();

}  // namespace shelltest
