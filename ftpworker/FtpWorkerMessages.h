// The transfer job record (ftpWorkerMsg) and its small helper types: the
// named property map of a job, the memory buffer of in-memory transfers, the
// job callback, the job events and the size formatting helpers.
//
// Threads: the submitter fills a job before FtpWorkerEngine::AddJob; from
// then on only the worker that runs it writes its fields, except `state`,
// which pause, resume and cancel write from other threads, and
// `eventHandler`/`callback`, which a cancel clears (under the engine's jobs
// lock) while the worker may be reading them; all three are atomic.
// Notifications run on the thread that changes the state; one that read the
// callback just before a cancel cleared it may still make that last call.
#pragma once

#include <wx/event.h>
#include <wx/string.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

class StreamObject;
class ftpWorkerMsg;

// Job types. Task types of the publishing tasks share these numbers; 4, 5
// and 11 never reach a worker.
enum FtpJobType {
  FTP_JOB_GET = 0,           // download a file
  FTP_JOB_GETBUF = 1,        // download into memory, text into `message`
  FTP_JOB_GETSTREAM = 2,     // download into memory, data to `streamTarget`
  FTP_JOB_GETZIP = 3,        // as 2, the zip download of the tasks
  FTP_JOB_GETFOLDER = 6,     // download a folder recursively
  FTP_JOB_GETFOLDERZIP = 7,  // download a folder into a zip
  FTP_JOB_INFO = 8,          // information about a remote file
  FTP_JOB_PUT = 9,           // upload a file
  FTP_JOB_PUTFOLDER = 10,    // upload a folder recursively
  FTP_JOB_PUTBUF = 12,       // upload from memory (`message`)
  FTP_JOB_MKD = 13,          // make a remote folder
  FTP_JOB_RENAME = 14,       // rename
  FTP_JOB_DELE = 15,         // delete a file
  FTP_JOB_RMD = 16,          // remove an empty folder
  FTP_JOB_RMD_CONTENT = 17,  // remove a folder with its content
  FTP_JOB_CHMOD = 18,        // change permissions
  FTP_JOB_RDIR = 19,         // list a remote folder
  FTP_JOB_POST = 20,         // HTTP POST (every cloud request)
  FTP_JOB_HTTPGET = 21,      // HTTP GET
  FTP_JOB_DISCONNECT = 22    // close the worker's connection
};

// Job states, in the order a job normally passes them:
//   JOB_WAITING (queued) -> JOB_RUNNING (a worker set the command up)
//   -> JOB_TRANSFERRING (data moves, repeated per progress report)
//   -> READY | READY_WITH_WARNING | JOB_FAILED (the command ended)
// Beside that: JOB_PAUSED (PauseJob; not queued), KILLED (CancelJob, never
// notified), SKIPPED (confirm mode 5). States from READY on are final.
enum FtpJobState {
  JOB_PAUSED = 0,
  JOB_WAITING = 1,
  JOB_RUNNING = 2,
  JOB_TRANSFERRING = 3,
  READY = 4,
  READY_WITH_WARNING = 5,
  JOB_FAILED = 6,
  KILLED = 7,
  SKIPPED = 8
};

// Protocol numbers. A Q-Vault request job itself carries PROTOCOL_HTTP.
enum FtpProtocol {
  PROTOCOL_FTP = 0,
  PROTOCOL_SFTP = 1,
  PROTOCOL_FTPS_IMPLICIT = 2,
  PROTOCOL_FTPS_SSL = 3,
  PROTOCOL_FTPS_TLS = 4,
  PROTOCOL_HTTP = 5,
  PROTOCOL_HTTPS = 6,
  PROTOCOL_QVAULT = 7
};

// Option bits of a job.
enum FtpJobOption : unsigned {
  FTP_OPT_PASSIVE = 0x1,                // passive FTP
  FTP_OPT_SHOW_HIDDEN = 0x2,            // listings include hidden entries
  FTP_OPT_SET_MODTIME_UP = 0x4,         // MFMT after an upload
  FTP_OPT_SET_MODTIME_DOWN = 0x8,       // local file time after a download
  FTP_OPT_RELIST = 0x10,                // list the folder again after a change
  FTP_OPT_TEMP_NAME = 0x40,             // uploads go to a temporary name first
  FTP_OPT_REPLY_IN_MEMORY = 0x200,      // a POST attachment is held in memory
  FTP_OPT_REPLY_TO_FILE = 0x400,        // a POST reply goes to the attachment writer
  FTP_OPT_CLOUD_DOWNLOAD = 0x800,       // a cloud file download request
  FTP_OPT_PORT_PASV_FALLBACK = 0x1000,  // retry a failed data connection in the other mode
  FTP_OPT_RAW_BYTES = 0x2000,           // keep downloaded bytes, no text conversion
  FTP_OPT_UTF8 = 0x8000,                // the text is UTF-8
  FTP_OPT_INSECURE = 0x20000            // the user turned TLS verification off for this server
};

// Confirm modes.
enum FtpConfirmMode { CONFIRM_ASK = 2, CONFIRM_SKIP = 5 };

// Conflict results, in the numbers of the info query.
enum FtpConflict {
  CONFLICT_UNKNOWN = 0,
  CONFLICT_QUERY_FAILED = 1,
  CONFLICT_NO_FILE = 2,
  CONFLICT_NAME_EXISTS = 3,
  CONFLICT_FILE_EXISTS = 4
};

// The temporary name prefix of uploads.
#define FTP_TEMP_PREFIX ".#qz#"

// A plain notification function: job number and the job's user data.
typedef void (*JobCallback)(unsigned jobNumber, void* userData);

// Job events: the wx base library has no command events, so a job event is
// a wxThreadEvent with id 0, the job record as payload, the job number as
// extra long and the state as integer. No submitter of this program sets an
// event handler; the types exist for the engine's confirm hook.
wxDECLARE_EVENT(wxEVT_JOB_STATE, wxThreadEvent);
wxDECLARE_EVENT(wxEVT_JOB_PROGRESS, wxThreadEvent);
wxDECLARE_EVENT(wxEVT_JOB_CONFIRM_ASK, wxThreadEvent);

// One named property of a job. This program only builds narrow ones.
struct JobProperty {
  JobProperty() = default;
  // Stores value with its trailing line feeds, tabs, blanks (and CRs) cut.
  JobProperty(const wxString& name, const std::string& narrowValue);

  wxString name;
  wxString wideValue;
  std::string narrowValue;
  int isNarrow = 0;  // 0 the wide value was set, 1 the narrow one
};

typedef std::map<wxString, JobProperty> JobPropertyMap;

// The memory buffer of an in-memory transfer: owned bytes, always followed
// by one zero byte, and the job they belong to.
class JobBuffer {
 public:
  explicit JobBuffer(ftpWorkerMsg* job) : m_job(job) {}
  ~JobBuffer();
  JobBuffer(const JobBuffer&) = delete;
  JobBuffer& operator=(const JobBuffer&) = delete;

  // Appends n bytes; false when the block cannot be grown.
  bool Append(const void* data, size_t n);
  const char* Data() const { return m_data; }
  size_t Count() const { return m_count; }
  ftpWorkerMsg* Job() const { return m_job; }
  void Free();

  // The bytes as text: UTF-8 when they decode as such (and then the job's
  // FTP_OPT_UTF8 bit is set), else ISO 8859-1, which keeps every byte. The
  // bytes are freed afterwards.
  wxString TakeText();

 private:
  char* m_data = nullptr;
  size_t m_count = 0;
  size_t m_capacity = 0;
  ftpWorkerMsg* m_job;
};

class ftpWorkerMsg {
 public:
  ftpWorkerMsg(unsigned jobNumber, wxEvtHandler* eventHandler, unsigned options);
  // The copy for child jobs and clean-ups: identity, addresses, names and
  // notification targets; texts, counters, buffer and properties are not
  // copied.
  ftpWorkerMsg(const ftpWorkerMsg& other);
  ftpWorkerMsg& operator=(const ftpWorkerMsg&) = delete;
  ~ftpWorkerMsg();

  // An empty text becomes "/"; any other text ends with exactly one added "/"
  // unless it already ends with "/".
  void SetRemoteDir(const wxString& dir);

  // Stores the state and notifies, except that a final state other than
  // READY that is already in force is not reported again.
  void SetState(int s);
  // Sets the state without any notification (the engine notifies later).
  void SetStateSilently(int s) { state.store(s); }
  int GetState() const { return state.load(); }
  // Queues a job event on the handler (if any), then calls the callback.
  void Notify();

  // Bytes per second of the current transfer; 0 while elapsedMs <= 1.
  double GetSpeed() const;
  // The URL of the folder that holds remoteUrl's last segment.
  wxString getTargetPath(bool unescape) const;
  // Inserts or replaces a property in `properties`, which the submitter
  // creates (false when it has none).
  bool SetProperty(const JobProperty& property);

  unsigned jobNumber;
  int clientId = 0;
  int taskId = 0;
  int spareId = -1;
  wxString localPath;
  wxString remoteUrl;
  int serverId = -1;
  wxString proxy;
  wxString remoteName;
  wxString curlSwitches;
  wxString message;
  StreamObject* streamTarget = nullptr;
  double bytesTotal = 0;
  double bytesDone = 0;
  double averageSpeed = 0;
  double bytesTransferred = 0;
  int64_t elapsedMs = 0;
  int64_t startTimeMs = 0;
  int64_t fileTime = -1;
  int64_t fileSize = 0;
  int type = -1;
  std::atomic<int> state{JOB_WAITING};
  int confirm = 1;
  int conflict = 0;
  int curlCode = 0;
  int protocol = 0;
  int64_t resumePos = 0;
  unsigned options;
  int transferMode = 1;
  int spare = 0;
  JobBuffer* buffer = nullptr;
  JobPropertyMap* properties = nullptr;
  void* userData = nullptr;
  std::atomic<JobCallback> callback{nullptr};
  std::atomic<wxEvtHandler*> eventHandler;
  int serverTimeZone = 0;
  wxString certInfo;
  bool deleteAfterRun = false;
  wxString extraText1;
  wxString extraText2;
  // Set by FtpWorkerEngine::ResumeJob when the paused job's worker still
  // held it: if that transfer ends aborted after all, the job runs again.
  std::atomic<bool> resumedWhileRunning{false};
  // Size and modification time (seconds) of the local file when an upload
  // of this job was interrupted; -1 when none was. A later run continues
  // that upload only while the file still has both.
  int64_t resumeSourceSize = -1;
  int64_t resumeSourceTime = -1;
};

// Milliseconds since 1970 (UTC) of the wall clock.
int64_t FtpNowMs();

// A byte count as text with the unit B, KB, MB, GB or TB; with divisor > 1
// the amount is divided first (a rate when the divisor is seconds).
wxString FormatSize(double amount, double divisor);
// Appends the number in decimal.
void AppendDecimal64(uint64_t number, wxString& text);
