#include "ftpWorkerThread.h"

#include "FtpCurlInfo.h"
#include "FtpWorkerEngine.h"
#include "FtpWorkerMessages.h"
#include "ftpWorkerCmd_DELE.h"
#include "ftpWorkerCmd_HTTPGET.h"
#include "ftpWorkerCmd_HTTPPUT.h"
#include "ftpWorkerCmd_HTTPPUTBUF.h"
#include "ftpWorkerCmd_INFO.h"
#include "ftpWorkerCmd_POST.h"
#include "ftpWorkerCmd_PUT.h"
#include "ftpWorkerCmd_PUTBUF.h"
#include "ftpWorkerCmd_RDIR.h"
// Download, folder and folder-upload commands.
#include "ftpWorkerCmd_GET.h"
#include "ftpWorkerCmd_GETBUF.h"
#include "ftpWorkerCmd_GETFOLDER.h"
#include "ftpWorkerCmd_GETFOLDERZIP.h"
#include "ftpWorkerCmd_CHMOD.h"
#include "ftpWorkerCmd_MKD.h"
#include "ftpWorkerCmd_PUTFOLDER.h"
#include "ftpWorkerCmd_RMD.h"
#include "ftpWorkerCmd_RN.h"
#include "ftpWorkerThreadPool.h"
#include "trace/TraceSystem.h"

#include <wx/intl.h>

#include <chrono>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

bool IsHttp(const ftpWorkerMsg* job) { return job->protocol == PROTOCOL_HTTP || job->protocol == PROTOCOL_HTTPS; }

// The command of a job's type, or null for a type without one.
std::unique_ptr<ftpWorkerCmdBase> MakeCommand(ftpWorkerMsg* job, FtpCurlInfo* curl, FtpWorkerEngine* engine) {
  switch (job->type) {
    // Downloads.
    case FTP_JOB_GET:
      return std::unique_ptr<ftpWorkerCmdBase>(new ftpWorkerCmdGet(curl));
    case FTP_JOB_GETBUF:
    case FTP_JOB_GETSTREAM:
    case FTP_JOB_GETZIP:
      return std::unique_ptr<ftpWorkerCmdBase>(new ftpWorkerCmdGetBuf(curl));
    case FTP_JOB_GETFOLDER:
      return std::unique_ptr<ftpWorkerCmdBase>(new ftpWorkerCmdGetFolder(curl, engine));
    case FTP_JOB_GETFOLDERZIP:
      return std::unique_ptr<ftpWorkerCmdBase>(new ftpWorkerCmdGetFolderZip(curl, engine));
    // Folder upload and folder commands.
    case FTP_JOB_PUTFOLDER:
      return std::unique_ptr<ftpWorkerCmdBase>(new ftpWorkerCmdPutFolder(curl, engine));
    case FTP_JOB_MKD:
      return std::unique_ptr<ftpWorkerCmdBase>(new ftpWorkerCmdMkd(curl));
    case FTP_JOB_RENAME:
      return std::unique_ptr<ftpWorkerCmdBase>(new ftpWorkerCmdRename(curl));
    case FTP_JOB_RMD:
    case FTP_JOB_RMD_CONTENT: {
      std::unique_ptr<ftpWorkerCmdRmd> rmd(new ftpWorkerCmdRmd(curl));
      rmd->SetWithContent(job->type == FTP_JOB_RMD_CONTENT);
      return std::unique_ptr<ftpWorkerCmdBase>(rmd.release());
    }
    case FTP_JOB_CHMOD:
      return std::unique_ptr<ftpWorkerCmdBase>(new ftpWorkerCmdChmod(curl));
    case FTP_JOB_INFO:
      return std::unique_ptr<ftpWorkerCmdBase>(new ftpWorkerCmdInfo(curl));
    case FTP_JOB_PUT:
      if (IsHttp(job)) return std::unique_ptr<ftpWorkerCmdBase>(new ftpWorkerCmdHttpPut(curl));
      return std::unique_ptr<ftpWorkerCmdBase>(new ftpWorkerCmdPut(curl));
    case FTP_JOB_PUTBUF:
      if (IsHttp(job)) return std::unique_ptr<ftpWorkerCmdBase>(new ftpWorkerCmdHttpPutBuf(curl));
      return std::unique_ptr<ftpWorkerCmdBase>(new ftpWorkerCmdPutBuf(curl));
    case FTP_JOB_DELE:
      return std::unique_ptr<ftpWorkerCmdBase>(new ftpWorkerCmdDele(curl));
    case FTP_JOB_RDIR:
      return std::unique_ptr<ftpWorkerCmdBase>(new ftpWorkerCmdRdir(curl));
    case FTP_JOB_POST:
      return std::unique_ptr<ftpWorkerCmdBase>(new ftpWorkerCmdPost(curl));
    case FTP_JOB_HTTPGET:
      return std::unique_ptr<ftpWorkerCmdBase>(new ftpWorkerCmdHttpGet(curl));
    default:
      return nullptr;
  }
}

// Errors where the request cannot have reached the server.
bool IsConnectError(int code) {
  return code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_CONNECT ||
         code == CURLE_SSL_CONNECT_ERROR;
}

// Outcomes that running the job once more cannot change: success, a failed
// set-up, a server command the server answered with a refusal, an abort by
// the owner or the worker, a refused login, and a failure of the command
// itself (-1: a local file that cannot be read, a name that may not be
// sent), which a second run would only repeat.
bool IsFinalOutcome(int code) {
  return code == CURLE_OK || code == CURLE_FAILED_INIT || code == CURLE_QUOTE_ERROR ||
         code == CURLE_ABORTED_BY_CALLBACK || code == CURLE_LOGIN_DENIED || code == -1;
}

}  // namespace

FtpWorkerThread::FtpWorkerThread(ThreadPoolMsg* record, EndNotification onEnd, void* onEndData)
    : m_record(record), m_pool(record->pool), m_onEnd(onEnd), m_onEndData(onEndData), m_curl(new FtpCurlInfo(record)) {}

FtpWorkerThread::~FtpWorkerThread() { Join(); }

bool FtpWorkerThread::Run() {
  try {
    m_thread = std::thread(&FtpWorkerThread::Main, this);
  } catch (...) {
    return false;
  }
  return true;
}

void FtpWorkerThread::Delete() {
  m_destroy = true;
  Join();
}

void FtpWorkerThread::Join() {
  if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

bool FtpWorkerThread::IsCurrentThread() const { return m_thread.get_id() == std::this_thread::get_id(); }

void FtpWorkerThread::Main() {
  // Below the user interface's thread, so that transfers give way to it.
  // Not at the bottom of the scale (19): there a worker gets about one
  // hundredth of a core beside each busy program and a transfer crawls for
  // minutes on a busy machine. Measured from the process's main thread, as
  // a worker may be started by another one.
  const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  setpriority(PRIO_PROCESS, 0, std::min(19, base + kNiceBelowInterface));
  Entry();
  OnExit();
}

void FtpWorkerThread::OnExit() {
  m_curl.reset();
  if (std::function<void(int)> hook = m_pool->ExitHook()) hook(m_record->number);
  // The record may be gone after this call: touch nothing of it afterwards.
  m_onEnd(m_record->number, m_onEndData);
}

bool FtpWorkerThread::Stopping() {
  if (m_record->IsEndRequested())
    TRACE_MSG(TS_MESSAGE, wxString::Format("Thread %d was *ASKED* to end.", m_record->number));
  if (TestDestroy()) {
    TRACE_MSG(TS_WARNING, wxString::Format("Thread %d was *FORCED* to end.", m_record->number));
    return true;
  }
  return false;
}

int FtpWorkerThread::Entry() {
  const PoolTiming timing = m_pool->Timing();
  m_idleCycles = 0;
  m_userAgent = m_pool->Engine()->GetUserAgent();
  while (m_idleCycles < timing.idleCycles) {
    m_job = nullptr;
    m_record->SetBusy(false);
    m_curl->Cleanup();
    ++m_idleCycles;
    m_pool->Semaphore().WaitTimeout(timing.idleWaitMs);
    if (Stopping()) return 0;
    int lastServer = -1;
    bool worked = false;
    while (GetNextJob()) {
      worked = true;
      m_idleCycles = 0;
      m_record->SetBusy(true);
      if (m_job->serverId != lastServer) {
        lastServer = m_job->serverId;
        m_curl->Cleanup();
      }
      if (Stopping()) return 0;
      m_curl->SetUseTempName((m_job->options & FTP_OPT_TEMP_NAME) != 0);
      m_curl->SetPortPasvFallback((m_job->options & FTP_OPT_PORT_PASV_FALLBACK) != 0);
      m_pool->Engine()->NeedsConflictCheck(m_job);
      if (Stopping()) return 0;
      if (auto hook = m_pool->JobHook()) hook(ThreadPool::JobTaken, m_job->jobNumber);
      doTransfer();
      m_job = nullptr;
      if (Stopping()) return 0;
      for (int slept = 0; slept < timing.pauseAfterJobMs && !TestDestroy(); slept += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10, timing.pauseAfterJobMs - slept)));
    }
    if (Stopping()) return 0;
    // The pool is shutting down and nothing is left: end now rather than
    // after the remaining idle cycles.
    if (!worked && m_record->IsEndRequested()) break;
  }
  m_record->RequestEnd();
  TRACE_MSG(TS_MESSAGE, wxString::Format("Thread %d ended, %d cycles remained.", m_record->number,
                                         std::max(0, timing.idleCycles - m_idleCycles)));
  return 0;
}

bool FtpWorkerThread::GetNextJob() {
  ftpWorkerMsg* job = m_record->GetPrivateJob();
  if (!job) {
    std::lock_guard<std::recursive_mutex> lock(m_pool->Lock());
    int preferred = m_record->currentServer;
    m_record->currentServer = -1;
    m_pool->GetJobFromQueue(&job, preferred, 0, false);
    if (!job) return false;
    if (job->serverId != preferred) m_curl->Cleanup();
    m_record->currentServer = job->serverId;
    m_record->currentJob = job;
    if (!job->eventHandler && !job->callback) {
      m_pool->Engine()->RemoveJob(job->jobNumber, true, false);
      job->deleteAfterRun = true;
    }
  } else {
    std::lock_guard<std::recursive_mutex> lock(m_pool->Lock());
    m_record->currentJob = job;
  }
  m_job = job;
  return true;
}

void FtpWorkerThread::doTransfer() {
  ftpWorkerMsg* job = m_job;
  FtpWorkerEngine* engine = m_pool->Engine();
  TRACE_MSG(TS_MESSAGE,
            wxString::Format("Thread %d starts on job %d: Type %d, Confirm %d, Protocol %s, "
                             "ResumePos %d, Passive %d",
                             m_record->number, static_cast<int>(job->jobNumber), job->type, job->confirm,
                             FtpWorkerEngine::GetProtocolDescription(job->protocol),
                             static_cast<int>(job->resumePos & 0xffffffff), (job->options & FTP_OPT_PASSIVE) ? 1 : 0));
  m_retryPending = false;
  m_cleanupAfterJob = false;
  job->resumedWhileRunning = false;
  if (job->confirm == CONFIRM_SKIP) {
    job->SetState(SKIPPED);
  } else if (job->type == FTP_JOB_DISCONNECT) {
    m_curl->Cleanup();
  } else {
    std::unique_ptr<ftpWorkerCmdBase> command = MakeCommand(job, m_curl.get(), engine);
    if (!command) {
      job->curlCode = -1;
      job->message = wxGetTranslation("Unregnized FTP job type.");
      TRACE_MSG(TS_ERROR, "Undefined job type!");
      job->SetState(JOB_FAILED);
    } else {
      command->Run(job, &FtpWorkerThread::MustEndCallBack, this, m_userAgent);
    }
  }

  if (auto hook = m_pool->JobHook()) hook(ThreadPool::JobRunEnded, job->jobNumber);
  if (m_cleanupAfterJob) m_curl->Cleanup();
  // The job stays this worker's current job (so an owner's RemoveJob is
  // deferred, and a resume takes the "still running" path) until one locked
  // step decides: it runs again (a retry, or a resume that reached it while
  // this worker held it), or the worker lets go of it. A job to run again
  // is notified JOB_WAITING first, outside the lock, and the decision is
  // then taken again: the notification may pause, cancel or remove it, and
  // a pause and a resume may both come in meanwhile.
  bool deleteIt = false;
  bool waitingNotified = false;
  for (;;) {
    if (waitingNotified) job->Notify();
    std::lock_guard<std::recursive_mutex> lock(m_pool->Lock());
    deleteIt = job->deleteAfterRun;
    bool owned =
        !TestDestroy() && !m_record->IsEndRequested() && !deleteIt && engine->FindLiveJob(job->jobNumber) == job;
    int state = job->GetState();
    if (owned && waitingNotified && state == JOB_WAITING) {
      m_pool->AddJobToQueue(job, false);
      m_record->currentJob = nullptr;
      break;
    }
    bool running = state == JOB_RUNNING || state == JOB_TRANSFERRING;
    bool again = owned && running && (m_retryPending || job->resumedWhileRunning);
    if (!again) {
      m_record->currentJob = nullptr;
      // An owner that removed the job while it ran (a reply handler inside
      // the job's own notification) had its removal deferred: it happens
      // now, so a finished job, and the credentials in its address, are not
      // kept until some later removal.
      bool deferred = false;
      const unsigned number = job->jobNumber;
      if (!deleteIt && engine->FindJob(number, &deferred) == job && deferred) engine->RemoveJob(number, false, false);
      break;
    }
    m_retryPending = false;
    job->resumedWhileRunning = false;
    m_record->currentServer = -1;
    job->SetStateSilently(JOB_WAITING);
    waitingNotified = true;
  }
  if (deleteIt) {
    engine->ForgetJob(job->jobNumber);
    delete job;
  }
  m_job = nullptr;
}

bool FtpWorkerThread::MustEndCallBack(FtpWorkerThread* thread) {
  if (!thread) return false;
  if (thread->m_record->IsEndRequested() || thread->TestDestroy()) {
    TRACE_MSG(TS_MESSAGE,
              wxString::Format("MustEnd() called on thread %lu", static_cast<unsigned long>(wxThread::GetCurrentId())));
    return true;
  }
  return false;
}

bool FtpWorkerThread::RetryBeforeFeedback(ftpWorkerMsg* job, int curlCode) {
  if (IsFinalOutcome(curlCode)) return false;
  // The connection is in doubt: the next job opens a new one.
  m_cleanupAfterJob = true;
  // A cloud request may change the service's state: it is sent once, and
  // sent again only when it cannot have reached the service.
  if (job->type == FTP_JOB_POST && !IsConnectError(curlCode)) return false;
  std::lock_guard<std::recursive_mutex> lock(m_pool->Lock());
  int state = job->GetState();
  if (state == JOB_PAUSED || state >= READY) return false;
  if (job->deleteAfterRun || m_pool->Engine()->FindLiveJob(job->jobNumber) != job) return false;
  int previous = m_pool->SetMaxThreadNumber(job->serverId, 1, true);
  if (previous == -1 || previous == 1) {
    TRACE_MSG(TS_WARNING, wxString::Format("Could not recover from connection error for job %d in "
                                           "thread %d.",
                                           static_cast<int>(job->jobNumber), m_record->number));
    return false;
  }
  job->curlCode = curlCode;
  // The next run writes its own text (a buffer upload's text is kept by
  // its command).
  if (job->type != FTP_JOB_PUTBUF) job->message.clear();
  // The next run starts the transfer from the beginning.
  if (job->type == FTP_JOB_PUT && job->resumePos > 0 && !m_curl->UseTempName(job->protocol)) job->resumePos = 0;
  m_retryPending = true;
  return true;
}
