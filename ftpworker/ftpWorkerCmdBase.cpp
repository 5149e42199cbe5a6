/*
 * Base of the transfer commands. Run and RunSteps take each job through Init (the libcurl options
 * of the handle, TLS and SSH host-key checks, the atomic switch to running), the subclass's Exec,
 * then GetFeedback, which turns the libcurl result into the job's final state and message, and
 * finally Cleanup. Subclasses build quote lists through AddQuote and use the helpers here for
 * URLs, files, listings and nested commands, all of which share one handle through curlInfo. A
 * thread_local record keeps the host-key verdict, so later error handling can explain a refused
 * SSH key. The progress callback aborts on a stop or a kill and throttles state notifications.
 */
#include "ftpWorkerCmdBase.h"
#include "CurlLibrary.h"

#include "AutoTransferModeManager.h"
#include "FtpWorkerEngine.h"
#include "FtpWorkerMessages.h"
#include "ftpUrlText.h"
#include "ftpWorkerCmd_DELE.h"
#include "ftpWorkerCmd_INFO.h"
#include "ftpWorkerCmd_RDIR.h"
#include "ftpWorkerThread.h"
#include "platform/Paths.h"
#include "trace/TraceSystem.h"
#include "text/Utf8Text.h"

#include <wx/intl.h>

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace {

const char kDefaultAgent[] = "Marrowby-Agent/1.0";

// Monotonic milliseconds for the notification throttle, unaffected by changes of the wall clock.
int64_t SteadyNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool FileExists(const std::string& path) {
  struct stat st;
  // Only regular files count; an empty path fails without a stat call.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The known-hosts file must exist with mode 0600 before libssh2 writes it
// (it would create it with the process umask otherwise).
std::string PrepareKnownHostsFile() {
  std::string path = platform::KnownHostsFile();
  if (path.empty() || !platform::EnsureKnownHostsFolder(nullptr)) return std::string();
  // O_APPEND without O_TRUNC keeps the existing entries: the open only creates the file with 0600
  // when it is missing, and a failed open still returns the path.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  return path;
}

struct SshKeyCheck {
  bool mismatch = false;
  std::string knownHostsFile;
  std::string host;  // "[host]:port", or the host alone for port 22
};

// The key type name at the start of an SSH public key blob.
std::string KeyTypeName(const unsigned char* blob, size_t len) {
  if (len < 4) return std::string();
  // The blob starts with a 4-byte big-endian length followed by the type name; a length of 0,
  // above 64, or one that runs past the blob gives an empty name, which makes RecordHostKey
  // refuse.
  size_t n = (size_t(blob[0]) << 24) | (size_t(blob[1]) << 16) | (size_t(blob[2]) << 8) | blob[3];
  if (n == 0 || n > 64 || 4 + n > len) return std::string();
  return std::string(reinterpret_cast<const char*>(blob) + 4, n);
}

// Records a new host in the known-hosts file with its port: libcurl itself
// would write the bare host, and then two servers of one host on different
// ports would refuse each other's keys.
bool RecordHostKey(const SshKeyCheck& check, const struct curl_khkey* found) {
  if (!found || !found->key || check.knownHostsFile.empty() || check.host.empty()) return false;
  std::string base64;
  std::string type;
  // With len 0 libcurl passes the key already base64-encoded and NUL-terminated; it is decoded
  // only to read the type name, into a buffer as large as the text, which always exceeds the
  // decoded length.
  if (found->len == 0) {
    base64 = found->key;  // already base64
    std::string raw(base64.size(), '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&raw[0]),
                            reinterpret_cast<const unsigned char*>(base64.data()), static_cast<int>(base64.size()));
    if (n > 0) type = KeyTypeName(reinterpret_cast<const unsigned char*>(raw.data()), size_t(n));
  } else {
    const unsigned char* raw = reinterpret_cast<const unsigned char*>(found->key);
    type = KeyTypeName(raw, found->len);
    // Room for the encoded text plus the NUL that EVP_EncodeBlock writes: a 51-byte key gives
    // 4*((51+2)/3)+1 = 69, of which 68 are characters, then the string is cut to the returned
    // length.
    base64.resize(4 * ((found->len + 2) / 3) + 1);
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&base64[0]), raw, static_cast<int>(found->len));
    base64.resize(n > 0 ? size_t(n) : 0);
  }
  if (type.empty() || base64.empty()) return false;
  // One known_hosts line: host field, key type, base64 key.
  std::string line = check.host + " " + type + " " + base64 + "\n";
  int fd = ::open(check.knownHostsFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  return ok;
}

// Trust on first use: a new host is recorded, a changed key is refused.
int SshKeyCallback(CURL*, const struct curl_khkey*, const struct curl_khkey* found, enum curl_khmatch match,
                   void* clientp) {
  SshKeyCheck* check = static_cast<SshKeyCheck*>(clientp);
  switch (match) {
    case CURLKHMATCH_OK:
      return CURLKHSTAT_FINE;
    case CURLKHMATCH_MISSING:
      // When the line with the port is written, FINE keeps libcurl from adding a second bare-host
      // line; only when that fails does libcurl record the key itself.
      if (check && RecordHostKey(*check, found)) return CURLKHSTAT_FINE;
      return CURLKHSTAT_FINE_ADD_TO_FILE;
    case CURLKHMATCH_MISMATCH:
    default:
      // Every other match result is handled like a changed key; the flag outlives the transfer so
      // the failure handling can show the host-key message.
      if (check) check->mismatch = true;
      return CURLKHSTAT_REJECT;
  }
}

// One handle per worker thread, so the flag of the last check lives with
// the thread.
thread_local SshKeyCheck t_keyCheck;

}  // namespace

ftpWorkerCmdBase::ftpWorkerCmdBase(FtpCurlInfo* info) : curlInfo(info) {
  errorBuffer[0] = '\0';
  // m_clock supplies the time for the progress throttle.
  m_clock = SteadyNowMs;
}

ftpWorkerCmdBase::~ftpWorkerCmdBase() { Cleanup(); }

bool ftpWorkerCmdBase::Run(ftpWorkerMsg* jobIn, MustEndFunc mustEndIn, FtpWorkerThread* threadIn,
                           const std::string& agent) {
  // The text of a buffer upload is the job's message until the job ends: a
  // run that does not end it (a retry, a pause, a worker told to stop)
  // leaves it there for the next run, whatever the run wrote meanwhile.
  if (!jobIn || jobIn->type != FTP_JOB_PUTBUF) return RunSteps(jobIn, mustEndIn, threadIn, agent);
  // Copied before the run, because a command may replace job->message with an error text.
  const wxString text = jobIn->message;
  bool ok = RunSteps(jobIn, mustEndIn, threadIn, agent);
  // States below READY mean the job has not ended, so the upload text must be back in place for
  // the next attempt.
  if (jobIn->GetState() < READY) jobIn->message = text;
  return ok;
}

bool ftpWorkerCmdBase::RunSteps(ftpWorkerMsg* jobIn, MustEndFunc mustEndIn, FtpWorkerThread* threadIn,
                                const std::string& agent) {
  if (!Init(jobIn, mustEndIn, threadIn, agent)) {
    // A missing job or a stop request ends quietly; neither state nor message is touched.
    if (!job || ShouldStop()) return false;
    // Paused or cancelled before it started: nothing to report.
    if (result == CURLE_ABORTED_BY_CALLBACK) return false;
    // Init can fail without setting a code; FAILED_INIT gives the retry test and the message a
    // code to work with.
    if (result == 0) result = CURLE_FAILED_INIT;
    // When the thread schedules a retry, the job is left as it is and no failure is reported.
    if (thread && thread->RetryBeforeFeedback(job, result)) return false;
    // A failed set-up (such as the SFTP home look-up) is final.
    job->curlCode = result;
    if (job->message.empty()) ApplyFailureOutcome(FromCurl(errorBuffer));
    // A pause that arrived meanwhile is kept, and finished states are not overwritten.
    if (job->GetState() < READY && job->GetState() != JOB_PAUSED) job->SetState(JOB_FAILED);
    Cleanup();
    return false;
  }
  bool ok = Exec();
  // At shutdown neither a retry nor feedback runs; the handle is only reset.
  if (ShouldStop()) {
    Cleanup();
    return false;
  }
  if (!ok && thread && thread->RetryBeforeFeedback(job, result)) {
    Cleanup();
    return false;
  }
  // GetFeedback must come before Cleanup: it reads timings, certificates and reply codes from the
  // handle and from replyCodes, which Cleanup clears.
  GetFeedback();
  Cleanup();
  return ok;
}

bool ftpWorkerCmdBase::Init(ftpWorkerMsg* jobIn, MustEndFunc mustEndIn, FtpWorkerThread* threadIn,
                            const std::string& agent) {
  // A nested set-up passes nulls: keep the stop test and the thread, so the
  // outer transfer can still be stopped at shutdown.
  if (mustEndIn) mustEnd = mustEndIn;
  if (threadIn) thread = threadIn;
  initialised = false;
  // Reset clears the handle's options, so everything below is set again on every Init, nested ones
  // included.
  curlInfo->Reset();
  CURL* h = curlInfo->GetHandle();
  if (jobIn) job = jobIn;
  if (!h || !job) {
    result = CURLE_FAILED_INIT;
    return false;
  }

  curllib::easy_setopt(h, CURLOPT_USERAGENT, agent.empty() ? kDefaultAgent : agent.c_str());
  errorBuffer[0] = '\0';
  curllib::easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
  // Progress must be on for ProgressCallback to run, which is how stop and kill requests reach a
  // running transfer.
  curllib::easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  // SINGLECWD: one CWD to the full path instead of one per folder level.
  curllib::easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
  curllib::easy_setopt(h, CURLOPT_XFERINFODATA, this);
  curllib::easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &ftpWorkerCmdBase::ProgressCallback);
  curllib::easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, 60L);
  // Without a limit of its own libcurl waits up to 300 s for a connection.
  curllib::easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
  useSftpBuilder = false;

  if (jobIn) {
    // One atomic step: a pause or a kill that lands right now is never
    // overwritten by "running".
    int current = job->GetState();
    // On failure compare_exchange_weak reloads current, so the pause and kill test is repeated on
    // the newest state before each retry.
    do {
      if (current == KILLED || current == JOB_PAUSED) {
        result = CURLE_ABORTED_BY_CALLBACK;
        return false;
      }
    } while (!job->state.compare_exchange_weak(current, JOB_RUNNING));
    job->Notify();
  }

  bool insecure = (job->options & FTP_OPT_INSECURE) != 0;
  if (!job->curlSwitches.empty()) {
    switches = job->curlSwitches;
    // --digest wins over --basic; without either, any method except the IE digest variant is
    // allowed.
    if (switches.Contains("--digest"))
      curllib::easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_DIGEST));
    else if (switches.Contains("--basic"))
      curllib::easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    else
      curllib::easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY & ~CURLAUTH_DIGEST_IE));
    if (switches.Contains("--head")) curllib::easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    if (switches.Contains("--insecure")) insecure = true;
    if (switches.Contains("--ignore-content-length")) curllib::easy_setopt(h, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
  }
  // With EPSV off, passive mode uses PASV.
  curllib::easy_setopt(h, CURLOPT_FTP_USE_EPSV, 0L);

  if (insecure) {
    // Only ever a per-server choice of the user: no peer and no host check.
    curllib::easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
    curllib::easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
  } else {
    curllib::easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curllib::easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // The system store always counts; a CA file adds to it.
    std::string caFile = Utf8(FtpWorkerEngine::ResolvedCaFile());
    // Without a configured CA file, protocols other than plain FTP and HTTP fall back to a
    // cacert.pem beside the executable.
    if (caFile.empty() && job->protocol != PROTOCOL_FTP && job->protocol != PROTOCOL_HTTP) {
      std::string bundle = platform::ExecutableFolder() + "/cacert.pem";
      if (FileExists(bundle))
        caFile = bundle;
      else
        TRACE_MSG(TS_VERBOSE, wxString::Format("CA Certificate bundle not found at: %s", FromUtf8(bundle)));
    }
    if (!caFile.empty()) {
      curllib::easy_setopt(h, CURLOPT_CAINFO, caFile.c_str());
      // Setting CAINFO replaces the default store, so the system folder is added as CAPATH when it
      // is readable.
      if (FileExists("/etc/ssl/certs/ca-certificates.crt") || ::access("/etc/ssl/certs", R_OK) == 0)
        curllib::easy_setopt(h, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
  }

  switch (job->protocol) {
    case PROTOCOL_SFTP: {
      curllib::easy_setopt(h, CURLOPT_SSH_AUTH_TYPES, static_cast<long>(CURLSSH_AUTH_ANY));
      curllib::easy_setopt(h, CURLOPT_CERTINFO, 1L);
      std::string knownHosts = PrepareKnownHostsFile();
      if (!knownHosts.empty()) {
        // Reset for each SFTP set-up so that a verdict from an earlier job on this thread does not
        // carry over.
        t_keyCheck.mismatch = false;
        t_keyCheck.knownHostsFile = knownHosts;
        // "scheme://[user[:password]@]host[:port]/..."
        wxString authority = job->remoteUrl.AfterFirst(':').Mid(2).BeforeFirst('/');
        if (authority.Contains("@")) authority = authority.AfterLast('@');
        wxString host = authority.BeforeFirst(':');
        wxString port = authority.Contains(":") ? authority.AfterFirst(':') : wxString("22");
        t_keyCheck.host = Utf8(port == "22" ? host : "[" + host + "]:" + port);
        curllib::easy_setopt(h, CURLOPT_SSH_KNOWNHOSTS, knownHosts.c_str());
        curllib::easy_setopt(h, CURLOPT_SSH_KEYFUNCTION, &SshKeyCallback);
        curllib::easy_setopt(h, CURLOPT_SSH_KEYDATA, &t_keyCheck);
      }
      useSftpBuilder = true;
      sftpPath = UrlPathText(job->remoteUrl);
      // A path that names the home folder needs the server's real home path, which GetPwdTilde
      // fetches with a separate request on the same handle before this command's options are
      // final.
      if (SftpPathNamesHome(sftpPath)) {
        homePath = GetPwdTilde();
        // A failed look-up leaves result set, and RunSteps then reports it as final.
        if (result != 0) return false;
        if (!homePath.empty()) sftpPath = ExpandSftpHome(sftpPath, homePath);
        // The look-up used the handle; set this command's options again.
        if (curlInfo->NeedsInit()) return Init(nullptr, nullptr, nullptr, agent);
      }
      break;
    }
    case PROTOCOL_FTPS_SSL:
      curllib::easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
      curllib::easy_setopt(h, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_SSL));
      curllib::easy_setopt(h, CURLOPT_CERTINFO, 1L);
      break;
    case PROTOCOL_FTPS_TLS:
      curllib::easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
      curllib::easy_setopt(h, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
      curllib::easy_setopt(h, CURLOPT_CERTINFO, 1L);
      break;
    case PROTOCOL_HTTP:
    case PROTOCOL_HTTPS:
      curllib::easy_setopt(h, CURLOPT_MAXREDIRS, 50L);
      // Header names then arrive as the servers write them, and a redirect
      // never leaves http(s).
      curllib::easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
      curllib::easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
      break;
    default:
      break;
  }

  std::string proxy = Utf8(job->proxy);
  curllib::easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
  // nullptr selects passive mode; "-" makes libcurl use active mode with the default local
  // address.
  curllib::easy_setopt(h, CURLOPT_FTPPORT, (job->options & FTP_OPT_PASSIVE) ? nullptr : "-");
  // initialised gates RunListing, which needs a completed set-up.
  initialised = true;
  curllib::easy_setopt(h, CURLOPT_VERBOSE, 0L);
  m_agent = agent;
  return true;
}

bool ftpWorkerCmdBase::Exec() {
  // A nested command may have reset the handle since Init, so it is set up again with the stored
  // agent.
  if (curlInfo->NeedsInit() && !Init(nullptr, nullptr, nullptr, m_agent)) return false;
  CURL* h = curlInfo->GetHandle();
  curllib::easy_setopt(h, CURLOPT_HEADERFUNCTION, &FtpHeaderCallback);
  curllib::easy_setopt(h, CURLOPT_HEADERDATA, &replyCodes);
  // Mode 0 asks for a text transfer, which only the FTP family supports.
  curllib::easy_setopt(h, CURLOPT_TRANSFERTEXT, GetTransferMode() == 0 && HasTextMode() ? 1L : 0L);
  replyCodes.clear();
  curllib::slist_free_all(quoteList);
  quoteList = nullptr;
  // Cleared before building; AddQuote sets it when a command holds a forbidden character.
  unsafeQuote = false;
  if (useSftpBuilder)
    BuildQuoteCommandSFTP();
  else
    BuildQuoteCommand();
  if (unsafeQuote) {
    // -1 is this program's own failure code: GetFeedback turns it into JOB_FAILED and keeps the
    // message AddQuote set.
    result = -1;
    return false;
  }
  return true;
}

void ftpWorkerCmdBase::BuildQuoteCommandSFTP() { BuildQuoteCommand(); }

void ftpWorkerCmdBase::BuildQuoteCommand() {}

bool ftpWorkerCmdBase::AddQuote(curl_slist** list, const wxString& command) {
  // A line break or NUL would split one quote line into several server commands.
  if (!IsSafeCommandText(command)) {
    unsafeQuote = true;
    TRACE_MSG(TS_ERROR, "Refused a server command that holds a line break or NUL.");
    if (job)
      job->message = wxGetTranslation(
          "A file or folder name contains a line break or NUL character and cannot be sent to "
          "the server.");
    return false;
  }
  std::string text = Utf8(command);
  curl_slist* grown = curllib::slist_append(*list, text.c_str());
  // When the append fails, the old list stays valid and unchanged.
  if (!grown) return false;
  *list = grown;
  return true;
}

void ftpWorkerCmdBase::FailUnsafeName(const wxString& name) {
  TRACE_MSG(TS_ERROR, wxString::Format("Refused the remote name \"%s\" for job %u.", name, job ? job->jobNumber : 0u));
  if (job)
    job->message =
        wxString::Format(wxGetTranslation("The remote name \"%s\" is not allowed: it must stay inside the target "
                                          "folder and may not hold line breaks."),
                         name);
  result = -1;
}

bool ftpWorkerCmdBase::CheckRemoteName(bool emptyAllowed) {
  // An empty name passes only when the caller allows it; every other name must pass
  // IsSafeRemoteName.
  if ((emptyAllowed && job->remoteName.empty()) || IsSafeRemoteName(job->remoteName)) return true;
  FailUnsafeName(job->remoteName);
  return false;
}

void ftpWorkerCmdBase::ReceiveIntoJobBuffer() {
  CURL* h = curlInfo->GetHandle();
  // A buffer left from an earlier run is freed before a new one is attached for this run.
  delete job->buffer;
  job->buffer = new JobBuffer(job);
  curllib::easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBufferCallback);
  curllib::easy_setopt(h, CURLOPT_WRITEDATA, job->buffer);
}

void ftpWorkerCmdBase::StoreTransferStatistics(bool upload) {
  // After a reset the handle no longer holds the figures, so nothing is stored.
  if (curlInfo->NeedsInit()) return;
  CURL* h = curlInfo->GetHandle();
  curl_off_t speed = 0, size = 0;
  curllib::easy_getinfo(h, upload ? CURLINFO_SPEED_UPLOAD_T : CURLINFO_SPEED_DOWNLOAD_T, &speed);
  curllib::easy_getinfo(h, upload ? CURLINFO_SIZE_UPLOAD_T : CURLINFO_SIZE_DOWNLOAD_T, &size);
  job->averageSpeed = static_cast<double>(speed);
  job->bytesTransferred = static_cast<double>(size);
}

bool ftpWorkerCmdBase::PerformFolderQuote() {
  // The qualified call runs the base's quote building without a subclass's Exec override.
  if (!ftpWorkerCmdBase::Exec()) return false;
  CURL* h = curlInfo->GetHandle();
  curllib::easy_setopt(h, CURLOPT_POSTQUOTE, quoteList);
  SetEncodedUrl(EncodeUrl(job->remoteUrl));
  // With NOBODY only the connection and the post-quote commands run, with no transfer.
  curllib::easy_setopt(h, CURLOPT_NOBODY, 1L);
  replyCodes.clear();
  result = curlInfo->Perform();
  switch (result) {
    case CURLE_OK:
      // One finished command counts as one unit of progress.
      job->bytesDone += 1;
      if (!ProgressUpdateNotifier()) {
        result = CURLE_ABORTED_BY_CALLBACK;
        return false;
      }
      RelistIfAsked();
      break;
    case CURLE_QUOTE_ERROR: {
      wxString serverText;
      // Only a reply of 400 or higher replaces the message; otherwise the message stays as it was.
      if (GetServerError(&serverText) != -1) job->message = serverText;
      break;
    }
    default:
      TRACE_MSG(TS_WARNING, wxString::Format("Curl returned error code %d for job %u.", result, job->jobNumber));
      break;
  }
  return result == 0;
}

void ftpWorkerCmdBase::PrepareListingQuote() {
  CURL* h = curlInfo->GetHandle();
  SetEncodedUrl(EncodeUrl(job->remoteUrl));
  curllib::easy_setopt(h, CURLOPT_POSTQUOTE, quoteList);
  curllib::easy_setopt(h, CURLOPT_WRITEFUNCTION, &DiscardCallback);
  curllib::easy_setopt(h, CURLOPT_WRITEDATA, nullptr);
  // A names-only listing keeps the request small; its data is discarded and only the post-quote
  // matters.
  curllib::easy_setopt(h, CURLOPT_DIRLISTONLY, 1L);
}

bool ftpWorkerCmdBase::FinishFolderCommand() {
  if (result != 0) {
    wxString serverText;
    // As in PerformFolderQuote: the server's reply text goes into the message, then the full reply
    // log into the trace.
    if (GetServerError(&serverText) != -1) job->message = serverText;
    TRACE_MSG(TS_WARNING, wxString::Format("Curl error %d for job %u: %s.", result, job->jobNumber, job->message));
    HeaderLogDump();
  } else {
    RelistIfAsked();
  }
  return result == 0;
}

bool ftpWorkerCmdBase::OpenUploadSource() {
  CURL* h = curlInfo->GetHandle();
  fileTarget.path = job->localPath;
  fileTarget.job = job;
  // A file that is already open counts as success.
  if (!fileTarget.Open("rb")) {
    TRACE_MSG(TS_ERROR, wxString::Format("CURL upload failed: source file \"%s\" cannot be opened", job->localPath));
    job->message = FtpWorkerEngine::ErrorMessage(CURLE_READ_ERROR);
    result = -1;
    return false;
  }
  curllib::easy_setopt(h, CURLOPT_READFUNCTION, &ftpWorkerCmdBase::ReadFileCallback);
  curllib::easy_setopt(h, CURLOPT_READDATA, &fileTarget);
  // The seek callback lets libcurl move within the source, for instance to resend or to resume.
  curllib::easy_setopt(h, CURLOPT_SEEKFUNCTION, &SeekFileCallback);
  curllib::easy_setopt(h, CURLOPT_SEEKDATA, &fileTarget);
  // Size() gives -1 when fstat fails, which libcurl takes as an unknown size.
  curllib::easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(fileTarget.Size()));
  return true;
}

void ftpWorkerCmdBase::RelistIfAsked() {
  // The relisting runs only when someone listens and the option asks for it; its output goes to no
  // target.
  if (job->eventHandler && (job->options & FTP_OPT_RELIST)) RunListing(nullptr, wxString());
}

void ftpWorkerCmdBase::MakeNestedJob(ftpWorkerMsg& copy, const wxString& folderUrl) {
  copy.SetRemoteDir(folderUrl);
  // The copy asks for no confirmation and reports nothing to the owner's handler.
  copy.confirm = 0;
  copy.eventHandler = nullptr;
}

bool ftpWorkerCmdBase::WalkMustStop() {
  if (!ShouldStop() && job->GetState() != KILLED) return false;
  TRACE_MSG(TS_MESSAGE, "Aborting job due to a KILL command.");
  return true;
}

void ftpWorkerCmdBase::FailWalk(const wxString& message) {
  // The first failure's message wins, and later ones are dropped.
  if (job->GetState() == JOB_FAILED) return;
  job->message = message;
  job->SetState(JOB_FAILED);
}

bool ftpWorkerCmdBase::HasTextMode() const {
  // A missing job maps to -1 and so to false.
  switch (job ? job->protocol : -1) {
    case PROTOCOL_FTP:
    case PROTOCOL_FTPS_IMPLICIT:
    case PROTOCOL_FTPS_SSL:
    case PROTOCOL_FTPS_TLS:
      return true;
    default:
      return false;
  }
}

// Without a thread or a stop test, as for a fresh command set up with nulls, this is always false.
bool ftpWorkerCmdBase::ShouldStop() const { return thread && mustEnd && mustEnd(thread); }

void ftpWorkerCmdBase::Cleanup() {
  // Also called from the destructor, so a second call must do nothing harmful: the list pointer is
  // nulled and Close ignores a closed file.
  curlInfo->Reset();
  replyCodes.clear();
  fileTarget.Close();
  curllib::slist_free_all(quoteList);
  quoteList = nullptr;
}

int ftpWorkerCmdBase::GetTransferMode() {
  if (!job) return 0;
  switch (job->type) {
    case FTP_JOB_GET:
    case FTP_JOB_GETBUF:
    case FTP_JOB_GETSTREAM:
    case FTP_JOB_GETZIP:
      // 2 means automatic; it is resolved once by file name and written back, so later calls
      // return the fixed mode. A URL that ends in '/' gives an empty name and mode 1.
      if (job->transferMode == 2) {
        wxString name = job->remoteUrl.AfterLast('/');
        int mode = name.empty() ? 1 : CAutoTransferModeManager::Instance()->GetTransferMode(name, false);
        TRACE_MSG(TS_MESSAGE,
                  wxString::Format("Switch transfer mode from AUTO to %d for job %u", mode, job->jobNumber));
        job->transferMode = mode;
      }
      return job->transferMode;
    case FTP_JOB_PUT:
    case FTP_JOB_PUTBUF:
      if (job->transferMode == 2) {
        // Uploads choose by the remote name rather than by the URL.
        int mode = CAutoTransferModeManager::Instance()->GetTransferMode(job->remoteName, false);
        job->transferMode = mode;
        TRACE_MSG(TS_MESSAGE,
                  wxString::Format("Switched transfer mode from AUTO to %d for job %u", mode, job->jobNumber));
      }
      return job->transferMode;
    default:
      return 0;
  }
}

wxString ftpWorkerCmdBase::GetPwdTilde() {
  curllib::slist_free_all(quoteList);
  quoteList = nullptr;
  // The quote list holds only "pwd"; the server's answer with the home path arrives in the debug
  // stream.
  AddQuote(&quoteList, "pwd");
  // "/~/" maps to the home folder in every libcurl version ("/~" does not).
  // The server part is taken as it stands: a "~" in a password is no path.
  const wxString path = UrlPathText(job->remoteUrl);
  // When the URL ends with its path text, only the part before it is kept and "/~/" is appended;
  // otherwise serverPart is 0 and the URL becomes "/~/" alone.
  const size_t serverPart = job->remoteUrl.EndsWith(path) ? job->remoteUrl.length() - path.length() : 0;
  wxString url = EncodeUrl(job->remoteUrl.Left(serverPart) + "/~/");
  if (curlInfo->NeedsInit()) Init(nullptr, nullptr, nullptr, m_agent);
  CURL* h = curlInfo->GetHandle();
  PwdCapture capture;
  capture.marker = "PWD";
  SetEncodedUrl(url);
  curllib::easy_setopt(h, CURLOPT_QUOTE, quoteList);
  curllib::easy_setopt(h, CURLOPT_NOBODY, 1L);
  // libcurl calls the debug function only in verbose mode; both are switched off again below.
  curllib::easy_setopt(h, CURLOPT_VERBOSE, 1L);
  curllib::easy_setopt(h, CURLOPT_DEBUGFUNCTION, &PwdDebugCallback);
  curllib::easy_setopt(h, CURLOPT_DEBUGDATA, &capture);
  result = curlInfo->Perform();
  wxString home;
  if (result == 0) {
    if (capture.captured.empty()) {
      TRACE_MSG(TS_WARNING, "Could not find path associated with '~', some SFTP commands may not work.");
    } else {
      // libcurl's line: 257 "<path>" is current directory.
      wxString line = FromUtf8(capture.captured);
      // The text between the first and the last quote is taken, and slashes at both ends are
      // stripped, so "/home/u/" gives "home/u"; without a pair of quotes home stays empty and the
      // path is used unchanged.
      int first = line.Find('"');
      int last = line.Find('"', true);
      if (first != wxNOT_FOUND && last > first) home = line.Mid(first + 1, last - first - 1);
      while (home.StartsWith("/")) home.Remove(0, 1);
      while (home.EndsWith("/")) home.RemoveLast();
    }
  } else {
    TRACE_MSG(TS_WARNING, wxString::Format("Curl error %d for job %u: %s.", result, job->jobNumber, job->message));
    job->curlCode = result;
    job->message = MaskUrlsInText(FromCurl(errorBuffer));
    // A refused host key turns the message into the host-key explanation.
    if (t_keyCheck.mismatch) ApplyFailureOutcome(wxString());
  }
  curllib::slist_free_all(quoteList);
  quoteList = nullptr;
  // The look-up's options are undone so the command can go on with the handle; Init may still set
  // all of them again.
  curllib::easy_setopt(h, CURLOPT_QUOTE, nullptr);
  curllib::easy_setopt(h, CURLOPT_NOBODY, 0L);
  curllib::easy_setopt(h, CURLOPT_VERBOSE, 0L);
  curllib::easy_setopt(h, CURLOPT_DEBUGFUNCTION, nullptr);
  return home;
}

wxString ftpWorkerCmdBase::EncodeUrl(const wxString& url) const {
  size_t schemeEnd = url.find("://");
  wxString scheme;
  size_t authorityStart = 0;
  // Without "://" the whole text is taken as authority and path.
  if (schemeEnd != wxString::npos) {
    scheme = url.substr(0, schemeEnd);
    authorityStart = schemeEnd + 3;
  }
  // Only http has a query and a fragment; in an FTP or SFTP path "?" and
  // "#" are parts of names and are sent encoded like any other character.
  bool http = scheme.Lower().StartsWith("http");
  size_t pathStart = http ? url.find_first_of("/?#", authorityStart) : url.find('/', authorityStart);
  wxString authority =
      url.substr(authorityStart, pathStart == wxString::npos ? wxString::npos : pathStart - authorityStart);
  wxString rawPath = pathStart == wxString::npos ? wxString() : url.substr(pathStart);
  if (rawPath.StartsWith("/")) rawPath.Remove(0, 1);
  wxString query;
  if (http) {
    size_t hash = rawPath.find('#');
    if (hash != wxString::npos) rawPath = rawPath.substr(0, hash);
    size_t q = rawPath.find('?');
    if (q != wxString::npos) {
      query = rawPath.substr(q + 1);
      rawPath = rawPath.substr(0, q);
    }
  }
  wxString out;
  if (!scheme.empty()) out << scheme << "://";
  // The query is appended unencoded, as it was; a slash always follows the authority, even for an
  // empty path.
  out << authority << "/" << UrlEncode(rawPath);
  if (!query.empty()) out << "?" << query;
  return out;
}

void ftpWorkerCmdBase::SetUrl(const wxString& base, const wxString& path) {
  // The base is encoded as a URL and the path as a raw name appended to it, so the base should end
  // with '/'.
  SetEncodedUrl(EncodeUrl(base) + UrlEncode(path));
}

void ftpWorkerCmdBase::SetEncodedUrl(const wxString& urlIn) {
  CURL* h = curlInfo->GetHandle();
  wxString url;
  std::string user, password;
  // Credentials in the URL are moved to USERNAME and PASSWORD and the URL without them is set;
  // without user info the credential options are left alone.
  if (SplitUserInfo(urlIn, &url, &user, &password)) {
    curllib::easy_setopt(h, CURLOPT_USERNAME, user.c_str());
    curllib::easy_setopt(h, CURLOPT_PASSWORD, password.c_str());
  }
  std::string text = Utf8(url);
  curllib::easy_setopt(h, CURLOPT_URL, text.c_str());
}

wxString ftpWorkerCmdBase::GetMaskedUrl() const {
  char* effective = nullptr;
  // After a reset the handle has no effective URL to read.
  if (curlInfo->NeedsInit()) return wxString();
  CURL* h = curlInfo->GetHandle();
  if (!h || curllib::easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) != CURLE_OK) return wxString();
  return MaskUrl(FromCurl(effective));
}

int ftpWorkerCmdBase::GetServerError(wxString* text) const {
  // replyCodes is a std::map, so the codes are visited in ascending order and the lowest code
  // above 399 is returned: {226, 450, 550} gives 450 with "[450] <text>".
  for (const auto& reply : replyCodes) {
    if (reply.first > 399) {
      if (text) *text = wxString::Format("[%d] %s", reply.first, reply.second);
      return reply.first;
    }
  }
  return -1;
}

void ftpWorkerCmdBase::HeaderLogDump() {
  if (replyCodes.empty()) {
    TRACE_MSG(TS_WARNING, "No FTP headers in buffer.");
    return;
  }
  wxString dump = "\n";
  for (auto& reply : replyCodes) {
    // The stored texts change in place, so later reads see the flattened lines.
    reply.second.Replace("\r\n", " ");
    dump << reply.first << "  " << reply.second << "\n";
  }
  TRACE_MSG(TS_MESSAGE, dump);
}

bool ftpWorkerCmdBase::RunListing(wxString* listTarget, const wxString& listArgument) {
  // A listing before a completed Init would run on a half-configured handle.
  if (!initialised) return false;
  // The nested command shares the handle; callers that go on with it check NeedsInit and run Init
  // again, as Exec does.
  ftpWorkerCmdRdir listing(curlInfo);
  if (!listing.Init(job, mustEnd, thread, m_agent)) {
    m_nestedResult = listing.Result();
    return false;
  }
  listing.SetListTarget(listTarget);
  listing.SetListArgument(listArgument);
  bool ok = listing.Exec();
  m_nestedResult = listing.Result();
  return ok;
}

int ftpWorkerCmdBase::RunInfo(bool recordConflict) {
  ftpWorkerCmdInfo info(curlInfo);
  // Reset first, so a failed Init leaves no figures from an earlier query.
  m_nestedTempSize = -1;
  m_nestedErrorText.clear();
  if (!info.Init(job, mustEnd, thread, m_agent)) {
    m_nestedResult = info.Result();
    // 0 is returned when the nested set-up fails; the reason is in m_nestedResult.
    return 0;
  }
  int outcome = info.Query(recordConflict, nullptr, nullptr);
  m_nestedResult = info.Result();
  // The cast reaches the base-class member errorBuffer of the nested command.
  m_nestedErrorText = MaskUrlsInText(FromCurl(static_cast<ftpWorkerCmdBase&>(info).errorBuffer));
  m_nestedTempSize = info.TempSize();
  return outcome;
}

wxString ftpWorkerCmdBase::KilledUploadLeftover() { return wxString(); }

void ftpWorkerCmdBase::ApplyFailureOutcome(const wxString& errorText) {
  // A changed SFTP host key overrides every other message.
  if (t_keyCheck.mismatch && job->protocol == PROTOCOL_SFTP) {
    job->message = wxGetTranslation(
        "The SSH host key of this server has changed since the last connection, so the "
        "connection was refused. If the change is expected, remove the server's line from the "
        "program's known_hosts file and try again.");
    return;
  }
  // For a buffer upload the message holds the upload text, so it is always replaced; for other
  // jobs, a message the command already set wins.
  if (job->message.empty() || job->type == FTP_JOB_PUTBUF) {
    wxString text = FtpWorkerEngine::ErrorMessage(result);
    if (!errorText.empty()) text += wxString::Format(wxGetTranslation(" Additional information: %s."), errorText);
    wxString serverText;
    if (GetServerError(&serverText) != -1)
      text += wxString::Format(wxGetTranslation("\n Server has replied: %s."), serverText);
    job->message = text;
  }
}

bool ftpWorkerCmdBase::GetFeedback() {
  if (ShouldStop()) return false;
  job->curlCode = result;
  // The elapsed time is set only when a start time was recorded.
  if (job->startTimeMs != 0) job->elapsedMs = FtpNowMs() - job->startTimeMs;
  // The handle is used only when it has not been reset, since a nested command may have cleared
  // it.
  CURL* h = curlInfo->NeedsInit() ? nullptr : curlInfo->GetHandle();

  struct curl_certinfo* certs = nullptr;
  if (h && curllib::easy_getinfo(h, CURLINFO_CERTINFO, &certs) == CURLE_OK && certs && certs->num_of_certs > 0) {
    TRACE_MSG(TS_VERBOSE, wxString::Format("Security Certificates found: %d", certs->num_of_certs));
    // The fields of every certificate in the chain are appended to certInfo, separated by tabs.
    for (int i = 0; i < certs->num_of_certs; ++i)
      for (curl_slist* line = certs->certinfo[i]; line; line = line->next)
        job->certInfo << FromCurl(line->data) << "\t";
  }

  wxString errorText = MaskUrlsInText(FromCurl(errorBuffer));
  int state = job->GetState();
  // A paused download ends with a write error: it stays paused, like an
  // upload (its partial file is kept for the resume).
  if (state == JOB_PAUSED && (result == CURLE_WRITE_ERROR || result == CURLE_ABORTED_BY_CALLBACK)) {
    job->SetState(JOB_PAUSED);
    return true;
  }
  switch (result) {
    case -1:
      // The command failed on its own; keep a message it already set.
      if (job->message.empty())
        job->message = wxGetTranslation(
            "Internal error, failed to convert the data to a format that the server is able to "
            "process. May be the file or text contains unexpected characters.");
      job->SetState(JOB_FAILED);
      break;
    case CURLE_OK: {
      double dns = 0, connect = 0, pre = 0, start = 0, total = 0;
      if (h) {
        curllib::easy_getinfo(h, CURLINFO_NAMELOOKUP_TIME, &dns);
        curllib::easy_getinfo(h, CURLINFO_CONNECT_TIME, &connect);
        curllib::easy_getinfo(h, CURLINFO_PRETRANSFER_TIME, &pre);
        curllib::easy_getinfo(h, CURLINFO_STARTTRANSFER_TIME, &start);
        curllib::easy_getinfo(h, CURLINFO_TOTAL_TIME, &total);
      }
      TRACE_MSG(TS_MESSAGE,
                wxString::Format("Job %d statistics: dns %.3fs, connect %.3fs, pre_transfer %.3fs, "
                                 "start_transfer %.3fs, total %.3fs, bytes %f",
                                 static_cast<int>(job->jobNumber), dns, connect, pre, start, total, job->bytesTotal));
      // A failure set during the run, such as by FailWalk, is kept even when libcurl succeeded.
      job->SetState(state == JOB_FAILED ? JOB_FAILED : READY);
      break;
    }
    case CURLE_ABORTED_BY_CALLBACK:
      TRACE_MSG(TS_MESSAGE, "Aborted by callback");
      // Only a kill removes the partial upload; a stop request also ends here but leaves the
      // upload in place.
      if (state == KILLED) RunKillCleanup();
      // The current state is applied again, whether it is KILLED or what another thread set.
      job->SetState(job->GetState());
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
      if (t_keyCheck.mismatch && job->protocol == PROTOCOL_SFTP)
        ApplyFailureOutcome(errorText);
      else
        job->message = FtpWorkerEngine::ErrorMessage(result);
      job->SetState(JOB_FAILED);
      break;
    case CURLE_FTP_COULDNT_RETR_FILE: {
      auto reply550 = replyCodes.find(550);
      // A 550 reply that mentions "-a" while hidden files are requested gets its own message; the
      // default branch keeps it, because ApplyFailureOutcome does not replace a message already
      // set.
      if ((job->options & FTP_OPT_SHOW_HIDDEN) && reply550 != replyCodes.end() && reply550->second.Contains("-a")) {
        job->message = wxGetTranslation(
            "Server does not recognize the command to list hidden files. Retry the command "
            "without the option to include hidden files.");
      } else if (job->remoteUrl.AfterLast('/').StartsWith(".")) {
        TRACE_MSG(TS_WARNING, wxString::Format("FTP transfer failed for job %d with code %d, may be the server "
                                               "does not allow downloads of hidden files.",
                                               static_cast<int>(job->jobNumber), result));
        job->message = FtpWorkerEngine::ErrorMessage(result);
        job->SetState(SKIPPED);
        break;
      }
    }
      // fall through
    default:
      TRACE_MSG(TS_ERROR, wxString::Format("Transfer failed for job %d on url %s with code %d - "
                                           "\"%s\"",
                                           static_cast<int>(job->jobNumber), GetMaskedUrl(), result, errorText));
      ApplyFailureOutcome(errorText);
      job->SetState(JOB_FAILED);
      break;
  }
  return true;
}

void ftpWorkerCmdBase::RunKillCleanup() {
  // Only uploads over protocols other than HTTP(S) are cleaned up, and only when
  // KilledUploadLeftover names a file; the base names none.
  if (job->type != FTP_JOB_PUT && job->type != FTP_JOB_PUTBUF) return;
  if (job->protocol == PROTOCOL_HTTP || job->protocol == PROTOCOL_HTTPS) return;
  wxString leftover = KilledUploadLeftover();
  if (leftover.empty()) return;
  // A silent copy: the owner cancelled the job and hears nothing more. It
  // must not look killed itself, or the delete would refuse to start.
  ftpWorkerMsg copy(*job);
  copy.callback = nullptr;
  copy.eventHandler = nullptr;
  // Silent: the copy's state change sends no notification.
  copy.SetStateSilently(JOB_RUNNING);
  copy.type = FTP_JOB_DELE;
  copy.remoteName = leftover;
  ftpWorkerCmdDele dele(curlInfo);
  // The delete gets no thread and no stop test, so it runs to its end even during shutdown;
  // Cleanup then resets the shared handle.
  if (dele.Init(&copy, nullptr, nullptr, m_agent)) dele.Exec();
  dele.Cleanup();
}

// ------------------------------------------------------------------ progress

int ftpWorkerCmdBase::ProgressCallback(void* command, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                                       curl_off_t ulNow) {
  ftpWorkerCmdBase* cmd = static_cast<ftpWorkerCmdBase*>(command);
  ftpWorkerMsg* job = cmd->job;
  if (!job) return 0;
  if (cmd->ShouldStop() || job->GetState() == KILLED) {
    TRACE_MSG(TS_MESSAGE, wxString::Format("Transfer of job %d has been KILLED", static_cast<int>(job->jobNumber)));
    // A non-zero return makes libcurl abort with ABORTED_BY_CALLBACK.
    return 1;
  }
  // Without a listener no counters are updated.
  if (!job->eventHandler && !job->callback) return 0;
  switch (job->type) {
    case FTP_JOB_GET:
    case FTP_JOB_GETBUF:
    case FTP_JOB_GETSTREAM:
    case FTP_JOB_GETZIP:
    case FTP_JOB_POST:
      // The totals are set once, from the first call that reports them; bytesDone follows the
      // current count.
      if (job->bytesTotal <= 0) job->bytesTotal = static_cast<double>(dlTotal);
      if (job->bytesTransferred <= 0) job->bytesTransferred = static_cast<double>(dlTotal);
      job->bytesDone = static_cast<double>(dlNow);
      break;
    case FTP_JOB_PUT:
      if (job->bytesTotal <= 0) job->bytesTotal = static_cast<double>(ulTotal);
      if (job->bytesTransferred <= 0) job->bytesTransferred = static_cast<double>(ulTotal);
      job->bytesDone = static_cast<double>(ulNow);
      break;
    // Buffer uploads are counted in ReadBufferCallback and renames have no byte counts; both still
    // reach the notification below.
    case FTP_JOB_PUTBUF:
    case FTP_JOB_RENAME:
      break;
    case FTP_JOB_GETFOLDER:
    case FTP_JOB_PUTFOLDER:
    case FTP_JOB_MKD:
    case FTP_JOB_DELE:
    case FTP_JOB_RMD:
    case FTP_JOB_RMD_CONTENT:
    case FTP_JOB_CHMOD:
    case FTP_JOB_RDIR:
    case FTP_JOB_HTTPGET:
      // Folder and other commands report their own progress and skip the notification here.
      return 0;
    default:
      TRACE_MSG(TS_WARNING,
                wxString::Format("Job:%d has unrecognized task-type: %d", static_cast<int>(job->jobNumber), job->type));
      return 0;
  }
  if (job->startTimeMs / 1000 != 0) job->elapsedMs = FtpNowMs() - job->startTimeMs;
  cmd->ProgressUpdateNotifier();
  return 0;
}

bool ftpWorkerCmdBase::ProgressUpdateNotifier() {
  int current = job->GetState();
  if (current == KILLED) {
    TRACE_MSG(TS_MESSAGE,
              wxString::Format("Stop processing, because job %d was set to KILLED.", static_cast<int>(job->jobNumber)));
    return false;
  }
  if (current == JOB_PAUSED) return true;
  // Example: with the last notice at 1000 ms, a call at 1250 sends none while transferring and a
  // call at 1300 sends one; a negative lastNotifyMs counts as no notice yet.
  int64_t now = m_clock();
  bool notify = false;
  // Any state other than transferring, such as the first progress call after running, notifies at
  // once, subject to the test below.
  if (current != JOB_TRANSFERRING) {
    notify = true;
  } else if (lastNotifyMs < 0 || now - lastNotifyMs >= 300) {
    notify = true;
  }
  if (notify && (current == JOB_RUNNING || current == JOB_TRANSFERRING)) {
    // Only a running job becomes "transferring": a pause or a kill that
    // another thread set in the meantime must not be overwritten.
    if (job->state.compare_exchange_strong(current, JOB_TRANSFERRING)) {
      lastNotifyMs = now;
      job->Notify();
    }
  }
  // TestDestroy lets a thread that was asked to end stop the transfer.
  if (thread && thread->TestDestroy()) return false;
  return true;
}

size_t ftpWorkerCmdBase::WriteFileCallback(char* data, size_t size, size_t count, void* p) {
  FileTarget* target = static_cast<FileTarget*>(p);
  // The pause test runs before any bytes are written.
  if (JobPauseRequested(target->job)) return FTP_CALLBACK_ABORT;
  if (!target->file) {
    // The file is created on the first chunk, so a transfer that delivers nothing never creates or
    // truncates a local file; createdHere records that this run made it.
    if (!target->Open("wb")) {
      TRACE_MSG(TS_ERROR, wxString::Format("Failed to open file %s for writing.", target->path));
      return FTP_CALLBACK_ABORT;
    }
    target->createdHere = true;
  }
  target->dataMoved = true;
  // The return is the number of items written; anything short of the chunk makes libcurl fail with
  // a write error.
  return std::fwrite(data, size, count, target->file);
}

size_t ftpWorkerCmdBase::ReadFileCallback(char* data, size_t size, size_t count, void* p) {
  FileTarget* target = static_cast<FileTarget*>(p);
  if (JobPauseRequested(target->job)) return CURL_READFUNC_ABORT;
  // After the first call Open does nothing; OpenUploadSource normally opens the file beforehand.
  if (!target->Open("rb")) {
    TRACE_MSG(TS_ERROR, wxString::Format("Failed to open file %s for reading.", target->path));
    return CURL_READFUNC_ABORT;
  }
  target->dataMoved = true;
  // fread counts items, so multiplying by size gives bytes; 0 at the end of the file ends the
  // upload.
  return std::fread(data, size, count, target->file) * size;
}
