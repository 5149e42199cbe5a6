// Receivers the project benchmarks attach in place of the program's: the
// real file-system receiver without the desktop, and a silent stand-in for
// the page and the settings store.
#pragma once

#include "core/MessageReceiver.h"
#include "interfaces/IFileSystem.h"
#include "platform/Paths.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"

#include <string>

namespace benchreceivers {

// The file-system receiver as the program has it, except that nothing is
// opened on the desktop.
class BenchFileSystem : public IFileSystem {
 public:
  explicit BenchFileSystem(DispatcherManager* d) : IFileSystem(d) {}
  std::string OpenFile(const std::string&) override { return SuccessReply(true); }
  std::string OpenURL(const std::string&) override { return SuccessReply(true); }
  std::string PathTo(const std::string& params) override {
    Json::Value out(Json::objectValue);
    out["path"] = platform::PathTo(json::GetInt(ParseJson(params), "path_id"));
    return WriteJson(out);
  }
};

// Answers every message with an empty text (the page, the settings store).
class Silent : public MessageReceiver {
 public:
  explicit Silent(DispatcherManager* d) : MessageReceiver(d) {}
  void Receive(int, std::string& payload) override { payload.clear(); }
};

}  // namespace benchreceivers
