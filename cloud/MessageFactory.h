// Builds the request texts of the cloud service: the envelope every request
// carries, the client description of the connect and create-account
// requests, and one builder per request kind. Texts are compact JSON,
// members in ascending name order, one line feed at the end.
//
// Threads: used under the session's lock; the upload manifest builder also
// takes the file list's lock.
#pragma once

#include "QVaultTypes.h"

#include <json/value.h>
#include <wx/string.h>

#include <cstdint>
#include <string>

class FileItem;
class Q2WFileList;

// Message ids of the requests.
enum QVaultMessageId {
  QV_MSG_CONNECT = 100,
  QV_MSG_USER_INFO = 100000,
  QV_MSG_UPLOAD_MANIFEST = 200000,
  QV_MSG_DOWNLOAD_MANIFEST = 210000,
  QV_MSG_CLOSE = 400000,
  QV_MSG_CREATE_ACCOUNT = 500000,
  QV_MSG_LIST_FOLDER = 600000,
  QV_MSG_GET_FILE = 700000,
  QV_MSG_DELETE = 800000,
  QV_MSG_MOVE = 810000,
  QV_MSG_MAKE_FOLDER = 820000
};

// Reply ids.
enum QVaultReplyId {
  QV_REPLY_CONNECT = 100100,
  QV_REPLY_USER_INFO = 100101,
  QV_REPLY_UPLOAD_MANIFEST = 200100,
  QV_REPLY_DOWNLOAD_MANIFEST = 210100,
  QV_REPLY_UPLOAD_AGAIN = 300100,
  QV_REPLY_UPLOAD_STORED = 300200,
  QV_REPLY_CLOSE = 400100,
  QV_REPLY_CREATE_ACCOUNT = 500100,
  QV_REPLY_LIST_FOLDER = 600100,
  QV_REPLY_GET_FILE = 700100,
  QV_REPLY_DELETE = 800100,
  QV_REPLY_MOVE = 810100,
  QV_REPLY_MAKE_FOLDER = 820100
};

// Close reasons.
enum QVaultCloseReason { QV_CLOSE_SYNC_DONE = 1, QV_CLOSE_BY_OWNER = 2, QV_CLOSE_ABORT = 3, QV_CLOSE_DONE = 4 };

class MessageFactory {
 public:
  static const int kBatchSize = 15;  // upload entries per manifest

  MessageFactory();

  // request: the session's current request (flags and remote target of the
  // upload entries); extraMembers: JSON text of members to add, or "".
  void Init(const wxString& applicationTag, const wxString& platform, const wxString& applicationVersion,
            const TransferRequest* request, const std::string& extraMembers, const wxString& platformVersion,
            const wxString& language);

  Json::Value BuildEnvelope(int messageId) const;
  void AddClientInfo(Json::Value& object) const;
  std::string Write(const Json::Value& object) const;

  std::string BuildConnect() const;
  std::string BuildCreateAccount() const;
  std::string BuildUserInfo() const;
  std::string BuildListFolder(int account, const std::string& path) const;
  std::string BuildGetFile(int account, const std::string& path) const;
  std::string BuildDelete(int account, const std::string& path) const;
  std::string BuildMove(int account, const std::string& path, const std::string& newPath) const;
  std::string BuildMakeFolder(int account, const std::string& path, const std::string& mode) const;
  // Lists up to 15 items still in state ITEM_NEW and moves them to
  // ITEM_LISTED; "last" is 1 when the walk reached the end of the list.
  std::string BuildUploadManifest(Q2WFileList& list, int account, int64_t totalBytes);
  std::string BuildDownloadManifest(bool hash, int account, const wxString& path, int page) const;
  std::string BuildClose(int reasonCode) const;
  void BuildUploadEntry(FileItem& item, Json::Value& entry) const;

  void SetSessionId(const std::string& id) { m_sessionId = id; }
  const std::string& GetSessionId() const { return m_sessionId; }
  bool LastBatchSent() const { return m_lastBatchSent; }
  void SetLastBatchSent(bool sent) { m_lastBatchSent = sent; }

 private:
  const TransferRequest* m_request = nullptr;
  int m_clientVersion = 1;
  std::string m_sessionId;
  std::string m_applicationId;
  std::string m_applicationVersion;
  std::string m_platform, m_platformVersion, m_language;
  bool m_lastBatchSent = false;
  Json::Value m_extra;
  bool m_extraValid = false;
};
