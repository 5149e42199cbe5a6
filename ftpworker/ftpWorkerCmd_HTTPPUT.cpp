#include "ftpWorkerCmd_HTTPPUT.h"

#include "FtpWorkerEngine.h"
#include "FtpWorkerMessages.h"
#include "ftpUrlText.h"
#include "trace/TraceSystem.h"

bool ftpWorkerCmdHttpPut::Exec() {
  if (!CheckRemoteName()) return false;
  if (!ftpWorkerCmdBase::Exec()) return false;
  CURL* h = curlInfo->GetHandle();
  SetUrl(job->remoteUrl, job->remoteName);
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 30L);
  ReceiveIntoJobBuffer();
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, nullptr);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, nullptr);

  fileTarget.path = job->localPath;
  fileTarget.job = job;
  if (!fileTarget.Open("rb")) {
    TRACE_MSG(TS_ERROR, wxString::Format("CURL upload failed: source file \"%s\" cannot be opened",
                                         job->localPath));
    job->message = FtpWorkerEngine::ErrorMessage(CURLE_READ_ERROR);
    result = -1;
    return false;
  }
  // Our own read callback, so that a pause stops the transfer.
  curl_easy_setopt(h, CURLOPT_READFUNCTION, &ftpWorkerCmdBase::ReadFileCallback);
  curl_easy_setopt(h, CURLOPT_READDATA, &fileTarget);
  curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, &SeekFileCallback);
  curl_easy_setopt(h, CURLOPT_SEEKDATA, &fileTarget);
  curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(fileTarget.Size()));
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
