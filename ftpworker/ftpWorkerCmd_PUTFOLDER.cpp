/*
 * Uploads a local folder tree without moving any file data itself. `Exec` checks the local folder,
 * makes the remote top folder with a nested `ftpWorkerCmdMkd`, and points the job at it.
 * `PutContent` then lists each local level with `ListLocal`, makes every subfolder with another
 * nested Mkd, and recurses into it before that level's files. Each file becomes a separate waiting
 * PUT job handed to the engine. Progress counts folders in `bytesTransferred` and files in
 * `bytesDone`, and the user can stop the walk between any two entries.
 */
#include "ftpWorkerCmd_PUTFOLDER.h"

#include "FtpWorkerEngine.h"
#include "FtpWorkerMessages.h"
#include "ftpUrlText.h"
#include "ftpWorkerCmd_MKD.h"
#include "trace/TraceSystem.h"
#include "text/Utf8Text.h"

#include <wx/intl.h>

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

// For folders the size is 0; for files it is the size of the file, or of a link's target.
struct LocalItem {
  std::string name;
  int64_t size;
};

// The subfolders and files of a folder in the order the file system gives
// them; false when the folder cannot be listed.
bool ListLocal(const std::string& folder, bool showHidden, std::vector<LocalItem>* folders,
               std::vector<LocalItem>* files) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  while (struct dirent* item = ::readdir(dir)) {
    std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    // With hidden items off, any name starting with "." is skipped.
    if (!showHidden && name[0] == '.') continue;
    // A name that is not valid UTF-8 converts to an empty `wxString` and could not be named on the
    // server, so it is skipped.
    if (wxString::FromUTF8(name).empty()) {
      TRACE_MSG(TS_WARNING, wxString::Format("Skipped a name in %s that is not UTF-8.", wxString::FromUTF8(folder)));
      continue;
    }
    std::string path = folder + "/" + name;
    struct stat st;
    // `lstat` is used so links are seen as links and not as what they point to; entries that
    // vanish between listing and `lstat` are dropped.
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      folders->push_back({name, 0});
    } else if (S_ISLNK(st.st_mode)) {
      // A link to a file is uploaded as that file; one to a folder is skipped.
      struct stat target;
      if (::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode))
        files->push_back({name, static_cast<int64_t>(target.st_size)});
      else
        TRACE_MSG(TS_WARNING, wxString::Format("Skipped the link %s: links to folders are not "
                                               "followed.",
                                               wxString::FromUTF8(path)));
    } else if (S_ISREG(st.st_mode)) {
      // Other kinds of entry, such as devices, pipes and sockets, match no branch and are ignored.
      files->push_back({name, static_cast<int64_t>(st.st_size)});
    }
  }
  ::closedir(dir);
  return true;
}

}  // namespace

void ftpWorkerCmdPutFolder::FailLocal(const wxString& path) {
  TRACE_MSG(TS_ERROR, wxString::Format("Cannot read the local folder %s.", path));
  result = CURLE_READ_ERROR;
  job->message = path + ": " + FtpWorkerEngine::ErrorMessage(CURLE_READ_ERROR);
}

bool ftpWorkerCmdPutFolder::Exec() {
  // Without an engine, no child upload jobs could be queued.
  if (!m_engine) {
    result = -1;
    return false;
  }
  if (!CheckRemoteName()) return false;
  // Nothing is made on the server for a local folder that is not there.
  struct stat st;
  std::string top = Utf8(job->localPath);
  // An empty path, a path that does not exist, or a file in place of a folder all fail the job
  // before anything is made remotely.
  if (top.empty() || ::stat(top.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    FailLocal(job->localPath);
    return false;
  }
  {
    // Scoped so the nested command's destructor runs its `Cleanup` on the shared `curlInfo` before
    // the walk uses it.
    ftpWorkerCmdMkd mkd(curlInfo);
    bool made = mkd.Init(job, mustEnd, thread, m_agent) && mkd.Exec();
    if (!made) {
      // A zero code from a failed Mkd becomes -1, so the failure is never read as success.
      result = mkd.Result() != 0 ? mkd.Result() : -1;
      return false;
    }
  }
  job->SetRemoteDir(job->remoteUrl + job->remoteName);
  if (!PutContent(wxString())) return false;
  result = 0;
  return true;
}

bool ftpWorkerCmdPutFolder::PutContent(const wxString& relativePath) {
  // For example, a local path "/home/u/docs" with relativePath "a/b" gives "/home/u/docs/a/b".
  wxString localFolder = relativePath.empty() ? job->localPath : job->localPath + "/" + relativePath;
  std::vector<LocalItem> folders, files;
  if (!ListLocal(Utf8(localFolder), (job->options & FTP_OPT_SHOW_HIDDEN) != 0, &folders, &files)) {
    FailLocal(localFolder);
    return false;
  }
  wxString levelUrl = relativePath.empty() ? job->remoteUrl : job->remoteUrl + relativePath;
  for (const LocalItem& folder : folders) {
    // Folders advance `bytesTransferred`, files advance `bytesDone`; each counts one unit.
    job->bytesTransferred += 1;
    if (!ProgressUpdateNotifier()) {
      result = CURLE_ABORTED_BY_CALLBACK;
      return false;
    }
    wxString name = wxString::FromUTF8(folder.name);
    {
      ftpWorkerMsg subfolder(*job);
      subfolder.SetRemoteDir(levelUrl);
      subfolder.remoteName = name;
      // Each subfolder is made through a copy of the job aimed at the current remote level, so the
      // job itself keeps its own remote folder.
      ftpWorkerCmdMkd mkd(curlInfo);
      // A folder that cannot be made does not stop the walk: its files
      // fail one by one in their own jobs.
      if (mkd.Init(&subfolder, mustEnd, thread, m_agent)) mkd.Exec();
    }
    // Depth first: a subfolder's whole tree is walked before the files of this level are queued.
    if (!PutContent(relativePath.empty() ? name : relativePath + "/" + name)) return false;
  }
  for (const LocalItem& file : files) {
    job->bytesDone += 1;
    if (!ProgressUpdateNotifier()) {
      result = CURLE_ABORTED_BY_CALLBACK;
      return false;
    }
    // Each file is queued as a copy of the folder job with its type, paths and size replaced. Its
    // size is known in advance, and the job starts out waiting.
    ftpWorkerMsg* child = new ftpWorkerMsg(*job);
    child->type = FTP_JOB_PUT;
    child->localPath = localFolder + "/" + wxString::FromUTF8(file.name);
    child->SetRemoteDir(levelUrl);
    child->remoteName = wxString::FromUTF8(file.name);
    child->fileSize = file.size;
    child->SetStateSilently(JOB_WAITING);
    m_engine->AddJob(child, true, false);
  }
  // True means only that the walk finished; the queued uploads succeed or fail on their own later.
  return true;
}
