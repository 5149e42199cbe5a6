// A wx log target that forwards wx log entries into a LogSink, so entries
// written with wxLogError, wxLogMessage and friends land in the program's log
// file beside the trace lines.
//
// Threads: wx calls DoLogRecord on the main thread (entries of worker threads
// are buffered by wx until the main thread flushes them). SetMuted may be
// called from any thread.
#pragma once

#include <wx/log.h>

#include <atomic>

class LogSink;

class SinkLogTarget : public wxLog {
 public:
  explicit SinkLogTarget(LogSink& sink) : m_sink(sink) {}

  // While muted every entry is dropped (a target that was replaced while
  // someone else still holds it). Pausing the log is the sink's switch.
  void SetMuted(bool muted) { m_muted.store(muted); }
  bool IsMuted() const { return m_muted.load(); }

 protected:
  void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

 private:
  LogSink& m_sink;
  std::atomic<bool> m_muted{false};
};
