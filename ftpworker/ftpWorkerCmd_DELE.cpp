/*
 * Deletes one remote file as the post-quote of a request without body on the job's folder URL:
 * DELE then NOOP over FTP, or rm on the quoted full path over SFTP.
 */
#include "ftpWorkerCmd_DELE.h"
#include "CurlLibrary.h"

#include "FtpWorkerMessages.h"
#include "ftpUrlText.h"
#include "trace/TraceSystem.h"

void ftpWorkerCmdDele::BuildQuoteCommand() {
  AddQuote(&quoteList, "DELE " + job->remoteName);
  AddQuote(&quoteList, "NOOP");
}

void ftpWorkerCmdDele::BuildQuoteCommandSFTP() {
  AddQuote(&quoteList, wxString::Format("rm \"%s%s\"", SftpQuoteEscape(sftpPath), SftpQuoteEscape(job->remoteName)));
}

bool ftpWorkerCmdDele::Exec() {
  // A name of only blanks trims to empty and counts as done: nothing is sent and Exec returns true
  // with result 0.
  job->remoteName.Trim(true).Trim(false);
  if (job->remoteName.empty()) {
    TRACE_MSG(TS_WARNING, wxString::Format("Can't delete a file with no name for job %u and "
                                           "remote path: %s.",
                                           job->jobNumber, MaskUrl(job->remoteUrl)));
    result = 0;
    return true;
  }
  if (!CheckRemoteName()) return false;
  if (!ftpWorkerCmdBase::Exec()) return false;
  CURL* h = curlInfo->GetHandle();
  curllib::easy_setopt(h, CURLOPT_POSTQUOTE, quoteList);
  SetEncodedUrl(EncodeUrl(job->remoteUrl));
  curllib::easy_setopt(h, CURLOPT_NOBODY, 1L);
  result = curlInfo->Perform();
  return FinishFolderCommand();
}
