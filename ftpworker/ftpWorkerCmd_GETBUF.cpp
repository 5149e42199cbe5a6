/*
 * Downloads one remote file into the job's buffer, then moves it either into the job's message as
 * text (FTP_JOB_GETBUF) or, for stream and zip jobs, as a single entry into the job's stream
 * target.
 */
#include "ftpWorkerCmd_GETBUF.h"
#include "CurlLibrary.h"

#include "FtpWorkerMessages.h"
#include "StreamObject.h"
#include "ftpUrlText.h"
#include "ftpWorkerCmd_GET.h"
#include "trace/TraceSystem.h"

#include <wx/intl.h>

bool ftpWorkerCmdGetBuf::Exec() {
  if (!ftpWorkerCmdBase::Exec()) return false;
  if (!CheckRemoteName(true)) return false;
  // Stream and zip jobs need a target before any transfer starts, or the bytes would have nowhere
  // to go.
  bool toStream = job->type == FTP_JOB_GETSTREAM || job->type == FTP_JOB_GETZIP;
  if (toStream && !job->streamTarget) {
    TRACE_MSG(TS_ERROR, wxString::Format("Job %u has no zip target.", job->jobNumber));
    result = -1;
    return false;
  }
  CURL* h = curlInfo->GetHandle();
  // The unencoded URL also names the entry written into the zip target.
  wxString url = ftpWorkerCmdGet::RequestUrl(job);
  SetEncodedUrl(EncodeUrl(url));
  ReceiveIntoJobBuffer();
  // An HTTP error page is no download: it must not become the file.
  if (job->protocol == PROTOCOL_HTTP || job->protocol == PROTOCOL_HTTPS)
    curllib::easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  job->startTimeMs = FtpNowMs();
  result = curlInfo->Perform();
  if (result != 0) {
    // On failure the message is cleared, so no earlier text is left standing for the job.
    job->message.clear();
    TRACE_MSG(TS_WARNING, wxString::Format("Curl returned error code %d for job %u.", result, job->jobNumber));
    HeaderLogDump();
    return false;
  }
  // With FTP_OPT_RAW_BYTES the bytes stay only in the buffer and the message is not set.
  if (job->type == FTP_JOB_GETBUF) {
    if (!(job->options & FTP_OPT_RAW_BYTES)) job->message = job->buffer->TakeText();
  } else if (!job->streamTarget->PutFile(url, job->buffer->Data(), job->buffer->Count())) {
    job->message = wxString::Format(wxGetTranslation("Failed to add %s to the zip archive."), MaskUrl(url));
    result = -1;
  }
  return result == 0;
}

bool ftpWorkerCmdGetBuf::GetFeedback() {
  StoreTransferStatistics(false);
  return ftpWorkerCmdBase::GetFeedback();
}
