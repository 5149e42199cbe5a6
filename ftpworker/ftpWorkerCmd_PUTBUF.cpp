/*
 * Uploads the text held in the job from an `UploadBuffer` through a read callback. With temporary
 * names, the data goes to the prefixed name, and `postQuoteList` then removes the old target and
 * renames the upload into place. The list stays owned here and is freed only by `FreeLists` or the
 * destructor, because libcurl uses it during `Perform`. `KilledUploadLeftover` uses
 * `uploadStarted` and the buffer's `dataMoved` to name what a killed run left on the server.
 */
#include "ftpWorkerCmd_PUTBUF.h"
#include "CurlLibrary.h"

#include "FtpWorkerMessages.h"
#include "ftpUrlText.h"
#include "trace/TraceSystem.h"

ftpWorkerCmdPutBuf::~ftpWorkerCmdPutBuf() {
  Cleanup();
  FreeLists();
}

void ftpWorkerCmdPutBuf::FreeLists() {
  curllib::slist_free_all(postQuoteList);
  postQuoteList = nullptr;
}

void ftpWorkerCmdPutBuf::BuildQuoteCommand() {
  FreeLists();
  // Without temporary names the list stays empty: the upload writes the target directly, and
  // nothing runs after it.
  if (!curlInfo->UseTempName(PROTOCOL_FTP)) return;
  // "*": go on when there is no old file to replace.
  AddQuote(&postQuoteList, "*DELE " + job->remoteName);
  AddQuote(&postQuoteList, "RNFR " FTP_TEMP_PREFIX + job->remoteName);
  AddQuote(&postQuoteList, "RNTO " + job->remoteName);
}

void ftpWorkerCmdPutBuf::BuildQuoteCommandSFTP() {
  FreeLists();
  if (!curlInfo->UseTempName(PROTOCOL_FTP)) return;
  wxString path = SftpQuoteEscape(sftpPath);
  wxString name = SftpQuoteEscape(job->remoteName);
  // OpenSSH's rename does not overwrite.
  AddQuote(&postQuoteList, wxString::Format("*rm \"%s%s\"", path, name));
  AddQuote(&postQuoteList, wxString::Format("rename \"%s%s%s\" \"%s%s\"", path, FTP_TEMP_PREFIX, name, path, name));
}

bool ftpWorkerCmdPutBuf::Exec() {
  if (!CheckRemoteName()) return false;
  if (!ftpWorkerCmdBase::Exec()) return false;
  CURL* h = curlInfo->GetHandle();
  curllib::easy_setopt(h, CURLOPT_UPLOAD, 1L);
  bool temp = curlInfo->UseTempName(job->protocol);
  SetUrl(job->remoteUrl, temp ? FTP_TEMP_PREFIX + job->remoteName : job->remoteName);
  curllib::easy_setopt(h, CURLOPT_POSTQUOTE, postQuoteList);
  // A text goes in ASCII mode where the protocol has one.
  curllib::easy_setopt(h, CURLOPT_TRANSFERTEXT, HasTextMode() ? 1L : 0L);
  // When the text cannot be put into the buffer, no transfer is attempted.
  if (!uploadBuffer.Assign(job->message, job)) {
    job->message.clear();  // the feedback's text for -1 takes its place
    result = -1;
    return false;
  }
  curllib::easy_setopt(h, CURLOPT_READFUNCTION, &ReadBufferCallback);
  curllib::easy_setopt(h, CURLOPT_READDATA, &uploadBuffer);
  // The size is announced up front from the bytes the buffer still holds.
  curllib::easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(uploadBuffer.remaining));
  job->startTimeMs = FtpNowMs();
  // Set before `Perform`, so that a kill during the transfer still reports the temporary name as
  // left over.
  uploadStarted = true;
  result = curlInfo->Perform();
  if (result != 0) {
    TRACE_MSG(TS_WARNING, wxString::Format("Curl returned error code %d for job %u.", result, job->jobNumber));
    job->message.clear();
  }
  return result == 0;
}

wxString ftpWorkerCmdPutBuf::KilledUploadLeftover() {
  // The temporary file of this run, or the target this run began to write.
  if (curlInfo->UseTempName(job->protocol)) return uploadStarted ? FTP_TEMP_PREFIX + job->remoteName : wxString();
  // Without temporary names, the target counts as left over only once data actually went out.
  return uploadBuffer.dataMoved ? job->remoteName : wxString();
}

bool ftpWorkerCmdPutBuf::GetFeedback() {
  // The transfer's figures are stored in the job before the base class reports feedback.
  StoreTransferStatistics(true);
  return ftpWorkerCmdBase::GetFeedback();
}
