// LoggerController is receiver 19000, the program's log as seen from the
// bus: every receiver reports errors to it, the dispatcher writes its
// dispatch trace through it, and the developer dialog sets the level. It
// starts the trace log with the log file when it is made (the file is opened
// only when the stored level is not "none") and destroys it with itself; its
// lines and the trace log's lines share one log file.
//
// Threads: made and destroyed on the GUI thread. The log handlers run on any
// thread (transfer workers report through them); the level is atomic and
// each line is written to the shared sink in one entry.
#pragma once

#include "MessageReceiver.h"

#include <atomic>
#include <string>

class LoggerController : public MessageReceiver {
 public:
  // Reads the stored level (20000, 20102), makes sure the log folder
  // exists and starts the trace log.
  explicit LoggerController(DispatcherManager* dispatcher);
  ~LoggerController();

  int Level() const { return m_level.load(); }

  // The text of one line: the asctime form of when, a line feed, the
  // kind's prefix, the message and two line feeds.
  static std::string FormatLine(const char* prefix, const std::string& message, time_t when);

 private:
  std::string SetLogLevel(const std::string& params);
  std::string GetLogLevel(const std::string& params);
  std::string LogDebug(const std::string& params);
  std::string LogInfo(const std::string& params);
  std::string LogWarn(const std::string& params);
  std::string LogError(const std::string& params);
  std::string LogFatal(const std::string& params);

  // Writes a line of the kind when the level is above threshold; returns
  // the params unchanged.
  std::string Write(int threshold, const char* prefix, const std::string& params);
  void ApplyLevel(int level);
  std::string WellKnownPath(int pathId);

  std::atomic<int> m_level;
};
