/*
 * Implements the behaviour all tasks share: building and submitting engine jobs for a server
 * record, following those jobs by number, and turning their state into the task's state, byte
 * counts, speed and texts. CreateJob builds a job in newJob. SubmitJob hands it to the engine with
 * its callback pointed at the tasker. TrackJob then records its number in trackedJobs and
 * activeJobs, and CollectJobResult and UpdateTotals move numbers on to finishedJobs. Job data is
 * read through the engine under its jobs lock; newJob is the only job pointer the task keeps. Each
 * notification goes to the event handler as a queued wx event and to the owner's callback, which
 * waits in the outbox while this thread holds the task's guard.
 */
#include "CommTaskerDat.h"

#include "CommTasker.h"

#include "ftpworker/FtpWorkerEngine.h"
#include "ftpworker/FtpWorkerMessages.h"
#include "ftpworker/folderHelper.h"
#include "ftpworker/ftpUrlText.h"

#include <wx/event.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/tokenzr.h>

#include <algorithm>

namespace {

// Switch words a server comment may hand to its jobs. Everything else
// (a different CA, a proxy, "--insecure") is a setting of its own.
const char* const kAllowedSwitches[] = {"--basic", "--digest", "--head", "--ignore-content-length"};

}  // namespace

CommTaskerDat::CommTaskerDat(int typeIn, wxEvtHandler* handler, void* data)
    : type(typeIn), eventHandler(handler), userData(data) {}

CommTaskerDat::~CommTaskerDat() {
  // The task still owns newJob only when it was never submitted; SubmitJob clears it once the
  // engine has it.
  delete newJob;
  newJob = nullptr;
  results.clear();
  // Reads the kept m_engine instead of calling Engine(), which would ask a tasker that may be gone
  // by now.
  FtpWorkerEngine* engine = m_engine;
  if (engine) {
    for (unsigned n : trackedJobs) engine->RemoveJob(n, false, false);
  }
}

TaskGuard::~TaskGuard() {
  // Only the outermost guard, with the depth back at zero, takes the queued notices and clears the
  // holder; an inner guard only undoes its own lock of the recursive mutex.
  bool outermost = --m_task.m_depth == 0;
  std::vector<CommTaskerDat::Notice> out;
  if (outermost) {
    out.swap(m_task.m_outbox);
    m_task.m_holder = std::thread::id();
  }
  // The notices were swapped out before the unlock, so notices another thread queues after taking
  // the lock go into the emptied outbox, which that thread's own guard delivers.
  m_task.m_lock.unlock();
  for (const CommTaskerDat::Notice& notice : out) m_task.Deliver(notice);
}

int CommTaskerDat::Deliver(const Notice& notice) {
  // An owner that changed or cleared its callback meanwhile no longer
  // wants the notices made for the old one.
  if (notice.isState) {
    TaskStateCallback callback = stateCallback.load();
    if (callback && callback == notice.stateCb) callback(taskId, notice.value, userData);
    // State notices always answer 0; only an output callback's answer is passed back.
    return 0;
  }
  TaskOutputCallback callback = outputCallback.load();
  return callback && callback == notice.output ? callback(taskId, notice.jobNumber, userData) : 0;
}

FtpWorkerEngine* CommTaskerDat::Engine() {
  // The engine is fetched from the tasker once and kept; before a tasker is set it stays null.
  if (!m_engine && tasker) m_engine = tasker->GetEngine();
  return m_engine;
}

ftpWorkerMsg* CommTaskerDat::CurrentJobRecord() {
  // A job not yet submitted is the current one, with no engine lookup.
  if (newJob) return newJob;
  FtpWorkerEngine* engine = Engine();
  // A job whose removal is pending still counts: the session removes a
  // request job before its callbacks reach the task, and the job lives on
  // while its worker is inside that notification. Callers hold the jobs
  // lock, under which nothing deletes it.
  return engine && hasCurrentJob ? engine->FindJob(currentJob) : nullptr;
}

std::unique_lock<std::recursive_mutex> CommTaskerDat::LockJobs() {
  FtpWorkerEngine* engine = Engine();
  // Without an engine the returned lock holds no mutex, and CurrentJobRecord can still return
  // newJob.
  return engine ? std::unique_lock<std::recursive_mutex>(engine->JobsLock()) : std::unique_lock<std::recursive_mutex>();
}

int CommTaskerDat::AppendResult(TaskResultItem* item) {
  // results takes ownership of item; the index returned, e.g. 0 for the first item, is the value a
  // state notification carries.
  results.emplace_back(item);
  return static_cast<int>(results.size()) - 1;
}

// ------------------------------------------------------------ notifications

int CommTaskerDat::NotifyOutput() {
  // The wx event is queued on every call, callback or not; it carries the job number as its int
  // and the task id as its extra long.
  if (eventHandler) {
    wxThreadEvent* event = new wxThreadEvent(wxEVT_JOB_PROGRESS, 0);
    event->SetInt(static_cast<int>(currentJob));
    event->SetExtraLong(taskId);
    eventHandler->QueueEvent(event);
  }
  TaskOutputCallback callback = outputCallback.load();
  if (!callback) return 0;
  Notice notice{false, 0, currentJob, callback, nullptr};
  // Outside this thread's guard the callback runs here and its answer is returned; under the guard
  // the notice waits and the answer is lost.
  if (!IsGuardedHere()) return Deliver(notice);
  m_outbox.push_back(notice);
  return 0;
}

void CommTaskerDat::NotifyState(int value) {
  if (eventHandler) {
    wxThreadEvent* event = new wxThreadEvent(wxEVT_JOB_STATE, 0);
    event->SetInt(value);
    event->SetExtraLong(taskId);
    eventHandler->QueueEvent(event);
  }
  TaskStateCallback callback = stateCallback.load();
  if (!callback) return;
  // The current job number is stored in the notice, but Deliver passes the value, not the job
  // number, to a state callback.
  Notice notice{true, value, currentJob, nullptr, callback};
  if (!IsGuardedHere()) {
    Deliver(notice);
    return;
  }
  m_outbox.push_back(notice);
}

void CommTaskerDat::AddError(int level, const wxString& text) {
  // errorLevel only rises: a note after an error leaves it at TASK_LEVEL_ERROR, and an empty text
  // raises the level without adding a line.
  errorLevel = std::max(errorLevel, level);
  if (text.empty()) return;
  // A repeated text is kept once, in first-seen order, so GetErrorText lists it only once.
  if (std::find(errors.begin(), errors.end(), text) == errors.end()) errors.push_back(text);
}

void CommTaskerDat::SetJobInfo(ftpWorkerMsg* job, const wxString& text, int value) {
  if (job) {
    // With a null job, currentJob becomes 0 and certInfo keeps its old value; hasCurrentJob tells
    // this 0 apart from job number 0.
    currentJob = job->jobNumber;
    certInfo = job->certInfo;
  } else {
    currentJob = 0;
  }
  hasCurrentJob = job != nullptr;
  sessionValue = value;
  sessionText = text;
}

ftpWorkerMsg* CommTaskerDat::OwnsJob(unsigned jobNumber) {
  // Only jobs this task tracked count, and only while the engine still has them live.
  if (!trackedJobs.count(jobNumber)) return nullptr;
  FtpWorkerEngine* engine = Engine();
  return engine ? engine->FindLiveJob(jobNumber) : nullptr;
}

void CommTaskerDat::SetLocalPaths(const wxString& folder, const wxString& target) {
  localFolder = folder;
  // A slash is added only when missing, e.g. "out" becomes "out/"; an empty folder stays empty.
  if (!localFolder.empty() && !localFolder.EndsWith("/")) localFolder += "/";
  localTarget = target;
}

void CommTaskerDat::SetRemotePaths(const wxString& folder, const wxString& item) {
  remoteFolder = folder;
  itemName = item;
}

// ------------------------------------------------------------ jobs

wxString CommTaskerDat::BuildServerUrl(const ServerRecord& server, const wxString& folder) {
  wxString url = wxString::FromUTF8(server.Url.c_str());
  // An empty Url gives an empty result, not a URL made of only scheme and port.
  if (url.empty()) return wxString();
  wxString credentials;
  // Credentials are added only when there is a user name; name and password each pass through
  // EscapeUrlCredential before being joined as user:password@.
  if (!server.ServerUser.empty()) {
    const std::string& password = server.Password();
    credentials = EscapeUrlCredential(wxString::FromUTF8(server.ServerUser.c_str())) + ":" +
                  EscapeUrlCredential(wxString::FromUTF8(password.c_str())) + "@";
  }
  // A Url may carry its scheme already; the protocol decides it.
  int sep = url.Find("://");
  if (sep != wxNOT_FOUND) url = url.Mid(static_cast<size_t>(sep) + 3);
  if (url.EndsWith("/")) url.RemoveLast();
  // One trailing slash is removed first, so "host/" with port 21 gives "host:21/", and the folder
  // is appended unchanged after it.
  url += wxString::Format(":%d/", server.port);
  // The folder follows the server's "/" as it stands: an absolute folder
  // gives "//folder/", which FTP reads from the server's root, while a
  // relative one is read from the login folder.
  return FtpWorkerEngine::GetProtocolScheme(server.Protocol) + "://" + credentials + url + folder;
}

wxString CommTaskerDat::AllowedSwitches(const ServerRecord& server) {
  // The cloud record never yields switches, and a comment that does not start with "--" yields
  // none.
  if (server.Protocol == PROTOCOL_QVAULT) return wxString();
  wxString comment = wxString::FromUTF8(server.comment.c_str());
  if (!comment.StartsWith("--")) return wxString();
  wxString out;
  // Empty tokens are dropped, and each word must match a listed switch exactly, e.g. "--basic
  // --insecure" yields "--basic" and logs a warning for "--insecure".
  for (const wxString& word : wxStringTokenize(comment, " \t", wxTOKEN_STRTOK)) {
    bool allowed = false;
    for (const char* known : kAllowedSwitches)
      if (word == known) allowed = true;
    if (!allowed) {
      wxLogWarning("Ignored the switch \"%s\" of the server's comment.", word);
      continue;
    }
    if (!out.empty()) out += " ";
    out += word;
  }
  return out;
}

ftpWorkerMsg* CommTaskerDat::CreateJob(unsigned jobNumber, const ServerRecord& server, const wxString& proxy) {
  // An earlier unsubmitted job is deleted and replaced. The job is built with options as they
  // stood; the server bits are then OR-ed into options and copied into the job, and they stay set
  // in the task.
  delete newJob;
  newJob = new ftpWorkerMsg(jobNumber, nullptr, options);
  if (server.PassiveMode) options |= FTP_OPT_PASSIVE;
  if (server.ModDateSet) options |= FTP_OPT_SET_MODTIME_UP;
  if (server.ModDateGet) options |= FTP_OPT_SET_MODTIME_DOWN;
  if (server.CurlSwitches & 1) options |= TASK_OPT_SERVER_SWITCH;
  newJob->options = options;
  // The URL is built from remoteFolder as it is now, so SetRemotePaths must come before CreateJob.
  newJob->SetRemoteDir(BuildServerUrl(server, remoteFolder));
  newJob->protocol = server.Protocol;
  newJob->remoteName = itemName;
  newJob->taskId = taskId;
  newJob->proxy = proxy;
  newJob->userData = userData;
  newJob->serverId = server.IDServer;
  newJob->transferMode = transferMode;
  newJob->curlSwitches = AllowedSwitches(server);
  return newJob;
}

void CommTaskerDat::SubmitJob(CommTasker* owner) {
  // Setting the tasker here is what lets Engine() find an engine from now on.
  tasker = owner;
  FtpWorkerEngine* engine = Engine();
  ftpWorkerMsg* job = newJob;
  // Without a pending newJob, the current job is taken instead if the engine still has it live.
  if (!job && engine && hasCurrentJob) job = engine->FindLiveJob(currentJob);
  if (!job || !engine) {
    wxLogError("Just created a ftpWorkerMsg, but it has dissappear immediately!");
    return;
  }
  wxLogMessage("Adding job %u for server %d with task %d.", job->jobNumber, job->serverId, taskId);
  // The tasker replaces the userData set in CreateJob, because OnJobEvent takes the tasker as its
  // user data.
  job->userData = owner;
  job->callback = &CommTasker::OnJobEvent;
  // The client id is drawn once per task, so all of its jobs share it.
  if (clientId == 0) clientId = engine->NextClientId();
  job->clientId = clientId;
  // Cleared before AddJob, so neither the destructor nor a later CreateJob deletes the submitted
  // job.
  newJob = nullptr;
  engine->AddJob(job, true, false);
}

void CommTaskerDat::TrackJob(unsigned jobNumber) {
  FtpWorkerEngine* engine = Engine();
  // Each number is tracked once, so a repeated call does not add the job's size to bytesTotal
  // again.
  if (!engine || trackedJobs.count(jobNumber)) return;
  std::lock_guard<std::recursive_mutex> jobs(engine->JobsLock());
  ftpWorkerMsg* job = engine->FindLiveJob(jobNumber);
  if (!job) return;
  trackedJobs.insert(jobNumber);
  activeJobs.insert(jobNumber);
  bytesTotal += static_cast<double>(static_cast<uint64_t>(job->fileSize));
}

void CommTaskerDat::UpdateProgress(int) {
  auto jobs = LockJobs();
  ftpWorkerMsg* job = CurrentJobRecord();
  if (!job) return;
  // The job's own total is used when non-zero, its file size otherwise; these counts cover only
  // the current job, while UpdateTotals sums over all jobs.
  bytesTotal = job->bytesTotal != 0 ? job->bytesTotal : static_cast<double>(job->fileSize);
  bytesDone = job->bytesDone;
}

void CommTaskerDat::CollectJobResult() {
  auto jobs = LockJobs();
  ftpWorkerMsg* job = CurrentJobRecord();
  if (!job) return;
  resultCode = job->curlCode;
  SetState(job->GetState());
  // A curl code of 0 stores the job's message as the result text; any other code adds it as an
  // error.
  if (job->curlCode != 0)
    AddError(TASK_LEVEL_ERROR, job->message);
  else
    resultText = job->message;
  speed = job->averageSpeed;
  // The number moves from activeJobs to finishedJobs only if it was still active.
  if (activeJobs.erase(job->jobNumber)) finishedJobs.insert(job->jobNumber);
  bytesDone += job->bytesTotal;
}

void CommTaskerDat::UpdateTotals() {
  // The counts are recomputed from zero over all jobs, not added to.
  if (activeJobs.erase(currentJob)) finishedJobs.insert(currentJob);
  speed = bytesTotal = bytesDone = 0;
  FtpWorkerEngine* engine = Engine();
  double sum = 0;
  unsigned counted = 0;
  if (engine) {
    std::lock_guard<std::recursive_mutex> jobs(engine->JobsLock());
    // Active jobs count their file size as total, finished ones their reported total; jobs the
    // engine no longer has count nothing.
    for (unsigned n : activeJobs) {
      if (ftpWorkerMsg* job = engine->FindLiveJob(n)) {
        bytesTotal += static_cast<double>(static_cast<uint64_t>(job->fileSize));
        bytesDone += job->bytesDone;
      }
    }
    for (unsigned n : finishedJobs) {
      if (ftpWorkerMsg* job = engine->FindLiveJob(n)) {
        bytesTotal += job->bytesTotal;
        bytesDone += job->bytesDone;
        // Only finished jobs that ended READY enter the speed, e.g. two at 100 and 300 give 200.
        if (job->GetState() == READY) {
          sum += job->averageSpeed;
          ++counted;
        }
      }
    }
  }
  speed = counted ? sum / counted : 0;
  // With no active job the task is first set READY; the first finished job in a state above READY
  // then raises the state and supplies the error and result code, and later jobs are not examined.
  if (GetJobCount() == 0 && tasker) {
    SetState(READY);
    if (!engine) return;
    std::lock_guard<std::recursive_mutex> jobs(engine->JobsLock());
    for (unsigned n : finishedJobs) {
      ftpWorkerMsg* job = engine->FindLiveJob(n);
      if (!job || job->GetState() <= READY) continue;
      if (job->GetState() > GetState()) SetState(job->GetState());
      AddError(TASK_LEVEL_ERROR, job->message.empty() ? FtpWorkerEngine::ErrorMessage(job->curlCode) : job->message);
      resultCode = job->curlCode;
      break;
    }
  } else if (GetState() < JOB_TRANSFERRING) {
    SetState(JOB_TRANSFERRING);
  }
}

void CommTaskerDat::ParseListing(ftpWorkerMsg* job) {
  FolderHelper* parser = FolderHelper::getInstance();
  bool ok;
  // HTTP and HTTPS jobs parse resultText as a web listing; every other case, a null job included,
  // as an FTP listing told whether FTP_OPT_SHOW_HIDDEN is set.
  if (job && (job->protocol == PROTOCOL_HTTP || job->protocol == PROTOCOL_HTTPS))
    ok = parser->parseHttp(resultText, files);
  else
    ok = parser->parseFtp(resultText, files, (options & FTP_OPT_SHOW_HIDDEN) != 0);
  if (!ok) resultCode = TASK_ERR_LISTING;
}

// ------------------------------------------------------------ notifications in

bool CommTaskerDat::OnJobFinished() {
  CollectJobResult();
  // -1 tells the owner that no new result item comes with this notice.
  NotifyState(-1);
  return true;
}

bool CommTaskerDat::OnJobQueued() {
  // The job is tracked at its first queued notice, so its size is in bytesTotal before progress
  // reads it.
  TrackJob(currentJob);
  UpdateProgress(0);
  // A task already transferring or final is not set back to waiting.
  if (GetState() < JOB_WAITING) SetState(JOB_WAITING);
  NotifyOutput();
  return true;
}

bool CommTaskerDat::OnJobProgress() {
  UpdateProgress(0);
  if (GetState() < JOB_TRANSFERRING) SetState(JOB_TRANSFERRING);
  NotifyOutput();
  return true;
}

// ------------------------------------------------------------ control

int CommTaskerDat::Cancel(unsigned jobNumber) {
  if (!tasker) return 0;
  FtpWorkerEngine* engine = Engine();
  if (!engine) return 0;
  int count = 0;
  std::lock_guard<std::recursive_mutex> jobs(engine->JobsLock());
  for (unsigned n : activeJobs) {
    if (jobNumber != 0 && n != jobNumber) continue;
    ftpWorkerMsg* job = engine->FindLiveJob(n);
    // Jobs at READY or beyond are skipped; the others are set KILLED through SetStateSilently and
    // dequeued, while their numbers stay in activeJobs.
    if (!job || job->GetState() >= READY) continue;
    job->SetStateSilently(KILLED);
    engine->DequeueJob(n);
    ++count;
  }
  return count;
}

int CommTaskerDat::Pause(bool pause) {
  FtpWorkerEngine* engine = Engine();
  int count = 0;
  if (engine) {
    for (unsigned n : activeJobs)
      if (pause ? engine->PauseJob(n) : engine->ResumeJob(n)) ++count;
  }
  // The task state is set to JOB_PAUSED in both directions.
  SetState(JOB_PAUSED);
  return count;
}

// ------------------------------------------------------------ read-outs

int CommTaskerDat::GetJobCount() { return static_cast<int>(activeJobs.size()); }

int CommTaskerDat::GetFinishedJobCount() { return static_cast<int>(finishedJobs.size()); }

int CommTaskerDat::GetFileCount() {
  // Counted per task each time: a cache shared between tasks would hand one
  // task another's count.
  FtpWorkerEngine* engine = Engine();
  if (!engine) return 0;
  int count = 0;
  std::lock_guard<std::recursive_mutex> jobs(engine->JobsLock());
  for (unsigned n : trackedJobs) {
    ftpWorkerMsg* job = engine->FindLiveJob(n);
    // Folder jobs are not counted, and neither are tracked jobs the engine no longer has live.
    if (job && job->type != FTP_JOB_GETFOLDER && job->type != FTP_JOB_PUTFOLDER) ++count;
  }
  return count;
}

double CommTaskerDat::GetSpeed() {
  // A READY task reports the average kept by UpdateTotals; otherwise the live speeds of running or
  // transferring active jobs are averaged.
  if (GetState() == READY) return speed;
  FtpWorkerEngine* engine = Engine();
  if (!engine) return 0;
  double sum = 0;
  int counted = 0;
  std::lock_guard<std::recursive_mutex> jobs(engine->JobsLock());
  for (unsigned n : activeJobs) {
    ftpWorkerMsg* job = engine->FindLiveJob(n);
    if (job && (job->GetState() == JOB_RUNNING || job->GetState() == JOB_TRANSFERRING)) {
      sum += job->GetSpeed();
      ++counted;
    }
  }
  return counted ? sum / counted : 0;
}

// The id is right-aligned in six places, e.g. 42 gives "    42".
wxString CommTaskerDat::GetCaption() { return wxString::Format("%6u", static_cast<unsigned>(taskId)); }

bool CommTaskerDat::GetJobName(unsigned, wxString& name) {
  name = "Implement";
  return false;
}

wxString CommTaskerDat::GetDescription() { return "Implement"; }

bool CommTaskerDat::GetJobStatusText(unsigned jobNumber, wxString& text) {
  ftpWorkerMsg* job = OwnsJob(jobNumber);
  if (!job) {
    text = _("Job is not part of this task.");
    return false;
  }
  switch (job->GetState()) {
    case JOB_PAUSED:
      text = wxString::Format(_("Paused at %s of %s"), FormatSize(job->bytesDone, 1), FormatSize(job->bytesTotal, 1));
      break;
    case JOB_WAITING:
      text = _("Waiting in queue.");
      break;
    case JOB_RUNNING:
    case JOB_TRANSFERRING: {
      // No time has passed yet: no rate rather than a division by zero.
      double rate = job->elapsedMs > 0 ? job->bytesDone * 1000.0 / static_cast<double>(job->elapsedMs) : 0;
      text = wxString::Format(_("%s of %s at %s/s"), FormatSize(job->bytesDone, 1), FormatSize(job->bytesTotal, 1),
                              FormatSize(rate, 1));
      break;
    }
    case READY:
      text = wxString::Format(_("%s completed"), FormatSize(job->bytesTotal, 1));
      break;
    case READY_WITH_WARNING:
      text.clear();
      break;
    case JOB_FAILED:
      text = _("Failed") + " (" + (job->message.empty() ? FtpWorkerEngine::ErrorMessage(job->curlCode) : job->message) +
             ")";
      break;
    case KILLED:
      text = _("Cancelled");
      break;
    case SKIPPED:
      text = job->message.empty() ? _("Skipped") : job->message;
      break;
    default:
      wxLogError("Job %u has the unknown state %d.", jobNumber, job->GetState());
      text.clear();
      break;
  }
  // Editor downloads get the prefix on whatever text their state gave, an empty one included.
  if (job->type == FTP_JOB_GETBUF) text = "(editor) " + text;
  return true;
}

wxString CommTaskerDat::GetErrorText() {
  // Result codes 9 and 78 get a fixed text naming remoteFolder in place of the collected errors.
  if (resultCode == 9 || resultCode == 78)
    return wxString::Format(_("Connected, but could not open \"%s\". It may not exist or you don't have "
                              "permission to open it with the protocol you are using."),
                            remoteFolder);
  wxString text;
  for (const wxString& line : errors) {
    if (!text.empty()) text += "\n";
    text += line;
  }
  // The collected errors are joined one per line; when there are none, the engine's text for
  // resultCode is used.
  if (text.empty()) text = FtpWorkerEngine::ErrorMessage(resultCode);
  return text;
}
