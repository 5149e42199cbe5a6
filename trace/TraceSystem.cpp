#include "TraceSystem.h"

#include "LogSink.h"
#include "SinkLogTarget.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/ScreenInfo.h"

#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cstdlib>
#include <cstring>

namespace {

std::mutex g_instanceMutex;
std::atomic<TraceSystem*> g_instance{nullptr};

const char kNotInitialized[] = "TraceSystem is not initialized";

std::string Utf8(const wxString& s) {
  const wxScopedCharBuffer b = s.utf8_str();
  return std::string(b.data(), b.length());
}

// Whole megabytes of a byte count.
wxString Megabytes(const wxDiskspaceSize_t& bytes) { return (bytes / wxDiskspaceSize_t(1048576)).ToString(); }

}  // namespace

TraceSystem* TraceSystem::Get() {
  TraceSystem* ts = g_instance.load(std::memory_order_acquire);
  if (ts) return ts;
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  ts = g_instance.load(std::memory_order_relaxed);
  if (!ts) {
    ts = new TraceSystem;
    g_instance.store(ts, std::memory_order_release);
  }
  return ts;
}

int TraceSystem::Destroy() {
  std::lock_guard<std::mutex> guard(g_instanceMutex);
  TraceSystem* ts = g_instance.load(std::memory_order_relaxed);
  if (!ts) return TS_OK;
  // Kept alive: worker threads may still hold the pointer and will find the
  // object uninitialised, as a fresh one would be.
  std::lock_guard<std::recursive_mutex> lock(ts->m_lock);
  if (ts->m_initialized.load()) ts->UninitLocked();
  ts->SetPausedLocked(false);
  return TS_OK;
}

wxString TraceSystem::ShortFileName(const wxString& file) {
  size_t cut = file.find_last_of(wxS("/\\"));
  return cut == wxString::npos ? file : file.Mid(cut + 1);
}

wxString TraceSystem::ShortFunctionName(const wxString& function) {
  wxString name = function;
  size_t paren = name.find('(');
  if (paren != wxString::npos) name.Truncate(paren);
  size_t blank = name.find_last_of(' ');
  if (blank != wxString::npos) name = name.Mid(blank + 1);
  return name;
}

int TraceSystem::BuildNumberFromDate(const char* dateText) {
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  if (!dateText || std::strlen(dateText) < 11) return 0;
  int month = 0;
  for (int m = 0; m < 12; ++m) {
    if (std::strncmp(dateText, kMonths + 3 * m, 3) == 0) month = m + 1;
  }
  const int day = std::atoi(dateText + 4);
  const int year = std::atoi(dateText + 7);
  if (!month || day < 1 || day > 31 || year <= 0) return 0;
  return year * 10000 + month * 100 + day;
}

void TraceSystem::SetPausedLocked(bool paused) {
  m_paused = paused;
  LogSink::Shared().SetPaused(paused);
}

void TraceSystem::WriteEntry(EntryKind kind, const wxString& text) {
  if (m_paused) return;
  const char* prefix = "";
  switch (kind) {
    case ErrorEntry:
      prefix = LogSink::kErrorPrefix;
      break;
    case WarningEntry:
      prefix = LogSink::kWarningPrefix;
      break;
    case MessageEntry:
      break;
    case VerboseEntry:
      if (!wxLog::GetVerbose()) return;
      break;
  }
  LogSink::Shared().WriteEntry(prefix, Utf8(text));
}

bool TraceSystem::CheckInitialized() {
  if (m_initialized.load()) return true;
  // Goes nowhere unless some other user of the shared sink has it open.
  LogSink::Shared().WriteEntry(LogSink::kErrorPrefix, kNotInitialized);
  return false;
}

int TraceSystem::Trace(unsigned long threadId, wxString file, wxString function, int line, int level,
                       wxString message) {
  std::unique_lock<std::recursive_mutex> lock(m_lock);
  if (!CheckInitialized()) return TS_NOT_INITIALIZED;
  // Written through our own sink, never used as a format text, so "%" in the
  // message needs no doubling.
  const wxString prefix = wxS("[") + wxString::Format(wxS("%lu"), threadId) + wxS(":") + ShortFileName(file) +
                          wxS(":") + ShortFunctionName(function) + wxS(":") + wxString::Format(wxS("%d"), line) +
                          wxS("]");
  const wxString text = prefix + wxS(": ") + message;
  switch (level) {
    case TS_FATALERROR:
      FatalPath(lock, prefix, message);
    case TS_ERROR:
      WriteEntry(ErrorEntry, text);
      break;
    case TS_WARNING:
      WriteEntry(WarningEntry, text);
      break;
    case TS_MESSAGE:
      WriteEntry(MessageEntry, text);
      break;
    case TS_VERBOSE:
      WriteEntry(VerboseEntry, text);
      break;
    case TS_TRACE:
      break;  // tracing output is always off
    default:
      break;  // unnamed levels: no caller uses them
  }
  return TS_OK;
}

void TraceSystem::FatalPath(std::unique_lock<std::recursive_mutex>& lock, const wxString& prefix,
                            const wxString& message) {
  // The wording, "faltal" included, is the report's established text: keep it.
  const wxString report = wxS("Aborting due to faltal error at ") + prefix + wxS("\nError message: ") + message +
                          wxS("\nThread call stacks:\n");
  WriteEntry(ErrorEntry, report);
  if (wxThread::IsMain()) wxLog::FlushActive();
  // The box waits for the GUI thread, which may itself be waiting for this
  // lock inside Trace: let go of it first.
  lock.unlock();
  const std::string text = Utf8(message);
  platform::ShowMessageBox("Aborting", text, platform::MessageBoxIcon::Error, platform::MessageBoxButtons::Ok);
  wxSafeShowMessage(wxS("Fatal Error"), message);
  std::abort();
}

int TraceSystem::Init(bool flag, int number, wxString appName, wxString logFilePath, bool noSystemInfo,
                      bool forceLogFile, bool askUser, bool useShiftKey) {
  (void)flag;
  (void)number;
  const wxString name = appName.empty() ? wxString(wxS("Unknown")) : appName;
  // The base library cannot read the keyboard: Shift never counts as held.
  const bool shiftAlone = false;
  const bool openFile = forceLogFile || (useShiftKey && shiftAlone);
  wxString path = logFilePath;
  bool verbose = false;
  if (openFile) {
    if (path.empty()) path = wxString::FromUTF8(platform::XdgDocumentsFolder()) + wxS("/") + name + wxS(" log.txt");
    if (askUser) {
      // Asked before the lock is taken: the box waits for the GUI thread.
      const wxString question = wxGetTranslation(wxS("Saving log file at: ")) + path +
                                wxGetTranslation(wxS("\n\nRemember this location. Do you want the log to be verbose?"));
      verbose = platform::ShowMessageBox("Saving Log", Utf8(question), platform::MessageBoxIcon::Question,
                                         platform::MessageBoxButtons::YesNo) == platform::MessageBoxAnswer::Yes;
    } else {
      verbose = true;
    }
  }

  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (m_initialized.load()) UninitLocked();
  SetPausedLocked(false);
  m_initialized.store(true);
  m_noSystemInfo = noSystemInfo;
  wxLog::DontCreateOnDemand();
  m_previousTarget = wxLog::GetActiveTarget();
  m_appName = name;
  m_buildNumber = BuildNumberFromDate(__DATE__);
  m_tracing = false;
  wxLog::SetVerbose(false);
  m_logFilePath = path;
  if (openFile) {
    wxLog::SetVerbose(verbose);
    if (LogSink::Shared().Open(Utf8(path))) {
      m_target = new SinkLogTarget(LogSink::Shared());
      wxLog::SetActiveTarget(m_target);
    }
  }
  WriteHeader();
  return TS_OK;
}

int TraceSystem::WriteHeader() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!CheckInitialized()) return TS_NOT_INITIALIZED;
  WriteEntry(MessageEntry,
             m_appName + wxS(" build") + wxString::Format(wxS("%d"), m_buildNumber) + wxS(" log started"));
  WriteEntry(MessageEntry,
             wxString(wxS("Verbose output is ")) + (wxLog::GetVerbose() ? wxS("enabled") : wxS("disabled")));
  WriteEntry(MessageEntry, wxString(wxS("Tracing output is ")) + (m_tracing ? wxS("enabled") : wxS("disabled")));
  const platform::ScreenInfo screen = platform::GetScreenInfo();
  WriteEntry(MessageEntry,
             wxString::Format(wxS("Screen resolution is %dx%d@%d"), screen.width, screen.height, screen.depth));
  if (!m_noSystemInfo) {
    WriteEntry(MessageEntry, m_appName + wxS(" is running on ") + wxGetOsDescription());
    struct Place {
      const wxChar* label;
      wxString folder;
    };
    const Place places[] = {{wxS("working directory"), wxGetCwd()}, {wxS("user home directory"), wxGetHomeDir()}};
    for (const Place& place : places) {
      wxDiskspaceSize_t total = 0, free = 0;
      if (!wxGetDiskSpace(place.folder, &total, &free)) total = free = 0;
      WriteEntry(MessageEntry, wxS("Free disk space for ") + wxString(place.label) + wxS(" (") + place.folder +
                                   wxS(") is ") + Megabytes(free) + wxS("MB (of a total of ") + Megabytes(total) +
                                   wxS("MB)"));
    }
  }
  WriteEntry(MessageEntry, wxS("FQDN is ") + wxGetFullHostName());
  WriteEntry(MessageEntry, wxS("================"));
  WriteEntry(ErrorEntry, wxS("This is a TS_ERROR or a TS_FATALERROR"));
  WriteEntry(WarningEntry, wxS("This is a TS_WARNING"));
  WriteEntry(MessageEntry, wxS("This is a TS_MESSAGE"));
  WriteEntry(VerboseEntry, wxS("This is a TS_VERBOSE"));
  WriteEntry(MessageEntry, wxS("================"));
  return TS_OK;
}

int TraceSystem::SetVerbose(bool on) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!CheckInitialized()) return TS_NOT_INITIALIZED;
  if (wxThread::IsMain()) wxLog::FlushActive();
  wxLog::SetVerbose(on);
  WriteEntry(MessageEntry, wxString(wxS("Verbose output set to ")) + (on ? wxS("enabled") : wxS("disabled")));
  return TS_OK;
}

int TraceSystem::EnableLogOutput(bool enable) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!CheckInitialized()) return TS_NOT_INITIALIZED;
  // wx flushes only on the main thread; the listing parsers call this from workers.
  if (wxThread::IsMain()) wxLog::FlushActive();
  if (!enable) {
    if (m_paused) {
      WriteEntry(ErrorEntry, wxS("Unable to pause log output (already paused?)"));  // dropped
      return TS_ALREADY_IN_STATE;
    }
    WriteEntry(MessageEntry, wxS("All log output has been paused"));
    // The pause lives in the shared sink, so it holds back every writer of
    // the file (the logger receiver and wx entries too), from every thread.
    SetPausedLocked(true);
    return TS_OK;
  }
  if (!m_paused) {
    WriteEntry(ErrorEntry, wxS("Unable to enable log output (already enabled?)"));
    return TS_ALREADY_IN_STATE;
  }
  SetPausedLocked(false);
  WriteEntry(MessageEntry, wxS("Log output has been reenabled"));
  return TS_OK;
}

int TraceSystem::Uninit() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!CheckInitialized()) return TS_NOT_INITIALIZED;
  return UninitLocked();
}

int TraceSystem::UninitLocked() {
  if (m_target) {
    if (wxThread::IsMain()) wxLog::FlushActive();
    wxLog* active = wxLog::SetActiveTarget(m_previousTarget);
    if (active == m_target) {
      delete m_target;
    } else {
      // Someone stacked another target on ours and may still use it: leave
      // theirs active and ours alive but silent.
      wxLog::SetActiveTarget(active);
      m_target->SetMuted(true);
    }
    m_target = nullptr;
  }
  LogSink::Shared().Close();
  m_previousTarget = nullptr;
  SetPausedLocked(false);
  m_initialized.store(false);
  return TS_OK;
}
