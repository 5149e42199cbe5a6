/*
 * Implements the job record and its helpers. The memory buffer grows by doubling and always keeps
 * one zero byte after its data; TakeText decodes those bytes and then frees them. Every state
 * change goes through SetState, which reports through Notify: first an event queued on the
 * handler, then the plain callback, each read once per call. The copy constructor takes identity,
 * addresses and notification targets only. The destructor frees the buffer, and frees the property
 * map only for POST jobs.
 */
#include "FtpWorkerMessages.h"

#include "trace/TraceSystem.h"

#include <wx/strconv.h>
#include <wx/uri.h>

#include <chrono>
#include <cinttypes>
#include <cstdlib>
#include <cstring>

wxDEFINE_EVENT(wxEVT_JOB_STATE, wxThreadEvent);
wxDEFINE_EVENT(wxEVT_JOB_PROGRESS, wxThreadEvent);
wxDEFINE_EVENT(wxEVT_JOB_CONFIRM_ASK, wxThreadEvent);

int64_t FtpNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------- JobProperty

JobProperty::JobProperty(const wxString& propertyName, const std::string& value)
    : name(propertyName), narrowValue(value), isNarrow(1) {
  // A value made only of whitespace gives npos and becomes empty; "abc \r\n" becomes "abc".
  size_t end = narrowValue.find_last_not_of("\n\t \r");
  if (end == std::string::npos)
    narrowValue.clear();
  else
    narrowValue.erase(end + 1);
}

// ------------------------------------------------------------------ JobBuffer

JobBuffer::~JobBuffer() { Free(); }

void JobBuffer::Free() {
  std::free(m_data);
  m_data = nullptr;
  m_count = 0;
  m_capacity = 0;
}

bool JobBuffer::Append(const void* data, size_t n) {
  // The +1 reserves the trailing zero byte. For example, count 0 and n 5000 on an empty buffer
  // start at 4096 and double once to 8192.
  if (m_count + n + 1 > m_capacity) {
    size_t want = m_capacity ? m_capacity : 4096;
    while (want < m_count + n + 1) want *= 2;
    char* grown = static_cast<char*>(std::realloc(m_data, want));
    // When realloc fails, the old block, count and capacity stay as they were.
    if (!grown) return false;
    m_data = grown;
    m_capacity = want;
  }
  if (n) std::memcpy(m_data + m_count, data, n);
  m_count += n;
  // This is in bounds, because the growth check keeps capacity above count.
  m_data[m_count] = '\0';
  return true;
}

wxString JobBuffer::TakeText() {
  // A buffer that never received an append gives empty text and leaves the UTF-8 bit unset.
  if (!m_data) return wxString();
  wxString text;
  // An allocated but empty buffer is still marked as UTF-8.
  if (m_count == 0) {
    if (m_job) m_job->options |= FTP_OPT_UTF8;
  } else {
    text = wxString::FromUTF8(m_data, m_count);
    // FromUTF8 yields an empty string for invalid input, so with count > 0 an empty result means
    // the bytes are not UTF-8.
    if (!text.empty()) {
      if (m_job) m_job->options |= FTP_OPT_UTF8;
    } else {
      // Not UTF-8: ISO 8859-1 maps every byte to one character, so nothing
      // of the reply is lost (the C locale's charset would drop it all).
      text = wxString(m_data, wxConvISO8859_1, m_count);
    }
  }
  Free();
  return text;
}

// --------------------------------------------------------------- ftpWorkerMsg

ftpWorkerMsg::ftpWorkerMsg(unsigned number, wxEvtHandler* handler, unsigned opts)
    : jobNumber(number), options(opts), eventHandler(handler) {}

ftpWorkerMsg::ftpWorkerMsg(const ftpWorkerMsg& o)
    : jobNumber(o.jobNumber),
      clientId(o.clientId),
      taskId(o.taskId),
      spareId(o.spareId),
      localPath(o.localPath),
      remoteUrl(o.remoteUrl),
      serverId(o.serverId),
      remoteName(o.remoteName),
      curlSwitches(o.curlSwitches),
      streamTarget(o.streamTarget),
      fileSize(o.fileSize),
      type(o.type),
      state(o.state.load()),
      confirm(o.confirm),
      conflict(o.conflict),
      protocol(o.protocol),
      resumePos(o.resumePos),
      options(o.options),
      transferMode(o.transferMode),
      spare(o.spare),
      userData(o.userData),
      callback(o.callback.load()),
      eventHandler(o.eventHandler.load()),
      serverTimeZone(o.serverTimeZone),
      deleteAfterRun(o.deleteAfterRun) {}

ftpWorkerMsg::~ftpWorkerMsg() {
  // Property maps of other job types are not deleted here.
  if (properties && type == FTP_JOB_POST) delete properties;
  properties = nullptr;
  delete buffer;
  buffer = nullptr;
}

void ftpWorkerMsg::SetRemoteDir(const wxString& dir) {
  if (dir.empty()) {
    remoteUrl = "/";
    return;
  }
  remoteUrl = dir;
  if (!remoteUrl.EndsWith("/")) remoteUrl += "/";
}

void ftpWorkerMsg::SetState(int s) {
  // Only a repeated state above READY is suppressed; repeated JOB_TRANSFERRING progress reports
  // each notify.
  if (s > READY && s == state.load()) return;
  state.store(s);
  Notify();
}

void ftpWorkerMsg::Notify() {
  int s = state.load();
  // Each is read once: a cancel may clear them meanwhile.
  wxEvtHandler* handler = eventHandler.load();
  JobCallback fn = callback.load();
  if (handler) {
    // Progress states go out as wxEVT_JOB_PROGRESS and all other states as wxEVT_JOB_STATE; the
    // handler takes ownership of the queued event.
    wxThreadEvent* event = new wxThreadEvent(s == JOB_TRANSFERRING ? wxEVT_JOB_PROGRESS : wxEVT_JOB_STATE, 0);
    event->SetPayload<ftpWorkerMsg*>(this);
    event->SetExtraLong(static_cast<long>(jobNumber));
    event->SetInt(s);
    handler->QueueEvent(event);
  }
  if (fn) fn(jobNumber, userData);
}

double ftpWorkerMsg::GetSpeed() const {
  // For example, 5000 bytes in 2000 ms gives 2500 bytes per second.
  if (elapsedMs > 1) return bytesDone * 1000.0 / static_cast<double>(elapsedMs);
  return 0;
}

wxString ftpWorkerMsg::getTargetPath(bool unescape) const {
  wxString url = remoteUrl;
  url.Trim(true).Trim(false);
  if (url.empty()) {
    TRACE_MSG(TS_WARNING, "Empty property: 'remoteUrl'.");
    return wxString();
  }
  wxURI uri(url);
  wxString path = uri.GetPath();
  int slash = path.Find('/', true);
  path = slash == wxNOT_FOUND ? wxString() : path.Left(slash);
  wxString server = uri.GetServer();
  // Keep a port: without it the result would name another place.
  if (uri.HasPort()) server += ":" + uri.GetPort();
  wxString result = wxString::Format("%s://%s%s", uri.GetScheme(), server, path);
  if (unescape) result = wxURI::Unescape(result);
  return result;
}

bool ftpWorkerMsg::SetProperty(const JobProperty& property) {
  if (!properties) return false;
  auto it = properties->find(property.name);
  if (it == properties->end()) {
    properties->emplace(property.name, property);
  } else {
    // The key and name stay as they are; only the value fields and their kind are replaced.
    it->second.wideValue = property.wideValue;
    it->second.narrowValue = property.narrowValue;
    it->second.isNarrow = property.isNarrow;
  }
  return true;
}

// ------------------------------------------------------------ free functions

wxString FormatSize(double amount, double divisor) {
  static const char* const units[] = {"%3.0f B", "%3.2f KB", "%3.2f MB", "%3.2f GB", "%3.2f TB"};
  double value = divisor > 1 ? amount / divisor : amount;
  size_t unit = 0;
  // The step happens at 1023, so 1023 bytes print as "1.00 KB". An amount of 1023 TB or more runs
  // past the table and gives an empty string.
  while (value >= 1023) {
    value /= 1024;
    ++unit;
    if (unit >= sizeof(units) / sizeof(units[0])) return wxString();
  }
  return wxString::Format(units[unit], value);
}

void AppendDecimal64(uint64_t number, wxString& text) {
  char digits[32];
  std::snprintf(digits, sizeof(digits), "%" PRIu64, number);
  text += digits;
}
