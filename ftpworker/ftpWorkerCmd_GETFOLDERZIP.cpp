#include "ftpWorkerCmd_GETFOLDERZIP.h"

#include "FtpWorkerEngine.h"
#include "FtpWorkerMessages.h"
#include "commtasker/StreamObject.h"
#include "ftpUrlText.h"
#include "trace/TraceSystem.h"

#include <wx/intl.h>

bool ftpWorkerCmdGetFolderZip::Exec() {
  job->bytesTotal += 1;
  job->confirm = 0;
  if (!m_engine || !job->streamTarget) {
    TRACE_MSG(TS_ERROR, wxString::Format("Job %u has no zip target.", job->jobNumber));
    result = -1;
    return false;
  }
  if (!job->remoteName.empty() && !IsSafeRemoteName(job->remoteName)) {
    FailUnsafeName(job->remoteName);
    return false;
  }
  return GetContent(job->remoteUrl + job->remoteName);
}

bool ftpWorkerCmdGetFolderZip::GetContent(const wxString& remoteFolder) {
  if (StopRequested()) return false;
  FolderEntryList entries;
  switch (ListFolder(remoteFolder, &entries)) {
    case LIST_OK:
      break;
    case LIST_PARSE_FAILED:
      FailWalk(wxGetTranslation("Failed to parse directory listing for remote folder ") +
               MaskUrl(remoteFolder));
      return false;
    case LIST_INIT_FAILED:
    case LIST_FAILED:
    default:
      if (result == CURLE_ABORTED_BY_CALLBACK || StopRequested()) return false;
      FailWalk(wxGetTranslation("Failed to get directory listing of remote folder ") +
               MaskUrl(remoteFolder));
      return false;
  }
  if (!job->streamTarget->PutDir(remoteFolder)) {
    FailWalk(wxString::Format(wxGetTranslation("Failed to add the folder %s to the zip archive."),
                              MaskUrl(remoteFolder)));
    return false;
  }
  if (entries.empty()) {
    TRACE_MSG(TS_VERBOSE, wxString::Format("Folder %s is empty, nothing to do here.",
                                           MaskUrl(remoteFolder)));
    return true;
  }
  job->bytesTotal += static_cast<double>(entries.size());
  if (!ProgressUpdateNotifier()) {
    result = CURLE_ABORTED_BY_CALLBACK;
    return false;
  }
  for (const FolderEntry& entry : entries) {
    if (StopRequested()) return false;
    if (!IsSafeEntryName(entry.name)) continue;
    if (entry.isLink) {
      TRACE_MSG(TS_WARNING, wxString::Format("Skipped the link %s in %s: links are not followed.",
                                             entry.name, MaskUrl(remoteFolder)));
      continue;
    }
    wxString remotePath = remoteFolder + "/" + entry.name;
    if (entry.isFolder) {
      if (!GetContent(remotePath)) {
        if (result == CURLE_ABORTED_BY_CALLBACK) return false;
        TRACE_MSG(TS_WARNING, wxString::Format("Failed to get contents of %s", MaskUrl(remotePath)));
        FailWalk(wxString::Format(wxGetTranslation("Failed to get contents of folder %s"),
                                  MaskUrl(remotePath)));
        return false;
      }
      continue;
    }
    ftpWorkerMsg* child = new ftpWorkerMsg(*job);
    child->type = FTP_JOB_GETZIP;
    child->SetRemoteDir(remoteFolder);
    child->remoteName = entry.name;
    child->fileSize = static_cast<int64_t>(entry.size);
    child->SetStateSilently(JOB_WAITING);
    m_engine->AddJob(child, true, false);
  }
  return true;
}
