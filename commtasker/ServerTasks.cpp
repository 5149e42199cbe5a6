/*
 * Implements the server tasks. Each task turns a request into one or more ftpWorkerMsg jobs for
 * the FtpWorkerEngine and, as jobs finish, turns their results into TaskResultItems and
 * notifications. ServerTaskBase holds the shared steps: creating a job, submitting a single job,
 * failing at start, copying the current job under the job lock, and adding up the bytes of many
 * jobs. The many-job tasks keep the job sets activeJobs and finishedJobs, which BulkProgress and
 * UpdateProgress read. The zip task gives all of its jobs one shared MyStreamObject and finishes
 * or discards it once the task's state passes JOB_TRANSFERRING.
 */
#include "ServerTasks.h"

#include "CommTasker.h"
#include "MyStreamObject.h"
#include "CloudTasks.h"

#include "ftpworker/FtpWorkerEngine.h"
#include "ftpworker/FtpWorkerMessages.h"
#include "ftpworker/ftpUrlText.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <mutex>

namespace {

const char kLinkText[] =
    "Downloading of symbolic links is not supported. Navigate to the folder that the link is pointing to "
    "and download from there.";
const char kFolderText[] =
    "Downloading of folders is not yet supported. Navigate to the folder and download from there.";

// Trailing slashes are trimmed, but a lone "/" is kept: "a/b/" gives "b", "/" gives "/", and
// "name" gives "name".
wxString AfterLastSlash(const wxString& path) {
  wxString trimmed = path;
  while (trimmed.length() > 1 && trimmed.EndsWith("/")) trimmed.RemoveLast();
  int slash = trimmed.Find('/', true);
  return slash == wxNOT_FOUND ? trimmed : trimmed.Mid(static_cast<size_t>(slash) + 1);
}

// Trailing slashes are not trimmed: "a/b" gives "a", "a/b/" gives "a/b", and both "/b" and "b"
// give "".
wxString BeforeLastSlash(const wxString& path) {
  int slash = path.Find('/', true);
  return slash == wxNOT_FOUND ? wxString() : path.Left(static_cast<size_t>(slash));
}

// Zip writers that a running job may still use when their task goes: kept
// until the process ends rather than deleted under a worker.
std::mutex g_parkedLock;
// A function-local static, guarded by g_parkedLock. Holding the shared_ptr keeps each parked
// writer alive for the workers' raw streamTarget pointers.
std::vector<std::shared_ptr<MyStreamObject>>& Parked() {
  static std::vector<std::shared_ptr<MyStreamObject>> parked;
  return parked;
}

}  // namespace

// ------------------------------------------------------------ shared

ftpWorkerMsg* ServerTaskBase::NewJob(const ServerRecord& server, const wxString& proxy) {
  FtpWorkerEngine* engine = Engine();
  // Without an engine no job is made, and the callers treat null as the end of their job loop.
  if (!engine) return nullptr;
  return CreateJob(engine->NextJobNumber(), server, proxy);
}

bool ServerTaskBase::BulkProgress() {
  // Job bytes are summed under the engine's recursive job lock. A job whose bytesTotal is still 0
  // counts its listed fileSize. Finished jobs count in full only in READY; finished jobs in any
  // other state add nothing. For example, an active job with fileSize 1000 and 400 done plus a
  // READY job of 500 gives total 1500 and done 900.
  if (GetState() < JOB_TRANSFERRING) SetState(JOB_TRANSFERRING);
  double total = 0, done = 0;
  if (FtpWorkerEngine* engine = Engine()) {
    std::lock_guard<std::recursive_mutex> jobs(engine->JobsLock());
    for (unsigned n : activeJobs) {
      if (ftpWorkerMsg* job = engine->FindLiveJob(n)) {
        total += job->bytesTotal != 0 ? job->bytesTotal : static_cast<double>(job->fileSize);
        done += job->bytesDone;
      }
    }
    for (unsigned n : finishedJobs) {
      ftpWorkerMsg* job = engine->FindLiveJob(n);
      if (job && job->GetState() == READY) {
        double bytes = job->bytesTotal != 0 ? job->bytesTotal : static_cast<double>(job->fileSize);
        total += bytes;
        done += bytes;
      }
    }
  }
  bytesTotal = total;
  bytesDone = done;
  NotifyOutput();
  return true;
}

int ServerTaskBase::AddItem(TaskResultItem* item) {
  // Stamps the result with the job that produced it before the result is appended.
  item->jobNumber = currentJob;
  return AppendResult(item);
}

int ServerTaskBase::SubmitOneJob(CommTasker* owner, const ServerRecord& server, const wxString& proxy,
                                 const std::function<void(ftpWorkerMsg&)>& fill) {
  // tasker is set before the job is made. fill runs before SubmitJob, so the engine only ever sees
  // a complete job. The return value is the number of jobs started: 1, or 0 without an engine.
  tasker = owner;
  ftpWorkerMsg* job = NewJob(server, proxy);
  if (!job) return 0;
  fill(*job);
  SubmitJob(owner);
  return 1;
}

int ServerTaskBase::SubmitItemJob(CommTasker* owner, const ServerRecord& server, const wxString& proxy, int jobType) {
  // The item's name becomes the job's remote name, and confirm is 0.
  return SubmitOneJob(owner, server, proxy, [&](ftpWorkerMsg& job) {
    job.type = jobType;
    job.remoteName = itemName;
    job.confirm = 0;
  });
}

int ServerTaskBase::FailStart(const wxString& text) {
  // Keeps the text as resultText and as an error, marks the task failed, and reports 0 jobs
  // started.
  resultText = text;
  AddError(TASK_LEVEL_ERROR, resultText);
  SetState(JOB_FAILED);
  return 0;
}

bool ServerTaskBase::RemoteJobName(unsigned jobNumber, wxString& name) {
  // OwnsJob gives null for a job that is not this task's, and then the name stays unchanged.
  ftpWorkerMsg* job = OwnsJob(jobNumber);
  if (!job) return false;
  name = job->remoteName;
  return true;
}

ServerTaskBase::JobCopy ServerTaskBase::CopyCurrentJob() {
  JobCopy copy;
  // The fields are copied under the lock so that callers can use them after the lock is released.
  // Without a current record the copy keeps its defaults.
  auto jobs = LockJobs();
  if (ftpWorkerMsg* job = CurrentJobRecord()) {
    copy.localPath = job->localPath;
    copy.remoteName = job->remoteName;
    copy.type = job->type;
    copy.bytesTotal = job->bytesTotal;
  }
  return copy;
}

// ------------------------------------------------------------ one-job tasks

int CommTaskerDat_RDIR::Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) {
  return SubmitOneJob(owner, server, proxy, [&](ftpWorkerMsg& job) {
    job.type = FTP_JOB_RDIR;
    job.confirm = 0;
  });
}

bool CommTaskerDat_RDIR::OnJobFinished() {
  CollectJobResult();
  // files is emptied before the listing is parsed. On error, the job's message becomes the item's
  // error text.
  files.clear();
  TaskResultItem* item = new TaskResultItem(taskId);
  if (resultCode != 0) {
    item->errorCode = resultCode;
    auto jobs = LockJobs();
    if (ftpWorkerMsg* job = CurrentJobRecord()) item->errorText = job->message;
  } else {
    {
      auto jobs = LockJobs();
      ParseListing(CurrentJobRecord());
    }
    item->action = "dir";
    item->path = remoteFolder;
  }
  NotifyState(AddItem(item));
  return true;
}

int CommTaskerDat_PUTNEWDIR::Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) {
  return SubmitItemJob(owner, server, proxy, FTP_JOB_MKD);
}

bool CommTaskerDat_PUTNEWDIR::OnJobFinished() {
  CollectJobResult();
  TaskResultItem* item = new TaskResultItem(taskId);
  int conflict = 0;
  {
    auto jobs = LockJobs();
    if (ftpWorkerMsg* job = CurrentJobRecord()) {
      item->Set(job->remoteName, 0, wxDateTime::Now(), true, false, account, false);
      // conflict is copied inside the lock and acted on after it is released. An existing name
      // turns the result into a warning with state READY_WITH_WARNING.
      conflict = job->conflict;
    }
  }
  if (conflict == CONFLICT_NAME_EXISTS) {
    item->action = "warning";
    AddError(TASK_LEVEL_WARNING, _("Directory already exists."));
    SetState(READY_WITH_WARNING);
  } else {
    item->action = "add";
  }
  AddItem(item);
  NotifyState(0);
  return true;
}

int CommTaskerDat_REMOVEFILE::Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) {
  return SubmitItemJob(owner, server, proxy, FTP_JOB_DELE);
}

bool CommTaskerDat_REMOVEFILE::OnJobFinished() {
  CollectJobResult();
  // A failed delete notifies without a result item.
  if (resultCode != 0) {
    NotifyState(-1);
    return true;
  }
  TaskResultItem* item = new TaskResultItem(taskId);
  item->action = "del";
  {
    auto jobs = LockJobs();
    if (ftpWorkerMsg* job = CurrentJobRecord()) item->affectedName = job->remoteName;
  }
  AddItem(item);
  NotifyState(0);
  return true;
}

int CommTaskerDat_REMOVEDIRWITHCONTENT::Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) {
  return SubmitItemJob(owner, server, proxy, FTP_JOB_RMD_CONTENT);
}

bool CommTaskerDat_REMOVEDIRWITHCONTENT::OnJobFinished() {
  wxString name;
  int jobState = READY;
  {
    auto jobs = LockJobs();
    ftpWorkerMsg* job = CurrentJobRecord();
    if (job) {
      // The job's fields are read directly here instead of through CollectJobResult, and a failing
      // job's message becomes a task error.
      resultCode = job->curlCode;
      if (job->curlCode != 0 && !job->message.empty()) AddError(TASK_LEVEL_ERROR, job->message);
      bytesTotal = job->bytesTotal;
      bytesDone = job->bytesDone;
      name = job->remoteName;
      jobState = job->GetState();
    }
  }
  // The job moves to finishedJobs only if it was still active, so a repeated finish is not counted
  // twice.
  if (activeJobs.erase(currentJob)) finishedJobs.insert(currentJob);
  if (activeJobs.empty()) {
    // A failed removal is no success: the job's own end state decides.
    bool failed = resultCode != 0 || jobState > READY_WITH_WARNING;
    // The task's state is decided only once no jobs remain active. A job code of 0 with a job
    // state beyond READY_WITH_WARNING takes that job state; a non-zero code with an acceptable job
    // state becomes JOB_FAILED.
    SetState(failed ? (jobState > READY_WITH_WARNING ? jobState : JOB_FAILED) : READY);
  } else {
    SetState(JOB_TRANSFERRING);
  }
  TaskResultItem* item = new TaskResultItem(taskId);
  item->action = "del";
  item->affectedName = name;
  item->SetPermissions("d---------");
  NotifyState(AddItem(item));
  return true;
}

bool CommTaskerDat_REMOVEDIRWITHCONTENT::OnJobProgress() {
  {
    auto jobs = LockJobs();
    if (ftpWorkerMsg* job = CurrentJobRecord()) {
      bytesTotal = job->bytesTotal;
      bytesDone = job->bytesDone;
    }
  }
  if (GetState() < JOB_TRANSFERRING) SetState(JOB_TRANSFERRING);
  NotifyOutput();
  return true;
}

void CommTaskerDat_REMOVEDIRWITHCONTENT::UpdateProgress(int) {
  // Progress here is counted in jobs, not bytes: 3 active and 2 finished give a total of 5 with 2
  // done.
  bytesTotal = static_cast<double>(activeJobs.size() + finishedJobs.size());
  bytesDone = static_cast<double>(finishedJobs.size());
  remoteFolder.clear();
  auto jobs = LockJobs();
  if (ftpWorkerMsg* job = CurrentJobRecord()) itemName = job->remoteName;
}

bool CommTaskerDat_REMOVEDIRWITHCONTENT::GetJobStatusText(unsigned, wxString& text) {
  // Every state yields a text, possibly empty, so the method always reports success.
  switch (GetState()) {
    case JOB_PAUSED:
      text = wxString::Format(_("Paused at %d of %d"), GetJobCount(), GetFileCount());
      break;
    case JOB_RUNNING:
    case JOB_TRANSFERRING:
      text = wxString::Format(_("%d of %d"), GetJobCount(), GetFileCount());
      break;
    case JOB_WAITING:
      text = _("Waiting in queue.");
      break;
    case READY:
      text = wxString::Format(_("%d completed"), GetFileCount());
      break;
    case JOB_FAILED:
      text = _("Failed") + " (" + GetErrorText() + ")";
      break;
    case KILLED:
      text = _("Cancelled");
      break;
    case SKIPPED:
      text = _("Skipped");
      break;
    default:
      text.clear();
      break;
  }
  return true;
}

bool CommTaskerDat_REMOVEDIRWITHCONTENT::GetJobName(unsigned jobNumber, wxString& name) {
  return RemoteJobName(jobNumber, name);
}

bool CommTaskerDat_CHMOD::IsValidMode(const wxString& mode) {
  // Takes three or four octal digits: "755" and "0644" pass, "78" and "8" fail.
  if (mode.length() < 3 || mode.length() > 4) return false;
  for (wxUniChar c : mode)
    if (c < '0' || c > '7') return false;
  return true;
}

int CommTaskerDat_CHMOD::Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) {
  tasker = owner;
  // The digits go into a server command: nothing but octal digits.
  if (!IsValidMode(itemMode) || !IsSafeCommandText(itemName)) return FailStart(_("Invalid permissions or name."));
  return SubmitOneJob(owner, server, proxy, [&](ftpWorkerMsg& job) {
    job.type = FTP_JOB_CHMOD;
    // The mode digits travel in localPath, which OnJobFinished turns into permission text.
    job.localPath = itemMode;
    job.remoteName = itemName;
    job.confirm = 0;
  });
}

bool CommTaskerDat_CHMOD::OnJobFinished() {
  CollectJobResult();
  // Only a task in READY gets a result item; any other state just notifies.
  if (GetState() != READY) {
    NotifyState(-1);
    return true;
  }
  TaskResultItem* item = new TaskResultItem(taskId);
  {
    auto jobs = LockJobs();
    if (ftpWorkerMsg* job = CurrentJobRecord()) {
      item->Set(job->remoteName, 0, wxDateTime::Now(), true, false, account, false);
      item->SetPermissions(CommTaskerDat_RDIR_QVAULT::PermissionText(job->localPath, false));
    }
  }
  item->action = "chg";
  AddItem(item);
  NotifyState(0);
  return true;
}

int CommTaskerDat_RENAME::Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) {
  return SubmitOneJob(owner, server, proxy, [&](ftpWorkerMsg& job) {
    // The rename command moves the job's local path (the old name) to its
    // remote name (the new one): itemName becomes localTarget.
    job.type = FTP_JOB_RENAME;
    job.localPath = remoteFolder + itemName;
    job.remoteName = remoteFolder + localTarget;
    job.confirm = 1;
  });
}

// Both names include remoteFolder. "/a/old" renamed to "/a/new" has the same parent, so it gives
// "chg" with name "old". "/a/x" renamed to "/b/x" gives "del" with path "/b". FTP_OPT_RELIST
// parses a fresh listing instead.
bool CommTaskerDat_RENAME::OnJobFinished() {
  CollectJobResult();
  files.clear();
  if (resultCode != 0) {
    NotifyState(-1);
    return true;
  }
  TaskResultItem* item = new TaskResultItem(taskId);
  {
    auto jobs = LockJobs();
    ftpWorkerMsg* job = CurrentJobRecord();
    wxString oldName = job ? job->localPath : wxString();
    wxString newPath = job ? job->remoteName : wxString();
    if (options & FTP_OPT_RELIST) {
      ParseListing(job);
      item->action = "dir";
    } else if (BeforeLastSlash(oldName) == BeforeLastSlash(newPath)) {
      item->action = "chg";
      item->name = AfterLastSlash(oldName);
    } else {
      item->action = "del";
      item->path = BeforeLastSlash(newPath);
    }
    item->affectedName = AfterLastSlash(newPath);
  }
  AddItem(item);
  NotifyState(0);
  return true;
}

int CommTaskerDat_GET::Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) {
  return SubmitOneJob(owner, server, proxy, [&](ftpWorkerMsg& job) {
    job.type = FTP_JOB_GET;
    // Without a target name, the folder itself is the local path. An empty path makes a download
    // into a buffer, which never asks about conflicts.
    job.localPath = localTarget.empty() ? localFolder : wxFileName(localFolder, localTarget).GetFullPath();
    job.confirm = conflictMode;
    if (job.localPath.empty()) {
      job.type = FTP_JOB_GETBUF;
      job.confirm = 0;
    }
    if (job.confirm == 4 && job.type == FTP_JOB_GET) job.resumePos = -1;
    job.fileSize = fileSize;
    job.fileTime = fileTime;
  });
}

bool CommTaskerDat_GET::OnJobFinished() {
  CollectJobResult();
  NotifyState(-1);
  // No result item is made here, and unlike the other tasks this one returns false.
  return false;
}

wxString CommTaskerDat_GET::GetCaption() { return wxString::Format(" Edit %u", static_cast<unsigned>(taskId)); }

bool CommTaskerDat_GET::GetJobName(unsigned jobNumber, wxString& name) { return RemoteJobName(jobNumber, name); }

int CommTaskerDat_PUTFILE::Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) {
  return SubmitOneJob(owner, server, proxy, [&](ftpWorkerMsg& job) {
    // Without a local file, the upload comes from a buffer whose content is carried in the job's
    // message, taken from resultText.
    if (!localTarget.empty()) {
      job.type = FTP_JOB_PUT;
      job.localPath = localFolder + localTarget;
    } else {
      job.type = FTP_JOB_PUTBUF;
      job.message = resultText;
    }
    job.remoteName = itemName;
    job.confirm = 1;
  });
}

bool CommTaskerDat_PUTFILE::OnJobFinished() {
  CollectJobResult();
  TaskResultItem* item = new TaskResultItem(-1);
  {
    auto jobs = LockJobs();
    if (ftpWorkerMsg* job = CurrentJobRecord()) {
      if (job->type == FTP_JOB_PUTBUF) {
        item->action = "buffer";
        // For a buffer upload, the item's date is taken from resumePos as a time_t.
        item->date = wxDateTime(static_cast<time_t>(job->resumePos));
      } else {
        item->action = "add";
      }
      item->size = static_cast<uint64_t>(job->bytesTransferred);
    }
  }
  item->name = itemName;
  NotifyState(AddItem(item));
  // The first notification carries the new item's index; the second one follows with -1.
  NotifyState(-1);
  return true;
}

bool CommTaskerDat_PUTFILE::GetJobName(unsigned jobNumber, wxString& name) { return RemoteJobName(jobNumber, name); }

// ------------------------------------------------------------ many-job tasks

int CommTaskerDat_PUTFILES::Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) {
  tasker = owner;
  int made = 0;
  // One job per entry. The loop stops at the first job that cannot be made and returns how many
  // jobs were submitted; HTTP servers get confirm 0.
  for (FolderEntry& entry : files) {
    ftpWorkerMsg* job = NewJob(server, proxy);
    if (!job) break;
    job->confirm = server.Protocol == PROTOCOL_HTTP ? 0 : 1;
    if (entry.isFolder) {
      job->type = FTP_JOB_PUTFOLDER;
      job->remoteName = AfterLastSlash(entry.name);
    } else {
      job->type = FTP_JOB_PUT;
      job->fileSize = static_cast<int64_t>(entry.size);
      job->remoteName = AfterLastSlash(entry.name);
    }
    if (!localFolder.empty()) {
      // entry.name is rewritten to the full local path. OnJobFinished matches jobs by that
      // rewritten name, and remoteName was already taken from the original.
      entry.name = wxFileName(localFolder, entry.name).GetFullPath();
    }
    job->localPath = entry.name;
    SubmitJob(owner);
    ++made;
  }
  return made;
}

bool CommTaskerDat_PUTFILES::OnJobFinished() {
  UpdateTotals();
  const JobCopy job = CopyCurrentJob();
  bool found = false;
  // Matched against the local paths that Start wrote into files.
  for (const FolderEntry& entry : files)
    if (entry.name == job.localPath) found = true;
  if (!found) {
    // A job with no matching entry still sends the final notification.
    if (IsFinal()) NotifyState(-1);
    return true;
  }
  TaskResultItem* item = new TaskResultItem(taskId);
  item->action = "add";
  item->name = job.remoteName;
  item->size = static_cast<uint64_t>(job.bytesTotal);
  item->path = itemName;
  if (job.type == FTP_JOB_PUTFOLDER) item->SetPermissions("d---------");
  NotifyState(AddItem(item));
  if (IsFinal()) NotifyState(-1);
  return true;
}

bool CommTaskerDat_PUTFILES::GetJobName(unsigned jobNumber, wxString& name) { return RemoteJobName(jobNumber, name); }

bool CommTaskerDat_GETFILES::LocalPathFor(const wxString& folder, const wxString& subFolder, const wxString& name,
                                          wxString* path) {
  // Both the name and the subfolder must pass IsSafeEntryName. The subfolder is added as a single
  // directory, so folder "/dl", subfolder "x" and name "a.txt" give "/dl/x/a.txt".
  if (!IsSafeEntryName(name)) return false;
  wxFileName local = wxFileName::DirName(folder);
  if (!subFolder.empty()) {
    if (!IsSafeEntryName(subFolder)) return false;
    local.AppendDir(subFolder);
  }
  local.SetFullName(name);
  *path = local.GetFullPath();
  return true;
}

int CommTaskerDat_GETFILES::Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) {
  tasker = owner;
  int made = 0;
  for (const FolderEntry& entry : files) {
    // A link entry stops Start with an error on the spot.
    if (entry.isLink) {
      return FailStart(_(kLinkText));
    }
    wxString name = AfterLastSlash(entry.name);
    wxString local;
    if (!localFolder.empty()) {
      wxString sub = localTarget;
      // Slashes are stripped, so a target of "a/b" becomes the single folder "ab".
      sub.Replace("/", "");
      // A name from a listing never leaves the chosen folder.
      if (!LocalPathFor(localFolder, sub, name, &local)) {
        return FailStart(_("Refused an unsafe file name from the server: ") + entry.name);
      }
    } else {
      local = entry.name;
    }
    ftpWorkerMsg* job = NewJob(server, proxy);
    if (!job) break;
    if (entry.isFolder) {
      job->type = FTP_JOB_GETFOLDER;
      job->confirm = 0;
      job->remoteName = name;
      wxString parents = BeforeLastSlash(entry.name);
      // A nested folder entry appends its parents to the job's remote URL, so the job is rooted at
      // the folder's parent.
      if (!parents.empty()) job->remoteUrl += parents + "/";
    } else {
      job->type = FTP_JOB_GET;
      job->confirm = server.Protocol == PROTOCOL_HTTP ? 0 : 1;
      job->fileSize = static_cast<int64_t>(entry.size);
      job->remoteName = name;
    }
    job->localPath = local;
    SubmitJob(owner);
    ++made;
  }
  return made;
}

int CommTaskerDat_GETBUFFERS::Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) {
  tasker = owner;
  int made = 0;
  for (const FolderEntry& entry : files) {
    // Buffers are made for files only; folders and links fail the task.
    if (entry.isFolder || entry.isLink) {
      return FailStart(entry.isLink ? _(kLinkText) : _(kFolderText));
    }
    ftpWorkerMsg* job = NewJob(server, proxy);
    if (!job) break;
    job->type = FTP_JOB_GETBUF;
    job->confirm = server.Protocol == PROTOCOL_HTTP ? 0 : 1;
    job->fileSize = static_cast<int64_t>(entry.size);
    job->remoteName = AfterLastSlash(entry.name);
    // An entry's spare flag asks for the raw bytes.
    if (entry.spare) job->options |= FTP_OPT_RAW_BYTES;
    SubmitJob(owner);
    ++made;
  }
  return made;
}

bool CommTaskerDat_GETFILES::OnJobQueued() {
  TrackJob(currentJob);
  return true;
}

bool CommTaskerDat_GETFILES::OnJobFinished() {
  UpdateTotals();
  const JobCopy job = CopyCurrentJob();
  bool found = false;
  for (const FolderEntry& entry : files)
    if (AfterLastSlash(entry.name) == job.remoteName || entry.name == job.remoteName) found = true;
  if (!found) {
    if (IsFinal()) NotifyState(-1);
    return true;
  }
  TaskResultItem* item = new TaskResultItem(taskId);
  item->action = "add";
  item->name = job.remoteName;
  if (job.type == FTP_JOB_GETFOLDER)
    item->SetPermissions("d---------");
  else
    item->size = static_cast<uint64_t>(job.bytesTotal);
  item->path = BeforeLastSlash(job.localPath);
  NotifyState(AddItem(item));
  if (IsFinal()) NotifyState(-1);
  return true;
}

bool CommTaskerDat_GETFILES::GetJobName(unsigned jobNumber, wxString& name) {
  ftpWorkerMsg* job = OwnsJob(jobNumber);
  if (!job) return false;
  // A buffer job has no local file, so it shows the remote name; other jobs show their local file
  // name.
  name = job->type == FTP_JOB_GETBUF ? job->remoteName : AfterLastSlash(job->localPath);
  return true;
}

// ------------------------------------------------------------ zip

CommTaskerDat_ZIP::CommTaskerDat_ZIP(wxEvtHandler* h, void* d) : ServerTaskBase(TASK_ZIP, h, d) {}

// The jobs are removed first. If the engine still holds one as deferred, a worker may be inside
// the writer, so the writer is parked instead of released. Otherwise an unfinished writer is
// discarded explicitly, because MyStreamObject's destructor would finish it and replace the
// target.
CommTaskerDat_ZIP::~CommTaskerDat_ZIP() {
  if (!m_stream) return;
  // A worker may still be inside the writer: then the writer stays.
  bool busy = false;
  if (FtpWorkerEngine* engine = Engine()) {
    for (unsigned n : trackedJobs) {
      engine->RemoveJob(n, false, false);
      bool deferred = false;
      if (engine->FindJob(n, &deferred) && deferred) busy = true;
    }
    trackedJobs.clear();
  }
  if (busy) {
    std::lock_guard<std::mutex> guard(g_parkedLock);
    Parked().push_back(m_stream);
    return;
  }
  if (!m_finished) m_stream->Discard();
}

int CommTaskerDat_ZIP::Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) {
  tasker = owner;
  wxString target = localTarget.empty() ? localFolder : wxFileName(localFolder, localTarget).GetFullPath();
  // A writer that failed to open ends the task with an error and 0 jobs started.
  m_stream = std::make_shared<MyStreamObject>(target);
  if (!m_stream->IsOpen()) {
    return FailStart(_("The zip file could not be created: ") + target);
  }
  SetState(JOB_RUNNING);
  bool baseSet = false;
  for (const FolderEntry& entry : files) {
    ftpWorkerMsg* job = NewJob(server, proxy);
    if (!job) break;
    if (!baseSet) {
      // The first job's remote URL becomes the base folder, and every entry name is cut by its
      // length.
      m_stream->SetBaseFolder(job->remoteUrl);
      baseSet = true;
    }
    if (entry.isFolder) {
      job->type = FTP_JOB_GETFOLDERZIP;
      job->remoteName = entry.name;
    } else {
      job->type = FTP_JOB_GETZIP;
      job->fileSize = static_cast<int64_t>(entry.size);
      job->remoteName = AfterLastSlash(entry.name);
    }
    job->confirm = 0;
    // The jobs hold only a raw pointer; m_stream, or the parked list, keeps the writer alive.
    job->streamTarget = m_stream.get();
    SubmitJob(owner);
  }
  // The engine's job count is returned, not a count kept by this loop.
  return GetJobCount();
}

bool CommTaskerDat_ZIP::OnJobQueued() {
  TrackJob(currentJob);
  return true;
}

bool CommTaskerDat_ZIP::OnJobStarted() {
  // The first job to start notifies and moves the task from JOB_RUNNING to JOB_TRANSFERRING; later
  // starts change nothing.
  if (GetState() == JOB_RUNNING) {
    NotifyState(-1);
    SetState(JOB_TRANSFERRING);
  }
  return true;
}

int CommTaskerDat_ZIP::Cancel(unsigned jobNumber) { return CommTaskerDat::Cancel(jobNumber); }

bool CommTaskerDat_ZIP::OnJobFinished() {
  UpdateTotals();
  // Acts once the task's state has moved beyond JOB_TRANSFERRING, and only once, thanks to
  // m_finished. READY or a warning finishes the archive, and a failed Finish turns the task into
  // JOB_FAILED. Any other end discards the archive so the old target stays.
  if (GetState() > JOB_TRANSFERRING && m_stream && !m_finished) {
    m_finished = true;
    std::string error;
    if (GetState() <= READY_WITH_WARNING) {
      if (!m_stream->Finish(&error)) {
        AddError(TASK_LEVEL_ERROR, wxString::FromUTF8(error.c_str()));
        SetState(JOB_FAILED);
      }
    } else {
      m_stream->Discard();
    }
  }
  NotifyState(-1);
  return true;
}

wxString CommTaskerDat_ZIP::GetCaption() { return wxString::Format(" Zip %u", static_cast<unsigned>(taskId)); }

bool CommTaskerDat_ZIP::GetJobName(unsigned jobNumber, wxString& name) { return RemoteJobName(jobNumber, name); }
