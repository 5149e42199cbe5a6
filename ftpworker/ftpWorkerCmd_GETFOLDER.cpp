/*
 * Walks a remote folder tree depth first. Each folder is listed through a nested listing command
 * on the same curl handle, and the matching local folder is made. The walk then recurses into
 * subfolders and queues one download job per file on the engine. The three virtual steps (parse
 * failure text, placing a folder, filling a file job) are what the zip variant overrides. A stop
 * request, a failed listing or a failed folder creation ends the whole walk, while links and
 * unsafe names are skipped.
 */
#include "ftpWorkerCmd_GETFOLDER.h"

#include "FtpWorkerEngine.h"
#include "FtpWorkerMessages.h"
#include "folderHelper.h"
#include "ftpUrlText.h"
#include "ftpWorkerCmd_RDIR.h"
#include "trace/TraceSystem.h"
#include "text/Utf8Text.h"

#include <wx/intl.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// Makes the local folder (its last component only). Only the folder the
// user chose may be a link; below it a link could lead anywhere.
bool MakeLocalFolder(const wxString& folder, bool top) {
  // lstat, not stat, so a symbolic link is seen as itself and not as what it points to.
  std::string path = Utf8(folder);
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    // Only the top folder may be a link, and only when it resolves to a directory; a link to a
    // file still fails.
    if (top && S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    // errno carries the cause to PlaceFolder, which traces it with strerror: ELOOP for a refused
    // link, ENOTDIR for a non-folder in the way.
    errno = S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
    return false;
  }
  return ::mkdir(path.c_str(), 0777) == 0;
}

}  // namespace

bool ftpWorkerCmdGetFolder::StopRequested() {
  if (!WalkMustStop()) return false;
  result = CURLE_ABORTED_BY_CALLBACK;
  return true;
}

ftpWorkerCmdGetFolder::ListOutcome ftpWorkerCmdGetFolder::ListFolder(const wxString& remoteFolder,
                                                                     FolderEntryList* entries) {
  // The nested listing works on a copy of the job, whose message receives the listing text,
  // leaving this job's own message alone.
  ftpWorkerMsg listingJob(*job);
  MakeNestedJob(listingJob, remoteFolder);
  ftpWorkerCmdRdir listing(curlInfo);
  // The stop test and thread go along, so the listing can be aborted too.
  if (!listing.Init(&listingJob, mustEnd, thread, m_agent)) {
    TRACE_MSG(TS_WARNING, wxString::Format("Could not initiate ftpWorkerCmdRdir for %s.", MaskUrl(remoteFolder)));
    result = listing.Result();
    return LIST_INIT_FAILED;
  }
  if (!listing.Exec()) {
    // A folder that cannot be listed (gone, no access) is no empty folder.
    result = listing.Result();
    return LIST_FAILED;
  }
  if (!FolderHelper::getInstance()->parseFtp(listingJob.message, *entries, (job->options & FTP_OPT_SHOW_HIDDEN) != 0)) {
    TRACE_MSG(TS_WARNING, wxString::Format("Could not parse folder content of %s.", MaskUrl(remoteFolder)));
    return LIST_PARSE_FAILED;
  }
  return LIST_OK;
}

bool ftpWorkerCmdGetFolder::Exec() {
  // One unit of progress for the chosen folder itself; each listed folder later adds its entry
  // count.
  job->bytesTotal += 1;
  if (!m_engine) {
    result = -1;
    return false;
  }
  if (!CheckRemoteName(true)) return false;
  if (job->localPath.empty()) {
    FailWalk(wxString::Format(wxGetTranslation("Failed to create local folder %s"), job->localPath));
    return false;
  }
  wxString remoteFolder = job->remoteUrl + job->remoteName;
  if (!GetContent(remoteFolder, job->localPath, true)) return false;
  // A closing request on the parent folder.
  return PerformFolderQuote();
}

// Empty means an unparsable listing fails like any other failed listing, with the generic listing
// failure text.
wxString ftpWorkerCmdGetFolder::ParseFailureText(const wxString&) { return wxString(); }

bool ftpWorkerCmdGetFolder::PlaceFolder(const wxString&, const wxString& localFolder, bool top) {
  if (MakeLocalFolder(localFolder, top)) return true;
  TRACE_MSG(TS_WARNING, wxString::Format("Could not create target folder %s (%s).", localFolder,
                                         wxString::FromUTF8(std::strerror(errno))));
  FailWalk(wxString::Format(wxGetTranslation("Failed to create local folder %s"), localFolder));
  return false;
}

void ftpWorkerCmdGetFolder::PrepareFileJob(ftpWorkerMsg* child, const FolderEntry& entry, const wxString& localPath) {
  child->type = FTP_JOB_GET;
  child->confirm = 1;
  child->localPath = localPath;
  // The date becomes milliseconds since the epoch; -1 marks an entry whose time the listing did
  // not give.
  child->fileTime = entry.date.IsValid() ? entry.date.GetValue().GetValue() : -1;
}

bool ftpWorkerCmdGetFolder::GetContent(const wxString& remoteFolder, const wxString& localFolder, bool top) {
  if (StopRequested()) return false;
  FolderEntryList entries;
  ListOutcome listed = ListFolder(remoteFolder, &entries);
  wxString parseFailure = listed == LIST_PARSE_FAILED ? ParseFailureText(remoteFolder) : wxString();
  if (!parseFailure.empty()) {
    FailWalk(parseFailure);
    return false;
  }
  if (listed != LIST_OK) {
    // A listing cut short by the stop test returns without a failure text, since it is no real
    // failure.
    if (result == CURLE_ABORTED_BY_CALLBACK || StopRequested()) return false;
    FailWalk(wxGetTranslation("Failed to get directory listing of remote folder ") + MaskUrl(remoteFolder));
    return false;
  }
  // The local folder is made only after its listing succeeded, so a remote folder that cannot be
  // listed leaves nothing behind locally.
  if (!PlaceFolder(remoteFolder, localFolder, top)) return false;
  if (entries.empty()) {
    TRACE_MSG(TS_VERBOSE, wxString::Format("Folder %s is empty, nothing to do here.", MaskUrl(remoteFolder)));
    return true;
  }
  // For example, a folder with 3 entries raises the total by 3, counting links and skipped names
  // too.
  job->bytesTotal += static_cast<double>(entries.size());
  if (!ProgressUpdateNotifier()) {
    result = CURLE_ABORTED_BY_CALLBACK;
    return false;
  }
  for (const FolderEntry& entry : entries) {
    if (StopRequested()) return false;
    if (!IsSafeEntryName(entry.name)) continue;  // the parser refused these already
    if (entry.isLink) {
      TRACE_MSG(TS_WARNING, wxString::Format("Skipped the link %s in %s: links are not followed.", entry.name,
                                             MaskUrl(remoteFolder)));
      continue;
    }
    wxString remotePath = remoteFolder + "/" + entry.name;
    wxString localPath = localFolder + "/" + entry.name;
    if (entry.isFolder) {
      // Recursion passes top as false, so a local link is refused at every level below the chosen
      // folder.
      if (!GetContent(remotePath, localPath)) {
        if (result == CURLE_ABORTED_BY_CALLBACK) return false;
        TRACE_MSG(TS_WARNING, wxString::Format("Failed to get contents of %s", MaskUrl(remotePath)));
        FailWalk(wxString::Format(wxGetTranslation("Failed to get contents of folder %s"), MaskUrl(remotePath)));
        return false;
      }
      continue;
    }
    // Each file job starts as a copy of this job, then has its type, target, remote place and size
    // overridden before it is queued as waiting.
    ftpWorkerMsg* child = new ftpWorkerMsg(*job);
    PrepareFileJob(child, entry, localPath);
    child->SetRemoteDir(remoteFolder);
    child->remoteName = entry.name;
    child->fileSize = static_cast<int64_t>(entry.size);
    child->SetStateSilently(JOB_WAITING);
    m_engine->AddJob(child, true, false);
  }
  return true;
}
