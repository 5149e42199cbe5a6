/*
 * Removes a remote folder. With `withContent` set, it first empties the folder depth first: each
 * folder is listed with a nested Rdir and parsed, files are removed with nested Dele, and
 * subfolders are emptied and then removed with a nested Rmd. `bytesTotal` grows as each level's
 * entries are found, and `bytesDone` rises per removed entry. On failure, `m_nestedCode` carries
 * the failing nested command's code up to `Exec`, and `FailWalk` records the message.
 */
#include "ftpWorkerCmd_RMD.h"

#include "FtpWorkerMessages.h"
#include "folderHelper.h"
#include "ftpUrlText.h"
#include "ftpWorkerCmd_DELE.h"
#include "ftpWorkerCmd_RDIR.h"
#include "trace/TraceSystem.h"

#include <wx/intl.h>

void ftpWorkerCmdRmd::BuildQuoteCommand() {
  AddQuote(&quoteList, "RMD " + job->remoteName);
  AddQuote(&quoteList, "NOOP");
}

void ftpWorkerCmdRmd::BuildQuoteCommandSFTP() {
  AddQuote(&quoteList, wxString::Format("rmdir \"%s%s\"", SftpQuoteEscape(sftpPath), SftpQuoteEscape(job->remoteName)));
}

bool ftpWorkerCmdRmd::Exec() {
  // The folder itself counts as one unit of work.
  job->bytesTotal += 1;
  if (!CheckRemoteName()) return false;
  if (withContent) {
    wxString folder = job->remoteUrl + job->remoteName;
    if (!DeleteContent(folder)) {
      // A kill or a stop request reports an abort, not a deletion failure.
      if (job->GetState() == KILLED || ShouldStop()) {
        result = CURLE_ABORTED_BY_CALLBACK;
      } else {
        // Every stop ends in a final state, with the first failure's text.
        FailWalk(wxString::Format(wxGetTranslation("Failed to delete contents of folder %s"), MaskUrl(folder)));
        result = m_nestedCode;
      }
      return false;
    }
  }
  return PerformFolderQuote();
}

bool ftpWorkerCmdRmd::DeleteContent(const wxString& folderUrl) {
  // The listing runs on a copy of the job aimed at the folder, so this job's own fields stay
  // untouched.
  ftpWorkerMsg listingJob(*job);
  MakeNestedJob(listingJob, folderUrl);
  FolderEntryList entries;
  {
    ftpWorkerCmdRdir listing(curlInfo);
    if (!listing.Init(&listingJob, mustEnd, thread, m_agent)) {
      TRACE_MSG(TS_WARNING, wxString::Format("Could not initiate ftpWorkerCmdRdir for %s.", MaskUrl(folderUrl)));
      m_nestedCode = listing.Result();
      return false;
    }
    // A folder that cannot be listed looks empty; its removal then fails
    // with the server's own reply.
    listing.Exec();
  }
  // An unparsable listing stops the walk, since removing the folder would fail anyway.
  if (!FolderHelper::getInstance()->parseFtp(listingJob.message, entries, (job->options & FTP_OPT_SHOW_HIDDEN) != 0)) {
    TRACE_MSG(TS_WARNING, wxString::Format("Could not parse folder content of %s.", MaskUrl(folderUrl)));
    return false;
  }
  if (entries.empty()) {
    TRACE_MSG(TS_VERBOSE, wxString::Format("Folder %s is empty, nothing to do here.", MaskUrl(folderUrl)));
    return true;
  }
  // The total grows one level at a time, so progress can fall back as deeper folders are found.
  job->bytesTotal += static_cast<double>(entries.size());
  if (!ProgressUpdateNotifier()) return false;

  for (const FolderEntry& entry : entries) {
    if (WalkMustStop()) return false;
    wxString name = entry.BaseName();
    if (!IsSafeEntryName(name)) continue;  // the parser refused these already
    // A link to a folder is deleted like a file and not entered, so the walk cannot loop, and
    // whatever the link points to is left alone.
    if (entry.isFolder && !entry.isLink) {
      wxString sub = folderUrl + "/" + name;
      if (!DeleteContent(sub)) {
        if (WalkMustStop()) return false;
        TRACE_MSG(TS_WARNING, wxString::Format("Failed to delete contents of %s", MaskUrl(sub)));
        FailWalk(wxString::Format(wxGetTranslation("Failed to delete contents of folder %s"), MaskUrl(folderUrl)));
        return false;
      }
      // Once the subfolder is empty, a nested Rmd removes the subfolder itself.
      ftpWorkerMsg removal(*job);
      MakeNestedJob(removal, folderUrl);
      removal.remoteName = name;
      ftpWorkerCmdRmd remove(curlInfo);
      if (!remove.Init(&removal, mustEnd, thread, m_agent) || !remove.Exec()) {
        m_nestedCode = remove.Result();
        // The server's reply explains best why the folder stayed.
        if (!removal.message.empty()) FailWalk(removal.message);
        return false;
      }
    } else {
      ftpWorkerMsg deletion(*job);
      MakeNestedJob(deletion, folderUrl);
      deletion.remoteName = name;
      ftpWorkerCmdDele dele(curlInfo);
      if (!dele.Init(&deletion, mustEnd, thread, m_agent)) {
        TRACE_MSG(TS_WARNING,
                  wxString::Format("Failed to initialize ftpWorkerCmdDele for %s/%s.", MaskUrl(folderUrl), name));
        m_nestedCode = dele.Result();
        return false;
      }
      if (!dele.Exec()) {
        m_nestedCode = dele.Result();
        TRACE_MSG(TS_WARNING, wxString::Format("Failed to delete with error code %d: %s/%s.", dele.Result(),
                                               MaskUrl(folderUrl), name));
        if (WalkMustStop()) return false;
        FailWalk(
            wxString::Format(wxGetTranslation("Failed to delete (%d) %s/%s"), dele.Result(), MaskUrl(folderUrl), name));
        return false;
      }
    }
    // Each removed entry advances progress by one, and a stop request between entries ends the
    // walk.
    job->bytesDone += 1;
    if (!ProgressUpdateNotifier()) return false;
  }
  return true;
}
