// Plain records shared by the cloud session, its file lists and its owner:
// the transfer request, the progress counters, one account, the session
// options, the owner callback type and the session's result codes.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <string>

// TransferRequest::Flags
enum TransferRequestFlags {
  TRF_SYNC = 0x1,             // hashes in download manifests, close reason 1
  TRF_DOWNLOAD = 0x2,         // the transaction is a download
  TRF_KEEP_DUPLICATES = 0x4,  // upload entries carry "copy_when_exists"
  TRF_UTF8_TEXT = 0x8000      // buffer texts are hashed as UTF-8
};

// What a task asks the session to transfer.
//   uploads:   LocalFolder = base of the local sources, RemotePath = target
//   downloads: LocalFolder = remote folder to fetch, RemotePath = local target
struct TransferRequest {
  int AccountId = -1;
  int Flags = 0;
  int SourceKind = 0;  // which list to build (see Q2WFileList.h)
  wxString Sources;
  bool SourcesAbsolute = false;
  wxString LocalFolder;
  wxString RemotePath;
  bool Spare = false;
  wxString ArchiveExtension;
  int TaskId = 0;
};

// Transfer counters of the current transaction, read by the cloud tasks.
// Byte counts are 64-bit so files of 2 GiB and more count right.
struct QVaultProgress {
  wxString currentFile;
  int64_t fileBytesDone = 0;
  int64_t fileBytesTotal = 0;
  int64_t bytesDone = 0;
  int64_t bytesTotal = 0;
  int filesLeft = 0;
  int fileCount = 0;
};

// One account of the signed-in user, as the user-info reply lists it.
struct QVaultAccount {
  std::string slug, publish_url, stream_url, site_url, shop_url, storage_url, forms_url,
      albums_url, api_url;
  int id = 0;
  std::string status;
};

struct QVaultSessionOptions {
  bool rawUserInfo = false;        // user info reported as the whole JSON reply
  int serverId = -1;               // copied into every job
  bool removeTransferJobs = true;  // false: download/upload jobs stay for their owner
  bool reportTaskIds = true;       // progress carries the task id as text
  std::string extraMembers;        // JSON text of members added to requests
};

// kind, id (job number, task id or 0), text, user data.
typedef void (*QVaultCallback)(int kind, unsigned id, const wxString& text, void* userData);

// Negative results of the session's operations (QVaultLib::GetErrorText).
enum QVaultError {
  QV_ERR_NO_CALLBACKS = -1,
  QV_ERR_TRANSACTION_RUNNING = -2,
  QV_ERR_EMPTY_URL = -3,
  QV_ERR_EMPTY_MESSAGE = -4,
  QV_ERR_NO_ACTION_URL = -5,
  QV_ERR_NO_FACTORY = -6,
  QV_ERR_ACCOUNT_NOT_SET = -7,
  QV_ERR_ACCOUNT_UNKNOWN = -8,
  QV_ERR_PREVIOUS_TRANSACTION = -9,
  QV_ERR_NOT_CONNECTED = -10,
  QV_ERR_NO_ACCOUNT = -11,
  QV_ERR_NO_FILES = -12,
  QV_ERR_NO_MANIFEST = -13,
  QV_ERR_NOT_ALLOWED = -14,
  QV_ERR_SUSPENDED = -15,
  QV_ERR_LOCAL_FILE = -16  // a local file of a download could not be created
};
