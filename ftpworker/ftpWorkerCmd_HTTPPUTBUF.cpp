#include "ftpWorkerCmd_HTTPPUTBUF.h"
#include "CurlLibrary.h"

#include "FtpWorkerMessages.h"
#include "ftpUrlText.h"
#include "trace/TraceSystem.h"

bool ftpWorkerCmdHttpPutBuf::Exec() {
  // Without a name the address is the whole target (a cloud upload
  // address, which may carry a query).
  if (!CheckRemoteName(true)) return false;
  if (!ftpWorkerCmdBase::Exec()) return false;
  CURL* h = curlInfo->GetHandle();
  SetUrl(job->remoteUrl, job->remoteName);
  curllib::easy_setopt(h, CURLOPT_UPLOAD, 1L);
  // Binary: HTTP has no text mode, and libcurl's line-end conversion would
  // send CR LF for LF while the Content-Length counts the original bytes.
  curllib::easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);
  ReceiveIntoJobBuffer();
  curllib::easy_setopt(h, CURLOPT_HEADERFUNCTION, &HttpHeaderCallback);
  curllib::easy_setopt(h, CURLOPT_HEADERDATA, &httpHeaders);
  if (!uploadBuffer.Assign(job->message, job)) {
    job->message.clear();  // the feedback's text for -1 takes its place
    result = -1;
    return false;
  }
  curllib::easy_setopt(h, CURLOPT_READFUNCTION, &ReadBufferCallback);
  curllib::easy_setopt(h, CURLOPT_READDATA, &uploadBuffer);
  curllib::easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(uploadBuffer.remaining));
  job->startTimeMs = FtpNowMs();
  result = curlInfo->Perform();
  if (result == 0) {
    job->message = job->buffer->TakeText();
  } else {
    TRACE_MSG(TS_WARNING, wxString::Format("Curl returned error code %d for job %u.", result, job->jobNumber));
    job->message.clear();
  }
  return result == 0;
}

bool ftpWorkerCmdHttpPutBuf::GetFeedback() {
  StoreTransferStatistics(true);
  return ftpWorkerCmdBase::GetFeedback();
}
