#include "ftpWorkerCmd_PUTBUF.h"

#include "FtpWorkerMessages.h"
#include "ftpUrlText.h"
#include "trace/TraceSystem.h"

void StoreUploadStatistics(FtpCurlInfo* curlInfo, ftpWorkerMsg* job) {
  if (curlInfo->NeedsInit()) return;
  CURL* h = curlInfo->GetHandle();
  curl_off_t speed = 0, size = 0;
  curl_easy_getinfo(h, CURLINFO_SPEED_UPLOAD_T, &speed);
  curl_easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &size);
  job->averageSpeed = static_cast<double>(speed);
  job->bytesTransferred = static_cast<double>(size);
}

bool ftpWorkerCmdPutBuf::Exec() {
  if (!IsSafeRemoteName(job->remoteName)) {
    FailUnsafeName(job->remoteName);
    return false;
  }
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
  StoreUploadStatistics(curlInfo, job);
  return ftpWorkerCmdBase::GetFeedback();
}
