/*
 * Runs transfer jobs: keeps a map from job number to ftpWorkerMsg, hands waiting jobs to a
 * ThreadPool of workers, and changes job states for pause, resume and cancel, all under the
 * recursive m_jobsLock. A job that a worker still runs is not deleted at once. RemoveJob moves it
 * to m_deferred, and a later RemoveJob deletes it once the pool no longer runs it. Job
 * notifications go out with the lock released, and the job is checked again afterwards. Static
 * helpers turn libcurl result codes and protocol numbers into texts and hold the CA file path.
 */
#include "FtpWorkerEngine.h"

#include "AutoTransferModeManager.h"
#include "ftpWorkerThreadPool.h"
#include "trace/TraceSystem.h"

#include <wx/intl.h>

#include <cstdlib>
#include <map>

namespace {

// The CA file path is shared by every engine and read by workers, so it has its own mutex instead
// of an engine's jobs lock.
std::mutex g_caMutex;
wxString g_caFile;

// Maps a libcurl result code to its English message; a code missing from the table, such as 4,
// gives an empty text. The static map is built once, on the first call.
const char* CurlCodeText(int code) {
  static const std::map<int, const char*> texts = {
      {1,
       "The specified protocol is not supported. Please check your server settings and try again. If you are sure you "
       "have selected the correct protocol, please contact the server administrator."},
      {2, "An internal error occurred. If this problem persists, please save any work and restart the application."},
      {3, "The URL is not properly formatted."},
      {5,
       "The program could not find the proxy host you are trying to use. Double-check your proxy settings to make sure "
       "everything is entered correctly."},
      {6,
       "The program could not find the specified server. Check your server settings. If you are sure you have entered "
       "the correct information, contact the server administrator."},
      {7,
       "There was a problem connecting to your host or proxy. Please check your server settings and try again. If you "
       "are sure you have entered the correct information, please contact your network administrator or the server "
       "administrator."},
      {8,
       "The program got a strange or invalid response from the server. This is probably due to a configuration error "
       "on the remote server."},
      {9,
       "Access denied. Make sure you have entered the correct login information in your server settings and try again. "
       "If you are sure you have entered the correct information, contact the server administrator to resolve this "
       "issue."},
      {11,
       "The program sent the password to your server, but received an abnormal response. If this problem persists, "
       "please contact the server administrator."},
      {12,
       "The Program sent the username to your server, but received an abnormal response. If this problem persists, "
       "contact the server administrator."},
      {13,
       "Your server did not send back a usable response back when trying to use PASV or EPSV, and therefore the "
       "program cannot continue. Something may not be configured correctly on your server."},
      {14, "Failed to parse a server 227-line response to a PASV command."},
      {15, "An internal failure to look up the host used for the new connection."},
      {16,
       "Your server sent a bad return code when trying to use PASV or EPSV, and therefore the program cannot continue. "
       "Something may not be configured correctly on your server. Please contact the server administrator."},
      {17,
       "Received an error when trying to set the transfer mode to binary. Please contact the server administrator to "
       "resolve this issue."},
      {18,
       "Warning, a file transfer was shorter or longer than expected. This warning is not uncommon for a transfer that "
       "you paused and resumed and need not indicate a problem. In any other situation, the warning should not be "
       "ignored, but try tranfering the file again."},
      {19,
       "Received an abnormal reply to a RETR command. This happens e.g. when the server sends fewer bytes than "
       "expected. Typical situations are listings of empty directories or downloads of hidden file (filename starting "
       "with a '.')."},
      {20,
       "After completing the file transfer, the FTP server did not respond with a proper 'Transfer successful' code. "
       "Your files may have been transferred properly, but this indicates a problem on the server. You should contact "
       "your host provider if problems persist."},
      {21,
       "When sending custom QUOTE commands to the remote server, one of the commands returned a 400 or higher error "
       "code."},
      {22, "The HTTP server returns a 400 or higher error code."},
      {23,
       "There was an error writing to a local file. It may be locked by another program, the path may not exists or "
       "you may not have sufficient permissions."},
      {25,
       "The server denied the STOR operation. Please check your login information in your server settings. If you are "
       "sure you have entered the correct information, check your permissions with the server administrator."},
      {26, "An error occurred while trying to read a local file. Please restart the program and try again."},
      {27, "Out of memory. A memory allocation request failed. Restart the program and try again."},
      {28, "Sorry, the action you are trying to complete has timed out."},
      {29,
       "Failed to set ASCII transfer type (TYPE A). If this problem persists, please contact the server "
       "administrator."},
      {30,
       "The  server returned and error on the PORT command. Check the settings for this server and try again using "
       "PASSIVE FTP mode."},
      {31,
       "Your server returned an error when sending the REST command. Please contact the server administrator, as this "
       "indicates a problem with the server."},
      {32,
       "The FTP 'SIZE' command returned an error. Please contact the server administrator to make sure their FTP "
       "server supports it."},
      {33, "The HTTP server does not support or accept range requests."},
      {34,
       "An error occurred that was probably caused by an internal mix-up. Please restart the program and try again."},
      {35,
       "There has been a problem negotiating an SSL or TLS connection. The program cannot continue. Please contact "
       "your hosting host provider."},
      {36, "Attempting FTP resume beyond file size."},
      {37,
       "A file given with FILE:// could not be opened. Most probably because the file path does not identify an "
       "existing file or permission is denied."},
      {38, "LDAP cannot bind. LDAP bind operation failed."},
      {39, "LDAP search failed."},
      {40, "The LDAP library was not found."},
      {41, "A required LDAP function was not found."},
      {42, "Aborted by callback function."},
      {43,
       "Internal error: A function was called with a bad parameter. Restart the program and try again. If the problem "
       "persists, please report this to technical support."},
      {45, "A specified outgoing interface could not be used."},
      {47, "Too many redirects."},
      {48, "Requested option for Telnet is not recognized/known."},
      {49, "A Telnet option string was illegally formatted."},
      {51,
       "Could not certify your server's SSL certificate. Please contact the server administrator to resolve this "
       "issue."},
      {52,
       "The program expected a response from your server, but your server did not respond. This could be caused by a "
       "communication problem. Reconnect to your server and try again."},
      {53, "The specified crypto engine was not found."},
      {54, "Failed setting the selected SSL crypto engine as default."},
      {55,
       "There was a problem sending data across the network. Check your system for firewalls and antivirus programs "
       "that may be blocking the program's network access."},
      {56,
       "There was a problem receiving data across the network. Check your system for firewalls and antivirus programs "
       "that may be blocking the program's network access. You could also try to change the Passive mode setting for "
       "this server."},
      {57, "That particular share is in use. Please reestablish a connection or try again later."},
      {58,
       "There is a problem with the local client certificate. Please check your security settings and/or contact your "
       "server administrator."},
      {59, "Could not use specified cipher."},
      {60,
       "The certificate for this server cannot be authenticated, which may make your connection less secure. Please "
       "check the server settings."},
      {61, "Unrecognized transfer encoding. Please check your connection and server settings and try again."},
      {62, "Invalid LDAP URL."},
      {63, "You have reached or exceeded your maximum file size or capacity."},
      {64, "Requested FTP SSL level failed."},
      {65, "Data rewind operation failed when doing a send operation."},
      {66, "Initiating the SSL Engine failed."},
      {67,
       "The remote server denied login. Your username and/or password is not correct, or attempting more concurrent "
       "connections than the server allows."},
      {68, "File not found on TFTP server."},
      {69, "Permission problem on TFTP server."},
      {70, "Out of disk space on TFTP server."},
      {71, "Illegal TFTP operation."},
      {72, "Unknown TFTP transfer ID."},
      {73, "TFTP file already exists."},
      {74, "No such TFTP user."},
      {75, "Character conversion failed."},
      {76, "Caller must register conversion callbacks."},
      {77,
       "There was a problem reading the SSL CA certificate. This could be a location or permissions problem. Please "
       "contact your server administrator."},
      {79, "An unspecified error occurred during the SSH session. Restart the program and try again."},
  };
  auto it = texts.find(code);
  return it == texts.end() ? "" : it->second;
}

struct ProtocolInfo {
  const char* description;
  const char* scheme;
};

// Indexed by protocol number. The two explicit FTPS entries share the ftp scheme with plain FTP,
// so the scheme alone does not tell them apart; the last entry has no scheme.
const ProtocolInfo kProtocols[] = {
    {"FTP", "ftp"},
    {"SFTP over SSH, standard port is 22", "sftp"},
    {"FTPS over TSL/SSL (implicit encryption)", "ftps"},
    {"FTPS over SSL (explicit encryption)", "ftp"},
    {"FTPS over TLS (explicit encryption)", "ftp"},
    {"HTTP, standard port is 80", "http"},
    {"HTTPS, standard port is 443", "https"},
    {"Marrowby Q-Vault", ""},
};

}  // namespace

FtpWorkerEngine::FtpWorkerEngine(bool) {
  Bind(wxEVT_JOB_CONFIRM_ASK, &FtpWorkerEngine::OnConfirmAsk, this);
  m_pool = new ThreadPool(this);
}

FtpWorkerEngine::~FtpWorkerEngine() {
  // The pool goes first: its workers are joined before any job is deleted, since a worker may
  // still hold one.
  ReplacePool(false);
  std::lock_guard<std::recursive_mutex> lock(m_jobsLock);
  TRACE_MSG(TS_MESSAGE, "Clear job queue and job message list");
  deleteJobMessageMap();
  m_deferred.clear();
}

void FtpWorkerEngine::ReplacePool(bool create) {
  // Deleting the pool joins its workers, which take the jobs lock while
  // they end: never hold it here.
  ThreadPool* old = m_pool;
  // m_pool is null while the old pool is deleted, so QueueJob, RemoveJob and the other callers
  // that check it skip the pool during the join.
  m_pool = nullptr;
  delete old;
  if (create) m_pool = new ThreadPool(this);
  // The shared transfer mode manager is released only after the old workers have stopped, as its
  // header requires.
  CAutoTransferModeManager::Release();
}

unsigned FtpWorkerEngine::NextJobNumber() {
  std::lock_guard<std::recursive_mutex> lock(m_jobsLock);
  // Post-increment: the number handed out is the counter's current value, and the unsigned counter
  // wraps to 0 after its maximum.
  return m_jobCounter++;
}

int FtpWorkerEngine::NextClientId() {
  std::lock_guard<std::recursive_mutex> lock(m_jobsLock);
  // Pre-increment, unlike job numbers: the id handed out is one above the counter's current value.
  return ++m_clientCounter;
}

unsigned FtpWorkerEngine::AddJob(ftpWorkerMsg* job, bool lock, bool noQueue) {
  {
    // With lock false the caller takes care of locking. The lock is recursive, so a caller that
    // already holds it may pass either value.
    std::unique_lock<std::recursive_mutex> guard(m_jobsLock, std::defer_lock);
    if (lock) guard.lock();
    // A number already in use is replaced: adding a second job 5 gives it a fresh number from
    // NextJobNumber, and only the return value tells the caller which.
    if (m_jobs.count(job->jobNumber)) job->jobNumber = NextJobNumber();
    m_jobs[job->jobNumber] = job;
  }
  unsigned number = job->jobNumber;
  // With noQueue the job is registered but not queued; a later QueueJob starts it.
  if (!noQueue) QueueJob(job);
  return number;
}

bool FtpWorkerEngine::QueueJob(ftpWorkerMsg* job) {
  if (!job) return false;
  unsigned number = job->jobNumber;
  {
    std::lock_guard<std::recursive_mutex> guard(m_jobsLock);
    // The state is set silently under the lock; Notify below tells the owner once the lock has
    // been released.
    job->SetStateSilently(JOB_WAITING);
  }
  // The callback may reach the GUI thread, which may wait for this lock.
  job->Notify();
  std::lock_guard<std::recursive_mutex> guard(m_jobsLock);
  // Checked again after Notify, because meanwhile the job may have been removed, deferred, paused
  // or cancelled, or the pool replaced. The pointer comparison comes first, so the state of a job
  // no longer in the map is never read.
  if (FindLiveJob(number) != job || job->GetState() != JOB_WAITING || !m_pool) return false;
  return m_pool->AddJobToQueue(job, false);
}

ftpWorkerMsg* FtpWorkerEngine::FindJob(unsigned jobNumber, bool* deferred) {
  std::lock_guard<std::recursive_mutex> guard(m_jobsLock);
  auto it = m_jobs.find(jobNumber);
  // A job deferred by RemoveJob keeps its m_jobs entry, so it is found here too; only this flag
  // tells the caller that it is deferred.
  if (deferred) *deferred = m_deferred.count(jobNumber) != 0;
  return it == m_jobs.end() ? nullptr : it->second;
}

ftpWorkerMsg* FtpWorkerEngine::FindLiveJob(unsigned jobNumber) {
  std::lock_guard<std::recursive_mutex> guard(m_jobsLock);
  bool deferred = false;
  ftpWorkerMsg* job = FindJob(jobNumber, &deferred);
  // Hides deferred jobs: callers that act on a job get null for one that is waiting to be deleted.
  return deferred ? nullptr : job;
}

bool FtpWorkerEngine::RemoveJob(unsigned jobNumber, bool detachOnly, bool force) {
  std::lock_guard<std::recursive_mutex> guard(m_jobsLock);
  bool purged = true;
  // First deletes every deferred job whose worker has let go. Erasing invalidates the iterator, so
  // each deletion breaks out and the scan restarts, until a pass deletes nothing.
  while (purged && !m_deferred.empty()) {
    purged = false;
    for (auto it = m_deferred.begin(); it != m_deferred.end(); ++it) {
      if (m_pool && m_pool->IsJobRunning(it->first)) continue;
      auto inMap = m_jobs.find(it->first);
      // The m_jobs entry is erased only while it still points at this job, so a job registered
      // under the same number since then is left alone.
      if (inMap != m_jobs.end() && inMap->second == it->second) m_jobs.erase(inMap);
      delete it->second;
      m_deferred.erase(it);
      purged = true;
      break;
    }
  }
  ftpWorkerMsg* job = FindJob(jobNumber);
  // An unknown number counts as already removed.
  if (!job) return true;
  bool deferredNow = false;
  // detachOnly takes the job out of the map without deleting it, even while a worker runs it; the
  // caller then owns the job.
  if (!detachOnly) {
    if (!m_pool || !m_pool->IsJobRunning(jobNumber)) {
      m_deferred.erase(jobNumber);
      delete job;
    } else {
      // A worker still runs it: deleting it now would free it under the
      // worker. Forced, it is cancelled as well (its transfer stops, its
      // owner hears nothing more); either way it goes when the worker lets go.
      if (force) {
        job->eventHandler = nullptr;
        job->callback = nullptr;
        // Only a job that has not finished is marked KILLED; a finished state is kept.
        if (job->GetState() < READY) job->SetStateSilently(KILLED);
        TRACE_MSG(TS_MESSAGE, wxString::Format("Job %u is cancelled and will be deleted when its worker lets go.",
                                               jobNumber));
      }
      // The deferred job keeps its m_jobs entry and the call returns false. A later RemoveJob of
      // any job deletes it once the pool no longer runs it.
      m_deferred[jobNumber] = job;
      deferredNow = true;
    }
  }
  if (!deferredNow) m_jobs.erase(jobNumber);
  return !deferredNow;
}

void FtpWorkerEngine::ForgetJob(unsigned jobNumber) {
  std::lock_guard<std::recursive_mutex> guard(m_jobsLock);
  // Drops the map entry without deleting the job, which the caller then owns.
  m_jobs.erase(jobNumber);
}

bool FtpWorkerEngine::SafeRestoreJob(unsigned jobNumber) {
  std::lock_guard<std::recursive_mutex> guard(m_jobsLock);
  auto deferred = m_deferred.find(jobNumber);
  if (deferred == m_deferred.end()) {
    // A job that is already live counts as restored.
    if (m_jobs.count(jobNumber)) return true;
    TRACE_MSG(TS_WARNING, wxString::Format("Could not restored job %d to jobs-map. To-be-deleted "
                                           "queue size: %d.",
                                           static_cast<int>(jobNumber), static_cast<int>(m_deferred.size())));
    return false;
  }
  // Moves the job back from m_deferred, overwriting any entry under its number, so RemoveJob's
  // purge no longer deletes it.
  m_jobs[jobNumber] = deferred->second;
  m_deferred.erase(deferred);
  TRACE_MSG(TS_MESSAGE, wxString::Format("Restored job %d to the jobs map.", static_cast<int>(jobNumber)));
  return true;
}

void FtpWorkerEngine::CancelJob(unsigned jobNumber, bool remove) {
  // Deferred jobs are not found here, so a job already waiting for deletion is not cancelled
  // again.
  ftpWorkerMsg* job = FindLiveJob(jobNumber);
  if (!job) {
    TRACE_MSG(TS_WARNING, wxString::Format("Tried to cancel job %u, but the job could not be found "
                                           "in the jobs_map.",
                                           jobNumber));
    return;
  }
  std::lock_guard<std::recursive_mutex> guard(m_jobsLock);
  int state = job->GetState();
  // A job that has reached READY or a later state is left as it is.
  if (state >= READY) return;
  TRACE_MSG(TS_MESSAGE, wxString::Format("Canceled job %d (previous state %d)", static_cast<int>(jobNumber), state));
  // The owner's handler and callback are cleared before the state changes, as in a forced
  // RemoveJob.
  job->eventHandler = nullptr;
  job->callback = nullptr;
  job->SetState(KILLED);
  if (m_pool) m_pool->CancelJob(jobNumber);
  // The removal is not forced, so a job that its worker still runs is deferred instead of deleted.
  if (remove) RemoveJob(jobNumber, false, false);
}

bool FtpWorkerEngine::PauseJob(unsigned jobNumber) {
  ftpWorkerMsg* job = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(m_jobsLock);
    job = FindJob(jobNumber);
    if (!job) {
      TRACE_MSG(TS_WARNING, wxString::Format("Can't find job %d.", static_cast<int>(jobNumber)));
      return false;
    }
    int state = job->GetState();
    // Only states from JOB_WAITING to JOB_TRANSFERRING, in enum order, can be paused, and never a
    // PROTOCOL_QVAULT job.
    if (state < JOB_WAITING || state > JOB_TRANSFERRING || job->protocol == PROTOCOL_QVAULT) {
      TRACE_MSG(TS_MESSAGE, wxString::Format("Can't PAUSE job %d with state %d and protocol %d.",
                                             static_cast<int>(jobNumber), state, job->protocol));
      return false;
    }
    TRACE_MSG(TS_MESSAGE, wxString::Format("Pausing job %d with state %d.", static_cast<int>(jobNumber), state));
    job->SetStateSilently(JOB_PAUSED);
    // The pool is asked to cancel the job; ResumeJob later looks for the paused state, not for a
    // removal.
    if (m_pool) m_pool->CancelJob(jobNumber);
  }
  // The owner is notified with the lock released, as in QueueJob.
  job->Notify();
  return true;
}

bool FtpWorkerEngine::ResumeJob(unsigned jobNumber) {
  ftpWorkerMsg* job = nullptr;
  bool running = false;
  {
    // One locked decision. A worker that still holds the job decides under
    // this lock whether it runs it again, and sees the flag set here.
    std::lock_guard<std::recursive_mutex> guard(m_jobsLock);
    job = FindLiveJob(jobNumber);
    if (!job || job->GetState() != JOB_PAUSED) return false;
    running = m_pool && m_pool->IsJobRunning(jobNumber);
    if (running) {
      // The worker runs it again when its aborted transfer has ended, or
      // the transfer simply goes on if it has not yet seen the pause.
      job->resumedWhileRunning = true;
      job->SetStateSilently(JOB_RUNNING);
    } else {
      job->SetStateSilently(JOB_WAITING);  // a second resume finds it no longer paused
    }
  }
  if (running) {
    job->Notify();
    return true;
  }
  // QueueJob sets the state again, notifies the owner and hands the job to the pool.
  QueueJob(job);
  return true;
}

void FtpWorkerEngine::DequeueJob(unsigned jobNumber) {
  std::lock_guard<std::recursive_mutex> guard(m_jobsLock);
  // Only the pool is asked to cancel; the job's state and its map entry stay.
  if (m_pool) m_pool->CancelJob(jobNumber);
}

void FtpWorkerEngine::deleteJobMessageMap() {
  std::lock_guard<std::recursive_mutex> guard(m_jobsLock);
  for (auto& entry : m_jobs) {
    // Disconnect jobs are skipped and not deleted here, but their entries are cleared with the
    // rest.
    if (entry.second->type == FTP_JOB_DISCONNECT) continue;
    TRACE_MSG(TS_VERBOSE, wxString::Format("Delete job %d.", static_cast<int>(entry.first)));
    delete entry.second;
  }
  m_jobs.clear();
  // m_deferred is emptied without deleting through it; a job deferred by RemoveJob is reached
  // through its m_jobs entry in the loop above.
  m_deferred.clear();
}

wxString FtpWorkerEngine::ErrorMessage(int code) {
  if (code == 0) return wxString();
  wxString text;
  // Codes 1 to 79, except 78, go to the table. For example, 4 is absent from it, so the text is
  // empty and the result is just " [4]". Any other code, such as 80, gives "An unexpected error
  // occurred: 80. [80]".
  if (code >= 1 && code <= 79 && code != 78) {
    const char* raw = CurlCodeText(code);
    text = *raw ? wxGetTranslation(raw) : wxString();
  } else {
    text = wxString::Format(wxGetTranslation("An unexpected error occurred: %d."), code);
  }
  wxString result = wxString::Format(wxGetTranslation("%s [%d]"), text, code);
  // Every non-zero message is also traced at error level.
  TRACE_MSG(TS_ERROR, wxString::Format("Message to user: \"%s\".", result));
  return result;
}

wxString FtpWorkerEngine::GetProtocolDescription(int protocol) {
  // Any number outside 0 to PROTOCOL_QVAULT gives an empty text.
  if (protocol < 0 || protocol > PROTOCOL_QVAULT) return wxString();
  return wxGetTranslation(kProtocols[protocol].description);
}

wxString FtpWorkerEngine::GetProtocolScheme(int protocol) {
  if (protocol < 0 || protocol > PROTOCOL_QVAULT) return wxString();
  // Schemes are not translated; a protocol without one gives an empty text.
  return kProtocols[protocol].scheme;
}

void FtpWorkerEngine::SetCaFile(const wxString& path) {
  // The path is shared by every engine in the process.
  std::lock_guard<std::mutex> guard(g_caMutex);
  g_caFile = path;
}

wxString FtpWorkerEngine::ResolvedCaFile() {
  // A non-empty environment value wins over the path from SetCaFile and is read again at each
  // call; an empty one counts as unset.
  const char* env = std::getenv("LOOMSTEAD_CA_FILE");
  if (env && *env) return wxString::FromUTF8(env);
  std::lock_guard<std::mutex> guard(g_caMutex);
  return g_caFile;
}

std::string FtpWorkerEngine::GetUserAgent() {
  // The jobs lock guards the user agent too; the returned copy stays valid after the lock is
  // released.
  std::lock_guard<std::recursive_mutex> guard(m_jobsLock);
  return m_userAgent;
}

void FtpWorkerEngine::SetUserAgent(const std::string& agent) {
  std::lock_guard<std::recursive_mutex> guard(m_jobsLock);
  m_userAgent = agent;
}
