/*
 * Cloud tasks that the CommTasker runs on a QVaultLib session: listing, uploads, single and
 * multiple downloads, folder creation, rename and delete. Each Start finds the session by server
 * id, checks its state and starts one request or transaction. It returns nonzero when something
 * was started, or 0 with an error recorded. Each task's OnJobFinished later reads the session's
 * answer from sessionText, sessionValue and resultCode, turns it into TaskResultItem records and
 * sets the final state. QVaultTaskBase derives the shared progress, speed and job counts from the
 * session's QVaultProgress.
 */
#include "CloudTasks.h"

#include "CommTasker.h"

#include "cloud/QVaultLib.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "text/Utf8Text.h"
#include "ftpworker/FtpWorkerEngine.h"
#include "ftpworker/FtpWorkerMessages.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <chrono>
#include <climits>
#include <regex>

namespace {

// Wall-clock milliseconds since the epoch, so the measured speed follows any clock change.
int64_t WallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Whole seconds of a millisecond time; -1 for a time out of range.
int64_t Seconds(int64_t ms) {
  int64_t s = ms / 1000;
  // Example: 5999 ms gives 5, and -1 ms gives -1 rather than 0.
  return (s < 0 || s > 2147483646) ? -1 : s;
}

// The first folder of a path ("a/b" -> "a", "a" -> "a").
wxString FirstFolder(const wxString& path) {
  int slash = path.Find('/');
  return slash == wxNOT_FOUND ? path : path.Left(static_cast<size_t>(slash));
}

// The path without its first folder ("a/b" -> "b", "a" -> "").
wxString DropFirstFolder(const wxString& path) {
  int slash = path.Find('/');
  return slash == wxNOT_FOUND ? wxString() : path.Mid(static_cast<size_t>(slash) + 1);
}

wxString FileNamePart(const wxString& path) { return wxFileName(path).GetFullName(); }

const char kNoPath[] = "The requested path doesn't exist on the server.";

}  // namespace

// ------------------------------------------------------------ shared

QVaultLib* QVaultTaskBase::Session() { return tasker ? tasker->ExistingSession() : nullptr; }

// Turns a session result into a Start return: a job number of 0 or more gives 1. A negative code
// records TASK_ERR_REFUSED and its text, and gives 0.
int QVaultTaskBase::RequestStarted(int result) {
  if (result >= 0) return 1;
  resultCode = TASK_ERR_REFUSED;
  AddError(TASK_LEVEL_ERROR, QVaultLib::GetErrorText(result));
  return 0;
}

int QVaultTaskBase::Cancel(unsigned) {
  QVaultLib* session = Session();
  if (!session) return 0;
  // Task types up to TASK_PUTBUF also close the session's transaction for this task id, aborting
  // when the tasker says so. Other types are only marked killed.
  if (type <= TASK_PUTBUF) session->CloseTransaction(tasker->AbortOnCancel(), taskId);
  SetState(KILLED);
  return 1;
}

bool QVaultTaskBase::OnJobQueued() {
  // The job is registered before the counters are refreshed, so the first progress already counts
  // it.
  TrackJob(currentJob);
  UpdateProgress(0);
  return true;
}

bool QVaultTaskBase::OnJobProgress() {
  UpdateProgress(0);
  // The state only moves forward to transferring, never back from a later state.
  if (GetState() < JOB_TRANSFERRING) SetState(JOB_TRANSFERRING);
  NotifyOutput();
  return true;
}

void QVaultTaskBase::TrackJob(unsigned jobNumber) {
  FtpWorkerEngine* engine = Engine();
  if (!engine) return;
  {
    // The engine's jobs lock is held only for the lookup. Only live jobs flagged as cloud
    // downloads are passed on to the base tracking.
    std::lock_guard<std::recursive_mutex> jobs(engine->JobsLock());
    ftpWorkerMsg* job = engine->FindLiveJob(jobNumber);
    if (!job || !(job->options & FTP_OPT_CLOUD_DOWNLOAD)) return;
  }
  CommTaskerDat::TrackJob(jobNumber);
}

// Kind 0 only copies the counters. Kind 1 restarts the timer and speed. Kind 2 computes the speed
// once more and clears startTime, so GetSpeed keeps returning that value. Example: a fileCount of
// 5 with 2 files left gives filesDone 3, and more left than counted clamps to 0.
void QVaultTaskBase::UpdateProgress(int kind) {
  QVaultLib* session = Session();
  if (!session) return;
  QVaultProgress progress = session->GetProgress();
  bytesDone = static_cast<double>(progress.bytesDone);
  bytesTotal = static_cast<double>(progress.bytesTotal);
  filesDone = static_cast<unsigned>(std::max(0, progress.fileCount - progress.filesLeft));
  if (kind == 1) {
    startTime = WallMs();
    speed = 0;
  } else if (kind == 2) {
    GetSpeed();
    startTime = 0;
  }
}

// Bytes per second over whole seconds. Example: 3000000 bytes done 4 s after the start gives
// 750000. With no start time the last speed is returned.
double QVaultTaskBase::GetSpeed() {
  int64_t start = Seconds(startTime);
  int64_t now = Seconds(WallMs());
  if (start == 0 || startTime == 0) return speed;
  // Within the first second no rate is known yet: the last one stays.
  if (now > start) speed = bytesDone / static_cast<double>(now - start);
  return speed;
}

int QVaultTaskBase::GetJobCount() {
  QVaultLib* session = Session();
  return session ? session->GetProgress().fileCount : 0;
}

int QVaultTaskBase::GetFinishedJobCount() {
  // The larger of the finished-job count and the session's file count, so progress shows even when
  // fewer jobs were recorded.
  return std::max(static_cast<int>(finishedJobs.size()), static_cast<int>(filesDone));
}

int QVaultTaskBase::GetFileCount() {
  return std::max(static_cast<int>(trackedJobs.size()), static_cast<int>(filesDone));
}

wxString QVaultTaskBase::GetErrorText() {
  if (resultCode == TASK_ERR_NO_CONNECTION)
    return _(
        "The program failed to connect to your Q-Vault account. Please verify the user name and "
        "password that you have entered. Click on the link below if you forgot your password.");
  return CommTaskerDat::GetErrorText();
}

// ------------------------------------------------------------ listing

int CommTaskerDat_RDIR_QVAULT::Start(CommTasker* owner, const ServerRecord& server, const wxString&) {
  // Trims the stored user and password, then chooses a request. A sign-in is sent when the session
  // is disconnected, connecting or uploading, or holds other credentials. Without an account and
  // at the root ("" or "/"), the account list is requested. Otherwise the folder is listed.
  tasker = owner;
  QVaultLib* session = owner->GetQvaultSession(server.IDServer);
  if (!session) return 0;
  // Trimmed as the session's sign-in keeps them: a stored blank must not
  // look like another account.
  wxString user = FromUtf8(server.ServerUser);
  user.Trim(true).Trim(false);
  wxString password = FromUtf8(server.Password());
  password.Trim(true).Trim(false);
  int state = session->GetState();
  bool login = state == QVS_DISCONNECTED || state == QVS_CONNECTING || state == QVS_UPLOADING ||
               session->GetUserName() != user || session->GetPassword() != password;
  int result;
  if (login)
    result = session->Login(user, password, FromUtf8(server.Url), "basic", taskId);
  else if (account < 0 && remoteFolder.length() < 2)
    result = session->GetUserInfo(taskId);
  else
    result = session->ListFolder(remoteFolder, account, taskId);
  // An unknown account falls back to the account list at the root, with a note that the path is
  // missing; this still counts as started.
  if (result == QV_ERR_NO_ACCOUNT) {
    session->GetUserInfo(taskId);
    remoteFolder = "/";
    itemName.clear();
    AddError(TASK_LEVEL_NOTE, _(kNoPath));
    return 1;
  }
  if (result >= 0) return 1;
  resultCode = TASK_ERR_REFUSED;
  AddError(TASK_LEVEL_WARNING, QVaultLib::GetErrorText(result));
  return 0;
}

bool CommTaskerDat_RDIR_QVAULT::OnJobFinished() {
  // Right after a sign-in, the wanted folder is listed now with account -1. An unknown account
  // falls back to the account list, and the note is added only if the folder was not the root
  // already.
  if (sessionValue == QVS_SIGNED_IN && !remoteFolder.empty()) {
    QVaultLib* session = Session();
    if (session && session->ListFolder(remoteFolder, -1, taskId) == QV_ERR_NO_ACCOUNT) {
      session->GetUserInfo(taskId);
      if (remoteFolder != "/") {
        remoteFolder = "/";
        itemName.clear();
        AddError(TASK_LEVEL_NOTE, _(kNoPath));
      }
    }
    return false;
  }
  if (errorLevel == TASK_LEVEL_ERROR || sessionValue < 0 || resultCode == 4) {
    SetState(JOB_FAILED);
    NotifyState(-1);
    return false;
  }
  CollectJobResult();
  if (GetState() < READY) {
    // The session reported the request as answered, but the job record is
    // gone: its reply is the text that came with the report.
    if (resultText.empty()) resultText = sessionText;
    SetState(READY);
  }
  // The entries are rebuilt from the reply only when resultCode is 0, but a "dir" record for the
  // folder is appended either way.
  files.clear();
  if (resultCode == 0) ParseListing(nullptr);
  TaskResultItem* item = new TaskResultItem(taskId);
  item->action = "dir";
  item->jobNumber = currentJob;
  item->account = account;
  item->path = remoteFolder;
  NotifyState(AppendResult(item));
  return false;
}

// Example: "75" pads to "075" and gives "d---rwxr-x" for a folder. "7a5" reads as "705", and
// "0755" keeps its last three digits, giving "-rwxr-xr-x" for a file.
wxString CommTaskerDat_RDIR_QVAULT::PermissionText(const wxString& digitsIn, bool folder) {
  // Only the digits count; fewer than three are padded with "0" in front.
  wxString digits;
  for (wxUniChar c : digitsIn) digits += (c >= '0' && c <= '9') ? c : wxUniChar('0');
  while (digits.length() < 3) digits = "0" + digits;
  digits = digits.Right(3);
  wxString text = folder ? "d" : "-";
  for (wxUniChar c : digits) {
    int value = static_cast<int>(c.GetValue() - '0');
    text += (value & 4) ? "r" : "-";
    text += (value & 2) ? "w" : "-";
    text += (value & 1) ? "x" : "-";
  }
  return text;
}

void CommTaskerDat_RDIR_QVAULT::ParseListing(ftpWorkerMsg*) {
  // Nothing is parsed for an empty text or a disconnected session. A reply that is not an object
  // sets TASK_ERR_BAD_REPLY with a text.
  if (sessionText.empty() || sessionValue == QVS_DISCONNECTED) return;
  Json::Value reply = ParseJson(Utf8(sessionText));
  if (!reply.isObject()) {
    resultText = _("Q-Vault returned a messages that can not be processed.");
    resultCode = TASK_ERR_BAD_REPLY;
    return;
  }
  int id = json::GetInt(reply, "message_id", 0);
  // message_id may arrive as a number or as a numeric string. Ids other than the two handled below
  // leave files empty.
  if (json::HasString(reply, "message_id")) id = std::atoi(json::GetString(reply, "message_id").c_str());
  if (id == 100101) {
    for (const Json::Value& element : json::GetArray(reply, "qvault_accounts")) {
      if (!element.isObject()) continue;
      FolderEntry entry;
      int64_t quota = json::GetInt64(element, "quota", 0);
      // An account entry takes the slug as its name and the quota as its size, with negatives
      // giving 0. The created_on seconds become milliseconds for the date, and the entry carries
      // the account id.
      entry.Set(FromUtf8(json::GetString(element, "slug")), quota > 0 ? static_cast<uint64_t>(quota) : 0,
                wxDateTime(wxLongLong(json::GetInt64(element, "created_on", 0) * 1000)), false, false,
                json::GetInt(element, "id", -1), true);
      files.push_back(entry);
    }
  } else if (id == 600100) {
    // A qvault_account in the reply replaces the task's account for these entries and for the
    // "dir" record.
    if (json::HasMember(reply, "qvault_account")) account = json::GetInt(reply, "qvault_account", account);
    for (const Json::Value& element : json::GetArray(reply, "files")) {
      if (!element.isObject()) continue;
      wxString name = FromUtf8(json::GetString(element, "name"));
      if (name == "." || name == "..") continue;
      FolderEntry entry;
      int64_t bytes = json::GetInt64(element, "size", 0);
      entry.Set(name, bytes > 0 ? static_cast<uint64_t>(bytes) : 0,
                wxDateTime(wxLongLong(json::GetInt64(element, "mtime", 0) * 1000)), false, false, account, false);
      const Json::Value& permissions = json::Member(element, "permissions");
      wxString digits;
      // Permissions come as text such as "755" or as an integer 755. Both end up as digits for
      // PermissionText, and anything else gives "000".
      if (permissions.isString())
        digits = FromUtf8(permissions.asString());
      else if (permissions.isIntegral())
        digits = wxString::Format("%lld", static_cast<long long>(permissions.asInt64()));
      entry.SetPermissions(PermissionText(digits, json::GetString(element, "type") == "dir"));
      files.push_back(entry);
    }
  }
}

// ------------------------------------------------------------ uploads

wxString CommTaskerDat_PUTFILES_QVAULT::RelativePath(const wxString& remote, const wxString& itemPath) {
  // Drops the leading "/" of both paths and the first folder of the remote path, then strips their
  // shared leading folders. Example: remote "/acct/docs/" with item "/docs/sub/a.txt" gives
  // "sub/a.txt".
  wxString r = DropFirstFolder(remote.Mid(1));
  wxString p = itemPath.Mid(1);
  while (!r.empty() && !p.empty() && FirstFolder(r) == FirstFolder(p)) {
    r = DropFirstFolder(r);
    p = DropFirstFolder(p);
  }
  return p;
}

bool CommTaskerDat_PUTFILES_QVAULT::CheckSession(QVaultLib* session) {
  int state = session ? session->GetState() : QVS_DISCONNECTED;
  // The transaction would refuse these states too. The check here records the task's own warning
  // and TASK_ERR_NOT_READY.
  if (!session || state == QVS_DISCONNECTED || state == QVS_CONNECTING) {
    AddError(TASK_LEVEL_WARNING, _("The Q-Vault system is not initialized."));
    resultCode = TASK_ERR_NOT_READY;
    return false;
  }
  if (state == QVS_UPLOADING) {
    AddError(TASK_LEVEL_WARNING, _("A Transaction is in progress, wait or cancel it."));
    resultCode = TASK_ERR_NOT_READY;
    return false;
  }
  return true;
}

int CommTaskerDat_PUTFILES_QVAULT::Start(CommTasker* owner, const ServerRecord& server, const wxString&) {
  tasker = owner;
  QVaultLib* session = owner->GetQvaultSession(server.IDServer);
  if (!CheckSession(session)) return 0;
  TransferRequest request;
  request.AccountId = account;
  request.Flags = (options & TASK_OPT_KEEP_DUPLICATES) ? TRF_KEEP_DUPLICATES : 0;
  // Kind 3 takes the file names as one tab-separated text, each followed by a tab, e.g.
  // "a.txt\tb.txt\t".
  request.SourceKind = 3;
  request.SourcesAbsolute = (options & TASK_OPT_ABSOLUTE_NAMES) != 0;
  request.LocalFolder = localFolder;
  request.RemotePath = remoteFolder;
  request.TaskId = taskId;
  for (const FolderEntry& entry : files) request.Sources += entry.name + "\t";
  int result = session->StartTransaction(request);
  if (result < 0) {
    resultCode = result;
    AddError(TASK_LEVEL_ERROR, QVaultLib::GetErrorText(result));
    return 0;
  }
  return static_cast<int>(files.size());
}

int CommTaskerDat_PUTFILE_QVAULT::Start(CommTasker* owner, const ServerRecord& server, const wxString&) {
  tasker = owner;
  QVaultLib* session = owner->GetQvaultSession(server.IDServer);
  if (!CheckSession(session)) return 0;
  TransferRequest request;
  request.AccountId = account;
  request.Flags = (options & FTP_OPT_UTF8) ? TRF_UTF8_TEXT : 0;
  request.TaskId = taskId;
  // With a local folder this sends the file named by localTarget (kind 2). Otherwise it sends the
  // text held in resultText as a buffer (kind 4), and the remote path then includes the item name.
  if (!localFolder.empty()) {
    request.SourceKind = 2;
    request.LocalFolder = localFolder;
    request.Sources = localTarget;
    request.RemotePath = remoteFolder;
  } else {
    request.SourceKind = 4;
    request.Sources = resultText;
    request.RemotePath = remoteFolder + itemName;
  }
  int result = session->StartTransaction(request);
  if (result < 0) {
    resultCode = result;
    AddError(TASK_LEVEL_WARNING, QVaultLib::GetErrorText(result));
    return 0;
  }
  return static_cast<int>(files.size());
}

bool CommTaskerDat_PUTFILES_QVAULT::TakeTransactionReply() {
  std::unique_ptr<TaskResultItem> item;
  // A session text that parses as a result record is the report of one file. Any other text means
  // the transaction itself ended, with resultCode telling how.
  if (!sessionText.empty()) {
    item.reset(new TaskResultItem(taskId));
    if (item->FromJson(sessionText))
      item->path = RelativePath(remoteFolder, item->path);
    else
      item.reset();
  }
  if (item) {
    if (!item->uploadedName.empty()) {
      // The record's source path plus name is matched against the full local names in files, and
      // the first match keeps the name it was uploaded under.
      wxFileName full(item->sourcePath, item->name);
      for (FolderEntry& entry : files) {
        if (entry.name == full.GetFullPath()) {
          entry.extra = item->uploadedName;
          break;
        }
      }
    }
    item->jobNumber = currentJob;
    if (item->errorCode != 0) AddError(TASK_LEVEL_ERROR, item->errorText);
    // erase returns a count, so each job moves to the finished set once only.
    if (activeJobs.erase(currentJob)) finishedJobs.insert(currentJob);
    NotifyState(AppendResult(item.release()));
    return false;
  }
  // The end of the transaction, by the code of its last notification.
  switch (resultCode) {
    case QV_RESULT_OK:
      // A clean result with no warning or error level leaves the state unchanged.
      if (errorLevel == TASK_LEVEL_WARNING)
        SetState(READY_WITH_WARNING);
      else if (errorLevel >= TASK_LEVEL_ERROR)
        SetState(JOB_FAILED);
      break;
    case QV_RESULT_CLOSED:
      // The state only moves up, so an earlier failure is not overwritten by READY.
      if (GetState() < READY) SetState(READY);
      break;
    case QV_RESULT_WARNING:
      SetState(READY_WITH_WARNING);
      AddError(TASK_LEVEL_WARNING, sessionText);
      break;
    case QV_RESULT_FAILED:
    case QV_RESULT_REFUSED:
      AddError(TASK_LEVEL_ERROR, sessionText);
      SetState(JOB_FAILED);
      break;
    default:  // a code no transaction ends with
      SetState(JOB_FAILED);
      break;
  }
  NotifyState(-1);
  return false;
}

bool CommTaskerDat_PUTFILES_QVAULT::OnJobFinished() { return TakeTransactionReply(); }

bool CommTaskerDat_PUTFILES_QVAULT::GetJobName(unsigned jobNumber, wxString& name) {
  ftpWorkerMsg* job = OwnsJob(jobNumber);
  if (!job) {
    name = _("Job is not part of this task.");
    return false;
  }
  name = FileNamePart(job->localPath);
  return true;
}

wxString CommTaskerDat_PUTFILES_QVAULT::GetDescription() {
  if (files.size() == 1) return FileNamePart(files.front().name);
  return _("Batch Job");
}

// ------------------------------------------------------------ downloads

bool CommTaskerDat_GET_QVAULT::CanStart() {
  // Needs an item name, a remote folder and a server id. localFolder and localTarget must be both
  // set or both empty.
  return !itemName.empty() && !remoteFolder.empty() && localFolder.empty() == localTarget.empty() && serverId >= 0;
}

int CommTaskerDat_GET_QVAULT::Start(CommTasker* owner, const ServerRecord& server, const wxString&) {
  tasker = owner;
  QVaultLib* session = owner->GetQvaultSession(server.IDServer);
  if (!session || !IsReady(session->GetState())) return 0;
  TransferRequest request;
  request.AccountId = account;
  // For a download, LocalFolder holds the remote folder and RemotePath the local one. A
  // conflictMode of 0 adds the sync flag.
  request.Flags = conflictMode != 0 ? TRF_DOWNLOAD : (TRF_DOWNLOAD | TRF_SYNC);
  request.SourceKind = 2;
  request.Sources = itemName;
  request.LocalFolder = remoteFolder;
  request.RemotePath = localFolder;
  request.TaskId = taskId;
  int result = session->StartTransaction(request);
  if (result < 0) {
    resultCode = result;
    AddError(TASK_LEVEL_ERROR, QVaultLib::GetErrorText(result));
    return 0;
  }
  if (FtpWorkerEngine* engine = Engine()) {
    {
      std::lock_guard<std::recursive_mutex> jobs(engine->JobsLock());
      // Kind 2 returns GetFile's job number, so the task sets that job's expected size and tracks
      // it directly.
      if (ftpWorkerMsg* job = engine->FindLiveJob(static_cast<unsigned>(result))) job->fileSize = fileSize;
    }
    TrackJob(static_cast<unsigned>(result));
  }
  return 1;
}

bool CommTaskerDat_GET_QVAULT::OnJobFinished() {
  CollectJobResult();
  NotifyState(-1);
  return false;
}

wxString CommTaskerDat_GET_QVAULT::GetCaption() { return wxString::Format(" Edit %u", static_cast<unsigned>(taskId)); }

wxString CommTaskerDat_GET_QVAULT::GetDescription() { return "Q-Vault:/" + remoteFolder; }

bool CommTaskerDat_GET_QVAULT::GetJobName(unsigned jobNumber, wxString& name) {
  ftpWorkerMsg* job = OwnsJob(jobNumber);
  if (!job) {
    name = _("Job is not part of this task.");
    return false;
  }
  name = job->remoteName;
  return true;
}

// Builds {"files":[...]} with name, an empty destination, type and size per entry, trailing
// newlines trimmed. In buffer mode, folders are skipped, the type is "buffer" and spare entries
// get mode "binary".
wxString CommTaskerDat_GETFILES_QVAULT::BuildSources(bool buffers) const {
  // Written by the JSON writer: a name with quotes or backslashes stays one
  // string and cannot add members of its own.
  Json::Value list(Json::arrayValue);
  for (const FolderEntry& entry : files) {
    if (buffers && entry.isFolder) continue;
    Json::Value item(Json::objectValue);
    item["name"] = Utf8(entry.name);
    item["destination"] = "";
    item["type"] = buffers ? "buffer" : (entry.isFolder ? "dir" : "file");
    if (buffers && entry.spare) item["mode"] = "binary";
    item["size"] = Json::UInt64(entry.size);
    list.append(item);
  }
  Json::Value root(Json::objectValue);
  root["files"] = list;
  std::string text = WriteJson(root);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return FromUtf8(text);
}

int CommTaskerDat_GETFILES_QVAULT::Start(CommTasker* owner, const ServerRecord& server, const wxString&) {
  tasker = owner;
  // An empty list is refused before the session is looked up.
  if (files.empty()) {
    resultText = _("No files or folders specified for download.");
    resultCode = TASK_ERR_NOTHING;
    return 0;
  }
  QVaultLib* session = owner->GetQvaultSession(server.IDServer);
  int state = session ? session->GetState() : QVS_DISCONNECTED;
  if (!session || !IsReady(state)) {
    resultText = state == QVS_UPLOADING ? _("A Transaction is in progress, wait or cancel it.")
                                        : _("The Q-Vault system is not initialized.");
    resultCode = TASK_ERR_NOT_READY;
    AddError(TASK_LEVEL_WARNING, resultText);
    return 0;
  }
  TransferRequest request;
  request.AccountId = account;
  request.Flags = TRF_DOWNLOAD;
  // Kind 5 makes StartDownload fetch each listed item, requesting a manifest for each folder.
  request.SourceKind = 5;
  request.LocalFolder = remoteFolder + itemName;
  request.RemotePath = localFolder;
  request.TaskId = taskId;
  request.Sources = BuildSources(m_buffers);
  int result = session->StartTransaction(request);
  if (result < 0) {
    resultCode = result;
    resultText = QVaultLib::GetErrorText(result);
    AddError(TASK_LEVEL_ERROR, resultText);
    return 0;
  }
  return static_cast<int>(files.size());
}

bool CommTaskerDat_GETFILES_QVAULT::OnJobFinished() {
  // An error code or a state past READY only passes the state on.
  if (resultCode != 0 || GetState() > READY) {
    NotifyState(-1);
    return false;
  }
  UpdateProgress(0);
  std::unique_ptr<TaskResultItem> item;
  {
    auto jobs = LockJobs();
    ftpWorkerMsg* job = CurrentJobRecord();
    // In-memory replies become "buffer" records with the job's remote name and total bytes. File
    // jobs become "add" records with the local name, path, and the size and date when the file
    // exists.
    if (job && (job->options & FTP_OPT_REPLY_IN_MEMORY)) {
      item.reset(new TaskResultItem(taskId));
      item->action = "buffer";
      item->name = job->remoteName;
      item->size = static_cast<uint64_t>(job->bytesTotal);
      item->account = account;
    } else if (job && !job->localPath.empty()) {
      item.reset(new TaskResultItem(taskId));
      wxFileName local(job->localPath);
      item->action = "add";
      item->name = local.GetFullName();
      item->path = local.GetPath();
      item->size = local.FileExists() ? static_cast<uint64_t>(local.GetSize().GetValue()) : 0;
      if (local.FileExists()) item->date = local.GetModificationTime();
      item->account = account;
    }
  }
  // Without a job record, the session text is read as a ready record, such as an "add" record for
  // an empty file created locally.
  if (!item && !sessionText.empty()) {
    item.reset(new TaskResultItem(taskId));
    if (!item->FromJson(sessionText)) item.reset();
  }
  if (item) {
    item->jobNumber = currentJob;
    NotifyState(AppendResult(item.release()));
  }
  QVaultLib* session = Session();
  // The task stays open while the session still counts files left, and it turns READY at zero.
  if (session && session->GetProgress().filesLeft > 0) return false;
  SetState(READY);
  NotifyState(-1);
  return false;
}

bool CommTaskerDat_GETFILES_QVAULT::GetJobName(unsigned jobNumber, wxString& name) {
  ftpWorkerMsg* job = OwnsJob(jobNumber);
  if (!job) {
    name = _("Job is not part of this task.");
    return false;
  }
  int slash = job->localPath.Find('/', true);
  // Example: "/out/a/x.txt" gives "x.txt". Back-slashes are not treated as separators.
  name = slash == wxNOT_FOUND ? job->localPath : job->localPath.Mid(static_cast<size_t>(slash) + 1);
  return true;
}

wxString CommTaskerDat_GETFILES_QVAULT::GetDescription() {
  // One expression for the whole process, compiled once (thread-safe).
  static const std::regex kDisposition("attachment; filename=\\\"(.+?)\\\"");
  wxString text;
  {
    auto jobs = LockJobs();
    if (ftpWorkerMsg* job = CurrentJobRecord()) text = job->message;
  }
  std::smatch match;
  std::string raw = Utf8(text);
  // Example: a message holding attachment; filename="report.pdf" gives report.pdf; the lazy match
  // stops at the first closing quote.
  if (std::regex_search(raw, match, kDisposition)) return FromUtf8(match[1].str());
  return _("Batch Job");
}

// ------------------------------------------------------------ folder requests

int CommTaskerDat_PUTNEWDIR_QVAULT::Start(CommTasker* owner, const ServerRecord& server, const wxString&) {
  tasker = owner;
  QVaultLib* session = owner->GetQvaultSession(server.IDServer);
  if (!session) return 0;
  // The new folder is requested with mode "777".
  int result = session->MakeFolder(remoteFolder + itemName, account, "777", taskId);
  return RequestStarted(result);
}

bool CommTaskerDat_PUTNEWDIR_QVAULT::OnJobFinished() {
  if (errorLevel >= TASK_LEVEL_ERROR || sessionValue < 0) {
    SetState(JOB_FAILED);
    NotifyState(-1);
    return false;
  }
  CollectJobResult();
  if (GetState() < READY) SetState(READY);
  TaskResultItem* item = new TaskResultItem(taskId);
  item->action = "add";
  item->jobNumber = currentJob;
  item->name = itemName;
  // The new folder is reported as an "add" record with no permission bits set.
  item->SetPermissions("d---------");
  AppendResult(item);
  NotifyState(0);
  return false;
}

int CommTaskerDat_RENAME_QVAULT::Start(CommTasker* owner, const ServerRecord& server, const wxString&) {
  tasker = owner;
  QVaultLib* session = owner->GetQvaultSession(server.IDServer);
  if (!session) return 0;
  wxString oldPath = itemName;
  // Back-slashes in the old path become forward slashes before the move. The new path is
  // remoteFolder plus localTarget.
  oldPath.Replace("\\", "/");
  int result = session->MoveItem(remoteFolder + localTarget, account, oldPath, taskId);
  return RequestStarted(result);
}

bool CommTaskerDat_RENAME_QVAULT::OnJobFinished() {
  if (resultCode != 0 || errorLevel >= TASK_LEVEL_ERROR || sessionValue < 0) {
    // Only errors or a negative session value mark the task failed. Any other nonzero resultCode
    // just passes the state on.
    if (errorLevel >= TASK_LEVEL_ERROR || sessionValue < 0) SetState(JOB_FAILED);
    NotifyState(0);
    return false;
  }
  Json::Value reply = ParseJson(Utf8(sessionText));
  // A reply that is not an object returns without a record or a state change.
  if (!reply.isObject()) return false;
  wxString p = FromUtf8(json::GetString(reply, "path"));
  wxString n = FromUtf8(json::GetString(reply, "new_path"));
  TaskResultItem* item = new TaskResultItem(taskId);
  // The same parent means a rename, e.g. "/a/x" to "/a/y" gives "chg" with name y. A different
  // parent, e.g. "/a/x" to "/b/x", gives "del" from "/a".
  if (p.BeforeLast('/') == n.BeforeLast('/')) {
    item->action = "chg";
    item->name = n.AfterLast('/');
  } else {
    item->action = "del";
    item->path = p.BeforeLast('/');
  }
  item->affectedName = p.AfterLast('/');
  item->jobNumber = currentJob;
  AppendResult(item);
  if (GetState() < READY) SetState(READY);
  NotifyState(0);
  return false;
}

int CommTaskerDat_REMOVEFILE_QVAULT::Start(CommTasker* owner, const ServerRecord& server, const wxString&) {
  tasker = owner;
  QVaultLib* session = owner->GetQvaultSession(server.IDServer);
  if (!session) return 0;
  int result = session->DeleteItem(remoteFolder + itemName, account, taskId);
  return RequestStarted(result);
}

bool CommTaskerDat_REMOVEFILE_QVAULT::OnJobFinished() {
  // A session value equal to QVS_DOWNLOADING is treated as a failure here, the same as an error.
  // The session text then becomes the result text.
  if (sessionValue == QVS_DOWNLOADING || errorLevel >= TASK_LEVEL_ERROR || sessionValue < 0) {
    resultText = sessionText;
    SetState(JOB_FAILED);
    NotifyState(-1);
    return false;
  }
  CollectJobResult();
  if (GetState() < READY) SetState(READY);
  // The entries are cleared, and one "del" record names the removed item.
  files.clear();
  TaskResultItem* item = new TaskResultItem(taskId);
  item->action = "del";
  item->jobNumber = currentJob;
  item->affectedName = itemName;
  AppendResult(item);
  NotifyState(0);
  return false;
}
