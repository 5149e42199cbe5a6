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
  std::string slug, publish_url, stream_url, site_url, shop_url, storage_url, forms_url, albums_url, api_url;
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

// Session states (QVaultLib::GetState), in the order a publish passes them:
//   disconnected -> connecting -> signed in -> ready
//   ready -> upload requested -> uploading -> closing -> ready
//   ready -> downloading -> ready
// The numbers go to the owner's status callback and are kept by the tasks.
enum QVaultState {
  QVS_DISCONNECTED = 0,
  QVS_CONNECTING = 1,
  QVS_SIGNED_IN = 2,
  QVS_READY = 3,
  QVS_DOWNLOADING = 4,
  QVS_UPLOAD_REQUESTED = 5,
  QVS_UPLOADING = 6,
  QVS_CLOSING = 7
};

// Kinds of the output callback. 0, 12 and numbers not listed are ignored
// by the owner.
enum QVaultOutputKind {
  QV_OUT_JOB_MESSAGE = 2,    // a text of a job
  QV_OUT_WARNING = 3,        // a warning (skipped files, unhandled replies)
  QV_OUT_ERROR = 4,          // an error of a job or a reply
  QV_OUT_HTML_PAGE = 5,      // the service answered with a web page
  QV_OUT_JOB_ENDED = 8,      // an attachment completed a list item
  QV_OUT_JOB_PROGRESS = 9,   // transfer progress of a job
  QV_OUT_TASK_MESSAGE = 10,  // a JSON "add" record for the current task
  QV_OUT_TASK_ENDED = 11,    // the file counters of the current task changed
  QV_OUT_REQUEST_SENT = 13,  // a request job was submitted
  QV_OUT_JOB_NOTIFIED = 14   // a job of the session ended or paused
};

// Kinds of the connect, transaction and finished callbacks.
enum QVaultResultKind {
  QV_RESULT_NOT_CONNECTED = -10,  // connect: no URL to send to
  QV_RESULT_OK = 0,               // connect: signed in; transaction: accepted
  QV_RESULT_CLOSED = 1,           // finished: close acknowledged; transaction: closing
  QV_RESULT_WARNING = 3,          // a transaction that ended with warnings
  QV_RESULT_FAILED = 4,           // connect: an error reply no handler took
  QV_RESULT_REFUSED = 5,          // a request or a close the service refused
  QV_RESULT_TIMED_OUT = 6         // finished: no network activity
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
