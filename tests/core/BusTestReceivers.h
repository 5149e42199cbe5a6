// Receivers for the bus tests: a stand-in logger that records what reaches
// 19102 and 19105, and a receiver with a few handlers.
#pragma once

#include "buscodes/LoggerControllerCodes.h"
#include "core/DispatcherManager.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "core/MessageReceiver.h"

#include <stdexcept>
#include <string>
#include <vector>

struct LoggedLine {
  int code;
  std::string message;  // the "message" member of the text it was given
  std::string raw;
};

class FakeLogger : public MessageReceiver {
 public:
  explicit FakeLogger(DispatcherManager* d) : MessageReceiver(d) {
    Register(logger::kLogDebug, [this](const std::string& p) { return Log(logger::kLogDebug, p); });
    Register(logger::kLogError, [this](const std::string& p) { return Log(logger::kLogError, p); });
  }
  std::vector<LoggedLine> lines;

  std::vector<std::string> Messages(int code) const {
    std::vector<std::string> out;
    for (const auto& l : lines)
      if (l.code == code) out.push_back(l.message);
    return out;
  }

 private:
  std::string Log(int code, const std::string& params) {
    lines.push_back({code, json::GetString(ParseJson(params), "message"), params});
    return params;
  }
};

// Receiver 13000 in the tests.
class EchoReceiver : public MessageReceiver {
 public:
  explicit EchoReceiver(DispatcherManager* d) : MessageReceiver(d) {
    Register(13101, &EchoReceiver::Upper);
    Register(13102, &EchoReceiver::NeedsLevel);
    Register(13103, &EchoReceiver::Throws);
    Register(13104, &EchoReceiver::Forward);
    Register(13105, &EchoReceiver::Virtual);
  }
  virtual std::string Virtual(const std::string&) { return "base"; }
  int calls = 0;

 private:
  std::string Upper(const std::string& params) {
    ++calls;
    return "upper:" + params;
  }
  std::string NeedsLevel(const std::string& params) {
    ++calls;
    const Json::Value v = ParseJson(params);
    if (!json::HasInt(v, "level")) {
      ReportMissing("level", "SetLogLevel");
      return "";
    }
    Json::Value out(Json::objectValue);
    out["level"] = json::GetInt(v, "level");
    return WriteJson(out);
  }
  std::string Throws(const std::string& params) {
    ++calls;
    if (params == "std") throw std::runtime_error("broken");
    // What the JSON library does when a string is read as an int.
    return std::to_string(ParseJson(params)["n"].asInt());
  }
  std::string Forward(const std::string& params) {
    std::string inner = params;
    Dispatcher()->Dispatch(13000, 13101, inner);
    return "fwd:" + inner;
  }
};

class DerivedEcho : public EchoReceiver {
 public:
  using EchoReceiver::EchoReceiver;
  std::string Virtual(const std::string&) override { return "derived"; }
};
