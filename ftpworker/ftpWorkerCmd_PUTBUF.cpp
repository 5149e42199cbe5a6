#include "ftpWorkerCmd_PUTBUF.h"

#include "FtpWorkerMessages.h"
#include "ftpUrlText.h"
#include "trace/TraceSystem.h"

bool ftpWorkerCmdPutBuf::Exec() {
  if (!CheckRemoteName()) return false;
  if (!ftpWorkerCmdBase::Exec()) return false;
  CURL* h = curlInfo->GetHandle();
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  SetUrl(job->remoteUrl, job->remoteName);
  curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 1L);
  if (!uploadBuffer.Assign(job->message, job)) {
    result = -1;
    return false;
  }
  curl_easy_setopt(h, CURLOPT_READFUNCTION, &ReadBufferCallback);
  curl_easy_setopt(h, CURLOPT_READDATA, &uploadBuffer);
  curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(uploadBuffer.remaining));
  job->startTimeMs = FtpNowMs();
  result = curlInfo->Perform();
  if (result != 0) {
    TRACE_MSG(TS_WARNING, wxString::Format("Curl returned error code %d for job %u.", result,
                                           job->jobNumber));
    job->message.clear();
  }
  return result == 0;
}

wxString ftpWorkerCmdPutBuf::KilledUploadLeftover() {
  return uploadBuffer.dataMoved ? job->remoteName : wxString();
}

bool ftpWorkerCmdPutBuf::GetFeedback() {
  StoreTransferStatistics(true);
  return ftpWorkerCmdBase::GetFeedback();
}
