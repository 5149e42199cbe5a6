// One libcurl easy handle of a worker, reused from job to job so that the
// connection to a server survives between consecutive jobs, together with
// the state that must outlive one command on that handle.
//
// Threads: belongs to one worker thread. Only the worker record's
// end-requested flag is read here, which other threads set.
#pragma once

#include <curl/curl.h>

class ThreadPoolMsg;

class FtpCurlInfo {
 public:
  explicit FtpCurlInfo(ThreadPoolMsg* worker);
  ~FtpCurlInfo();
  FtpCurlInfo(const FtpCurlInfo&) = delete;
  FtpCurlInfo& operator=(const FtpCurlInfo&) = delete;

  // Creates the handle when there is none.
  void Init();
  // The handle for setting options; marks it as holding the current
  // command's options.
  CURL* GetHandle();
  bool NeedsInit() const { return m_needsInit; }
  // curl_easy_reset when the handle holds options; forgets forced modes.
  void Reset();
  // Closes the connection and drops the handle.
  void Cleanup();

  void SetUseTempName(bool on) { m_useTempName = on; }
  void SetPortPasvFallback(bool on) { m_portPasvFallback = on; }
  // Uploads of this protocol go to a temporary name first.
  bool UseTempName(int protocol) const;

  // The only place where a transfer is performed. Gives 42 without a
  // transfer once the worker's end is requested; retries a failed FTP data
  // connection once in the other mode when the fallback is on.
  CURLcode Perform();

  bool EndRequested() const;
  ThreadPoolMsg* Worker() const { return m_worker; }

 private:
  CURL* m_handle = nullptr;
  bool m_needsInit = true;
  bool m_useTempName = false;
  bool m_portPasvFallback = false;
  bool m_forcedPassive = false;
  bool m_forcedPort = false;
  ThreadPoolMsg* m_worker;
};
