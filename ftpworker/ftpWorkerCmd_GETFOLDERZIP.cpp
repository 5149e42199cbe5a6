/*
 * Reuses the folder walk to fill a zip target. Each remote folder becomes a folder entry in the
 * stream target instead of a local folder, and each file is queued as a zip download job. An
 * unparsable listing fails with its own text.
 */
#include "ftpWorkerCmd_GETFOLDERZIP.h"

#include "FtpWorkerEngine.h"
#include "FtpWorkerMessages.h"
#include "StreamObject.h"
#include "ftpUrlText.h"
#include "trace/TraceSystem.h"

#include <wx/intl.h>

bool ftpWorkerCmdGetFolderZip::Exec() {
  job->bytesTotal += 1;
  // File jobs are copies of this job and the zip PrepareFileJob leaves confirm alone, so they all
  // carry 0.
  job->confirm = 0;
  if (!m_engine || !job->streamTarget) {
    TRACE_MSG(TS_ERROR, wxString::Format("Job %u has no zip target.", job->jobNumber));
    result = -1;
    return false;
  }
  if (!CheckRemoteName(true)) return false;
  return GetContent(job->remoteUrl + job->remoteName);
}

bool ftpWorkerCmdGetFolderZip::GetContent(const wxString& remoteFolder) {
  // There is no local folder: an empty path is passed, and PlaceFolder here ignores it.
  return ftpWorkerCmdGetFolder::GetContent(remoteFolder, wxString());
}

wxString ftpWorkerCmdGetFolderZip::ParseFailureText(const wxString& remoteFolder) {
  return wxGetTranslation("Failed to parse directory listing for remote folder ") + MaskUrl(remoteFolder);
}

bool ftpWorkerCmdGetFolderZip::PlaceFolder(const wxString& remoteFolder, const wxString&, bool) {
  if (job->streamTarget->PutDir(remoteFolder)) return true;
  FailWalk(
      wxString::Format(wxGetTranslation("Failed to add the folder %s to the zip archive."), MaskUrl(remoteFolder)));
  return false;
}

void ftpWorkerCmdGetFolderZip::PrepareFileJob(ftpWorkerMsg* child, const FolderEntry&, const wxString&) {
  child->type = FTP_JOB_GETZIP;
}
