// Upload and download transactions of the cloud session.
#include "QVaultLib.h"

#include "text/Utf8Text.h"
#include "Md5.h"
#include "Q2WFileListBuilders.h"
#include "Q2WRespHandler.h"

#include "text/JsonText.h"
#include "ftpworker/FtpWorkerEngine.h"

#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/tokenzr.h>

#include <cstdio>
#include <sys/stat.h>

namespace {

// A name part the service (or a listing) gave us: never "..", ".", a
// back-slash or NUL, so that joining it stays inside the target folder.
bool IsSafeComponent(const wxString& part) {
  // A forward slash is not tested here: callers either split on "/" first or test it separately.
  // An empty part passes.
  return part != "." && part != ".." && part.Find('\\') == wxNOT_FOUND && part.Find(wxUniChar(0)) == wxNOT_FOUND;
}

}  // namespace

// wxTOKEN_STRTOK drops empty tokens, so "a//b/" is tested as "a" and "b". Resource items skip the
// name test. On failure the item gets ErrorCode -1 and the error goes out under the given job
// number.
bool QVaultLib::CheckServerNames(FileItem* item, unsigned jobNumber) {
  bool safe = true;
  for (const wxString& part : wxStringTokenize(item->RemoteFolder, "/", wxTOKEN_STRTOK))
    if (!IsSafeComponent(part)) safe = false;
  wxString name = item->GetName();
  if (item->Kind != ITEM_RESOURCE && (name.empty() || !IsSafeComponent(name) || name.Find('/') != wxNOT_FOUND))
    safe = false;
  if (safe) return true;
  item->ErrorCode = -1;
  NotifyOutput(_("Unsafe file name from server: ") + item->RemoteFolder + name, QV_OUT_ERROR, jobNumber);
  return false;
}

int QVaultLib::StartTransaction(const TransferRequest& request) {
  Guard guard(*this);
  // Accepted states are signed in, ready, downloading, upload requested and closing. Disconnected,
  // connecting and uploading are refused.
  if (!((m_state >= QVS_SIGNED_IN && m_state <= QVS_UPLOAD_REQUESTED) || m_state >= QVS_CLOSING))
    return QV_ERR_NOT_CONNECTED;
  if (!m_factory) return QV_ERR_NO_FACTORY;
  // An AccountId of 0 or less skips this check; StartUpload or StartDownload picks the account
  // later through ResolveAccount.
  if (request.AccountId > 0 && !m_accounts.count(request.AccountId)) return QV_ERR_ACCOUNT_UNKNOWN;
  // A list that still holds items marks an unfinished transaction. SourceKind 6 is let through
  // because it works on the existing list.
  if (m_fileList && m_fileList->GetCount(false) > 0 && request.SourceKind != 6) return QV_ERR_PREVIOUS_TRANSACTION;
  if (m_commLost) {
    // The service may still hold the transaction the broken line left.
    int reason = (m_request.Flags & TRF_SYNC) ? QV_CLOSE_SYNC_DONE : QV_CLOSE_DONE;
    // kKeepState leaves m_state as it is. The job number is recorded in m_recoveryCloses and
    // dropped from m_pendingRequests, so no reply handling waits for it.
    int job = SendMessage(m_factory->BuildClose(reason), QV_MSG_CLOSE, QVaultLib::kKeepState, 0, wxString(), 1, 0);
    if (job >= 0) {
      m_recoveryCloses.push_back(static_cast<unsigned>(job));
      // Its reply is not read; the feedback removes the job when it ends.
      m_pendingRequests.erase(static_cast<unsigned>(job));
    }
  }
  // The file lists are built with a pointer to m_request, so they read this copy and not the
  // caller's request.
  m_request = request;
  m_progress.fileBytesDone = m_progress.fileBytesTotal = m_progress.bytesDone = 0;
  // Both starters run under this method's guard, so they take no guard of their own.
  return (m_request.Flags & TRF_DOWNLOAD) ? StartDownload() : StartUpload();
}

int QVaultLib::StartUpload() {
  // The resolved account is written back so manifests and CloseTransaction use it. A failed
  // resolve leaves it negative, which also makes a later CloseTransaction do nothing.
  int account = ResolveAccount(m_request.RemotePath, m_request.AccountId);
  m_request.AccountId = account;
  if (account < 0) return QV_ERR_NO_ACCOUNT;
  if (!IsPathAllowed(2, m_request.RemotePath)) return QV_ERR_NOT_ALLOWED;
  // Clearing the flag lets SendNextManifest keep sending batches until the factory sets it again.
  m_factory->SetLastBatchSent(false);
  int kind = m_request.SourceKind;
  // A list that already exists is kept and only built again. Kinds outside 1 to 5 build nothing
  // and need the existing list that kind 6 relies on.
  if (kind >= 1 && kind <= 5) {
    if (!m_fileList) {
      switch (kind) {
        case 1:
          m_fileList.reset(new Q2WFileListFromFolder(&m_request));
          break;
        case 2:
          m_fileList.reset(new Q2WFileListForFile(&m_request));
          break;
        case 3:
          m_fileList.reset(new Q2WFileListFromMixedSource(&m_request));
          break;
        case 4:
          m_fileList.reset(new Q2WFileListForBuffer(&m_request));
          break;
        default:
          m_fileList.reset(new Q2WFileListForJson(&m_request));
          break;
      }
    }
    m_fileList->Build(wxString(), wxString());
  }
  // The empty list is dropped so the previous-transaction check in StartTransaction does not see
  // it.
  if (!m_fileList || m_fileList->GetCount(false) == 0) {
    m_fileList.reset();
    return QV_ERR_NO_FILES;
  }
  m_progress.bytesTotal = m_fileList->TotalBytes;
  m_progress.fileCount = m_progress.filesLeft = m_fileList->GetCount(false);
  std::lock_guard<std::recursive_mutex> listGuard(m_fileList->Lock());
  std::string text = m_factory->BuildUploadManifest(*m_fileList, m_request.AccountId, m_fileList->TotalBytes);
  int result = SendMessage(text, QV_MSG_UPLOAD_MANIFEST, QVS_UPLOAD_REQUESTED, m_request.TaskId, wxString(), 1, 0);
  // The list is checked again after the send. If it is gone, the result is returned without
  // stamping any items.
  if (!m_fileList) return result;
  // A failed send stamps request number 0 instead of the negative code.
  unsigned number = result < 0 ? 0 : static_cast<unsigned>(result);
  for (FileItem* item : m_fileList->Items()) item->RequestNumber = number;
  m_fileList->MarkRequestSent(number);
  return result;
}

// Sends the next manifest batch with the same account and byte total, without a state change. It
// takes the session guard before the list lock, the same order StartUpload follows under
// StartTransaction.
void QVaultLib::SendNextManifest(int taskId) {
  Guard guard(*this);
  if (!m_fileList || !m_factory) return;
  std::lock_guard<std::recursive_mutex> listGuard(m_fileList->Lock());
  if (m_factory->LastBatchSent()) return;
  std::string text = m_factory->BuildUploadManifest(*m_fileList, m_request.AccountId, m_fileList->TotalBytes);
  int result = SendMessage(text, QV_MSG_UPLOAD_MANIFEST, QVaultLib::kKeepState, taskId, wxString(), 1, 0);
  if (m_fileList) m_fileList->MarkRequestSent(result < 0 ? 0 : static_cast<unsigned>(result));
}

int QVaultLib::StartDownload() {
  // For downloads LocalFolder holds the remote folder, so the account and the permission check
  // (mode 0, where uploads use 2) go by it.
  int account = ResolveAccount(m_request.LocalFolder, m_request.AccountId);
  m_request.AccountId = account;
  if (account < 0) return QV_ERR_NO_ACCOUNT;
  if (!IsPathAllowed(0, m_request.LocalFolder)) return QV_ERR_NOT_ALLOWED;
  m_progress.bytesTotal = 0;
  m_progress.fileCount = m_progress.filesLeft = 0;
  m_fileList.reset();
  bool sync = (m_request.Flags & TRF_SYNC) != 0;
  switch (m_request.SourceKind) {
    // Kind 1 makes the list and then sends the same folder manifest as kind 6, which sends without
    // a list. SendMessage sets the state to downloading.
    case 1:
      m_fileList.reset(new Q2WFileListForDownload(&m_request));
      // fall through
    case 6: {
      wxString path = m_request.LocalFolder + m_request.Sources;
      return SendMessage(m_factory->BuildDownloadManifest(sync, account, path, -1), QV_MSG_DOWNLOAD_MANIFEST,
                         QVS_DOWNLOADING, m_request.TaskId, wxString(), 1, 0);
    }
    case 2: {
      m_progress.fileBytesDone = m_progress.bytesDone = 0;
      m_progress.fileCount = m_progress.filesLeft = 1;
      m_fileList.reset(new Q2WFileListForFile(&m_request));
      m_fileList->Build(wxString(), wxString());
      FileItem* item = m_fileList->FindByJob(0);
      // GetFile answers QV_ERR_NO_MANIFEST in any other state, so the state must be set first; a
      // sign-in under way keeps its own state.
      if (m_state != QVS_CONNECTING) m_state = QVS_DOWNLOADING;
      if (!item) return QV_ERR_NO_FILES;
      return GetFile(item->Id);
    }
    case 5: {
      m_progress.fileBytesDone = m_progress.bytesDone = 0;
      m_fileList.reset(new Q2WFileListForJson(&m_request));
      m_fileList->Build(wxString(), wxString());
      m_progress.fileCount = m_fileList->GetCount(false);
      m_progress.bytesTotal = m_fileList->TotalBytes;
      if (m_state != QVS_CONNECTING) m_state = QVS_DOWNLOADING;
      int result = -1;
      // The ids are copied first so that ReportLocalFile can remove items from the list while the
      // loop runs. Each item is then found again under a new lock.
      std::vector<int> ids;
      {
        std::lock_guard<std::recursive_mutex> listGuard(m_fileList->Lock());
        for (FileItem* item : m_fileList->Items())
          if (item->JobNumber == 0) ids.push_back(item->Id);
      }
      for (int id : ids) {
        if (!m_fileList) break;
        std::lock_guard<std::recursive_mutex> listGuard(m_fileList->Lock());
        FileItem* item = m_fileList->FindById(id);
        if (!item) continue;
        if (item->Kind == ITEM_FILE || item->Kind == ITEM_BUFFER) {
          if (!CheckServerNames(item, 0)) continue;
          wxString localPath;
          result = GetFile(id, &localPath);
          // A result of 0 means an empty file was created locally with no request. It is reported
          // as an "add" record at once, and result becomes 1 so the loop goes on.
          if (result == 0) {
            ReportLocalFile(localPath, id);
            result = 1;
          }
        } else if (item->Kind == ITEM_FOLDER) {
          if (!CheckServerNames(item, 0)) continue;
          wxString path = item->GetFullPath(wxPATH_UNIX);
          // Each folder gets its own manifest request, and its job number is stored on the item. A
          // failed send returns at once and skips the completion check.
          result = SendMessage(m_factory->BuildDownloadManifest(sync, account, path, -1), QV_MSG_DOWNLOAD_MANIFEST,
                               QVaultLib::kKeepState, m_request.TaskId, wxString(), 1, 0);
          if (result < 0) return result;
          item->JobNumber = static_cast<unsigned>(result);
        } else {
          continue;
        }
        // A failed GetFile stops the loop. The result returned is the last item's, or -1 when no
        // item was tried.
        if (result < 0) break;
      }
      // Nothing left to fetch (every item unsafe, empty or created here):
      // the download is complete already.
      CompleteDownloadIfDone();
      return result;
    }
    default:
      return -1;
  }
}

// Returns a job number, 0 for an empty file created locally, or a negative QV_ERR code.
// localPathOut receives the local target, which stays empty for items that are not files.
int QVaultLib::GetFile(int itemId, wxString* localPathOut) {
  Guard guard(*this);
  if (m_state != QVS_DOWNLOADING) return QV_ERR_NO_MANIFEST;
  if (!m_fileList) return QV_ERR_NO_FILES;
  std::lock_guard<std::recursive_mutex> listGuard(m_fileList->Lock());
  FileItem* item = m_fileList->FindById(itemId);
  if (!item) return QV_ERR_NO_FILES;
  wxString folder = item->GetPath(0, wxPATH_UNIX);
  // The permission check is made on the remote folder with a trailing slash.
  if (!folder.EndsWith("/")) folder += "/";
  if (!IsPathAllowed(0, folder)) return QV_ERR_NOT_ALLOWED;

  wxString localPath;
  if (item->Kind == ITEM_FILE) {
    if (!CheckServerNames(item, 0)) return QV_ERR_NOT_ALLOWED;
    // Example: a RemotePath of "/out", a RemoteFolder of "/docs/a" and a name of "x.txt" give
    // "/out/docs/a/x.txt". A RemoteFolder of "/" adds no folders.
    wxFileName target = wxFileName::DirName(m_request.RemotePath);
    if (item->RemoteFolder.length() > 1)
      for (const wxString& part : wxStringTokenize(item->RemoteFolder, "/", wxTOKEN_STRTOK)) target.AppendDir(part);
    target.SetFullName(item->GetName());
    localPath = target.GetFullPath();
    if (item->GetSize() == 0) {
      // An empty file needs no request; it must really be there, though.
      bool made = target.Mkdir(0777, wxPATH_MKDIR_FULL) || wxFileName::DirExists(target.GetPath());
      // Mode "wb" also truncates an existing file to zero bytes.
      FILE* file = made ? std::fopen(localPath.utf8_str(), "wb") : nullptr;
      if (file) std::fclose(file);
      if (!file) {
        item->ErrorCode = -1;
        NotifyOutput(_("Could not create the local file: ") + localPath, QV_OUT_ERROR, 0);
        return QV_ERR_LOCAL_FILE;
      }
      if (localPathOut) *localPathOut = localPath;
      return 0;
    }
  }
  if (localPathOut) *localPathOut = localPath;
  std::string text = m_factory->BuildGetFile(m_request.AccountId, Utf8(folder + item->GetName()));
  // Sync downloads pass 0 and others pass 1 as the sixth argument. Items flagged binary ask for
  // raw bytes.
  int result = SendMessageNamed(text, QV_MSG_GET_FILE, QVaultLib::kKeepState, m_request.TaskId, localPath,
                                (m_request.Flags & TRF_SYNC) ? 0 : 1,
                                (item->Flags & ITEM_BINARY) ? FTP_OPT_RAW_BYTES : 0u, item->GetName());
  if (result >= 0 && m_fileList) {
    // The item is found again after the send because the list may have been reset meanwhile.
    if (FileItem* still = m_fileList->FindById(itemId)) still->JobNumber = static_cast<unsigned>(result);
  }
  return result;
}

// Reports a locally created file as an "add" record for the current task. Size is always 0, and
// the date is the file's mtime, or -1 when stat fails. The item is removed and filesLeft updated
// before the notification goes out.
void QVaultLib::ReportLocalFile(const wxString& localPath, int itemId) {
  Guard guard(*this);
  wxFileName name(localPath);
  Json::Value record(Json::objectValue);
  record["action"] = "add";
  record["status"] = "success";
  record["path"] = Utf8(name.GetPath(wxPATH_GET_VOLUME));
  record["name"] = Utf8(name.GetFullName());
  record["size"] = 0;
  struct stat st;
  record["date"] = Json::Int64(::stat(localPath.utf8_str(), &st) == 0 ? st.st_mtime : -1);
  record["qvault_account"] = m_request.AccountId;
  if (m_fileList) {
    m_fileList->RemoveById(itemId);
    m_progress.filesLeft = m_fileList->GetCount(false);
  }
  NotifyOutput(wxString::FromUTF8(WriteJson(record).c_str()), QV_OUT_TASK_MESSAGE,
               static_cast<unsigned>(m_request.TaskId));
}

int QVaultLib::CloseTransaction(bool abort, int taskId) {
  Guard guard(*this);
  if (!m_factory) return QV_ERR_NO_FACTORY;
  // Acts only with a resolved account, and only for task 0 or the current task. The result is 0 in
  // every case, including when nothing is done.
  if (m_request.AccountId >= 0 && (taskId == 0 || taskId == m_request.TaskId)) {
    // An upload is closed through a close request that moves the state to closing, and its file
    // list stays. Otherwise the list is dropped, and a download returns to ready directly.
    if (m_state == QVS_UPLOAD_REQUESTED || m_state == QVS_UPLOADING) {
      AbortRequests();
      SendMessage(m_factory->BuildClose(abort ? QV_CLOSE_ABORT : QV_CLOSE_BY_OWNER), QV_MSG_CLOSE, QVS_CLOSING, taskId,
                  wxString(), 1, 0);
    } else {
      if (m_state == QVS_DOWNLOADING) AbortRequests();
      m_fileList.reset();
      if (m_state == QVS_DOWNLOADING) m_state = QVS_READY;
    }
  }
  return 0;
}

// Drops the list and returns to ready unless a sign-in is under way.
void QVaultLib::EndTransaction(Q2WRespHandler*) {
  Guard guard(*this);
  m_fileList.reset();
  if (m_state != QVS_CONNECTING) m_state = QVS_READY;
}

// Takes no guard of its own; StartDownload calls it under StartTransaction's guard.
void QVaultLib::CompleteDownloadIfDone() {
  if (m_state != QVS_DOWNLOADING) return;
  // Items still on their way keep it open; an item with an error does not,
  // and neither does a resource entry, which is never fetched.
  if (m_fileList) {
    std::lock_guard<std::recursive_mutex> listGuard(m_fileList->Lock());
    for (FileItem* item : m_fileList->Items())
      if (item->IsWithoutProblems() && item->Kind != ITEM_RESOURCE) return;
  }
  m_fileList.reset();
  m_progress.filesLeft = 0;
  // Setting bytesDone to the total makes the progress read complete before task-ended is sent with
  // id 0.
  m_progress.bytesDone = m_progress.bytesTotal;
  NotifyOutputTaskId(QV_OUT_TASK_ENDED, 0);
  if (m_state != QVS_CONNECTING) m_state = QVS_READY;
}
