// Receiver 19000, LoggerController (core/LoggerController.h): the program's
// log and its levels. Each code is named after the handler that answers it.
#pragma once

namespace logger {

constexpr int kId = 19000;
constexpr int kSetLogLevel = 19100;
constexpr int kGetLogLevel = 19101;
constexpr int kLogDebug = 19102;
constexpr int kLogInfo = 19103;
constexpr int kLogWarn = 19104;
constexpr int kLogError = 19105;
constexpr int kLogFatal = 19106;

// Log levels: a kind of line is written when the level is above its
// threshold (fatal above None, error above Fatal, ..., debug above Info).
constexpr int kLevelNone = 19200;
constexpr int kLevelFatal = 19201;
constexpr int kLevelError = 19202;
constexpr int kLevelWarning = 19203;
constexpr int kLevelInfo = 19204;
constexpr int kLevelDebug = 19205;

}  // namespace logger
