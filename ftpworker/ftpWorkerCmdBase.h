// The base of every transfer command: sets the worker's easy handle up for
// one job (agent, progress, time-outs, TLS and SSH checks, proxy, FTP mode,
// the server's switch words), resolves the SFTP home folder, builds the
// quote commands through two virtual builders, keeps the FTP reply lines by
// code, and turns the libcurl result into the job's final state and text.
//
// A command lives for one job on the worker's stack: Run() = Init, Exec,
// GetFeedback, Cleanup. Verbs override Exec and their quote builders.
//
// Threads: a command and its FtpCurlInfo belong to one worker thread; the
// job's state is the only thing other threads change (pause, cancel).
#pragma once

#include "FtpCurlInfo.h"
#include "ftpWorkerCallbacks.h"

#include <curl/curl.h>
#include <wx/string.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>

class FtpWorkerThread;
class ftpWorkerMsg;

// The worker's stop test, handed to every command.
typedef bool (*MustEndFunc)(FtpWorkerThread* thread);

// The empty root of the command classes.
class FtpCurlCommands {
 public:
  virtual ~FtpCurlCommands() = default;
};

class ftpWorkerCmdBase : public FtpCurlCommands {
 public:
  explicit ftpWorkerCmdBase(FtpCurlInfo* curlInfo);
  ~ftpWorkerCmdBase() override;

  // Init, Exec, (unless told to stop) GetFeedback, Cleanup. false when the
  // set-up failed, the worker was told to stop, or the verb failed.
  bool Run(ftpWorkerMsg* job, MustEndFunc mustEnd, FtpWorkerThread* thread, const std::string& agent);
  // Sets the handle up for the job; a null job keeps the job held, a null
  // stop test or thread keeps the ones stored.
  bool Init(ftpWorkerMsg* job, MustEndFunc mustEnd, FtpWorkerThread* thread, const std::string& agent);

  // The shared preparation of every transfer; verbs call it first.
  virtual bool Exec();
  // Turns `result` into the job's final state and message.
  virtual bool GetFeedback();
  virtual void BuildQuoteCommandSFTP();
  virtual void BuildQuoteCommand();

  bool ShouldStop() const;
  // True for the protocols that define a text mode (FTP and FTPS): every
  // other upload goes as bytes, whatever the job's transfer mode says.
  bool HasTextMode() const;
  void Cleanup();
  // 0 ASCII or 1 binary for this job (decides automatic mode once).
  int GetTransferMode();
  // The SFTP account's home folder without leading and trailing "/".
  wxString GetPwdTilde();

  // The URL with its path (after the third "/") percent-encoded; user
  // information and port kept. For http the query is kept and a fragment
  // dropped; for the other schemes "?" and "#" are part of the path.
  wxString EncodeUrl(const wxString& url) const;
  // Points the handle at base + name (both encoded); user information
  // goes to libcurl's user and password options, never into CURLOPT_URL.
  void SetUrl(const wxString& base, const wxString& path);
  // The same for a URL that is already complete.
  void SetEncodedUrl(const wxString& url);
  // The effective URL of the last transfer with user information masked.
  wxString GetMaskedUrl() const;
  // The first reply code above 399 ("[%d] %s" into text); -1 for none.
  int GetServerError(wxString* text = nullptr) const;
  void HeaderLogDump();

  // Nested commands on the same handle and job.
  bool RunListing(wxString* listTarget, const wxString& listArgument);
  int RunInfo(bool recordConflict);

  // Appends one FTP or SFTP command; refuses (and remembers) a text with
  // CR, LF or NUL, which would let a name inject further commands.
  bool AddQuote(curl_slist** list, const wxString& command);

  // Progress: the libcurl progress callback and its notification step.
  static int ProgressCallback(void* command, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                              curl_off_t ulNow);
  bool ProgressUpdateNotifier();
  static size_t WriteFileCallback(char* data, size_t size, size_t count, void* fileTarget);
  static size_t ReadFileCallback(char* data, size_t size, size_t count, void* fileTarget);

  // The clock of the progress throttle (milliseconds, monotonic); tests
  // replace it.
  void SetClock(std::function<int64_t()> clock) { m_clock = std::move(clock); }

  ftpWorkerMsg* Job() const { return job; }
  int Result() const { return result; }
  const std::map<int, wxString>& ReplyCodes() const { return replyCodes; }
  const wxString& SftpPath() const { return sftpPath; }
  // The libcurl result of the last nested info query.
  int NestedResult() const { return m_nestedResult; }
  // libcurl's text of the last nested info query (user information
  // masked); empty when it wrote none.
  const wxString& NestedErrorText() const { return m_nestedErrorText; }
  // The temporary upload file's size the last info query found; -1 unknown.
  int64_t NestedTempSize() const { return m_nestedTempSize; }

 protected:
  // Run without the care for a buffer upload's text.
  bool RunSteps(ftpWorkerMsg* job, MustEndFunc mustEnd, FtpWorkerThread* thread, const std::string& agent);
  // The remote file a killed upload leaves behind that this run created,
  // relative to the job's folder; empty for none.
  virtual wxString KilledUploadLeftover();
  // A failure outcome text for the job (engine text, libcurl's text, the
  // server's error reply).
  void ApplyFailureOutcome(const wxString& errorText);
  void RunKillCleanup();
  // The message for a name that may not go to the server.
  void FailUnsafeName(const wxString& name);
  // True when the job's remoteName may go to the server (an empty name
  // too when emptyAllowed); otherwise fails the job with FailUnsafeName.
  bool CheckRemoteName(bool emptyAllowed = false);
  // A fresh job buffer that receives the reply body.
  void ReceiveIntoJobBuffer();
  // The speed and size of the last transfer into the job (upload or
  // download figures); nothing while the handle is not set up.
  void StoreTransferStatistics(bool upload);
  // The folder verbs' request: the quote list as post-quote of a request
  // without body on the job's folder. Counts one step done, and relists
  // when asked; a failed command leaves the server's reply as the message.
  bool PerformFolderQuote();
  // Points the handle at the job's folder with the quote list as
  // post-quote, carried by a name-only listing whose text is dropped.
  void PrepareListingQuote();
  // Ends a command on the job's folder: a failure takes the server's error
  // reply as the message (traced, with the headers), a success relists
  // when asked. Returns whether the command succeeded.
  bool FinishFolderCommand();
  // The listing an event handler asked for after a change (FTP_OPT_RELIST).
  void RelistIfAsked();
  // Opens the job's local file as the upload source and hands it to the
  // handle through our own read callback (so that a pause stops the
  // transfer); false with result -1 and a message when it cannot be read.
  bool OpenUploadSource();
  // Turns a copy of the job into the job of a nested command on folderUrl:
  // it tells no event handler and asks for no confirmation.
  static void MakeNestedJob(ftpWorkerMsg& copy, const wxString& folderUrl);
  // For the folder walks: true (with a trace) when the job was killed or
  // the worker must end.
  bool WalkMustStop();
  // Ends a failed walk: JOB_FAILED with the text, unless the job failed
  // already (the first failure's text stays).
  void FailWalk(const wxString& message);

  wxString switches;
  curl_slist* quoteList = nullptr;
  FtpCurlInfo* curlInfo;
  ftpWorkerMsg* job = nullptr;
  int result = 0;
  wxString sftpPath;
  wxString homePath;
  FileTarget fileTarget;
  bool initialised = false;
  int64_t lastNotifyMs = -1;
  FtpWorkerThread* thread = nullptr;
  std::map<int, wxString> replyCodes;
  char errorBuffer[CURL_ERROR_SIZE + 1];
  bool useSftpBuilder = false;
  MustEndFunc mustEnd = nullptr;
  bool unsafeQuote = false;  // a quote text was refused
  std::function<int64_t()> m_clock;
  std::string m_agent;
  int m_nestedResult = 0;
  wxString m_nestedErrorText;
  int64_t m_nestedTempSize = -1;
};
