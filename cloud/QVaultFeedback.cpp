// Job feedback and reply intake of the cloud session: progress counters,
// the inactivity watchdog, and the intake that reads each ended job's reply
// and hands it to the response handler of the session's state.
//
// Every way a request can end (a failed job, an unreadable or unexpected
// reply, an error reply, the watchdog) ends its operation with a callback
// to the owner, so no task waits for ever, and leaves the session ready
// for the next request.
#include "QVaultLib.h"

#include "CloudText.h"
#include "text/Utf8Text.h"
#include "JsonDoc.h"
#include "Q2WFileList.h"
#include "Q2WRespHandler.h"
#include "QVaultSessionRegistry.h"

#include "text/JsonAccess.h"
#include "text/Redact.h"
#include "ftpworker/FtpWorkerEngine.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <set>

namespace {

// Guards the session set. The feedback callback checks membership and raises the session's
// in-flight count under this one lock, so a session removed before the check is never touched.
std::mutex g_registryLock;
// A function-local static is built on first use, so it exists before any session registers,
// whatever order the translation units start in.
std::set<QVaultLib*>& Sessions() {
  static std::set<QVaultLib*> sessions;
  return sessions;
}

// The steady clock only moves forward, so a change of the wall clock cannot start or stop the
// watchdog.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A reply text as it may appear in an output line or the log: passwords
// masked.
wxString Redacted(const wxString& text) {
  // If a non-empty redacted result converts back to an empty string, the UTF-8 could not be read
  // back, and the input text is returned as it came.
  std::string redacted = RedactForTrace(Utf8(text));
  wxString out = FromUtf8(redacted);
  return out.empty() && !redacted.empty() ? text : out;
}

using cloudtext::IntOrText;

}  // namespace

namespace QVaultSessionRegistry {
void Add(QVaultLib* session) {
  std::lock_guard<std::mutex> guard(g_registryLock);
  Sessions().insert(session);
}
void Remove(QVaultLib* session) {
  std::lock_guard<std::mutex> guard(g_registryLock);
  Sessions().erase(session);
}
}  // namespace QVaultSessionRegistry

// Called by the engine for each job notification, with the session as user data. A pointer not in
// the registry returns at once, so a notification for a removed session does nothing.
void FtpFeedbackCB(unsigned jobNumber, void* userData) {
  QVaultLib* session = static_cast<QVaultLib*>(userData);
  {
    std::lock_guard<std::mutex> guard(g_registryLock);
    if (!session || !Sessions().count(session)) return;
    ++session->m_inFlight;
  }
  // Runs on an engine worker: nothing may unwind into it.
  try {
    session->OnFeedback(jobNumber);
  } catch (const std::exception& e) {
    wxLogError("Feedback of job %u could not be processed: %s", jobNumber, e.what());
  } catch (...) {
    wxLogError("Feedback of job %u could not be processed.", jobNumber);
  }
  // Lowered outside the registry lock, after OnFeedback has returned or its exception was logged.
  --session->m_inFlight;
}

// Under the session guard this reads the job, settles recovery closes, runs the watchdog and
// dispatches on the job state. Ended jobs go to TakeReply. Only when that returns true is the
// owner's status callback asked whether to keep the job. It is asked after the guard is released,
// and the guard is taken again for FinishReply.
void QVaultLib::OnFeedback(unsigned jobNumber) {
  bool askStatus = false;
  int askState = 0;
  {
    Guard guard(*this);
    if (m_closing || !m_engine) return;
    bool deferred = false;
    ftpWorkerMsg* job = m_engine->FindJob(jobNumber, &deferred);
    if (!job || deferred) return;
    int state = job->GetState();
    double bytes = job->bytesDone;
    int curlCode = job->curlCode;

    // A recovery-close job never reaches a handler. While it runs its notifications are ignored.
    // Once it ends, it is removed and the communication-lost flag is cleared.
    if (TakeRecoveryClose(jobNumber, state >= READY)) {
      if (state < READY) return;
      RemoveFinishedJob(jobNumber);
      m_commLost = false;
      return;
    }

    // Watchdog: the same job notified again without moving a byte.
    int64_t now = NowMs();
    // A stall means the same job is notified again, has not ended, and its byte count has not
    // changed. Any change of job or bytes takes the branch below and restarts the timer.
    if (state <= JOB_TRANSFERRING && bytes == m_lastBytes && jobNumber == m_lastJob) {
      // The subtraction is done only when the mark is not later than now.
      if (now >= m_markMs && now - m_markMs >= m_watchdogMs) {
        m_commLost = true;
        int prior = m_state;
        // The seconds are rounded to nearest. For example, 29600 ms gives 30 and 30499 ms gives
        // 30.
        wxString text = wxString::Format(_("Communication timeout, no network activity seen for %d seconds."),
                                         (m_watchdogMs + 500) / 1000);
        NotifyFinished(QV_RESULT_TIMED_OUT, jobNumber, text);
        if (prior <= QVS_READY) NotifyConnect(QV_RESULT_FAILED, jobNumber, text);
        // The stalled jobs go too, so nothing runs against an ended
        // transaction; the next transaction sends the recovery close.
        AbortRequests();
        EndTransaction(nullptr);
        // Set after EndTransaction, so a session that was still connecting ends disconnected and
        // not in whatever state ending the transaction left.
        if (prior == QVS_CONNECTING) m_state = QVS_DISCONNECTED;
        return;
      }
    } else if (!m_commLost) {
      m_lastBytes = bytes;
      m_lastJob = jobNumber;
      m_markMs = now;
    } else if ((state == JOB_TRANSFERRING || state == READY || state == READY_WITH_WARNING) && bytes > 0) {
      m_commLost = false;
    }
    // In libcurl, code 6 means the host name could not be resolved. The session then counts as
    // having lost communication.
    if (state == JOB_FAILED && curlCode == 6) m_commLost = true;

    switch (state) {
      case JOB_WAITING:
        // The first sight of a waiting POST job gets an empty pending entry unless one exists.
        // This lets a later failure look up its message id.
        if (!m_pendingRequests.count(jobNumber) && job->type == FTP_JOB_POST) m_pendingRequests[jobNumber] = Pending();
        UpdateProgress(jobNumber);
        break;
      case JOB_RUNNING:
        OnJobRunning(jobNumber);
        break;
      case JOB_TRANSFERRING:
        UpdateProgress(jobNumber);
        break;
      case JOB_PAUSED:
        // A paused job keeps its place; nothing to take in yet.
        UpdateProgress(jobNumber);
        break;
      // Every state not listed, including the ended and failed ones, takes the reply in. The
      // session state is copied while the guard is still held.
      default:
        UpdateProgress(jobNumber);
        askStatus = TakeReply(jobNumber);
        askState = m_state;
        break;
    }
    // By this point the mark may have been reset, so the "was" job can equal the current one.
    wxLogMessage(
        "OnFtpFeedbackCB: %u (was %u) in state %d, previous/current byte counts %d/%d, "
        "timer %d",
        jobNumber, m_lastJob, state, static_cast<int>(m_lastBytes), static_cast<int>(bytes),
        static_cast<int>((now - m_markMs) / 1000));
  }
  if (!askStatus) return;
  // Asked without the lock: the owner may have to reach another thread.
  bool keep = false;
  QVaultStatusCallback status;
  void* userData;
  {
    // The callback and its user data are copied under the lock so that the call itself runs
    // unlocked.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    status = m_statusCallback;
    userData = m_callbackUserData;
  }
  if (status) keep = status(askState, jobNumber, wxString(), userData);
  Guard guard(*this);
  // When the owner keeps the job, FinishReply leaves both the job and its pending entry in place.
  if (!m_closing) FinishReply(jobNumber, keep, false);
}

// Upload jobs are PUT, PUTBUF, or POST with a local file. Their totals are set only while still
// zero. Done bytes are the finished items' bytes plus this job's: 1000 finished plus 250 in the
// job gives 1250. Other non-POST jobs report only the finished bytes, and plain POST requests
// leave the byte counts alone.
void QVaultLib::UpdateProgress(unsigned jobNumber) {
  if (!m_fileList || !m_engine) return;
  m_progress.filesLeft = m_fileList->GetCount(true);
  bool deferred = false;
  ftpWorkerMsg* job = m_engine->FindJob(jobNumber, &deferred);
  if (!job || deferred) return;
  if (job->type == FTP_JOB_PUT || job->type == FTP_JOB_PUTBUF ||
      (job->type == FTP_JOB_POST && !job->localPath.empty())) {
    if (m_progress.fileBytesTotal == 0) m_progress.fileBytesTotal = static_cast<int64_t>(job->bytesTotal);
    if (m_progress.bytesTotal == 0) m_progress.bytesTotal = static_cast<int64_t>(job->bytesTotal);
    m_progress.fileBytesDone = static_cast<int64_t>(job->bytesDone);
    m_progress.bytesDone = m_fileList->GetDoneBytes() + static_cast<int64_t>(job->bytesDone);
  } else if (job->type != FTP_JOB_POST) {
    m_progress.bytesDone = m_fileList->GetDoneBytes();
  }
  // The progress line carries either the task id or the job's message text, chosen by the session
  // option.
  if (m_options.reportTaskIds)
    NotifyOutputTaskId(QV_OUT_JOB_PROGRESS, jobNumber);
  else
    NotifyOutput(job->message, QV_OUT_JOB_PROGRESS, jobNumber);
}

// Only a job that belongs to a file-list item becomes the current file. Its per-file counters
// start again from zero.
void QVaultLib::OnJobRunning(unsigned jobNumber) {
  if (!m_engine) return;
  bool deferred = false;
  ftpWorkerMsg* job = m_engine->FindJob(jobNumber, &deferred);
  if (!job || deferred) return;
  if (m_fileList && m_fileList->FindByJob(jobNumber)) {
    m_progress.currentFile = job->localPath;
    m_progress.fileBytesDone = 0;
    m_progress.fileBytesTotal = static_cast<int64_t>(job->bytesTotal);
  }
}

// Returns true for any recovery-close job. The job is erased only once it has ended, so later
// notifications of a running one are still recognised.
bool QVaultLib::TakeRecoveryClose(unsigned jobNumber, bool ended) {
  for (auto it = m_recoveryCloses.begin(); it != m_recoveryCloses.end(); ++it) {
    if (*it != jobNumber) continue;
    if (ended) m_recoveryCloses.erase(it);
    return true;
  }
  return false;
}

// Looks up the handler by session state and then by reply id. The current handler is cleared
// first, so a failed lookup leaves it null.
bool QVaultLib::SelectHandler(int replyId) {
  m_currentHandler = nullptr;
  auto state = m_handlers.find(m_state);
  if (state == m_handlers.end()) return false;
  auto handler = state->second.find(replyId);
  if (handler == state->second.end()) return false;
  m_currentHandler = handler->second;
  return true;
}

// Returns true for a success status, or for any reply that carries an "errors" array, whose
// entries go to the connect callback. Returns false only when there is neither, so the caller
// reports the reply as unhandled.
bool QVaultLib::HandleErrorReply(const Json::Value& object, unsigned jobNumber) {
  if (json::GetString(object, "status") == "success") return true;
  if (!json::HasArray(object, "errors")) return false;
  std::string text;
  for (const Json::Value& entry : object["errors"]) {
    text += std::to_string(IntOrText(entry, "error_code")) + " - " + json::GetString(entry, "error_description") + "\n";
    NotifyConnect(QV_RESULT_FAILED, jobNumber, wxString::FromUTF8(text.c_str()));
  }
  return true;
}

// Drops the job both from the engine and from the session's own-job set.
void QVaultLib::RemoveFinishedJob(unsigned jobNumber) {
  if (m_engine) m_engine->RemoveJob(jobNumber, false, false);
  m_ownJobs.erase(jobNumber);
}

// Cloud-download jobs stay in the engine unless forceRemove is set. The pending entry is erased in
// either case, unless the owner keeps the job.
void QVaultLib::FinishReply(unsigned jobNumber, bool keepForOwner, bool forceRemove) {
  if (keepForOwner) return;
  if (m_engine) {
    bool deferred = false;
    ftpWorkerMsg* job = m_engine->FindJob(jobNumber, &deferred);
    if (job && !deferred && (forceRemove || !(job->options & FTP_OPT_CLOUD_DOWNLOAD))) RemoveFinishedJob(jobNumber);
  }
  m_pendingRequests.erase(jobNumber);
}

// Without a file list the count is zero, so the close is still sent. With items left to upload it
// returns. The close reason depends on whether the request was a sync.
void QVaultLib::FileTestAndClose(int taskId) {
  int left = m_fileList ? m_fileList->GetCount(true) : 0;
  wxLogMessage("Number of files left to upload: %d.", left);
  if (m_fileList && left != 0) return;
  m_fileList.reset();
  if (!m_factory) return;
  int reason = (m_request.Flags & TRF_SYNC) ? QV_CLOSE_SYNC_DONE : QV_CLOSE_DONE;
  SendMessage(m_factory->BuildClose(reason), QV_MSG_CLOSE, QVS_CLOSING, taskId, wxString(), 1, 0);
}

// Does nothing outside the upload states. The remaining requests are aborted before the abort
// close is sent.
void QVaultLib::CloseAfterError(int taskId) {
  if (m_state != QVS_UPLOAD_REQUESTED && m_state != QVS_UPLOADING) return;
  // The other uploads would only run against an ended transaction.
  AbortRequests();
  if (m_factory)
    SendMessage(m_factory->BuildClose(QV_CLOSE_ABORT), QV_MSG_CLOSE, QVS_CLOSING, taskId, wxString(), 1, 0);
}

// A job with no pending entry has message id 0. A file item's failure marks it with -1 and goes on
// with the rest. In the upload states, the last failing item still leads to the close through
// FileTestAndClose.
void QVaultLib::OnFailedJob(unsigned jobNumber, int taskId, const wxString& message, bool notifyConnect) {
  auto pending = m_pendingRequests.find(jobNumber);
  int messageId = pending == m_pendingRequests.end() ? 0 : pending->second.messageId;
  switch (m_state) {
    case QVS_DOWNLOADING: {
      FileItem* item = m_fileList ? m_fileList->FindByJob(jobNumber) : nullptr;
      if (item) {
        item->ErrorCode = -1;
        CompleteDownloadIfDone();
      } else if (notifyConnect) {
        NotifyConnect(QV_RESULT_FAILED, jobNumber, message);
      }
      break;
    }
    case QVS_UPLOAD_REQUESTED:
    case QVS_UPLOADING: {
      if (messageId == QV_MSG_UPLOAD_MANIFEST) {
        // The whole batch is lost: the transaction cannot complete.
        CloseAfterError(taskId);
        break;
      }
      FileItem* item = m_fileList ? m_fileList->FindByJob(jobNumber) : nullptr;
      if (item) {
        item->ErrorCode = -1;
        FileTestAndClose(taskId);
      } else if (notifyConnect) {
        NotifyConnect(QV_RESULT_FAILED, jobNumber, message);
      }
      break;
    }
    case QVS_CLOSING:
      if (messageId == QV_MSG_CLOSE) {
        NotifyFinished(QV_RESULT_REFUSED, jobNumber,
                       _("Transaction could not be closed as requested. The server reported:") + "\n" + message);
        // The next transaction sends the close again.
        m_commLost = true;
        EndTransaction(nullptr);
      } else if (notifyConnect) {
        NotifyConnect(QV_RESULT_FAILED, jobNumber, message);
      }
      break;
    default:
      if (notifyConnect) NotifyConnect(QV_RESULT_FAILED, jobNumber, message);
      break;
  }
}

// Exceptions from OnReply are turned into a failed request that the owner hears of. The second try
// keeps a further exception from escaping. Returning false means the owner is not asked to keep
// the job.
bool QVaultLib::TakeReply(unsigned jobNumber) {
  wxString detail;
  try {
    return OnReply(jobNumber);
  } catch (const std::exception& e) {
    detail = wxString::FromUTF8(e.what());
  } catch (...) {
    detail = "unknown exception";
  }
  // Whatever a reply holds, its request ends as failed and the owner hears
  // of it, as for any reply that cannot be read.
  try {
    int taskId = 0;
    bool deferred = false;
    if (ftpWorkerMsg* job = m_engine ? m_engine->FindJob(jobNumber, &deferred) : nullptr) taskId = job->taskId;
    wxString reason = wxString::Format(_("[%u] Reply could not be processed: %s"), jobNumber, detail);
    NotifyOutput(reason, QV_OUT_ERROR, jobNumber);
    OnFailedJob(jobNumber, taskId, reason, true);
    FinishReply(jobNumber, false, false);
  } catch (...) {
  }
  return false;
}

// The path goes from failed jobs, to attachments, to the JSON intake, to status-only replies, to
// handler dispatch. True is returned only for an attachment that the file list does not know,
// which leaves the job to the owner.
bool QVaultLib::OnReply(unsigned jobNumber) {
  if (!m_engine) return false;
  bool deferred = false;
  ftpWorkerMsg* job = m_engine->FindJob(jobNumber, &deferred);
  if (!job || deferred) return false;
  int state = job->GetState();
  if (state == KILLED) return false;
  int taskId = job->taskId;
  // Replies kept in memory or written to a file are shown by a placeholder, not their body.
  bool attachment = (job->options & (FTP_OPT_REPLY_IN_MEMORY | FTP_OPT_REPLY_TO_FILE)) != 0;
  wxString text = attachment ? wxString("-attachement arrived-") : job->message;
  NotifyOutput(wxString::Format("[%u] ", jobNumber) + Redacted(text), QV_OUT_JOB_NOTIFIED, jobNumber);

  // Any job state past READY is handled here as a failed request, with the job's message as the
  // reason.
  if (state > READY) {
    wxString message = job->message;
    NotifyOutput(message, QV_OUT_ERROR, jobNumber);
    OnFailedJob(jobNumber, taskId, message, true);
    FinishReply(jobNumber, false, false);
    return false;
  }

  if (attachment) {
    if (m_fileList && m_fileList->RemoveByJob(jobNumber)) {
      m_progress.filesLeft = m_fileList->GetCount(true);
      m_progress.bytesDone = m_fileList->GetDoneBytes();
      m_progress.fileBytesDone = m_progress.fileBytesTotal = 0;
      m_progress.currentFile.clear();
      CompleteDownloadIfDone();
      NotifyOutputTaskId(QV_OUT_JOB_ENDED, jobNumber);
      FinishReply(jobNumber, false, false);
      return false;
    }
    return true;  // the owner decides whether the job stays
  }

  JsonDoc doc;
  // The "response" member is tried first and "headers" second.
  bool selected = doc.SelectMember(text, "response") || doc.SelectMember(text, "headers");
  if (!selected) {
    wxString reason;
    // An HTML page instead of JSON ends the whole dialogue, not only this request.
    bool html = text.StartsWith("<html>") || text.StartsWith("<!DOCTYPE");
    if (text.empty()) {
      reason =
          wxString::Format(_("[%d] Message could not be parsed because it is empty."), static_cast<int>(jobNumber));
      NotifyOutput(reason, QV_OUT_ERROR, jobNumber);
    } else if (html) {
      NotifyOutput(text, QV_OUT_HTML_PAGE, jobNumber);
      reason = _("Server could not continue dialog, it sends: \n") + text;
      NotifyFinished(QV_RESULT_REFUSED, jobNumber, reason);
      int prior = m_state;
      if (prior <= QVS_READY) NotifyConnect(QV_RESULT_FAILED, jobNumber, reason);
      AbortRequests();
      // The session must not keep claiming a transaction or a log-in that
      // the server gave up: the next start recovers.
      if (prior >= 4) {
        m_commLost = true;
        EndTransaction(nullptr);
      } else if (prior == QVS_CONNECTING) {
        m_state = QVS_DISCONNECTED;
      }
      // A forced removal drops even a cloud-download job.
      FinishReply(jobNumber, false, true);
      return false;
    } else {
      wxString errors;
      doc.GetParseErrors(errors);
      // The parser's own error is shown only for text that begins as an object and fails for a
      // reason other than having no members. Anything else gets the generic message with the
      // redacted text.
      if (!doc.IsValid() && !errors.empty() && text.StartsWith("{") &&
          errors != "the text holds no object with members") {
        reason = wxString::Format(_("[%d] Message could not be parsed: %s"), static_cast<int>(jobNumber), errors);
        NotifyOutput(reason, QV_OUT_ERROR, jobNumber);
        wxLogError("%s\n%s", errors, Redacted(text));
      } else {
        reason = _("Message did not contain \"response\" object or could not be parsed.\n ") + Redacted(text);
        NotifyOutput(reason, QV_OUT_ERROR, jobNumber);
      }
    }
    OnFailedJob(jobNumber, taskId, reason, true);
    FinishReply(jobNumber, false, false);
    return false;
  }

  Json::Value reply = doc.GetRoot();
  int replyId = doc.GetReplyId();
  // A reply without a reply id is a status or error reply. A failed status with an errors array
  // has been reported already, so the failure is not sent to the connect callback again.
  if (replyId == -1) {
    bool success = json::GetString(reply, "status") == "success";
    if (!HandleErrorReply(reply, jobNumber)) {
      wxString reason = wxString::Format("[%u] Unhandled server error message: ", jobNumber) + Redacted(text);
      NotifyOutput(reason, QV_OUT_WARNING, jobNumber);
      OnFailedJob(jobNumber, taskId, reason, true);
    } else if (!success) {
      // The entries went to the connect callback already.
      OnFailedJob(jobNumber, taskId, wxString(), false);
    }
    FinishReply(jobNumber, false, false);
    return false;
  }

  // A connect reply with no handler in a signed-in state is answered from the user information of
  // the live session.
  if (replyId == QV_REPLY_CONNECT && (m_state == QVS_SIGNED_IN || m_state == QVS_READY) && !SelectHandler(replyId)) {
    // Another sign-in of the same account finished first (one whose task
    // was cancelled, say): this request's task still waits for its answer,
    // which the user information of the signed-in session gives it.
    wxLogMessage("Connect reply %u came to a session signed in already.", jobNumber);
    if (GetUserInfo(taskId) < 0)
      OnFailedJob(jobNumber, taskId, GetErrorText(QV_ERR_NOT_CONNECTED), true);
    FinishReply(jobNumber, false, false);
    return false;
  }

  if (!SelectHandler(replyId)) {
    wxString reason =
        wxString::Format(_("Received a message from the server with id %d, the client has not defined a handler "
                           "for this message in state %d."),
                         replyId, m_state);
    NotifyOutput(reason, QV_OUT_WARNING, jobNumber);
    wxLogWarning("No handler for msg %d in state %d. Message:\n%s", replyId, m_state, Redacted(text));
    OnFailedJob(jobNumber, taskId, reason, true);
    FinishReply(jobNumber, false, false);
    return false;
  }

  // The handler needs the job and task numbers before Prepare, for any requests it sends.
  Q2WRespHandler* handler = m_currentHandler;
  handler->jobNumber = jobNumber;
  handler->taskId = taskId;
  bool ok = false;
  wxString thrown;
  try {
    // Parse runs only if Prepare passed. Exceptions that are not std::exception reach the catch in
    // TakeReply.
    ok = handler->Prepare(reply, this) && handler->Parse();
  } catch (const std::exception& e) {
    // Nothing a reply holds may end the program on a worker thread.
    ok = false;
    thrown = wxString::Format("Reply %d could not be processed: %s", replyId, e.what());
  }

  // A thrown text takes precedence over the handler's text. Trimming the right end makes a text of
  // only newlines count as no error.
  wxString error = thrown.empty() ? handler->ErrorText() : thrown;
  error.Trim(true);
  if (ok) {
    wxString result = handler->GetResultText();
    // The switch sees the state as the handler left it, not as it was when the reply arrived.
    switch (m_state) {
      case QVS_SIGNED_IN:
        m_state = QVS_READY;
        NotifyConnect(QV_RESULT_OK, jobNumber, result);
        break;
      case QVS_UPLOAD_REQUESTED:
        NotifyTransaction(QV_RESULT_OK, jobNumber, result);
        // A handler that put the session back to connecting keeps that state.
        if (m_state != QVS_CONNECTING) m_state = QVS_UPLOADING;
        // A reply with an error text is closed below, as aborted: a close
        // as complete here would make the rest of the upload live.
        if (error.empty()) FileTestAndClose(taskId);
        break;
      case QVS_UPLOADING:
        if (error.empty()) FileTestAndClose(taskId);
        Queue(4, m_state, jobNumber, result);
        break;
      case QVS_DOWNLOADING:
        CompleteDownloadIfDone();
        break;
      case QVS_CLOSING:
        m_state = QVS_SIGNED_IN;
        NotifyTransaction(QV_RESULT_CLOSED, jobNumber, result);
        break;
      default:
        Queue(4, m_state, jobNumber, result);
        break;
    }
  }

  // Item errors are reported whether or not parsing succeeded, and they do not end the
  // transaction.
  if (!handler->ItemErrors().empty()) {
    // Items that failed on their own; the others go on.
    wxString lines = handler->ItemErrors();
    lines.Trim(true);
    NotifyOutput(lines, QV_OUT_ERROR, jobNumber);
  }

  if (!error.empty()) {
    NotifyOutput(error, QV_OUT_ERROR, jobNumber);
    switch (m_state) {
      case QVS_DOWNLOADING:
        AbortRequests();
        m_state = QVS_READY;
        break;
      case QVS_UPLOAD_REQUESTED:
      case QVS_UPLOADING:
        CloseAfterError(taskId);
        break;
      case QVS_CLOSING:
        // Only a failed close reply ends the transaction, with the flag set so that the close is
        // sent again.
        if (dynamic_cast<Q2WRespHandler_TransactionClose*>(handler)) {
          m_commLost = true;
          EndTransaction(nullptr);
        }
        break;
      default:
        // On a successful parse the result has already been passed on, so only a failed one
        // reaches the connect callback.
        if (!ok) NotifyConnect(QV_RESULT_FAILED, jobNumber, error);
        break;
    }
  }
  // Every handled reply releases its job and pending entry here.
  FinishReply(jobNumber, false, false);
  return false;
}
