/*
 * Handles the service's JSON replies for a session. Prepare must run first: it clears the last
 * results, keeps the reply and requires the common fields. Each handler's Parse then calls
 * Validate, which checks the status and any fields that handler needs, and acts on the session.
 * Results leave through three channels: errorText (the failure), itemErrors (per-item problems
 * that do not stop the reply) and resultText (the record reported for the reply). Upload replies
 * drive the shared file list under its lock: items are removed when done, upload jobs are
 * submitted, and the next manifest is sent. Folder-download replies build list pages, create local
 * folders, schedule downloads and ask for the next page.
 */
#include "Q2WRespHandler.h"

#include "CloudText.h"
#include "text/Utf8Text.h"
#include "JsonDoc.h"
#include "Md5.h"
#include "Q2WFileList.h"
#include "QVaultLib.h"

#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "ftpworker/FtpWorkerEngine.h"

#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/tokenzr.h>

#include <cstdlib>
#include <mutex>
#include <sys/stat.h>

namespace {

typedef std::lock_guard<std::recursive_mutex> ListGuard;

using cloudtext::IntOrText;

// A text member; a number is written as its decimal text.
std::string Text(const Json::Value& object, const char* key) {
  // Strings are returned as they are and integers as decimal text; unsigned 64-bit values stay
  // unsigned so large ids keep their digits. Any other type gives an empty string.
  const Json::Value& value = json::Member(object, key);
  if (value.isString()) return value.asString();
  if (value.isIntegral()) return value.isUInt64() ? std::to_string(value.asUInt64()) : std::to_string(value.asInt64());
  return std::string();
}

std::string Compact(const Json::Value& value) {
  std::string text = WriteJson(value);
  // One trailing newline, if the writer leaves one, is stripped so each record is a single line.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Creates path's missing folders one by one (mode 0777); false on failure.
bool MakeFolders(const wxFileName& folder) {
  // An existing folder counts as success; otherwise the whole missing chain is created.
  if (wxFileName::DirExists(folder.GetPath())) return true;
  return folder.Mkdir(0777, wxPATH_MKDIR_FULL);
}

}  // namespace

Q2WRespHandler::~Q2WRespHandler() = default;

bool Q2WRespHandler::Prepare(const Json::Value& replyIn, QVaultLib* sessionIn) {
  errorText.clear();
  itemErrors.clear();
  errors.clear();
  resultText.clear();
  session = sessionIn;
  // Clearing first lets one handler serve many replies. A non-object reply becomes an empty
  // object, so it fails the check below instead of breaking later member look-ups.
  reply = replyIn.isObject() ? replyIn : Json::Value(Json::objectValue);
  if (!json::HasMember(reply, "status") || !json::HasMember(reply, "session_id")) {
    errorText = "The message does not contain all expected common fields.";
    return false;
  }
  // The session id is updated for every reply that has the common fields, including ones whose
  // status is a failure.
  session->SetSessionId(Text(reply, "session_id"));
  return true;
}

wxString Q2WRespHandler::CollectErrors() {
  std::string text;
  // Validate calls this only for a non-empty errors array. Each entry adds a line of the form
  // "code - description", for example "12 - Bad path\n".
  for (const Json::Value& element : reply["errors"]) {
    QVaultErrorEntry entry;
    entry.code = IntOrText(element, "error_code");
    entry.description = json::GetString(element, "error_description");
    entry.localizedDescription = json::GetString(element, "error_description_locale");
    entry.severity = IntOrText(element, "error_severity");
    errors.push_back(entry);
    text += std::to_string(entry.code) + " - " + entry.description + "\n";
  }
  return FromUtf8(text);
}

bool Q2WRespHandler::Validate() {
  errors.clear();
  // Only the exact status "success" passes; any other value fails, with the service's errors when
  // they are present.
  if (json::GetString(reply, "status") == "success") return true;
  if (!json::HasArray(reply, "errors") || reply["errors"].empty()) {
    errorText = "The message status field reported a failure.";
    return false;
  }
  errorText = CollectErrors();
  return false;
}

void Q2WRespHandler::AddItemError(const wxString& text) {
  // Per-item errors are gathered as newline-separated lines.
  if (!itemErrors.empty()) itemErrors += "\n";
  itemErrors += text;
}

bool Q2WRespHandler::RemoveItem(int itemId) {
  Q2WFileList* list = session->FileList();
  if (!list || !list->RemoveById(itemId)) {
    errorText =
        wxString::Format("Could not locate file item with id \"%u\" for deletion.", static_cast<unsigned>(itemId));
    return false;
  }
  // After a removal the files-left count is recomputed with GetCount(true).
  session->Progress().filesLeft = list->GetCount(true);
  return true;
}

bool Q2WRespHandler::SubmitUploadJob(int itemId, const std::string& uploadUrl) {
  Q2WFileList* list = session->FileList();
  FtpWorkerEngine* engine = session->Engine();
  FileItem* item = list ? list->FindById(itemId) : nullptr;
  if (!item || !engine) {
    errorText = wxString::Format("Could not locate file item with id %d in file list.", itemId);
    return false;
  }
  ListGuard guard(list->Lock());
  // Folders have nothing to upload, so a folder is simply removed as done.
  if (item->Kind == ITEM_FOLDER) return RemoveItem(itemId);
  // An empty upload_url gives an empty address, which is reported as an error.
  wxString url = uploadUrl.empty() ? wxString() : session->BuildUrl(FromUtf8(uploadUrl), wxString());
  if (url.empty()) {
    errorText =
        wxString::Format(_("Upload request for file: \"%s\" failed because target url is empty."), item->GetFullPath());
    return false;
  }
  if (item->Kind == ITEM_FILE && !item->FileName.FileExists()) {
    errorText =
        wxString::Format(_("Source file: \"%s\" has disappeared since preparing the manifest."), item->GetFullPath());
    return false;
  }
  // Only files and buffers can be uploaded; any other kind gets the same error as a file that has
  // vanished.
  if (item->Kind != ITEM_FILE && item->Kind != ITEM_BUFFER) {
    errorText =
        wxString::Format(_("Source file: \"%s\" has disappeared since preparing the manifest."), item->GetFullPath());
    return false;
  }
  ftpWorkerMsg* job = new ftpWorkerMsg(engine->NextJobNumber(), nullptr, 1);
  job->confirm = 0;
  // The job carries the item's RequestNumber as its client id.
  job->clientId = static_cast<int>(item->RequestNumber);
  job->protocol = PROTOCOL_HTTP;
  // The address stays whole, query included (a service may sign it); no
  // remote name: the address itself is the target.
  job->remoteUrl = url;
  job->fileSize = item->GetSize();
  job->bytesTotal = static_cast<double>(item->GetSize());
  job->bytesDone = 0;
  job->curlSwitches = session->Switches();
  job->serverId = session->Options().serverId;
  job->userData = session;
  job->callback = &FtpFeedbackCB;
  job->taskId = taskId;
  // A buffer sends its text as the message with the UTF-8 option. A file sends its path and its
  // modification time scaled by 1000.
  if (item->Kind == ITEM_BUFFER) {
    job->message = item->Text;
    job->type = FTP_JOB_PUTBUF;
    job->options |= FTP_OPT_UTF8;
  } else {
    job->type = FTP_JOB_PUT;
    job->localPath = item->GetFullPath();
    job->fileTime = item->GetModificationTime() * 1000;
  }
  if (!session->Options().removeTransferJobs) job->options |= FTP_OPT_CLOUD_DOWNLOAD;
  // The job number is recorded before AddJob, then replaced by the number AddJob returns, with the
  // item looked up again by id. Both numbers are tracked by the session.
  item->JobNumber = job->jobNumber;
  item->SetState(ITEM_SUBMITTED, 0);
  session->TrackJob(job->jobNumber);
  unsigned number = engine->AddJob(job, true, false);
  if (FileItem* still = list->FindById(itemId)) still->JobNumber = number;
  session->TrackJob(number);
  return true;
}

// ------------------------------------------------------------ connect

bool Q2WRespHandler_Connect::Validate() {
  if (!Q2WRespHandler::Validate()) return false;
  if (!json::HasArray(reply, "actions")) {
    errorText = "Missing \"actions\" field.";
    return false;
  }
  return true;
}

bool Q2WRespHandler_Connect::Parse() {
  if (!Validate()) return false;
  // The maps are emptied so that entries from an earlier connect do not survive.
  session->ActionMap().clear();
  session->UrlMap().clear();
  for (const Json::Value& action : reply["actions"]) {
    // Actions without an integer id or a string url are skipped.
    if (!json::HasInt(action, "id") || !json::HasString(action, "url")) continue;
    session->ActionMap()[json::GetInt(action, "id")] = json::GetString(action, "url");
  }
  if (json::HasArray(reply, "urls")) {
    for (const Json::Value& url : reply["urls"])
      if (url.isObject()) session->UrlMap()[Text(url, "id")] = json::GetString(url, "path");
  }
  // A known user goes straight to user info, and otherwise an account is created first. Success
  // means only that the next request was queued.
  if (session->HasUserName()) return session->GetUserInfo(taskId) >= 0;
  return session->SendMessage(session->Factory()->BuildCreateAccount(), QV_MSG_CREATE_ACCOUNT, QVS_CONNECTING, taskId,
                              wxString(), 1, 0) >= 0;
}

bool Q2WRespHandler_CreateAccount::Validate() {
  if (!Q2WRespHandler::Validate()) return false;
  if (!json::HasObject(reply, "user_account") || !json::HasObject(reply, "qvault_account")) {
    errorText = "Missing \"account\" field.";
    return false;
  }
  return true;
}

bool Q2WRespHandler_CreateAccount::Parse() {
  if (!Validate()) return false;
  const Json::Value& user = reply["user_account"];
  session->SetCredentials(FromUtf8(json::GetString(user, "email_address")),
                          FromUtf8(json::GetString(user, "password")));
  // The new password stays inside the session.
  resultText = "user_account\t" + session->GetUserName();
  return session->SendMessage(session->Factory()->BuildUserInfo(), QV_MSG_USER_INFO, QVS_CONNECTING, taskId, wxString(),
                              1, 0) >= 0;
}

bool Q2WRespHandler_UserInfo::Validate() {
  if (!Q2WRespHandler::Validate()) return false;
  if (!json::HasArray(reply, "qvault_accounts")) {
    errorText = "Missing \"qvault_accounts\" field.";
    return false;
  }
  return true;
}

bool Q2WRespHandler_UserInfo::Parse() {
  if (!Validate()) return false;
  const Json::Value& user = json::Member(reply, "user_account");
  if (json::HasInt(user, "group_id")) session->SetGroupId(json::GetInt(user, "group_id"));
  session->ClearAccounts();
  // Each account appends id, publish_url, status, type, expires_on and a stream flag, each
  // followed by a tab. For example, id 7, status "active", type "pro", expires 0 and stream "y"
  // add "7\t<publish_url>\tactive\tpro\t0\tstream\t".
  std::string text = "hosting_accounts\t";
  for (const Json::Value& element : reply["qvault_accounts"]) {
    if (!element.isObject()) continue;
    QVaultAccount account;
    account.id = IntOrText(element, "id");
    account.slug = Text(element, "slug");
    account.publish_url = Text(element, "publish_url");
    account.stream_url = Text(element, "stream_url");
    account.site_url = Text(element, "site_url");
    account.shop_url = Text(element, "shop_url");
    account.storage_url = Text(element, "storage_url");
    account.forms_url = Text(element, "forms_url");
    account.albums_url = Text(element, "albums_url");
    account.api_url = Text(element, "api_url");
    account.status = Text(element, "status");
    session->AddAccount(account);
    text += std::to_string(account.id) + "\t" + account.publish_url + "\t" + account.status + "\t" +
            Text(element, "type") + "\t" + std::to_string(IntOrText(element, "expires_on")) + "\t" +
            (json::GetString(element, "stream_activated") == "y" ? "stream" : "no_stream") + "\t";
  }
  resultText = session->Options().rawUserInfo ? FromUtf8(Compact(reply)) : FromUtf8(text);
  int state = session->State();
  // A state from QVS_SIGNED_IN to QVS_UPLOAD_REQUESTED is kept; any state below or above that
  // range becomes QVS_SIGNED_IN.
  if (state < QVS_SIGNED_IN || state > QVS_UPLOAD_REQUESTED) session->SetState(QVS_SIGNED_IN);
  return true;
}

// ------------------------------------------------------------ folders

bool Q2WRespHandler_DirListing::Validate() {
  if (!Q2WRespHandler::Validate()) return false;
  if (!json::HasMember(reply, "files")) {
    errorText = "Missing \"files\" field.";
    return false;
  }
  return true;
}

bool Q2WRespHandler_DirListing::Parse() {
  if (!Validate()) return false;
  // Validate accepts any "files" member, and Parse further requires it to be an array.
  if (!json::HasArray(reply, "files")) {
    errorText = "Missing \"files\" field or the field isn't an array.";
    return false;
  }
  JsonDoc request;
  // The account from the request that asked for the listing is copied into the reply, so the
  // result names the account it belongs to.
  if (request.Parse(session->GetRequestText(jobNumber)) && json::HasMember(request.GetRoot(), "qvault_account"))
    reply["qvault_account"] = request.GetRoot()["qvault_account"];
  resultText = FromUtf8(Compact(reply));
  return true;
}

bool Q2WRespHandler_GetFile::Validate() { return Q2WRespHandler::Validate(); }
bool Q2WRespHandler_GetFile::Parse() { return Validate(); }

namespace {

// The record of a folder operation, from the request that asked for it.
wxString FolderRecord(QVaultLib* session, unsigned jobNumber, const char* action) {
  JsonDoc doc;
  // The record is built from the original request text. An unparsable request, or one without a
  // path, gives an empty result.
  if (!doc.Parse(session->GetRequestText(jobNumber))) return wxString();
  Json::Value request = doc.GetRoot();
  if (!json::HasMember(request, "path")) return wxString();
  Json::Value record(Json::objectValue);
  record["action"] = action;
  record["path"] = json::GetString(request, "path");
  record["qvault_account"] = json::GetInt(request, "qvault_account");
  if (std::string(action) == "move") record["new_path"] = json::GetString(request, "new_path");
  // A mkdir record takes the request's mode, or "777" when none was given.
  if (std::string(action) == "mkdir") record["mode"] = json::GetString(request, "mode", "777");
  return FromUtf8(Compact(record));
}

}  // namespace

bool Q2WRespHandler_Delete::Validate() { return Q2WRespHandler::Validate(); }
bool Q2WRespHandler_Delete::Parse() {
  if (!Validate()) return false;
  resultText = FolderRecord(session, jobNumber, "delete");
  return true;
}

bool Q2WRespHandler_AfterMove::Validate() { return Q2WRespHandler::Validate(); }
bool Q2WRespHandler_AfterMove::Parse() {
  if (!Validate()) return false;
  resultText = FolderRecord(session, jobNumber, "move");
  return true;
}

bool Q2WRespHandler_AfterMakeDir::Validate() { return Q2WRespHandler::Validate(); }
bool Q2WRespHandler_AfterMakeDir::Parse() {
  if (!Validate()) return false;
  resultText = FolderRecord(session, jobNumber, "mkdir");
  return true;
}

// ------------------------------------------------------------ uploads

bool Q2WRespHandler_Transaction::Validate() { return Q2WRespHandler::Validate(); }

bool Q2WRespHandler_Transaction::Parse() {
  Q2WFileList* list = session->FileList();
  if (!Validate()) {
    // Error code 135 fails the reply at once, without touching the list or sending another
    // manifest.
    for (const QVaultErrorEntry& entry : errors)
      if (entry.code == 135) return false;
    if (list) {
      list->MarkAnswered(jobNumber, 1);
      // Without any error entries, a default entry supplies the reason.
      QVaultErrorEntry first = errors.empty() ? QVaultErrorEntry() : errors.front();
      list->SetReasonByJob(jobNumber, first.code, first.severity, FromUtf8(first.description));
    }
    // The batch is done with and the next one goes out; the error text
    // left in errorText makes the intake close the transaction as aborted.
    session->SendNextManifest(taskId);
    return true;
  }
  if (!list) return false;
  ListGuard guard(list->Lock());
  // Every entry in files is either done without an upload (upload_code 0) or gets an upload job
  // from its upload_url.
  list->MarkAnswered(jobNumber, 0);
  int kind = QV_OUT_JOB_PROGRESS;
  bool anyKept = false;
  wxString reasons;
  QVaultProgress& progress = session->Progress();
  for (const Json::Value& element : json::GetArray(reply, "files")) {
    if (!element.isObject()) continue;
    int id = IntOrText(element, "id");
    if (json::HasMember(element, "upload_code") && IntOrText(element, "upload_code") == 0) {
      // Any entry done without an upload triggers the single notification at the end, even when no
      // entry had a reason and the text is empty.
      anyKept = true;
      int severity = IntOrText(element, "reason_severity");
      if (json::HasMember(element, "reason_severity") && severity != 0) {
        // Severity 2 makes the notification an error. Any other non-zero severity makes it a
        // warning, unless an error is already set. An item with a reason stays in the list.
        if (severity == 2)
          kind = QV_OUT_ERROR;
        else if (kind != QV_OUT_ERROR)
          kind = QV_OUT_WARNING;
        list->SetReasonById(id, IntOrText(element, "reason_code"), severity,
                            FromUtf8(json::GetString(element, "reason_description")));
        if (!reasons.empty()) reasons += "\n";
        reasons += list->GetReasonText(id);
      } else {
        FileItem* item = list->FindById(id);
        // Reason code 2 reports an "add" record for a folder, with a path that always starts with
        // "/".
        if (IntOrText(element, "reason_code") == 2 && item) {
          Json::Value record(Json::objectValue);
          wxString path = item->GetFullPath(wxPATH_UNIX);
          record["action"] = "add";
          record["path"] = Utf8(path.StartsWith("/") ? path : "/" + path);
          record["name"] = "";
          record["folder"] = 1;
          record["size"] = 0;
          record["date"] = Json::Int64(wxDateTime::Now().GetTicks());
          record["qvault_account"] = session->Request().AccountId;
          session->NotifyOutput(FromUtf8(Compact(record)), QV_OUT_TASK_MESSAGE,
                                static_cast<unsigned>(session->Request().TaskId));
        }
        // A failed removal is recorded on the item and in itemErrors, and errorText is cleared so
        // that the reply still counts as handled.
        if (!RemoveItem(id)) {
          list->SetErrorById(id);
          AddItemError(errorText);
          errorText.clear();
        }
        // Bytes done are recomputed from the list after the removal.
        progress.bytesDone = list->GetDoneBytes();
        progress.fileBytesDone = progress.fileBytesTotal = 0;
      }
    } else {
      // A failed submission marks only that item; the other entries go on.
      if (!SubmitUploadJob(id, json::GetString(element, "upload_url"))) {
        list->SetErrorById(id);
        AddItemError(errorText);
        errorText.clear();
      } else if (json::HasString(element, "upload_name")) {
        // The service's upload name is kept as the item's DuplicateMark, which AfterUpload later
        // reports as uploaded_name.
        if (FileItem* item = list->FindById(id)) item->DuplicateMark = json::GetString(element, "upload_name");
      }
    }
  }
  if (anyKept) session->NotifyOutput(reasons, kind, jobNumber);
  // The next manifest goes out after every successful batch.
  session->SendNextManifest(taskId);
  return true;
}

bool Q2WRespHandler_Dummy::Validate() { return Q2WRespHandler::Validate(); }
bool Q2WRespHandler_Dummy::Parse() { return true; }

bool Q2WRespHandler_Upload::Validate() {
  if (!Q2WRespHandler::Validate()) return false;
  int code = -1;
  // upload_code must be the integer 0 or 1, and 1 also requires a non-empty upload_url.
  if (!json::ToInt(json::Member(reply, "upload_code"), code) || code < 0 || code > 1) {
    errorText = "Missing \"upload_code\" field or code is outof range.";
    return false;
  }
  if (code == 1 && json::GetString(reply, "upload_url").empty()) {
    errorText = "Missing \"upload_url\" field.";
    return false;
  }
  return true;
}

bool Q2WRespHandler_Upload::Parse() {
  if (!Validate()) return false;
  Q2WFileList* list = session->FileList();
  // Code 0 means no upload is needed, so the item tied to this job is removed.
  if (json::GetInt(reply, "upload_code") == 0) {
    if (!list || !list->RemoveByJob(jobNumber)) {
      errorText =
          wxString::Format("Could not locate file item associated with job number \"%u\" for deletion.", jobNumber);
      return false;
    }
    session->Progress().filesLeft = list->GetCount(true);
    session->Progress().currentFile.clear();
    return true;
  }
  // The id of the item is that of the entry; the job tells it as well.
  int id = IntOrText(reply, "id");
  if (list && !json::HasMember(reply, "id")) {
    if (FileItem* item = list->FindByJob(jobNumber)) id = item->Id;
  }
  // A file that cannot be sent again fails the reply: the intake then
  // closes the transaction as aborted, and nothing of it goes live.
  return SubmitUploadJob(id, json::GetString(reply, "upload_url"));
}

bool Q2WRespHandler_AfterUpload::Validate() { return Q2WRespHandler::Validate(); }

bool Q2WRespHandler_AfterUpload::Parse() {
  Q2WFileList* list = session->FileList();
  if (!list) return false;
  ListGuard guard(list->Lock());
  // The lock is held from here on, so the item pointer stays valid until the record is built.
  FileItem* item = list->FindByJob(jobNumber);
  if (!item) return false;
  Json::Value result(Json::objectValue);
  result["action"] = "add";
  result["path"] = Utf8(item->RemoteFolder);
  result["name"] = Utf8(item->GetName());
  result["size"] = Json::Int64(item->GetSize());
  result["date"] = Json::Int64(item->GetModificationTime());
  result["qvault_account"] = session->Request().AccountId;
  // source_path and uploaded_name are reported only when the service renamed the upload.
  if (!item->DuplicateMark.empty()) {
    result["source_path"] = Utf8(item->GetPath(wxPATH_GET_VOLUME));
    result["uploaded_name"] = item->DuplicateMark;
  }
  if (json::GetString(reply, "status") == "success") {
    result["status"] = "success";
    // If the removal fails, resultText still carries the record while the reply fails.
    if (!list->RemoveByJob(jobNumber)) {
      errorText =
          wxString::Format("Could not locate file item associated with job number \"%u\" for deletion.", jobNumber);
      resultText = FromUtf8(Compact(result));
      return false;
    }
  } else {
    result["status"] = "failed";
    // The failure line reads, for example, "a.txt": upload failed (42 - Quota), where the part in
    // brackets comes from the first error when the service sent one.
    wxString line = "\"" + item->GetName() + "\": " + _("upload failed");
    if (json::HasArray(reply, "errors") && !reply["errors"].empty()) {
      const Json::Value& first = reply["errors"][0];
      int code = IntOrText(first, "error_code");
      std::string description = json::GetString(first, "error_description");
      list->SetReasonByJob(jobNumber, code, IntOrText(first, "error_severity"), FromUtf8(description));
      result["error_code"] = code;
      result["error_description"] = description;
      line += wxString::Format(" (%d - %s)", code, FromUtf8(description));
    }
    // The item is done, with an error: the transaction goes on without it.
    item->ErrorCode = -1;
    AddItemError(line);
  }
  resultText = FromUtf8(Compact(result));
  session->Progress().filesLeft = list->GetCount(true);
  session->Progress().currentFile.clear();
  return true;
}

// ------------------------------------------------------------ close

bool Q2WRespHandler_TransactionClose::Validate() {
  if (Q2WRespHandler::Validate()) return true;
  // A refused close is reported with the service's error text before the reply fails.
  session->NotifyFinished(QV_RESULT_REFUSED, jobNumber,
                          _("Transaction could not be closed as requested. The server reported:") + "\n" + errorText);
  return false;
}

bool Q2WRespHandler_TransactionClose::Parse() {
  if (!Validate()) return false;
  session->NotifyFinished(QV_RESULT_CLOSED, jobNumber, _("Transaction close request acknowledged."));
  // The transaction ends only after the closed result has been reported.
  session->EndTransaction(this);
  return true;
}

// ------------------------------------------------------------ downloads

bool Q2WRespHandler_FolderDownload::Validate() {
  if (!Q2WRespHandler::Validate()) return false;
  if (!json::HasArray(reply, "files")) {
    errorText = "Missing \"files\" field.";
    return false;
  }
  return true;
}

bool Q2WRespHandler_FolderDownload::Parse() {
  if (!Validate()) return false;
  TransferRequest& request = session->Request();
  Q2WFileList* list = session->FileList();
  if (!list) {
    errorText = "No download in progress for this manifest.";
    return false;
  }
  wxFileName target = wxFileName::DirName(request.RemotePath);
  // Mkdir without the full-path flag creates only the last level, so the target's parent must
  // exist.
  if (!wxFileName::DirExists(target.GetPath()) && !target.Mkdir(0777)) {
    errorText = _("Failed to create the target folder on the local machine: ") + request.RemotePath;
    return false;
  }
  ListGuard guard(list->Lock());
  // The job number finds the folder item this page belongs to. Without one, the page path is
  // LocalFolder plus Sources, and the relative path stays empty.
  FileItem* folderItem = list->FindByJob(jobNumber);
  int folderId = folderItem ? folderItem->Id : -1;
  wxString relative;
  wxString nextPagePath = request.LocalFolder + request.Sources;
  if (folderItem) {
    // The relative path is the folder item's components beyond LocalFolder. For example,
    // LocalFolder "/docs/" and item "/docs/a/b/" give "a/b".
    wxArrayString base = wxFileName::DirName(request.LocalFolder, wxPATH_UNIX).GetDirs();
    wxArrayString dirs = folderItem->FileName.GetDirs();
    for (size_t i = base.size(); i < dirs.size(); ++i) {
      if (!relative.empty()) relative += "/";
      relative += dirs[i];
    }
    nextPagePath = folderItem->GetFullPath(wxPATH_UNIX);
  }

  wxString listing;
  // The listing is the engine job's message. Without a job it stays empty, and Build then reads
  // Sources.
  if (ftpWorkerMsg* job = session->Engine() ? session->Engine()->FindJob(jobNumber) : nullptr) listing = job->message;
  list->Build(listing, relative);
  QVaultProgress& progress = session->Progress();
  progress.bytesTotal = list->TotalBytes;
  progress.fileCount = progress.filesLeft = list->GetCount(false);
  session->NotifyOutputTaskId(QV_OUT_TASK_ENDED, 0);

  std::vector<int> ids;
  // Items with job number 0 have no job yet. Their ids are collected first because the loop below
  // removes items.
  for (FileItem* item : list->Items())
    if (item->JobNumber == 0) ids.push_back(item->Id);

  if (!ids.empty()) {
    // All downloads scheduled from this page share one client id taken from the engine.
    int group = session->Engine() ? session->Engine()->NextClientId() : 0;
    for (int id : ids) {
      FileItem* item = list->FindById(id);
      // Items whose names the session rejects are skipped and stay in the list.
      if (!item || !session->CheckServerNames(item, jobNumber)) continue;
      if (item->Kind == ITEM_FOLDER) {
        wxFileName folder = target;
        // A remote folder of one character, such as "/", adds no components.
        if (item->RemoteFolder.length() > 1)
          for (const wxString& part : wxStringTokenize(item->RemoteFolder, "/", wxTOKEN_STRTOK)) folder.AppendDir(part);
        folder.AppendDir(item->GetName());
        // A folder is created locally and then removed from the list, because folders get no
        // download job.
        if (!MakeFolders(folder)) {
          errorText = _("Failed to create a folder on the local machine: ") + folder.GetPath();
          return false;
        }
        if (!list->RemoveById(id)) {
          errorText = wxString::Format("Could not locate folder-item in file list with id \"%u\" for deletion.",
                                       static_cast<unsigned>(id));
          return false;
        }
      } else if (item->Kind == ITEM_FILE || item->Kind == ITEM_BUFFER) {
        wxFileName local = target;
        if (item->RemoteFolder.length() > 1)
          for (const wxString& part : wxStringTokenize(item->RemoteFolder, "/", wxTOKEN_STRTOK)) local.AppendDir(part);
        local.SetFullName(item->GetName());
        // The hash is checked only for an existing local file with a server hash. The MD5 is
        // computed once and cached. An empty result marks the item failed and cannot match, so the
        // file is still downloaded.
        if (item->Kind == ITEM_FILE && local.FileExists() && !item->ServerHash.empty()) {
          // The hash of the local copy, not of the item's remote name.
          if (item->LocalHash.empty()) {
            item->LocalHash = Md5OfFile(local.GetFullPath());
            if (item->LocalHash.empty()) item->ErrorCode = -1;
          }
          // A matching hash counts the file as done, with its bytes, without downloading it.
          if (item->LocalHash == item->ServerHash) {
            wxLogMessage("File is up-to-date: %s.", local.GetFullPath());
            int64_t size = item->GetSize();
            if (!list->RemoveById(id)) {
              errorText = wxString::Format("Could not locate file-item in file list with id \"%u\" for deletion.",
                                           static_cast<unsigned>(id));
              return false;
            }
            progress.filesLeft = list->GetCount(true);
            progress.bytesDone += size;
            progress.fileBytesDone = progress.fileBytesTotal = 0;
            progress.currentFile.clear();
            session->NotifyOutputTaskId(QV_OUT_TASK_ENDED, 0);
            continue;
          }
        }
        wxString localPath;
        // The result decides the next step: a positive value is a job number, which joins the
        // page's group; 0 means the file is reported as already local. The two listed errors fail
        // just this item, and any other value aborts the reply.
        int result = session->GetFile(id, &localPath);
        if (result > 0) {
          if (ftpWorkerMsg* job = session->Engine()->FindJob(static_cast<unsigned>(result))) job->clientId = group;
        } else if (result == 0) {
          session->ReportLocalFile(localPath, id);
        } else if (result == QV_ERR_LOCAL_FILE || result == QV_ERR_NOT_ALLOWED) {
          // That one file failed; the others go on.
          if (FileItem* failed = list->FindById(id)) failed->ErrorCode = -1;
          continue;
        } else {
          errorText =
              wxString::Format(_("Could not schedule download job: %d - %s"), result, QVaultLib::GetErrorText(result));
          return false;
        }
      }
    }
  } else {
    // A page with no new items creates the folder for the relative path, skipping "." and "..",
    // and reports it as an added folder whose path ends in "/".
    wxFileName folder = target;
    for (const wxString& part : wxStringTokenize(relative, "/", wxTOKEN_STRTOK)) {
      if (part == "." || part == "..") continue;
      folder.AppendDir(part);
    }
    if (!MakeFolders(folder)) {
      errorText = _("Failed to create a folder on the local machine: ") + folder.GetPath();
      return false;
    }
    Json::Value record(Json::objectValue);
    record["action"] = "add";
    record["path"] = Utf8(folder.GetPath() + "/");
    record["name"] = "";
    record["folder"] = 1;
    record["size"] = 0;
    record["date"] = Json::Int64(wxDateTime::Now().GetTicks());
    record["qvault_account"] = request.AccountId;
    session->NotifyOutput(FromUtf8(Compact(record)), QV_OUT_TASK_MESSAGE, static_cast<unsigned>(request.TaskId));
  }

  const Json::Value& pagination = json::Member(reply, "pagination");
  int page = json::GetInt(pagination, "page");
  int total = json::GetInt(pagination, "total_pages");
  // Without an integer page, the reply counts as the last page. Otherwise page 2 of 3 requests
  // page 3.
  if (json::HasInt(pagination, "page") && page < total) {
    int result =
        session->SendMessage(session->Factory()->BuildDownloadManifest((request.Flags & TRF_SYNC) != 0,
                                                                       request.AccountId, nextPagePath, page + 1),
                             QV_MSG_DOWNLOAD_MANIFEST, QVaultLib::kKeepState, request.TaskId, wxString(), 1, 0);
    if (result < 0) {
      errorText = _("Failed to submit a job to get the next page of the folder download manifest.");
      return false;
    }
    // The folder item takes the new job number, so the next page's reply finds it again.
    if (FileItem* item = list->FindById(folderId)) item->JobNumber = static_cast<unsigned>(result);
  } else if (folderId >= 0) {
    // After the last page the folder item is removed, since its listing is complete.
    list->RemoveById(folderId);
  }
  return true;
}
