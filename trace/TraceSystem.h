// The process-wide trace log: levelled lines tagged with the thread, source
// file, function and line they come from, written into the shared log sink.
//
// Threads: Get() and Destroy() are serialised by a static mutex; every other
// operation holds the object's recursive lock for its whole run. Destroy()
// only marks the object uninitialised and keeps it alive, so a worker thread
// that still holds the pointer from Get() finds "not initialised" instead of
// freed memory. The lock is never held while a message box is shown.
#pragma once

#include <wx/string.h>
#include <wx/thread.h>

#include <atomic>
#include <mutex>
#include <string>

class SinkLogTarget;
class wxLog;

// Trace levels. 4 and 6 have no name and are not used.
enum TraceLevel { TS_FATALERROR = 0, TS_ERROR = 1, TS_WARNING = 2, TS_MESSAGE = 3, TS_VERBOSE = 5, TS_TRACE = 7 };

// Return codes of the operations.
enum TraceResult {
  TS_OK = 0,
  TS_NOT_INITIALIZED = -14998,  // also writes "TraceSystem is not initialized"
  TS_ALREADY_IN_STATE = -14999  // EnableLogOutput asked for the state in force
};

class TraceSystem {
 public:
  // The one object, created uninitialised on first use.
  static TraceSystem* Get();
  // Runs Uninit and leaves the object uninitialised (it is never freed).
  static int Destroy();

  // One line: "[tid:file:function:line]: message". The file text is cut
  // after its last "/" or "\", the function text before its first "(" and
  // then after its last blank, so a full signature gives the bare name.
  int Trace(unsigned long threadId, wxString file, wxString function, int line, int level, wxString message);

  // flag and number change nothing. The log file is opened (created anew,
  // mode 0600) only with forceLogFile, or with useShiftKey while Shift alone
  // is held; an empty path means <documents>/<appName> log.txt.
  int Init(bool flag, int number, wxString appName, wxString logFilePath, bool noSystemInfo, bool forceLogFile,
           bool askUser, bool useShiftKey);
  int SetVerbose(bool on);
  int EnableLogOutput(bool enable);
  int WriteHeader();
  int Uninit();

  bool IsInitialized() const { return m_initialized.load(); }

  // Helpers behind the line form, exposed for callers and tests.
  static wxString ShortFileName(const wxString& file);
  static wxString ShortFunctionName(const wxString& function);
  // The program's build date as yyyymmdd, from a "Mmm dd yyyy" text.
  static int BuildNumberFromDate(const char* dateText);

 private:
  TraceSystem() = default;
  TraceSystem(const TraceSystem&) = delete;
  TraceSystem& operator=(const TraceSystem&) = delete;

  enum EntryKind { ErrorEntry, WarningEntry, MessageEntry, VerboseEntry };
  void WriteEntry(EntryKind kind, const wxString& text);
  // The pause state here and in the shared sink, which every writer uses.
  void SetPausedLocked(bool paused);
  int UninitLocked();
  // True when initialised; otherwise reports the call to the shared sink.
  bool CheckInitialized();
  [[noreturn]] void FatalPath(std::unique_lock<std::recursive_mutex>& lock, const wxString& prefix,
                              const wxString& message);

  mutable std::recursive_mutex m_lock;
  std::atomic<bool> m_initialized{false};
  bool m_paused = false;
  wxLog* m_previousTarget = nullptr;
  SinkLogTarget* m_target = nullptr;
  wxString m_logFilePath;
  wxString m_appName;
  int m_buildNumber = 0;
  bool m_tracing = false;
  bool m_noSystemInfo = false;
};

namespace tracedetail {
inline wxString ToWx(const wxString& s) { return s; }
inline wxString ToWx(const std::string& s) { return wxString::FromUTF8(s.data(), s.size()); }
inline wxString ToWx(const char* s) { return wxString::FromUTF8(s ? s : ""); }
}  // namespace tracedetail

// Writes one trace line from the calling place; msg may be a wxString or a
// UTF-8 std::string / char text.
#define TRACE_MSG(level, msg)                                                                                   \
  TraceSystem::Get()->Trace(static_cast<unsigned long>(wxThread::GetCurrentId()), wxString::FromUTF8(__FILE__), \
                            wxString::FromUTF8(__PRETTY_FUNCTION__), __LINE__, (level), tracedetail::ToWx(msg))
