/*
 * Wraps one worker's reusable libcurl easy handle. GetHandle creates it on demand and marks it as
 * holding options; Reset clears those options but keeps the handle, and Cleanup destroys it.
 * Perform checks the worker's end request before transferring. It remembers a forced passive or
 * PORT mode until the next Reset or Cleanup.
 */
#include "FtpCurlInfo.h"
#include "CurlLibrary.h"

#include "FtpWorkerMessages.h"
#include "ftpWorkerThreadPool.h"
#include "trace/TraceSystem.h"

FtpCurlInfo::FtpCurlInfo(ThreadPoolMsg* worker) : m_worker(worker) {}

FtpCurlInfo::~FtpCurlInfo() { Cleanup(); }

void FtpCurlInfo::Init() {
  if (!m_handle) m_handle = curllib::easy_init();
  if (m_handle) return;
  std::string why;
  if (!curllib::Available(&why))
    TRACE_MSG(TS_ERROR, "Failed to initialize CURL: " + why);
  else
    TRACE_MSG(TS_ERROR, "Failed to initialize CURL.");
}

CURL* FtpCurlInfo::GetHandle() {
  m_needsInit = false;
  if (!m_handle) Init();
  return m_handle;
}

void FtpCurlInfo::Reset() {
  // Skips a handle untouched since the last reset, so a second call does nothing.
  if (m_needsInit || !m_handle) return;
  curllib::easy_reset(m_handle);
  m_needsInit = true;
  m_forcedPassive = false;
  m_forcedPort = false;
}

void FtpCurlInfo::Cleanup() {
  if (m_handle) curllib::easy_cleanup(m_handle);
  m_handle = nullptr;
  m_needsInit = true;
  m_forcedPassive = false;
  m_forcedPort = false;
}

bool FtpCurlInfo::UseTempName(int protocol) const {
  // HTTP and HTTPS uploads never use a temporary name, whatever the setting.
  if (protocol == PROTOCOL_HTTP || protocol == PROTOCOL_HTTPS) return false;
  return m_useTempName;
}

bool FtpCurlInfo::EndRequested() const { return m_worker && m_worker->IsEndRequested(); }

CURLcode FtpCurlInfo::Perform() {
  if (EndRequested()) return CURLE_ABORTED_BY_CALLBACK;
  CURL* h = GetHandle();
  if (!h) return CURLE_FAILED_INIT;
  // A mode forced by an earlier fallback is set again before each transfer, over any FTPPORT the
  // caller set since.
  if (m_forcedPassive) {
    curllib::easy_setopt(h, CURLOPT_FTPPORT, nullptr);
  } else if (m_forcedPort) {
    curllib::easy_setopt(h, CURLOPT_FTPPORT, "-");
    curllib::easy_setopt(h, CURLOPT_FTP_USE_EPRT, 0L);
  }
  CURLcode rc = curllib::easy_perform(h);
  // Example: a PORT refused by the server gives CURLE_FTP_PORT_FAILED. The transfer then runs once
  // more in passive mode, and on success later transfers start in passive mode.
  if (rc == CURLE_FTP_PORT_FAILED && m_portPasvFallback && !m_forcedPassive) {
    curllib::easy_setopt(h, CURLOPT_FTPPORT, nullptr);
    rc = curllib::easy_perform(h);
    m_forcedPassive = rc == CURLE_OK;
    TRACE_MSG(TS_MESSAGE, wxString::Format("PORT failed, the connection was forced into "
                                           "passive mode (result %d).",
                                           static_cast<int>(rc)));
  } else if ((rc == CURLE_RECV_ERROR || rc == CURLE_UPLOAD_FAILED) && m_portPasvFallback && !m_forcedPort) {
    curllib::easy_setopt(h, CURLOPT_FTPPORT, "-");
    curllib::easy_setopt(h, CURLOPT_FTP_USE_EPRT, 0L);
    rc = curllib::easy_perform(h);
    m_forcedPort = rc == CURLE_OK;
    TRACE_MSG(TS_MESSAGE, wxString::Format("The data connection failed, the connection was "
                                           "forced to use PORT (result %d).",
                                           static_cast<int>(rc)));
  }
  return rc;
}
