/*
 * Carries an account check and a publish through task-manager tasks: an account listing task, then
 * for a publish an upload task for the staged file, each reported to the network controller from
 * its state callback. The static callbacks get the object through userData and forward to member
 * handlers, which take each task's final state once through TakeFinal, release the task and
 * report. m_publishTaskId names the current task; cancels, new steps and handlers swap it
 * atomically so only one of them follows up that task. A watch thread fails the current task after
 * a silence, and Shutdown stops that watch before cancelling the tasks and stopping the engine.
 */
#include "MyCommTasker.h"

#include "CloudTasks.h"
#include "NetworkController.h"

#include "cloud/QVaultLib.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "text/Utf8Text.h"
#include "ftpworker/FtpWorkerEngine.h"
#include "ftpworker/FtpWorkerMessages.h"

#include <boost/filesystem.hpp>
#include <chrono>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

namespace fs = boost::filesystem;

namespace {

int64_t SteadyNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// userData is the pointer StartPublishTask stored in each task.
MyCommTasker* Self(void* userData) { return static_cast<MyCommTasker*>(userData); }

}  // namespace

MyCommTasker::MyCommTasker(NetworkController* controller) : m_controller(controller) {
  m_settings = ResolveQVaultSettings(nullptr);
}

// Shutdown runs first so the engine has stopped before it is deleted.
MyCommTasker::~MyCommTasker() {
  Shutdown();
  std::lock_guard<std::mutex> guard(m_engineLock);
  delete m_engine;
  m_engine = nullptr;
}

ServerRecord MyCommTasker::GetServer(int serverId) {
  std::lock_guard<std::mutex> guard(m_lock);
  return serverId == m_cloudServer.IDServer ? m_cloudServer : ServerRecord();
}

FtpWorkerEngine* MyCommTasker::GetEngine() {
  std::lock_guard<std::mutex> guard(m_engineLock);
  // The engine is made on first request and never once closing has begun, so callers must accept
  // null.
  if (!m_engine && !IsClosing()) m_engine = new FtpWorkerEngine(true);
  return m_engine;
}

void MyCommTasker::SetCloudSettings(const QVaultSettings& settings) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_settings = settings;
  }
  // Only an existing session is updated here; a later one gets the value through ConfigureSession.
  if (QVaultLib* session = ExistingSession()) session->SetWatchdogMs(settings.watchdogMs);
}

void MyCommTasker::ConfigureSession(QVaultLib* session) {
  int ms;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    ms = m_settings.watchdogMs;
  }
  session->SetWatchdogMs(ms);
}

void MyCommTasker::ShowError(const wxString& text, int style) {
  // While closing, errors go to the base class instead of the controller.
  if (m_controller && !IsClosing())
    m_controller->ShowTaskError(text, style == BOX_ERROR);
  else
    CommTasker::ShowError(text, style);
}

void MyCommTasker::NoteActivity() { m_lastActivityMs = SteadyNowMs(); }

void MyCommTasker::StartSilenceWatch() {
  // Reset before starting so time spent before this step is not counted as silence.
  m_lastActivityMs = SteadyNowMs();
  std::lock_guard<std::mutex> guard(m_watchLock);
  // At most one watch thread; once StopSilenceWatch has set m_watchStop, no watch starts again.
  if (m_watch.joinable() || m_watchStop) return;
  m_watch = std::thread([this] { WatchSilence(); });
}

void MyCommTasker::StopSilenceWatch() {
  std::thread watch;
  {
    std::lock_guard<std::mutex> guard(m_watchLock);
    m_watchStop = true;
    // The thread is taken out under the lock but joined outside it, because the watch takes
    // m_watchLock on every step.
    watch.swap(m_watch);
  }
  if (watch.joinable()) watch.join();
}

void MyCommTasker::WatchSilence() {
  // Short sleeps and a stop flag: the watch ends within one step.
  for (;;) {
    // Five 50 ms sleeps, so the silence is checked about every 250 ms.
    for (int step = 0; step < 5; ++step) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::lock_guard<std::mutex> guard(m_watchLock);
      if (m_watchStop) return;
    }
    int id = m_publishTaskId.load();
    // With the 60000 ms limit, activity last at 1000 and now 61500, the gap of 60500 is not below
    // the limit and the task is failed; id 0 means there is no current task.
    if (id == 0 || SteadyNowMs() - m_lastActivityMs.load() < m_silenceLimitMs.load()) continue;
    // Ended as failed; its state callback reports it like any failure.
    if (std::shared_ptr<CommTaskerDat> task = FindTask(id)) {
      TaskGuard guard(*task);
      // A task already in a final state is left as it is.
      if (!task->IsFinal()) {
        task->AddError(TASK_LEVEL_ERROR, _("Q-Vault did not answer in time."));
        task->SetState(JOB_FAILED);
        task->NotifyState(-1);
      }
    }
    // Restarts the silence count, so the next failure needs a full limit of silence.
    m_lastActivityMs = SteadyNowMs();
  }
}

void MyCommTasker::Shutdown() {
  StopSilenceWatch();
  // Nothing is left to stop when already closing with no session, no tasks and no engine, so a
  // second call (as from the destructor) returns here.
  if (IsClosing() && !ExistingSession() && TaskCount() == 0) {
    std::lock_guard<std::mutex> guard(m_engineLock);
    if (!m_engine) return;
  }
  CancelAll();
  // The workers are joined before anything they use goes away (the tasks,
  // the session); a worker waiting for the GUI thread was let go by the
  // controller first.
  FtpWorkerEngine* engine;
  {
    std::lock_guard<std::mutex> guard(m_engineLock);
    engine = m_engine;
  }
  if (engine) engine->Shutdown();
  CommTasker::Shutdown();
}

// ------------------------------------------------------------ account check

void MyCommTasker::BeginPublishStep(const ServerRecord& record, const std::string& stagedPath,
                                    const std::string& slugId) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_cloudServer = record;
    m_stagedPath = stagedPath;
    m_slugId = slugId;
    // Cleared so the first file of the new step is always reported.
    m_lastNotification.clear();
  }
  m_cancelRequested = false;
  // The earlier account or publish task has nothing more to say.
  if (int previous = m_publishTaskId.exchange(0)) RemoveTask(previous);
}

bool MyCommTasker::StartPublishTask(CommTaskerDat* task, TaskOutputCallback output, TaskStateCallback done,
                                    bool watchSilence, wxString* error, int* id) {
  task->outputCallback = output;
  task->stateCallback = done;
  // The static callbacks find this object through userData.
  task->userData = this;
  int code = 0;
  // The watch starts before the task so a start that hangs is also timed.
  if (watchSilence) StartSilenceWatch();
  if (!StartTask(task, &code, error, id)) return false;
  m_publishTaskId = *id;
  return true;
}

bool MyCommTasker::StartAccountTask(const ServerRecord& record, TaskOutputCallback output, TaskStateCallback done,
                                    wxString* error) {
  CommTaskerDat* task = CreateTask(TASK_RDIR, record, nullptr, nullptr, -1);
  if (!task) {
    GetLastError(error);
    return false;
  }
  // The listing task gets empty remote paths.
  task->SetRemotePaths(wxString(), wxString());
  int id = 0;
  return StartPublishTask(task, output, done, true, error, &id);
}

bool MyCommTasker::GetAccountInfo(const ServerRecord& record) {
  BeginPublishStep(record, std::string(), std::string());
  wxString error;
  if (StartAccountTask(record, &MyCommTasker::OnAccountOutput, &MyCommTasker::OnAccountInfoDone, &error)) return true;
  // A task that could not start is reported as a login error.
  if (m_controller) m_controller->ShowLoginError();
  return false;
}

int MyCommTasker::OnAccountOutput(int, unsigned, void*) { return 0; }

void MyCommTasker::OnAccountInfoDone(int taskId, int, void* userData) {
  if (MyCommTasker* self = Self(userData)) self->AccountInfoDone(taskId);
}

bool MyCommTasker::TakeFinal(int taskId, int* state, int* type, wxString* errorText, wxString* resultText) {
  std::shared_ptr<CommTaskerDat> task = FindTask(taskId);
  if (!task) return false;
  {
    TaskGuard lock(*task);
    *state = task->GetState();
    *type = task->type;
    // States below READY are not final; nothing is taken yet.
    if (*state < READY) return false;
    *errorText = task->GetErrorText();
    *resultText = task->resultText;
  }
  std::lock_guard<std::mutex> guard(m_lock);
  // insert returns true only the first time, so a repeated final notice for the same task is
  // ignored.
  return m_actedOn.insert(taskId).second;
}

void MyCommTasker::AccountInfoDone(int taskId) {
  if (IsClosing()) return;
  int state = 0, type = 0;
  wxString errorText, resultText;
  if (!TakeFinal(taskId, &state, &type, &errorText, &resultText)) return;
  int expected = taskId;
  // The current id is cleared only if it is still this task, so a newer step's task is not
  // dropped.
  m_publishTaskId.compare_exchange_strong(expected, 0);
  RemoveTask(taskId);
  switch (state) {
    case READY:
    case READY_WITH_WARNING: {
      // The listing result is parsed as JSON, and its "response" object is passed on.
      Json::Value reply = ParseJson(Utf8(resultText));
      ServerRecord server;
      {
        std::lock_guard<std::mutex> guard(m_lock);
        server = m_cloudServer;
      }
      if (m_controller)
        m_controller->ApplyAccountInfo(server.ServerName, server.Password(), json::GetObject(reply, "response"));
      break;
    }
    case JOB_FAILED:
      wxLogMessage("Failed , FTP reported: %s", errorText);
      if (m_controller) m_controller->ShowLoginError();
      break;
    case KILLED:
    case SKIPPED:
      wxLogMessage("File not uploaded, user canceled the upload process.");
      break;
    default:
      // TakeFinal passes final states only.
      wxLogError("Internal error: the account check ended in state %d.", state);
      break;
  }
}

// ------------------------------------------------------------ publish

void MyCommTasker::ReportStep(const char* progress, const char* notification) {
  if (m_controller) m_controller->ReportProgress(progress, notification);
}

void MyCommTasker::ReportPublishError(const std::string& text) {
  if (m_controller) m_controller->ReportPublishError(text);
}

bool MyCommTasker::UploadToQvault(const ServerRecord& record, const std::string& stagedPath,
                                  const std::string& slugId) {
  BeginPublishStep(record, stagedPath, slugId);
  ReportStep("Upload", "Retrieving account information...");
  wxString error;
  const std::string& password = record.Password();
  if (record.ServerUser.empty() || password.empty()) {
    // Without an account there is nothing to sign in with: the service
    // would be asked to make a new account instead.
    error = _("Can't connect to a server if userid and password are not specified");
  } else if (StartAccountTask(record, &MyCommTasker::OnUploadNotify, &MyCommTasker::OnUploadTaskDone, &error)) {
    return true;
  }
  ReportPublishError(Utf8(error));
  return false;
}

bool MyCommTasker::UploadFiles() {
  // A cancel or shutdown between the two steps stops the upload here.
  if (m_cancelRequested || IsClosing()) return false;
  ReportStep("Communicating with Q-Vault.", "Uploading to Q-Vault...");
  ServerRecord server;
  std::string staged, slug;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    server = m_cloudServer;
    staged = m_stagedPath;
    slug = m_slugId;
  }
  CommTaskerDat* task = CreateTask(TASK_PUTFILES, server, nullptr, nullptr, -1);
  wxString error;
  if (!task) {
    // Nothing would ever end the publish otherwise.
    GetLastError(&error);
    // A fallback text, so the publish still ends with an error.
    if (error.empty()) error = _("The operation you selected is not available in this context.");
    ReportPublishError(Utf8(error));
    return false;
  }
  // For slug "abc" the remote path is "/abc/site".
  task->SetRemotePaths("/" + wxString::FromUTF8(slug.c_str()) + "/site", wxString());
  task->SetLocalPaths(wxString(), wxString());
  task->options |= TASK_OPT_ABSOLUTE_NAMES;
  FolderEntry entry;
  wxString path = wxString::FromUTF8(staged.c_str());
  boost::system::error_code ec;
  uint64_t size = 0;
  wxDateTime when(static_cast<time_t>(0));
  fs::path native(staged);
  // Size stays 0 for anything that is not a regular file or cannot be read.
  if (fs::is_regular_file(native, ec)) {
    uintmax_t bytes = fs::file_size(native, ec);
    if (!ec) size = bytes;
  }
  std::time_t modified = fs::last_write_time(native, ec);
  // The time stays at the epoch when it cannot be read.
  if (!ec) when = wxDateTime(modified);
  entry.Set(path, size, when, path.EndsWith("/"), false, -1, false);
  task->files.push_back(entry);
  int id = 0;
  // No new watch: the one the account step started is still running and follows this task through
  // m_publishTaskId.
  if (!StartPublishTask(task, &MyCommTasker::OnUploadNotify, &MyCommTasker::OnUploadTaskDone, false, &error, &id)) {
    ReportPublishError(Utf8(error));
    return false;
  }
  // A cancel that came while the task was starting stops it now.
  if (m_cancelRequested) {
    // Only taken if still current; CancelCurrentTask may already have taken and released it.
    m_publishTaskId.compare_exchange_strong(id, 0);
    RemoveTask(id);
    return false;
  }
  return true;
}

bool MyCommTasker::CancelCurrentTask() {
  m_cancelRequested = true;
  // Returns true whether or not a task was running.
  if (int id = m_publishTaskId.exchange(0)) RemoveTask(id);
  return true;
}

int MyCommTasker::OnUploadNotify(int taskId, unsigned jobNumber, void* userData) {
  if (MyCommTasker* self = Self(userData)) self->UploadNotify(taskId, jobNumber);
  return 0;
}

void MyCommTasker::UploadNotify(int taskId, unsigned jobNumber) {
  if (IsClosing()) return;
  std::shared_ptr<CommTaskerDat> task = FindTask(taskId);
  // Listing tasks have no file to report.
  if (!task || task->type == TASK_RDIR) return;
  // The file of the job that moved; the session's current file may have
  // moved on (or been cleared) by the time this notice arrives.
  wxString file;
  if (FtpWorkerEngine* engine = GetEngine()) {
    // The engine's job lock is held while the job's fields are read.
    std::lock_guard<std::recursive_mutex> jobs(engine->JobsLock());
    if (ftpWorkerMsg* job = engine->FindJob(jobNumber)) {
      if (job->type == FTP_JOB_PUT) file = job->localPath;
    }
  }
  if (file.empty()) {
    // Without a matching put job, the session's current file is used.
    if (QVaultLib* session = ExistingSession()) file = session->GetProgress().currentFile;
  }
  wxString name = wxFileName(file).GetFullName();
  if (name.empty()) return;
  std::string whole = Utf8(file);
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // A repeated notice for the same file is dropped, so each file is reported once in a row.
    if (whole == m_lastNotification) return;
    m_lastNotification = whole;
  }
  if (m_controller) m_controller->ReportNotification(Utf8(name));
}

void MyCommTasker::OnUploadTaskDone(int taskId, int, void* userData) {
  if (MyCommTasker* self = Self(userData)) self->UploadTaskDone(taskId);
}

void MyCommTasker::UploadTaskDone(int taskId) {
  if (IsClosing()) return;
  int state = 0, type = 0;
  wxString errorText, resultText;
  if (!TakeFinal(taskId, &state, &type, &errorText, &resultText)) return;
  int expected = taskId;
  // wasCurrent is false when a cancel or a new step took the id first.
  bool wasCurrent = m_publishTaskId.compare_exchange_strong(expected, 0);
  if (state == READY || state == READY_WITH_WARNING) {
    if (type == TASK_RDIR) {
      // Released before the upload starts; the upload becomes the
      // current task.
      RemoveTask(taskId);
      // The upload follows only a listing that was still current and not cancelled.
      if (wasCurrent && !m_cancelRequested) UploadFiles();
      return;
    }
    QVaultAccount account;
    QVaultLib* session = ExistingSession();
    // The site address comes from the session's last transaction result; without a session it is
    // unknown.
    bool known = session && session->CopyTransactionResult(-1, account);
    RemoveTask(taskId);
    if (!m_controller) return;
    if (!known || account.site_url.empty()) {
      ReportPublishError("The site address could not be determined.");
      return;
    }
    m_controller->ReportSuccess(state == READY ? "Message READY" : "Message READY_WITH_WARNING", account.site_url);
    return;
  }
  RemoveTask(taskId);
  if (state == JOB_FAILED) {
    wxLogMessage("Failed , FTP reported: %s", errorText);
    ReportPublishError(Utf8(errorText));
    return;
  }
  // Killed or skipped: silent when the user cancelled.
  if (wasCurrent && !m_cancelRequested) ReportPublishError("Message KILLED/SKIPPED");
}
