// The program's one log file. The trace log and the logger receiver write
// their entries here, and wx log entries are forwarded here too, so every
// line of a run ends up in one file, each entry whole.
//
// Threads: every operation may be called from any thread; m_mutex guards the
// file and every write, so entries from several threads never interleave.
// Shared() is never destroyed, so a worker still logging at exit is safe.
#pragma once

#include <ctime>
#include <mutex>
#include <string>

class LogSink {
 public:
  LogSink() = default;
  ~LogSink();
  LogSink(const LogSink&) = delete;
  LogSink& operator=(const LogSink&) = delete;

  // The process-wide sink.
  static LogSink& Shared();

  // Creates the file anew (an existing one is emptied) with mode 0600 and
  // makes it the target of all later entries; a file already open is closed
  // first. false, with a reason in error, when it cannot be created: entries
  // are then dropped.
  bool Open(const std::string& path, std::string* error = nullptr);
  void Close();
  bool IsOpen() const;
  std::string Path() const;

  // One entry: time stamp + ": " + prefix + text + line feed, in one write.
  // text and prefix are raw UTF-8 bytes, written unchanged; when is the
  // entry's time (0: now). Dropped while no file is open.
  void WriteEntry(const std::string& prefix, const std::string& text, time_t when = 0);

  // The one pause switch of the log: while paused every writer's entries
  // (trace lines, the logger receiver's lines, wx entries) are dropped.
  void SetPaused(bool paused);
  bool IsPaused() const;

  // Entry prefixes of the error and warning kinds.
  static const char* const kErrorPrefix;    // "Error: "
  static const char* const kWarningPrefix;  // "Warning: "

  // The local time in the locale's time format (strftime "%X").
  static std::string TimeStamp(time_t when);
  // The local time in the C library's asctime form, 24 characters such as
  // "Thu Jan 15 09:30:00 2013", without the line feed (thread-safe).
  static std::string AscTime(time_t when);

 private:
  void CloseLocked();

  mutable std::mutex m_mutex;
  int m_fd = -1;
  std::string m_path;
  bool m_paused = false;
};
