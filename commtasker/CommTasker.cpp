/*
 * Keeps the registry of running tasks, builds tasks for a server's protocol, starts them, and owns
 * the one cloud session, routing the engine's job events and the session's callbacks to the task
 * that owns each job. CreateTask returns a raw task, StartTask hands it to a shared_ptr in the
 * registry under a new id and runs its Start, and later callbacks map a job number to its task
 * through the job's taskId. Handlers take the task's TaskGuard before the engine's jobs lock, and
 * hold that lock only while reading job data. Shutdown sets m_closing first, which makes every
 * handler return at once.
 */
#include "CommTasker.h"

#include "CloudTasks.h"
#include "ServerTasks.h"

#include "cloud/QVaultLib.h"
#include "text/JsonText.h"
#include "text/Redact.h"
#include "text/Utf8Text.h"
#include "ftpworker/FtpWorkerEngine.h"
#include "ftpworker/FtpWorkerMessages.h"
#include "platform/MessageBox.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

// The marker texts searched in cloud error text; both ReadableCloudError and ShowError test the
// not-found marker before the exception marker.
const char kNotFoundMarker[] = "<h2>Whoops! We can't seem to find that page.</h2>";
const char kExceptionMarker[] = "<!-- Start Exception Message -->";
const char kFullDiv[] = "<div class=\"full\">";

// A steady clock, so the progress throttle in HandleJobEvent is not thrown off by changes to the
// wall clock.
int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// userData is the CommTasker passed as `this` to SetCallbacks in GetQvaultSession.
CommTasker* Self(void* userData) { return static_cast<CommTasker*>(userData); }

// Log lines pass through RedactSessionText on their UTF-8 form before they are written.
wxString ForLog(const wxString& text) { return FromUtf8(RedactSessionText(Utf8(text))); }

// Tags out, blanks folded: the text of an HTML fragment.
wxString StripTags(const wxString& html) {
  // Each '>' becomes a space so words on either side of a tag stay apart: "<b>a</b>b" gives " a b"
  // here and "a b" after folding.
  wxString out;
  bool inTag = false;
  for (wxUniChar c : html) {
    if (c == '<') {
      inTag = true;
    } else if (c == '>') {
      inTag = false;
      out += ' ';
    } else if (!inTag) {
      out += c;
    }
  }
  wxString folded;
  bool blank = false;
  // Runs of blanks become one space, blanks before the first character are dropped, and Trim(true)
  // removes the one left at the right end.
  for (wxUniChar c : out) {
    bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (space) {
      if (!blank && !folded.empty()) folded += ' ';
      blank = true;
    } else {
      folded += c;
      blank = false;
    }
  }
  folded.Trim(true);
  return folded;
}

// The readable part behind the exception marker: the "full" block, or
// (when the page lacks it) the text after the marker without its tags.
wxString ExceptionPart(const wxString& text) {
  // The caller has already found the marker; the "full" div and the closing tag are both searched
  // from the marker on, so blocks before it are ignored.
  size_t marker = text.find(kExceptionMarker);
  size_t div = text.find(kFullDiv, marker);
  if (div != wxString::npos) {
    size_t start = div + std::strlen(kFullDiv);
    size_t end = text.find("</div>", marker);
    // The end >= start check catches a "</div>" that lies between the marker and the full div;
    // then the stripped text after the marker is used instead.
    if (end != wxString::npos && end >= start) return text.substr(start, end - start);
  }
  return StripTags(text.Mid(marker + std::strlen(kExceptionMarker)));
}

}  // namespace

// The constructor fixes the rate at 10 per second, a 100 ms interval.
CommTasker::CommTasker() { SetProgressRate(10); }

CommTasker::~CommTasker() { CommTasker::Shutdown(); }

void CommTasker::SetProgressRate(int perSecond) {
  std::lock_guard<std::mutex> guard(m_registryLock);
  // Once m_registryMade is set, later calls return at once and leave the interval unchanged.
  if (m_registryMade) return;
  m_registryMade = true;
  {
    std::lock_guard<std::mutex> errors(m_errorLock);
    m_lastErrorCode = -1;
  }
  // 10 per second gives 1000 / 10 = 100 ms; zero or a negative rate gives 0, and then every
  // progress notice passes the throttle.
  m_progressInterval = perSecond > 0 ? 1000 / perSecond : 0;
}

// ------------------------------------------------------------ the factory

CommTaskerDat* CommTasker::CreateTask(int type, const ServerRecord& server, wxEvtHandler* eventHandler, void* userData,
                                      int account) {
  CommTaskerDat* task = nullptr;
  // The number comes from the caller as is; one the family lacks makes no task.
  if (server.Protocol == PROTOCOL_QVAULT) {
    switch (static_cast<TaskType>(type)) {
      case TASK_GET:
      case TASK_GETBUF:
        task = new CommTaskerDat_GET_QVAULT(eventHandler, userData);
        break;
      case TASK_GETFILES:
        task = new CommTaskerDat_GETFILES_QVAULT(eventHandler, userData);
        break;
      case TASK_GETBUFFERS:
        task = new CommTaskerDat_GETBUFFERS_QVAULT(eventHandler, userData);
        break;
      case TASK_PUTFILE:
      case TASK_PUTFOLDER:
      case TASK_PUTBUF:
        task = new CommTaskerDat_PUTFILE_QVAULT(eventHandler, userData);
        break;
      case TASK_PUTFILES:
        task = new CommTaskerDat_PUTFILES_QVAULT(eventHandler, userData);
        break;
      case TASK_PUTNEWDIR:
        task = new CommTaskerDat_PUTNEWDIR_QVAULT(eventHandler, userData);
        break;
      case TASK_RENAME:
        task = new CommTaskerDat_RENAME_QVAULT(eventHandler, userData);
        break;
      case TASK_REMOVEFILE:
      case TASK_REMOVEDIRWITHCONTENT:
        task = new CommTaskerDat_REMOVEFILE_QVAULT(eventHandler, userData);
        break;
      case TASK_RDIR:
        task = new CommTaskerDat_RDIR_QVAULT(eventHandler, userData);
        break;
      default:
        break;
    }
  } else {
    switch (static_cast<TaskType>(type)) {
      case TASK_GET:
      case TASK_GETBUF:
        task = new CommTaskerDat_GET(eventHandler, userData);
        break;
      case TASK_ZIP:
        task = new CommTaskerDat_ZIP(eventHandler, userData);
        break;
      case TASK_GETFILES:
        task = new CommTaskerDat_GETFILES(eventHandler, userData);
        break;
      case TASK_GETBUFFERS:
        task = new CommTaskerDat_GETBUFFERS(eventHandler, userData);
        break;
      case TASK_PUTFILE:
      case TASK_PUTBUF:
        task = new CommTaskerDat_PUTFILE(eventHandler, userData);
        break;
      case TASK_PUTFILES:
        task = new CommTaskerDat_PUTFILES(eventHandler, userData);
        break;
      case TASK_PUTNEWDIR:
        task = new CommTaskerDat_PUTNEWDIR(eventHandler, userData);
        break;
      case TASK_RENAME:
        task = new CommTaskerDat_RENAME(eventHandler, userData);
        break;
      case TASK_REMOVEFILE:
        task = new CommTaskerDat_REMOVEFILE(eventHandler, userData);
        break;
      case TASK_REMOVEDIRWITHCONTENT:
        task = new CommTaskerDat_REMOVEDIRWITHCONTENT(eventHandler, userData);
        break;
      case TASK_CHMOD:
        task = new CommTaskerDat_CHMOD(eventHandler, userData);
        break;
      case TASK_RDIR:
        task = new CommTaskerDat_RDIR(eventHandler, userData);
        break;
      default:
        break;
    }
  }
  // No task means an information box and nullptr; a task returned from here is owned by the caller
  // until StartTask takes it.
  if (!task) {
    ShowError(_("The operation you selected is not available in this context."), BOX_PLAIN);
    return nullptr;
  }
  // Each new task gets the server's id, the account and the current hidden-file, port-fallback and
  // transfer-mode settings.
  task->serverId = server.IDServer;
  task->account = account;
  if (ShowHiddenFiles()) task->options |= FTP_OPT_SHOW_HIDDEN;
  if (AllowPortFallback()) task->options |= FTP_OPT_PORT_PASV_FALLBACK;
  task->transferMode = GetTransferMode();
  return task;
}

// ------------------------------------------------------------ the registry

std::shared_ptr<CommTaskerDat> CommTasker::FindTask(int taskId) {
  // The shared_ptr keeps a task alive for the caller even if it is removed from the registry
  // meanwhile.
  std::lock_guard<std::mutex> guard(m_registryLock);
  auto it = m_tasks.find(taskId);
  return it == m_tasks.end() ? nullptr : it->second;
}

int CommTasker::TaskCount() {
  std::lock_guard<std::mutex> guard(m_registryLock);
  return static_cast<int>(m_tasks.size());
}

// The entry is erased under the registry lock, and the task's guard is taken only after that lock
// is released, so the two are never held together; a task already final is not cancelled again.
bool CommTasker::RemoveTask(int taskId) {
  std::shared_ptr<CommTaskerDat> task;
  {
    std::lock_guard<std::mutex> guard(m_registryLock);
    auto it = m_tasks.find(taskId);
    if (it == m_tasks.end()) return false;
    task = it->second;
    m_tasks.erase(it);
  }
  TaskGuard lock(*task);
  if (!task->IsFinal()) {
    task->Cancel(0);
    task->SetState(KILLED);
  }
  // The task object goes when the last callback that holds it returns.
  return true;
}

void CommTasker::CancelAll() {
  // The tasks are copied out under the registry lock and cancelled outside it; they stay
  // registered, and each is set to KILLED whether or not it was final.
  std::vector<std::shared_ptr<CommTaskerDat>> tasks;
  {
    std::lock_guard<std::mutex> guard(m_registryLock);
    for (auto& entry : m_tasks) tasks.push_back(entry.second);
  }
  for (auto& task : tasks) {
    TaskGuard lock(*task);
    task->Cancel(0);
    task->SetState(KILLED);
  }
}

// ------------------------------------------------------------ starting

void CommTasker::SetLastError(int code, const wxString& text) {
  // The code is always replaced; an empty text keeps the previous text.
  std::lock_guard<std::mutex> guard(m_errorLock);
  m_lastErrorCode = code;
  if (!text.empty()) m_lastErrorText = text;
}

int CommTasker::GetLastError(wxString* text) {
  std::lock_guard<std::mutex> guard(m_errorLock);
  if (text) *text = m_lastErrorText;
  // A code of 0 means no error, and then the id of the last started task is returned in its place.
  return m_lastErrorCode == 0 ? m_lastTaskId : m_lastErrorCode;
}

bool CommTasker::StartTask(CommTaskerDat* raw, int* errorCode, wxString* errorText, int* taskIdOut) {
  // From here the shared_ptr owns the task; the caller must not delete raw afterwards.
  std::shared_ptr<CommTaskerDat> task(raw);
  int id;
  {
    std::lock_guard<std::mutex> guard(m_registryLock);
    // Ids grow by one with each start and are never reused while the counter lives.
    id = ++m_taskCounter;
    task->taskId = id;
    m_tasks[id] = task;
  }
  {
    std::lock_guard<std::mutex> guard(m_errorLock);
    m_lastTaskId = id;
  }
  if (taskIdOut) *taskIdOut = id;
  int code = 0;
  wxString text;
  bool ok;
  {
    // Start runs under the task's guard; what it notifies (a request that
    // failed at once) goes out when the guard is released.
    TaskGuard lock(*task);
    // RunTask takes the same task's guard again on this thread, so TaskGuard must allow re-entry.
    ok = RunTask(id);
    if (!ok) {
      std::lock_guard<std::mutex> guard(m_errorLock);
      code = m_lastErrorCode;
      // RunTask's own code comes first; a code of 0 means Start itself refused, and then the
      // task's resultCode and error text are reported.
      if (code == TASK_ERR_NO_CREDENTIALS) {
        text = _("Can't connect to a server if userid and password are not specified");
      } else if (code != 0) {
        text = wxString::Format(_("Can't connect to a server, task error code: %d"), code);
      } else {
        code = task->resultCode;
        text = task->GetErrorText();
      }
      m_lastErrorCode = code;
      m_lastErrorText = text;
    }
  }
  if (ok) return true;
  // A failed start is removed from the registry, which cancels it unless it is already final.
  RemoveTask(id);
  if (errorCode) *errorCode = code;
  if (errorText) *errorText = text;
  return false;
}

bool CommTasker::RunTask(int taskId) {
  // The error is cleared on each run, so a later GetLastError reflects only this run.
  SetLastError(0, wxString());
  std::shared_ptr<CommTaskerDat> task = FindTask(taskId);
  if (!task) {
    SetLastError(TASK_ERR_REFUSED, wxString());
    return false;
  }
  ServerRecord server = GetServer(task->serverId);
  const std::string& password = server.Password();
  // A server id of -1 skips the credential check; a missing user or password asks for them, and a
  // refusal ends with TASK_ERR_NO_CREDENTIALS.
  if (server.IDServer != -1 && (server.ServerUser.empty() || password.empty())) {
    if (!AskCredentials(server)) {
      SetLastError(TASK_ERR_NO_CREDENTIALS, wxString());
      return false;
    }
  }
  TaskGuard lock(*task);
  // A nonzero answer from Start means the task is under way.
  return task->Start(this, server, GetProxy(server)) != 0;
}

// ------------------------------------------------------------ the session

QVaultLib* CommTasker::ExistingSession() {
  std::lock_guard<std::mutex> guard(m_sessionLock);
  return m_session.get();
}

QVaultLib* CommTasker::GetQvaultSession(int serverId) {
  // The engine is made (or fetched) before the session lock is taken.
  FtpWorkerEngine* engine = GetEngine();
  // Made before the session lock, so obtaining the engine never runs while that lock is held.
  std::lock_guard<std::mutex> guard(m_sessionLock);
  // During shutdown no session is made; the existing one, possibly null, is returned.
  if (m_closing) return m_session.get();
  // These defaults are set once; on creation serverId, removeTransferJobs and rawUserInfo are
  // overwritten below and stay so in m_sessionOptions, so only reportTaskIds keeps its default
  // value.
  if (!m_sessionOptionsSet) {
    m_sessionOptionsSet = true;
    m_sessionOptions = QVaultSessionOptions();
    m_sessionOptions.rawUserInfo = false;
    m_sessionOptions.serverId = -1;
    m_sessionOptions.removeTransferJobs = true;
    m_sessionOptions.reportTaskIds = true;
  }
  if (!m_session) {
    m_session.reset(new QVaultLib);
    // An engine is attached only when the new session has none of its own.
    if (!m_session->GetEngine() && engine) m_session->SetEngine(engine);
    m_session->SetAppTag(GetAppTag());
    m_session->SetCallbacks(this, &CommTasker::OnConnect, &CommTasker::OnTransaction, &CommTasker::OnFinished,
                            &CommTasker::OnOutputCB, &CommTasker::OnQvaultStatusCB);
    m_sessionOptions.serverId = serverId;
    m_sessionOptions.removeTransferJobs = false;
    m_sessionOptions.rawUserInfo = true;
    m_session->SetOptions(m_sessionOptions);
    ConfigureSession(m_session.get());
  }
  // A negative id leaves the session on its current server; a nonnegative id reapplies the options
  // on every call.
  if (serverId >= 0) {
    m_sessionOptions.serverId = serverId;
    m_session->SetOptions(m_sessionOptions);
  }
  return m_session.get();
}

void CommTasker::DropSession() {
  std::unique_ptr<QVaultLib> session;
  {
    std::lock_guard<std::mutex> guard(m_sessionLock);
    // The swap empties m_session under the lock, so other callers see no session from this point
    // on.
    session.swap(m_session);
  }
  // Deleted without the lock: its destructor waits for notifications that
  // are still inside it.
  session.reset();
}

void CommTasker::Shutdown() {
  // Set first, so callbacks arriving during shutdown return early and GetQvaultSession makes no
  // new session.
  m_closing = true;
  CancelAll();
  {
    std::lock_guard<std::mutex> guard(m_sessionLock);
    if (m_session) m_session->DetachEngine();
  }
  {
    // The registry is emptied into a local map that goes out of scope at the end of this block; a
    // task still held by a running callback lives until that callback returns.
    std::map<int, std::shared_ptr<CommTaskerDat>> tasks;
    {
      std::lock_guard<std::mutex> guard(m_registryLock);
      tasks.swap(m_tasks);
    }
  }
  DropSession();
}

// ------------------------------------------------------------ error boxes

wxString CommTasker::ReadableCloudError(const wxString& text) {
  // Text without either marker is returned unchanged.
  if (text.Contains(kNotFoundMarker)) return _("Internal Q-Vault error:\n") + _("URL could not be found.");
  if (text.Contains(kExceptionMarker)) return _("Internal Q-Vault error:\n") + ExceptionPart(text);
  return text;
}

void CommTasker::ShowError(const wxString& text, int style) {
  wxString shown;
  if (text.Contains(kNotFoundMarker))
    shown = _("Internal Q-Vault error: a URL could not be found.");
  else if (text.Contains(kExceptionMarker))
    shown = _("Internal Q-Vault error:\n") + ExceptionPart(text);
  // Text with neither marker gets no box and is only logged as a redacted warning; the style
  // chooses an error or information icon.
  if (shown.empty()) {
    wxLogWarning("%s", ForLog(text));
    return;
  }
  platform::ShowMessageBox(
      "Q-Vault", shown.utf8_string(),
      style == BOX_ERROR ? platform::MessageBoxIcon::Error : platform::MessageBoxIcon::Information);
}

// ------------------------------------------------------------ routing

std::shared_ptr<CommTaskerDat> CommTasker::TaskOfJob(unsigned jobNumber, ftpWorkerMsg** jobOut) {
  // The job pointer is only valid while the jobs lock is held; callers that need it later look it
  // up again under the lock, as HandleConnect does.
  if (jobOut) *jobOut = nullptr;
  FtpWorkerEngine* engine = GetEngine();
  if (!engine) return nullptr;
  int taskId;
  {
    std::lock_guard<std::recursive_mutex> jobs(engine->JobsLock());
    // A job whose removal is pending still tells its task: the session
    // removes request jobs before their callbacks arrive.
    ftpWorkerMsg* job = engine->FindJob(jobNumber);
    if (!job) return nullptr;
    taskId = job->taskId;
    if (jobOut) *jobOut = job;
  }
  return FindTask(taskId);
}

void CommTasker::OnJobEvent(unsigned jobNumber, void* userData) {
  if (CommTasker* self = Self(userData)) self->HandleJobEvent(jobNumber);
}

void CommTasker::HandleJobEvent(unsigned jobNumber) {
  NoteActivity();
  if (m_closing) return;
  FtpWorkerEngine* engine = GetEngine();
  if (!engine) return;
  int taskId;
  int state;
  {
    std::lock_guard<std::recursive_mutex> jobs(engine->JobsLock());
    // FindLiveJob, unlike the FindJob used for session callbacks, so jobs pending removal are not
    // reported here.
    ftpWorkerMsg* job = engine->FindLiveJob(jobNumber);
    if (!job) return;
    taskId = job->taskId;
    state = job->GetState();
  }
  std::shared_ptr<CommTaskerDat> task = FindTask(taskId);
  if (!task) {
    // Its task is gone: the job is cut loose and dropped.
    {
      std::lock_guard<std::recursive_mutex> jobs(engine->JobsLock());
      if (ftpWorkerMsg* job = engine->FindLiveJob(jobNumber)) {
        job->eventHandler = nullptr;
        job->callback = nullptr;
      }
    }
    engine->RemoveJob(jobNumber, false, false);
    return;
  }
  // The throttle is shared by all tasks: with a 100 ms interval and the last notice at 1000, a
  // notice at 1050 is dropped and one at 1100 passes.
  if (state == JOB_TRANSFERRING) {
    // One progress notice per interval for the whole process; the first one
    // only sets the clock.
    int64_t now = SteadyMs();
    int64_t last = m_lastProgressMs.load();
    if (last == 0) {
      m_lastProgressMs = now;
      return;
    }
    if (now - last < m_progressInterval) return;
    m_lastProgressMs = now;
  }
  // The task's guard is taken before the jobs lock, the same order as in the other handlers.
  TaskGuard lock(*task);
  {
    std::lock_guard<std::recursive_mutex> jobs(engine->JobsLock());
    // The job is looked up again because the lock was released since the first lookup; -1 leaves
    // the session value unset.
    task->SetJobInfo(engine->FindJob(jobNumber), wxString(), -1);
  }
  switch (state) {
    case JOB_PAUSED:
      break;
    case JOB_WAITING:
      task->OnJobQueued();
      break;
    case JOB_RUNNING:
      task->OnJobStarted();
      break;
    case JOB_TRANSFERRING:
      task->OnJobProgress();
      break;
    default:
      // Every state other than paused, waiting, running and transferring counts as the end of the
      // job.
      task->OnJobFinished();
      break;
  }
}

void CommTasker::OnConnect(int code, unsigned number, const wxString& text, void* userData) {
  if (CommTasker* self = Self(userData)) self->HandleConnect(code, number, text);
}

void CommTasker::HandleConnect(int code, unsigned number, const wxString& text) {
  NoteActivity();
  wxLogMessage("OnConnect: %u - %s", number, ForLog(text));
  if (m_closing) return;
  ftpWorkerMsg* job = nullptr;
  std::shared_ptr<CommTaskerDat> task = TaskOfJob(number, &job);
  if (!task) return;
  TaskGuard lock(*task);
  FtpWorkerEngine* engine = GetEngine();
  {
    std::lock_guard<std::recursive_mutex> jobs(engine->JobsLock());
    // A failed sign-in records the error and QVS_DISCONNECTED; any other code records
    // QVS_SIGNED_IN; either way OnJobFinished lets the task decide what follows.
    job = engine->FindJob(number);
    if (code == QV_RESULT_FAILED) {
      task->AddError(TASK_LEVEL_ERROR, text);
      task->SetJobInfo(job, text, QVS_DISCONNECTED);
    } else {
      task->SetJobInfo(job, wxString(), QVS_SIGNED_IN);
    }
  }
  task->OnJobFinished();
}

void CommTasker::OnTransaction(int code, unsigned number, const wxString& text, void* userData) {
  if (CommTasker* self = Self(userData)) self->HandleTransaction(code, number, text);
}

void CommTasker::HandleTransaction(int code, unsigned number, const wxString& text) {
  NoteActivity();
  wxLogMessage("OnTransaction: %u - %s", number, ForLog(text));
  if (m_closing) return;
  std::shared_ptr<CommTaskerDat> task = TaskOfJob(number, nullptr);
  if (!task) return;
  TaskGuard lock(*task);
  // A transaction reply only stores the result and updates progress with kind 1; the task's end
  // state comes from HandleFinished.
  task->resultText = text;
  task->resultCode = code;
  task->UpdateProgress(1);
}

void CommTasker::OnFinished(int code, unsigned number, const wxString& text, void* userData) {
  if (CommTasker* self = Self(userData)) self->HandleFinished(code, number, text);
}

void CommTasker::HandleFinished(int code, unsigned number, const wxString& text) {
  NoteActivity();
  wxLogMessage("OnFinished: %u - %s", number, ForLog(text));
  if (m_closing) return;
  // A negative code only shows the readable error; no task is touched.
  if (code < 0) {
    ShowError(ReadableCloudError(text), BOX_PLAIN);
    return;
  }
  std::shared_ptr<CommTaskerDat> task = TaskOfJob(number, nullptr);
  if (!task) return;
  TaskGuard lock(*task);
  if (code == QV_RESULT_CLOSED) {
    // The end state is decided once, here: items that failed make the
    // whole upload a failure, warnings make it one with warnings.
    if (task->GetState() < READY) {
      if (task->errorLevel >= TASK_LEVEL_ERROR)
        task->SetState(JOB_FAILED);
      else if (task->errorLevel == TASK_LEVEL_WARNING || task->hasWarnings)
        task->SetState(READY_WITH_WARNING);
      else
        task->SetState(READY);
    }
  } else {
    // Any code other than QV_RESULT_CLOSED fails the task, even one already set to READY.
    task->SetState(JOB_FAILED);
    task->AddError(TASK_LEVEL_ERROR, ReadableCloudError(text));
  }
  // Progress of kind 2, then a state notice with index -1.
  task->UpdateProgress(2);
  task->NotifyState(-1);
}

void CommTasker::OnOutputCB(int kind, unsigned number, const wxString& text, void* userData) {
  if (CommTasker* self = Self(userData)) self->HandleOutput(kind, number, text);
}

void CommTasker::HandleOutput(int kind, unsigned number, const wxString& text) {
  NoteActivity();
  if (m_closing) return;
  // Only these seven kinds are handled; all others are ignored.
  if (kind != QV_OUT_JOB_MESSAGE && kind != QV_OUT_WARNING && kind != QV_OUT_ERROR && kind != QV_OUT_JOB_ENDED &&
      kind != QV_OUT_JOB_PROGRESS && kind != QV_OUT_TASK_MESSAGE && kind != QV_OUT_TASK_ENDED)
    return;
  std::shared_ptr<CommTaskerDat> task;
  FtpWorkerEngine* engine = GetEngine();
  // A task message carries the task id in number, and a task end carries it as text; text that
  // does not parse looks the task up under -1.
  if (kind == QV_OUT_TASK_MESSAGE) {
    task = FindTask(static_cast<int>(number));
  } else if (kind == QV_OUT_TASK_ENDED) {
    long id = -1;
    if (!text.ToLong(&id)) id = -1;
    task = FindTask(static_cast<int>(id));
  } else {
    task = TaskOfJob(number, nullptr);
  }
  if (!task) {
    // A warning or error with no task goes to ShowError, which opens a box only for text with a
    // marker and logs the rest.
    if (kind == QV_OUT_WARNING || kind == QV_OUT_ERROR) ShowError(text, BOX_ERROR);
    return;
  }
  TaskGuard lock(*task);
  // A unique_lock, so each case can release the jobs lock before it calls anything that notifies.
  std::unique_lock<std::recursive_mutex> jobs(engine->JobsLock());
  ftpWorkerMsg* job = (kind == QV_OUT_TASK_MESSAGE || kind == QV_OUT_TASK_ENDED) ? nullptr : engine->FindJob(number);
  switch (kind) {
    case QV_OUT_JOB_MESSAGE:
      task->SetJobInfo(job, text, -1);
      jobs.unlock();
      task->NotifyOutput();
      break;
    case QV_OUT_WARNING: {
      jobs.unlock();
      task->hasWarnings = true;
      // The warning becomes a result item of the task, and its index, the last one in results, is
      // passed to NotifyState.
      TaskResultItem* item = new TaskResultItem(task->taskId);
      item->action = "warning";
      item->errorCode = TASK_LEVEL_WARNING;
      item->errorText = text;
      item->account = 1;
      task->results.emplace_back(item);
      task->NotifyState(static_cast<int>(task->results.size()) - 1);
      break;
    }
    case QV_OUT_ERROR:
      // The job's curlCode when the job is still known, otherwise the task's previous code.
      task->resultCode = job ? job->curlCode : task->resultCode;
      task->SetJobInfo(job, wxString(), -1);
      jobs.unlock();
      task->AddError(TASK_LEVEL_ERROR, text);
      task->NotifyOutput();
      // A request that failed ends its task; otherwise the task would wait
      // for a reply that never comes.
      if (task->IsRequestTask()) task->OnJobFinished();
      break;
    case QV_OUT_JOB_ENDED:
      task->resultCode = job ? job->curlCode : task->resultCode;
      task->SetJobInfo(job, wxString(), -1);
      jobs.unlock();
      task->OnJobFinished();
      break;
    case QV_OUT_JOB_PROGRESS: {
      int state = job ? job->GetState() : JOB_TRANSFERRING;
      task->SetJobInfo(job, text, -1);
      jobs.unlock();
      if (state == JOB_WAITING)
        task->OnJobQueued();
      else if (state == JOB_RUNNING)
        task->OnJobStarted();
      else
        task->OnJobProgress();
      break;
    }
    case QV_OUT_TASK_MESSAGE:
      jobs.unlock();
      // A task-level message refers to no job, so the current job is cleared before the text is
      // shown.
      task->currentJob = 0;
      task->hasCurrentJob = false;
      task->sessionValue = -1;
      task->sessionText = text;
      task->NotifyOutput();
      break;
    case QV_OUT_TASK_ENDED:
      jobs.unlock();
      task->OnJobFinished();
      break;
    default:
      break;
  }
}

bool CommTasker::OnQvaultStatusCB(int sessionState, unsigned number, const wxString& text, void* userData) {
  CommTasker* self = Self(userData);
  return self ? self->HandleStatus(sessionState, number, text) : false;
}

bool CommTasker::HandleStatus(int sessionState, unsigned number, const wxString& text) {
  NoteActivity();
  // States up to QVS_SIGNED_IN and calls during shutdown are ignored and answer false.
  if (m_closing || sessionState <= QVS_SIGNED_IN) return false;
  ftpWorkerMsg* job = nullptr;
  std::shared_ptr<CommTaskerDat> task = TaskOfJob(number, &job);
  if (!task) return false;
  TaskGuard lock(*task);
  FtpWorkerEngine* engine = GetEngine();
  {
    std::lock_guard<std::recursive_mutex> jobs(engine->JobsLock());
    job = engine->FindJob(number);
    if (job)
      wxLogMessage("OnQvaultStatusCB: job[num: %u, task: %d, state: %d], qvault[state:%d, %s]", number, job->type,
                   job->GetState(), sessionState, ForLog(text));
    task->SetJobInfo(job, text, sessionState);
  }
  // The session receives the task's OnJobFinished answer as its return value.
  return task->OnJobFinished();
}
