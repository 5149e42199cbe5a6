/*
 * Uploads the job's local file with an HTTP PUT and keeps the reply body as the job's text. The
 * name check runs before the base setup, then the upload source is opened and the transfer runs.
 * GetFeedback stores upload statistics before the base feedback.
 */
#include "ftpWorkerCmd_HTTPPUT.h"
#include "CurlLibrary.h"

#include "FtpWorkerMessages.h"
#include "ftpUrlText.h"
#include "trace/TraceSystem.h"

bool ftpWorkerCmdHttpPut::Exec() {
  // Without a name the address is the whole target (a cloud upload
  // address, which may carry a query).
  if (!CheckRemoteName(true)) return false;
  if (!ftpWorkerCmdBase::Exec()) return false;
  CURL* h = curlInfo->GetHandle();
  SetUrl(job->remoteUrl, job->remoteName);
  curllib::easy_setopt(h, CURLOPT_UPLOAD, 1L);
  curllib::easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // Aborts the upload once it moves less than 1 byte per second for 30 seconds in a row.
  curllib::easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 30L);
  ReceiveIntoJobBuffer();
  curllib::easy_setopt(h, CURLOPT_HEADERFUNCTION, nullptr);
  curllib::easy_setopt(h, CURLOPT_HEADERDATA, nullptr);
  if (!OpenUploadSource()) return false;
  job->startTimeMs = FtpNowMs();
  result = curlInfo->Perform();
  fileTarget.Close();
  if (result == 0) {
    job->message = job->buffer->TakeText();
    return true;
  }
  job->message.clear();
  TRACE_MSG(TS_ERROR, wxString::Format("CURL upload final result is failed with code %d.", result));
  HttpHeaderLogDump();
  return false;
}

bool ftpWorkerCmdHttpPut::GetFeedback() {
  StoreTransferStatistics(true);
  return ftpWorkerCmdBase::GetFeedback();
}
