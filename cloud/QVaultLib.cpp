/*
 * Implements the client session: it builds the reply handlers, sends each request to the transfer
 * engine as a Post job, and shapes request URLs and folder paths. The constructor creates each
 * handler object once and files it in seven tables keyed 1 to 7, each mapping a reply id to its
 * handler. Every public call takes a Guard on the re-entrant lock. Notifications made meanwhile go
 * to m_outbox, and Release delivers them without the lock once the outermost Guard ends. Requests
 * are built by MessageFactory, resolved against an account by ResolveAccount, and sent by
 * SendMessageNamed, which records each job in m_pendingRequests and m_ownJobs.
 */
#include "QVaultLib.h"

#include "text/Utf8Text.h"
#include "Q2WFileList.h"
#include "Q2WRespHandler.h"
#include "QVaultSettings.h"
#include "QVaultSessionRegistry.h"

#include "ftpworker/FtpWorkerEngine.h"
#include "ftpworker/ftpUrlText.h"

#include "text/Redact.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <chrono>
#include <thread>

namespace {

// Application tags for which the session skips its path checks. None of
// them is this program's own tag.
const char* const kUncheckedTags[] = {"QVX1", "QVX2", "QVX3", "QVX4", "QVX5", "QVX6"};

// Decodes %XX escapes of a path that came with a URL: the engine encodes
// the path once when it sends the request, so it must get it unencoded.
wxString DecodePath(const wxString& path) {
  // Decodes byte-wise over the UTF-8 form, so a multi-byte character split into escapes is rebuilt
  // whole. For example, "a%2Fb" becomes "a/b".
  std::string in = Utf8(path), out;
  for (size_t i = 0; i < in.size(); ++i) {
    // An escape needs two hex digits after the '%'. "%zz" and a trailing "%4" are copied
    // unchanged.
    if (in[i] == '%' && i + 2 < in.size() && isxdigit(static_cast<unsigned char>(in[i + 1])) &&
        isxdigit(static_cast<unsigned char>(in[i + 2]))) {
      out += static_cast<char>(std::stoi(in.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += in[i];
    }
  }
  wxString decoded = wxString::FromUTF8(out.data(), out.size());
  // wxString::FromUTF8 yields an empty string for bytes that are not valid UTF-8, so a path whose
  // escapes decode to such bytes is returned undecoded.
  return decoded.empty() && !out.empty() ? path : decoded;
}

// "scheme://authority" of a URL, lower-cased, without user information.
wxString Origin(const wxString& url) {
  size_t start = url.find("://");
  if (start == wxString::npos) return wxString();
  // The authority ends at the first '/', '?' or '#' after the scheme, or at the end of the text.
  size_t end = url.find_first_of("/?#", start + 3);
  wxString authority = url.substr(start + 3, end == wxString::npos ? wxString::npos : end - start - 3);
  int at = authority.Find('@', true);
  if (at != wxNOT_FOUND) authority = authority.Mid(at + 1);
  return (url.Left(start) + "://" + authority).Lower();
}

}  // namespace

// The watchdog limit starts from the resolved settings; SetWatchdogMs can override it later.
QVaultLib::QVaultLib() : m_watchdogMs(ResolveQVaultSettings(nullptr).watchdogMs) {
  // The handler objects are owned by m_handlerObjects, so the raw pointers filed in m_handlers
  // stay valid until the destructor clears the tables and then the owners.
  auto make = [this](Q2WRespHandler* handler) {
    m_handlerObjects.emplace_back(handler);
    return handler;
  };
  Q2WRespHandler* connect = make(new Q2WRespHandler_Connect);
  Q2WRespHandler* createAccount = make(new Q2WRespHandler_CreateAccount);
  Q2WRespHandler* userInfo = make(new Q2WRespHandler_UserInfo);
  Q2WRespHandler* listing = make(new Q2WRespHandler_DirListing);
  Q2WRespHandler* getFile = make(new Q2WRespHandler_GetFile);
  Q2WRespHandler* del = make(new Q2WRespHandler_Delete);
  Q2WRespHandler* move = make(new Q2WRespHandler_AfterMove);
  Q2WRespHandler* mkdir = make(new Q2WRespHandler_AfterMakeDir);
  Q2WRespHandler* transaction = make(new Q2WRespHandler_Transaction);
  Q2WRespHandler* dummy = make(new Q2WRespHandler_Dummy);
  Q2WRespHandler* download = make(new Q2WRespHandler_FolderDownload);
  Q2WRespHandler* upload = make(new Q2WRespHandler_Upload);
  Q2WRespHandler* afterUpload = make(new Q2WRespHandler_AfterUpload);
  Q2WRespHandler* close = make(new Q2WRespHandler_TransactionClose);

  // One handler object can serve several tables; for example, the listing handler appears in
  // tables 2 to 7, so it must not keep state that belongs to just one table.
  m_handlers[1] = {
      {QV_REPLY_CONNECT, connect}, {QV_REPLY_USER_INFO, userInfo}, {QV_REPLY_CREATE_ACCOUNT, createAccount}};
  m_handlers[2] = {{QV_REPLY_USER_INFO, userInfo}, {QV_REPLY_CLOSE, close}, {QV_REPLY_LIST_FOLDER, listing},
                   {QV_REPLY_GET_FILE, getFile},   {QV_REPLY_DELETE, del},  {QV_REPLY_MOVE, move},
                   {QV_REPLY_MAKE_FOLDER, mkdir}};
  m_handlers[3] = {{QV_REPLY_USER_INFO, userInfo},  {QV_REPLY_UPLOAD_MANIFEST, transaction},
                   {QV_REPLY_LIST_FOLDER, listing}, {QV_REPLY_GET_FILE, getFile},
                   {QV_REPLY_DELETE, del},          {QV_REPLY_MOVE, move},
                   {QV_REPLY_MAKE_FOLDER, mkdir}};
  m_handlers[4] = {
      {QV_REPLY_DOWNLOAD_MANIFEST, download}, {QV_REPLY_LIST_FOLDER, listing}, {QV_REPLY_GET_FILE, getFile}};
  m_handlers[5] = {{QV_REPLY_UPLOAD_MANIFEST, transaction}, {QV_REPLY_CLOSE, close}, {QV_REPLY_LIST_FOLDER, listing}};
  m_handlers[6] = {{QV_REPLY_UPLOAD_MANIFEST, transaction},
                   {QV_REPLY_UPLOAD_AGAIN, upload},
                   {QV_REPLY_UPLOAD_STORED, afterUpload},
                   {QV_REPLY_CLOSE, close},
                   {QV_REPLY_LIST_FOLDER, listing}};
  // Table 7 hands an upload-manifest reply to the dummy handler, not to the transaction handler
  // that tables 3, 5 and 6 use.
  m_handlers[7] = {{QV_REPLY_UPLOAD_MANIFEST, dummy}, {QV_REPLY_CLOSE, close}, {QV_REPLY_LIST_FOLDER, listing}};
  // Only the connect message has a path at first. SendMessageNamed refuses any other non-zero
  // message id until an entry for it is added through ActionMap().
  m_actionMap[QV_MSG_CONNECT] = "index.json";
  // Steady-clock milliseconds, so the watchdog's silence measure is not affected by wall-clock
  // changes.
  m_markMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                 .count();
  QVaultSessionRegistry::Add(this);
}

QVaultLib::~QVaultLib() {
  // No new notification gets in from here on; the ones already inside
  // return at once.
  QVaultSessionRegistry::Remove(this);
  {
    // The lock is taken directly rather than through a Guard. Release therefore never runs here,
    // and the cleared outbox is never delivered.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_closing = true;
    m_outbox.clear();
    if (m_engine) {
      // A job that outlives the session must not call into it.
      std::set<unsigned> jobs = m_ownJobs;
      for (const auto& entry : m_pendingRequests) jobs.insert(entry.first);
      for (unsigned n : m_recoveryCloses) jobs.insert(n);
      for (unsigned n : jobs) {
        m_engine->CancelJob(n, false);
        if (ftpWorkerMsg* job = m_engine->FindJob(n)) {
          // The callback is cleared under the engine's job lock, and only on jobs whose userData
          // is still this session.
          std::lock_guard<std::recursive_mutex> jobs(m_engine->JobsLock());
          if (job->userData == this) job->callback = nullptr;
        }
      }
    }
  }
  while (m_inFlight.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // This runs only after the in-flight count has reached zero. Only an engine that Connect created
  // is deleted; a handed-in engine belongs to its owner.
  if (m_ownsEngine) delete m_engine;
  m_engine = nullptr;
  m_fileList.reset();
  m_factory.reset();
  // The tables of raw handler pointers go before the objects they point to.
  m_handlers.clear();
  m_handlerObjects.clear();
}

// ------------------------------------------------------------ callbacks

void QVaultLib::Queue(int which, int kind, unsigned id, const wxString& text) {
  // Once the destructor has started, notifications are dropped rather than queued.
  if (m_closing) return;
  m_outbox.push_back({which, kind, id, text});
}

// Runs at the end of every Guard, with the lock still held once per nesting level.
void QVaultLib::Release() {
  std::vector<Outgoing> out;
  // Callbacks and user data are copied under the lock, so a SetCallbacks made from inside a
  // delivered callback affects only later batches.
  QVaultCallback callbacks[4] = {m_connectCallback, m_transactionCallback, m_finishedCallback, m_outputCallback};
  QVaultStatusCallback status = m_statusCallback;
  void* userData = m_callbackUserData;
  // Only the outermost holder takes the batch. For example, Login's Guard sits at depth 1, and the
  // nested Guards in SetCredentials and Connect drop from 2 to 1 and deliver nothing. Login's own
  // release drops to 0 and delivers everything queued.
  if (--m_depth == 0 && !m_closing) out.swap(m_outbox);
  // The lock is released before any callback runs, so a callback can call back into the session.
  m_lock.unlock();
  for (const Outgoing& call : out) {
    // Index 4 goes to the status callback, and its bool answer is ignored on this path. Indexes 0
    // to 3 follow the order of the callbacks array.
    if (call.which == 4) {
      if (status) status(call.kind, call.id, call.text, userData);
    } else if (callbacks[call.which]) {
      callbacks[call.which](call.kind, call.id, call.text, userData);
    }
  }
}

void QVaultLib::NotifyOutput(const wxString& text, int kind, unsigned id) {
  // The pointer is tested both here and again in Release, so a callback cleared before delivery is
  // skipped.
  if (m_outputCallback) Queue(3, kind, id, text);
}

void QVaultLib::NotifyOutputTaskId(int kind, unsigned id) {
  NotifyOutput(wxString::Format("%d", m_request.TaskId), kind, id);
}

void QVaultLib::NotifyConnect(int kind, unsigned id, const wxString& text) {
  if (m_connectCallback) Queue(0, kind, id, text);
}

void QVaultLib::NotifyTransaction(int kind, unsigned id, const wxString& text) {
  if (m_transactionCallback) Queue(1, kind, id, text);
}

void QVaultLib::NotifyFinished(int kind, unsigned id, const wxString& text) {
  if (m_finishedCallback) Queue(2, kind, id, text);
}

// ------------------------------------------------------------ set-up

void QVaultLib::SetEngine(FtpWorkerEngine* engine) {
  Guard guard(*this);
  // Only the first engine is taken. A later call changes nothing, even when the current engine is
  // the session's own.
  if (!m_engine) {
    m_engine = engine;
    m_ownsEngine = false;
  }
}

FtpWorkerEngine* QVaultLib::GetEngine() {
  Guard guard(*this);
  return m_engine;
}

void QVaultLib::DetachEngine() {
  Guard guard(*this);
  // An engine the session created is kept, because the destructor deletes it.
  if (!m_ownsEngine) m_engine = nullptr;
}

void QVaultLib::SetAppTag(const wxString& tag) {
  Guard guard(*this);
  m_appTag = tag;
}

void QVaultLib::SetOptions(const QVaultSessionOptions& options) {
  Guard guard(*this);
  m_options = options;
}

QVaultSessionOptions QVaultLib::GetOptions() {
  Guard guard(*this);
  return m_options;
}

void QVaultLib::SetCallbacks(void* userData, QVaultCallback connect, QVaultCallback transaction,
                             QVaultCallback finished, QVaultCallback output, QVaultStatusCallback status) {
  Guard guard(*this);
  m_callbackUserData = userData;
  m_connectCallback = connect;
  m_transactionCallback = transaction;
  m_finishedCallback = finished;
  m_outputCallback = output;
  m_statusCallback = status;
}

void QVaultLib::SetWatchdogMs(int ms) {
  Guard guard(*this);
  // Zero or negative values are ignored, and the previous limit stays.
  if (ms > 0) m_watchdogMs = ms;
}

int QVaultLib::GetState() {
  Guard guard(*this);
  return m_state;
}

QVaultProgress QVaultLib::GetProgress() {
  Guard guard(*this);
  return m_progress;
}

wxString QVaultLib::GetUserName() {
  Guard guard(*this);
  return m_userName;
}

wxString QVaultLib::GetPassword() {
  Guard guard(*this);
  return m_password;
}

bool QVaultLib::IsCommLost() {
  Guard guard(*this);
  return m_commLost;
}

std::map<int, QVaultAccount> QVaultLib::GetAccounts() {
  Guard guard(*this);
  return m_accounts;
}

// ------------------------------------------------------------ sign-in

int QVaultLib::Login(const wxString& userName, const wxString& password, const wxString& baseUrl,
                     const wxString& authScheme, int taskId) {
  Guard guard(*this);
  wxString user = userName, pass = password;
  user.Trim(true).Trim(false);
  pass.Trim(true).Trim(false);
  // Both values are compared after trimming, so " bob " counts as the same user "bob".
  if (user != m_userName || pass != m_password) {
    // Changing the credentials during a transfer cancels its requests. Any change resets the
    // state, which lets Connect pass its transaction check.
    if (m_state >= QVS_DOWNLOADING && m_state <= QVS_UPLOADING) AbortRequests();
    m_state = QVS_DISCONNECTED;
  }
  // The raw values are passed, because SetCredentials does its own trimming.
  SetCredentials(userName, password);
  m_authScheme = authScheme;
  return Connect(baseUrl, taskId);
}

void QVaultLib::SetCredentials(const wxString& userName, const wxString& password) {
  Guard guard(*this);
  m_userName = userName;
  m_userName.Trim(true).Trim(false);
  m_password = password;
  m_password.Trim(true).Trim(false);
  // The full URL is rebuilt so that the new credentials are embedded; before Connect has set a
  // base URL, there is nothing to rebuild.
  if (!m_baseUrl.empty()) m_fullUrl = BuildUrl(m_baseUrl, wxString());
}

void QVaultLib::CreateFactory() {
  m_factory.reset(new MessageFactory);
  m_factory->Init(m_appTag, wxString(), "0.1", &m_request, m_options.extraMembers, wxString(), wxString());
}

int QVaultLib::Connect(const wxString& baseUrl, int taskId) {
  Guard guard(*this);
  // The connect, transaction and finished callbacks are all required; the output and status
  // callbacks are optional.
  if (!m_connectCallback || !m_transactionCallback || !m_finishedCallback) return QV_ERR_NO_CALLBACKS;
  m_baseUrl = baseUrl;
  // The engine, switches, user agent and factory are set up before the state and URL checks, so a
  // refused call still leaves them in place.
  if (!m_engine) {
    m_engine = new Q2WFtpWorker();
    m_ownsEngine = true;
  }
  // Certificates are always checked: no "--insecure" for the service.
  m_switches = "--head";
  // Any other scheme adds no authentication switch.
  if (m_authScheme == "digest")
    m_switches += " --digest";
  else if (m_authScheme == "basic")
    m_switches += " --basic";
  m_engine->SetUserAgent("Marrowby-" + Utf8(m_appTag) + "/1.0");
  if (!m_factory) CreateFactory();
  if (m_state > QVS_SIGNED_IN) return QV_ERR_TRANSACTION_RUNNING;
  if (baseUrl.empty()) return QV_ERR_EMPTY_URL;
  m_fullUrl = BuildUrl(m_baseUrl, wxString());
  // A URL map that is already filled means the connect reply was handled earlier, so only user
  // information is requested.
  if (!m_urlMap.empty()) {
    m_state = QVS_CONNECTING;
    return GetUserInfo(taskId);
  }
  // Confirm value 1 with an empty local path becomes confirm 0 in SendMessageNamed.
  return SendMessage(m_factory->BuildConnect(), QV_MSG_CONNECT, QVS_CONNECTING, taskId, wxString(), 1, 0);
}

int QVaultLib::GetUserInfo(int taskId) {
  Guard guard(*this);
  // When communication was lost, a new connect is sent, but its job number is dropped and the
  // caller still gets QV_ERR_NOT_CONNECTED.
  if (m_state <= QVS_DISCONNECTED || m_state == QVS_UPLOADING) {
    if (m_commLost && m_factory)
      SendMessage(m_factory->BuildConnect(), QV_MSG_CONNECT, QVS_CONNECTING, 0, wxString(), 1, 0);
    return QV_ERR_NOT_CONNECTED;
  }
  if (!m_factory) CreateFactory();
  m_fullUrl = BuildUrl(m_baseUrl, wxString());
  return SendMessage(m_factory->BuildUserInfo(), QV_MSG_USER_INFO, QVaultLib::kKeepState, taskId, wxString(), 1, 0);
}

// ------------------------------------------------------------ requests

wxString QVaultLib::GetActionUrl(int messageId) {
  Guard guard(*this);
  auto it = m_actionMap.find(messageId);
  wxString path = it == m_actionMap.end() ? wxString() : FromUtf8(it->second);
  return m_fullUrl.EndsWith("/") ? m_fullUrl + path : m_fullUrl + "/" + path;
}

wxString QVaultLib::BuildUrl(const wxString& url, const wxString& extraPath) {
  Guard guard(*this);
  size_t sep = url.find("://");
  if (sep == wxString::npos) return wxString();
  wxString scheme = url.Left(sep);
  wxString lower = scheme.Lower();
  // Only web addresses: a "file://" or other scheme from a reply must not
  // turn a request or an upload into something else.
  if (lower != "http" && lower != "https") return wxString();

  // Credentials go to https addresses and to the service's own origin only.
  wxString credentials = "://";
  bool sameOrigin = !m_baseUrl.empty() && Origin(url) == Origin(m_baseUrl);
  // A plain http address at another origin gets no credentials, although any user information it
  // carried is still removed.
  if (!m_userName.empty() && (lower == "https" || sameOrigin)) {
    credentials += EscapeUrlCredential(m_userName);
    if (!m_password.empty()) credentials += ":" + EscapeUrlCredential(m_password);
    credentials += "@";
  }

  wxString rest = url.Mid(sep + 3);
  wxString query;
  // The query starts at the last '?'.
  int q = rest.Find('?', true);
  if (q != wxNOT_FOUND) {
    query = rest.Mid(q);
    rest = rest.Left(q);
  }
  // An address may already carry user information: the session's own
  // credentials take its place.
  size_t pathStart = rest.find('/');
  wxString authority = pathStart == wxString::npos ? rest : rest.Left(pathStart);
  wxString path = pathStart == wxString::npos ? wxString() : rest.Mid(pathStart);
  // Everything up to the last '@' is dropped, so a password that itself contains '@' is removed
  // whole.
  int at = authority.Find('@', true);
  if (at != wxNOT_FOUND) authority = authority.Mid(at + 1);
  // The authority stays as it is (ports, IPv6 literals); the engine encodes
  // the path once when it sends the request.
  wxString result = scheme + credentials + authority + DecodePath(path) + query;
  if (!extraPath.empty()) {
    // Exactly one separator slash is added; extraPath is appended undecoded.
    if (!result.EndsWith("/")) result += "/";
    result += extraPath;
  }
  return result;
}

int QVaultLib::SendMessage(const std::string& text, int messageId, int newState, int taskId, const wxString& localPath,
                           int confirm, unsigned extraOptions) {
  return SendMessageNamed(text, messageId, newState, taskId, localPath, confirm, extraOptions, wxString());
}

int QVaultLib::SendMessageNamed(const std::string& text, int messageId, int newState, int taskId,
                                const wxString& localPath, int confirm, unsigned extraOptions,
                                const wxString& remoteName) {
  Guard guard(*this);
  // Each refusal except the one for a missing engine also notifies the connect callback.
  if (m_fullUrl.empty()) {
    NotifyConnect(QV_RESULT_NOT_CONNECTED, 0, _("Not Connected, invalid URL."));
    return QV_ERR_EMPTY_URL;
  }
  if (text.empty()) {
    NotifyConnect(QV_RESULT_REFUSED, 0, _("No message buffer."));
    return QV_ERR_EMPTY_MESSAGE;
  }
  // Message id 0 skips the action-map check, and GetActionUrl then sends the job to the full URL
  // with a trailing slash.
  if (messageId != 0 && !m_actionMap.count(messageId)) {
    NotifyConnect(QV_RESULT_REFUSED, 0,
                  wxString::Format(_("No url for message id %u in action-map."), static_cast<unsigned>(messageId)));
    return QV_ERR_NO_ACTION_URL;
  }
  if (!m_engine) return QV_ERR_NOT_CONNECTED;

  wxString actionUrl = GetActionUrl(messageId);
  // The number is only a proposal; AddJob may return a different one, which is handled below.
  ftpWorkerMsg* job = new ftpWorkerMsg(m_engine->NextJobNumber(), nullptr, 0);
  job->SetRemoteDir(actionUrl);
  job->curlSwitches = m_switches;
  job->userData = this;
  job->callback = &FtpFeedbackCB;
  job->taskId = taskId;
  job->properties = new JobPropertyMap;
  job->SetProperty(JobProperty("message", text));
  job->localPath = localPath;
  job->remoteName = remoteName;
  job->protocol = PROTOCOL_HTTP;
  job->type = FTP_JOB_POST;
  job->serverId = m_options.serverId;
  // Example: confirm 1 with no local path gives 0; with a local path it stays 1. Any other value
  // passes through unchanged.
  job->confirm = confirm == 1 ? (localPath.empty() ? 0 : 1) : confirm;
  // Only a file fetch gets the cloud-download option, and not when options ask for transfer jobs
  // to be removed.
  job->options =
      ((messageId == QV_MSG_GET_FILE && !m_options.removeTransferJobs) ? FTP_OPT_CLOUD_DOWNLOAD : 0u) | extraOptions;
  unsigned number = job->jobNumber;
  // The request is stored before the job runs: its first notification
  // comes back on this thread, inside AddJob.
  m_pendingRequests[number] = Pending{text, messageId};
  m_ownJobs.insert(number);
  unsigned added = m_engine->AddJob(job, true, false);
  // The pending entry and the ownership record are moved to the number the engine actually used,
  // so replies are matched to it.
  if (added != number) {
    m_pendingRequests[added] = m_pendingRequests[number];
    m_pendingRequests.erase(number);
    m_ownJobs.erase(number);
    m_ownJobs.insert(added);
    number = added;
  }
  // The trace line shows the masked URL and the redacted request, never the credentials inside
  // them.
  NotifyOutput(MaskUrl(actionUrl) + wxString::Format("\n[%u] ", number) + FromUtf8(RedactForTrace(text)),
               QV_OUT_REQUEST_SENT, number);
  // QVS_DISCONNECTED as newState never changes the state. While connecting, only a state up to
  // QVS_SIGNED_IN is taken, so a pending connect is not skipped over.
  if (newState != QVS_DISCONNECTED && (m_state != QVS_CONNECTING || newState <= QVS_SIGNED_IN)) m_state = newState;
  return static_cast<int>(number);
}

const std::string& QVaultLib::GetRequestText(unsigned jobNumber) {
  // The static empty string keeps the returned reference valid for unknown numbers. A real entry's
  // text lasts only until that entry is erased or rekeyed.
  static const std::string kEmpty;
  Guard guard(*this);
  auto it = m_pendingRequests.find(jobNumber);
  return it == m_pendingRequests.end() ? kEmpty : it->second.text;
}

void QVaultLib::SetSessionId(const std::string& id) {
  Guard guard(*this);
  if (!m_factory) CreateFactory();
  m_factory->SetSessionId(id);
}

void QVaultLib::ClearAccounts() {
  Guard guard(*this);
  m_accounts.clear();
}

void QVaultLib::AddAccount(const QVaultAccount& account) {
  Guard guard(*this);
  // Keyed by id, so a repeated id replaces the earlier record.
  m_accounts[account.id] = account;
}

int QVaultLib::ResolveAccount(wxString& path, int accountId) {
  Guard guard(*this);
  int result = QV_ERR_NO_ACCOUNT;
  wxString slug;
  // The slug is the text between the first and second slash. For example, "/docs/a/b" gives
  // "docs", and a match leaves the path as "/a/b".
  int first = path.Find('/');
  if (first != wxNOT_FOUND) {
    wxString rest = path.Mid(first + 1);
    int second = rest.Find('/');
    slug = second == wxNOT_FOUND ? rest : rest.Left(second);
  }
  for (const auto& entry : m_accounts) {
    if (FromUtf8(entry.second.slug) == slug) {
      path = path.Mid(slug.length() + 1);
      result = entry.first;
      break;
    }
  }
  // An explicit accountId wins over the slug match, but a matched slug is still stripped from the
  // path.
  int id = accountId < 0 ? result : accountId;
  auto it = m_accounts.find(id);
  QVaultAccount empty;
  // An unknown id is checked against a default-constructed record.
  const QVaultAccount& record = it == m_accounts.end() ? empty : it->second;
  // A suspended account returns before the URL and the current account change.
  if (record.status == "suspended") return QV_ERR_SUSPENDED;
  // "/docs" loses its slug completely and becomes "/".
  if (path.empty()) path = "/";
  // If the account's api_url is not http(s), BuildUrl yields an empty URL, and the next
  // SendMessageNamed refuses with QV_ERR_EMPTY_URL.
  if (id != QV_ERR_NO_ACCOUNT) m_fullUrl = BuildUrl(FromUtf8(record.api_url), wxString());
  // Set even when no account matched.
  m_currentAccount = id;
  return id;
}

bool QVaultLib::IsPathAllowed(int mode, const wxString& path) {
  Guard guard(*this);
  // These exempt tags skip every check, whatever the path.
  for (const char* tag : kUncheckedTags)
    if (m_appTag == tag) return true;
  // Counting stops at two slashes. For example, "x" gives 0 (refused), "/x" gives 1, and "/x/y"
  // gives 2 (allowed in every mode).
  int slashes = 0;
  for (size_t i = 0; i < path.length() && slashes < 2; ++i)
    if (path[i] == '/') ++slashes;
  if (slashes == 0) return false;
  if (slashes == 2) return true;
  if (mode == 0) return true;
  // With one slash, mode 2 needs more than two characters and no trailing slash. "/ab" passes,
  // while "/a" and "/ab/" fail.
  if (mode == 2) return path.length() > 2 && !path.EndsWith("/");
  return false;
}

int QVaultLib::FolderRequest(int messageId, const wxString& pathIn, int accountId, const wxString& newPathIn,
                             const std::string& mode, int taskId) {
  Guard guard(*this);
  // Allowed from signed-in up to upload-requested, or from closing onwards.
  if (!((m_state >= QVS_SIGNED_IN && m_state <= QVS_UPLOAD_REQUESTED) || m_state >= QVS_CLOSING))
    return QV_ERR_NOT_CONNECTED;
  wxString path = pathIn, newPath = newPathIn;
  // The new path is resolved first, so the source path's call is the one that leaves
  // m_currentAccount and m_fullUrl set.
  if (messageId == QV_MSG_MOVE) ResolveAccount(newPath, accountId);
  int account = ResolveAccount(path, accountId);
  // Only a listing reports suspension as such; other requests go on to the next check.
  if (account == QV_ERR_SUSPENDED && messageId == QV_MSG_LIST_FOLDER) return QV_ERR_SUSPENDED;
  if (account < 0 || m_accounts.empty()) return QV_ERR_NO_ACCOUNT;
  // A listing needs one slash (mode 0), and the other requests need two (mode 1).
  if (!IsPathAllowed(messageId == QV_MSG_LIST_FOLDER ? 0 : 1, path)) return QV_ERR_NOT_ALLOWED;
  if (!m_factory) return QV_ERR_NO_FACTORY;
  std::string text;
  switch (messageId) {
    case QV_MSG_LIST_FOLDER:
      text = m_factory->BuildListFolder(account, Utf8(path));
      break;
    case QV_MSG_DELETE:
      text = m_factory->BuildDelete(account, Utf8(path));
      break;
    case QV_MSG_MAKE_FOLDER:
      text = m_factory->BuildMakeFolder(account, Utf8(path), mode);
      break;
    case QV_MSG_MOVE:
      text = m_factory->BuildMove(account, Utf8(path), Utf8(newPath));
      break;
    default:
      wxLogError("Unknown folder request %d.", messageId);
      return QV_ERR_EMPTY_MESSAGE;
  }
  return SendMessage(text, messageId, QVaultLib::kKeepState, taskId, wxString(), 1, 0);
}

int QVaultLib::ListFolder(const wxString& path, int accountId, int taskId) {
  return FolderRequest(QV_MSG_LIST_FOLDER, path, accountId, wxString(), std::string(), taskId);
}

int QVaultLib::DeleteItem(const wxString& path, int accountId, int taskId) {
  return FolderRequest(QV_MSG_DELETE, path, accountId, wxString(), std::string(), taskId);
}

int QVaultLib::MakeFolder(const wxString& path, int accountId, const std::string& mode, int taskId) {
  return FolderRequest(QV_MSG_MAKE_FOLDER, path, accountId, wxString(), mode, taskId);
}

// The public order has newPath first; FolderRequest takes the source path first.
int QVaultLib::MoveItem(const wxString& newPath, int accountId, const wxString& path, int taskId) {
  return FolderRequest(QV_MSG_MOVE, path, accountId, newPath, std::string(), taskId);
}

void QVaultLib::AbortRequests() {
  Guard guard(*this);
  if (m_engine) {
    // Removed as well: nobody takes the result of a cancelled request.
    for (const auto& entry : m_pendingRequests) {
      // Each pending job is cancelled and forgotten as the session's own.
      m_engine->CancelJob(entry.first, true);
      m_ownJobs.erase(entry.first);
    }
    if (m_fileList) {
      std::lock_guard<std::recursive_mutex> listGuard(m_fileList->Lock());
      for (FileItem* item : m_fileList->Items()) {
        // Only list items that are submitted, carry a job number and belong to this session are
        // cancelled.
        if (item->State == ITEM_SUBMITTED && item->JobNumber && m_ownJobs.count(item->JobNumber)) {
          m_engine->CancelJob(item->JobNumber, true);
          m_ownJobs.erase(item->JobNumber);
        }
      }
    }
  }
  // Cleared even when there is no engine.
  m_pendingRequests.clear();
  m_progress.currentFile.clear();
  m_progress.bytesDone = m_progress.bytesTotal = 0;
  m_progress.filesLeft = m_progress.fileCount = 0;
  // Afterwards FileList() returns null.
  m_fileList.reset();
}

const QVaultAccount* QVaultLib::GetTransactionResult(int accountId) {
  Guard guard(*this);
  // -1 means the account that ResolveAccount chose last; if it is still -1, there is no result.
  if (accountId == -1) accountId = m_currentAccount;
  if (accountId == -1) return nullptr;
  auto it = m_accounts.find(accountId);
  // The pointer aims into m_accounts and becomes invalid when ClearAccounts erases the records.
  return it == m_accounts.end() ? nullptr : &it->second;
}

bool QVaultLib::CopyTransactionResult(int accountId, QVaultAccount& out) {
  Guard guard(*this);
  // The lock is re-entrant, so the nested Guard is fine, and the copy is made while the lock is
  // held.
  const QVaultAccount* account = GetTransactionResult(accountId);
  if (!account) return false;
  out = *account;
  return true;
}

wxString QVaultLib::GetErrorText(int code) {
  // Codes are matched by literal value, -1 to -16; any other value gets the generic text.
  switch (code) {
    case -1:
      return _("Callback functions have not been set, call SetCallbacks() first.");
    case -2:
      return _("Can't connect when a transaction is in progress.");
    case -3:
      return _("Can't connect when the url is empty.");
    case -4:
      return _("Can't send an empty message to a server.");
    case -5:
      return _("The list of action urls doesn't contain an entry for the message id to send.");
    case -6:
      return _("No instance of internal object MessageFactory available.");
    case -7:
      return _("Account ID is not set.");
    case -8:
      return _("Account ID is not found in the list of valid account ID that the server sent us.");
    case -9:
      return _("Can't start new transaction when previous transaction is in progress.");
    case -10:
      return _("Action can not complete because there is no connection established.");
    case -11:
      return _("Action can't complete because there is no valid account id selected.");
    case -12:
      return _("No files selected for a sync operation.");
    case -13:
      return _("No response recieved from the server on a file or folder download manifest request.");
    case -14:
      return _("Q-Vault doesn't allow the requested operation on the file or folder you have selected.");
    case -15:
      return _("The selected account has \"Suspended\" status.");
    case -16:
      return _("A local file of the download could not be created.");
    default:
      return _("No error description available.");
  }
}
