/*
 * Turns session settings and request data into JSON request texts. Init stores the client
 * description as UTF-8, along with an optional object of extra members. Every builder starts from
 * BuildEnvelope, adds its own members and passes the result to Write. Only the upload manifest
 * builder changes state: it advances item states and records in m_lastBatchSent whether its walk
 * reached the end of the list.
 */
#include "MessageFactory.h"

#include "text/Utf8Text.h"
#include "FileItem.h"
#include "JsonDoc.h"
#include "Q2WFileList.h"

#include "text/JsonText.h"

MessageFactory::MessageFactory() = default;

void MessageFactory::Init(const wxString& applicationTag, const wxString& platform, const wxString& applicationVersion,
                          const TransferRequest* request, const std::string& extraMembers,
                          const wxString& platformVersion, const wxString& language) {
  m_applicationId = Utf8(applicationTag);
  m_platform = Utf8(platform);
  m_applicationVersion = Utf8(applicationVersion);
  m_platformVersion = Utf8(platformVersion);
  m_language = Utf8(language);
  m_clientVersion = 1;
  m_request = request;
  m_extraValid = false;
  m_extra = Json::Value();
  // Text that fails to parse, or is not an object, leaves no extra members, since they were
  // cleared just above.
  if (!extraMembers.empty()) {
    JsonDoc doc;
    if (doc.ParseQuiet(extraMembers) && doc.GetRoot().isObject()) {
      m_extra = doc.GetRoot();
      m_extraValid = true;
    }
  }
}

Json::Value MessageFactory::BuildEnvelope(int messageId) const {
  Json::Value object(Json::objectValue);
  object["message_id"] = messageId;
  object["message_version"] = 1;
  object["application_id"] = m_applicationId;
  // session_id is left out until one has been set.
  if (!m_sessionId.empty()) object["session_id"] = m_sessionId;
  if (m_extraValid) {
    // Extra members are grouped under the message id as text and under "all". For id 100, group
    // "100" is read before "all". No member is ever overwritten, so the id's group wins over
    // "all", and neither can replace the fixed members set above.
    for (const std::string& key : {std::to_string(messageId), std::string("all")}) {
      const Json::Value& group = m_extra[key];
      if (!group.isObject()) continue;
      for (const std::string& name : group.getMemberNames())
        if (!object.isMember(name)) object[name] = group[name];
    }
  }
  return object;
}

void MessageFactory::AddClientInfo(Json::Value& object) const {
  object["client_version"] = m_clientVersion;
  object["application_version"] = m_applicationVersion;
  object["platform"] = m_platform;
  object["platform_version"] = m_platformVersion;
  object["language"] = m_language;
}

std::string MessageFactory::Write(const Json::Value& object) const { return WriteJson(object); }

std::string MessageFactory::BuildConnect() const {
  Json::Value object = BuildEnvelope(QV_MSG_CONNECT);
  AddClientInfo(object);
  return Write(object);
}

std::string MessageFactory::BuildCreateAccount() const {
  Json::Value object = BuildEnvelope(QV_MSG_CREATE_ACCOUNT);
  AddClientInfo(object);
  return Write(object);
}

std::string MessageFactory::BuildUserInfo() const { return Write(BuildEnvelope(QV_MSG_USER_INFO)); }

std::string MessageFactory::BuildListFolder(int account, const std::string& path) const {
  Json::Value object = BuildEnvelope(QV_MSG_LIST_FOLDER);
  object["qvault_account"] = account;
  object["path"] = path;
  return Write(object);
}

std::string MessageFactory::BuildGetFile(int account, const std::string& path) const {
  Json::Value object = BuildEnvelope(QV_MSG_GET_FILE);
  object["qvault_account"] = account;
  object["path"] = path;
  return Write(object);
}

std::string MessageFactory::BuildDelete(int account, const std::string& path) const {
  Json::Value object = BuildEnvelope(QV_MSG_DELETE);
  object["qvault_account"] = account;
  object["path"] = path;
  object["recursive"] = 1;
  return Write(object);
}

std::string MessageFactory::BuildMove(int account, const std::string& path, const std::string& newPath) const {
  Json::Value object = BuildEnvelope(QV_MSG_MOVE);
  object["qvault_account"] = account;
  object["path"] = path;
  object["new_path"] = newPath;
  return Write(object);
}

std::string MessageFactory::BuildMakeFolder(int account, const std::string& path, const std::string& mode) const {
  Json::Value object = BuildEnvelope(QV_MSG_MAKE_FOLDER);
  object["qvault_account"] = account;
  object["path"] = path;
  object["recursive"] = 1;
  object["mode"] = mode;
  return Write(object);
}

std::string MessageFactory::BuildUploadManifest(Q2WFileList& list, int account, int64_t totalBytes) {
  Json::Value object = BuildEnvelope(QV_MSG_UPLOAD_MANIFEST);
  object["qvault_account"] = account;
  object["bytes_total"] = std::to_string(totalBytes);
  // Assumed to be the final batch until the fifteenth item is listed.
  m_lastBatchSent = true;
  // The list's lock is taken only after the envelope is built, and it is held until the text is
  // written.
  std::lock_guard<std::recursive_mutex> guard(list.Lock());
  int listed = 0;
  for (FileItem* item : list.Items()) {
    // Items listed in an earlier manifest are skipped, so repeated calls walk the list one batch
    // at a time.
    if (item->State != ITEM_NEW) continue;
    Json::Value entry(Json::objectValue);
    BuildUploadEntry(*item, entry);
    object["files"].append(entry);
    item->SetState(ITEM_LISTED, 0);
    // Reaching kBatchSize stops with "last" 0 even when no new item follows, so a further call
    // then sends an empty batch with "last" 1.
    if (++listed == kBatchSize) {
      m_lastBatchSent = false;
      break;
    }
  }
  object["last"] = m_lastBatchSent ? 1 : 0;
  return Write(object);
}

void MessageFactory::BuildUploadEntry(FileItem& item, Json::Value& entry) const {
  int flags = m_request ? m_request->Flags : 0;
  wxString target = m_request ? m_request->RemotePath : wxString();
  // SetRemoteFolder starts RemoteFolder with "/", so the target's trailing slash is dropped:
  // target "/docs/" with folder "/a/" gives "/docs/a/".
  if (target.EndsWith("/")) target.RemoveLast();
  // With TRF_KEEP_DUPLICATES set, an item without a duplicate mark sends 2 and one with a mark
  // sends 1. Without the flag, the member is omitted.
  if (flags & TRF_KEEP_DUPLICATES) entry["copy_when_exists"] = item.DuplicateMark.empty() ? 2 : 1;
  entry["id"] = item.Id;
  // The digest is computed on first use; a file that cannot be read gets ErrorCode -1 and an empty
  // hash.
  entry["hash"] = item.GetHash((flags & TRF_UTF8_TEXT) != 0);
  entry["name"] = Utf8(item.GetName());
  entry["path"] = Utf8(target + item.RemoteFolder);
  entry["archive"] = (item.Flags & ITEM_ARCHIVE) ? 1 : 0;
  entry["size"] = Json::Int64(item.GetSize());
  // Only the exact permission text "0666" counts as writable.
  entry["writable"] = item.Permissions == "0666" ? 1 : 0;
  entry["modified"] = Json::Int64(item.GetModificationTime());
  // Buffers are announced as "file".
  entry["type"] = item.Kind == ITEM_FOLDER ? "folder" : item.Kind == ITEM_RESOURCE ? "resource" : "file";
}

std::string MessageFactory::BuildDownloadManifest(bool hash, int account, const wxString& path, int page) const {
  Json::Value object = BuildEnvelope(QV_MSG_DOWNLOAD_MANIFEST);
  object["qvault_account"] = account;
  // A page of -1 leaves the member out.
  if (page != -1) object["page"] = page;
  object["hash"] = hash ? 1 : 0;
  object["path"] = Utf8(path);
  return Write(object);
}

std::string MessageFactory::BuildClose(int reasonCode) const {
  Json::Value object = BuildEnvelope(QV_MSG_CLOSE);
  object["reason_code"] = reasonCode;
  return Write(object);
}
