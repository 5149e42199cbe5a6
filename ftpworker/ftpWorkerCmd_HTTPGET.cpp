/*
 * Fetches the job's URL with a plain HTTP GET into the job's buffer, and on success moves its text
 * into the job's message; on failure the message stays empty.
 */
#include "ftpWorkerCmd_HTTPGET.h"
#include "CurlLibrary.h"

#include "FtpWorkerMessages.h"
#include "trace/TraceSystem.h"

bool ftpWorkerCmdHttpGet::Exec() {
  if (!ftpWorkerCmdBase::Exec()) return false;
  CURL* h = curlInfo->GetHandle();
  SetEncodedUrl(EncodeUrl(job->remoteUrl));
  curllib::easy_setopt(h, CURLOPT_HTTPGET, 1L);
  ReceiveIntoJobBuffer();
  // Clears any header callback a previous use of this handle left set.
  curllib::easy_setopt(h, CURLOPT_HEADERFUNCTION, nullptr);
  curllib::easy_setopt(h, CURLOPT_HEADERDATA, nullptr);
  if (switches.Contains("--ignore-content-length")) curllib::easy_setopt(h, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
  job->message.clear();
  result = curlInfo->Perform();
  if (result == 0) {
    job->message = job->buffer->TakeText();
  } else {
    TRACE_MSG(TS_WARNING, wxString::Format("Curl returned error code %d for job %u.", result, job->jobNumber));
    HeaderLogDump();
  }
  return result == 0;
}
