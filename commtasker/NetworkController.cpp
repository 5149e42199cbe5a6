/*
 * Receives the Q-Vault bus codes and turns them into account queries and uploads on MyCommTasker.
 * Before each query it stores the credentials, applies the current settings, and builds a
 * ServerRecord. The tasker reports back from worker threads through the Report* methods. Each
 * report wraps its bus dispatches in a lambda and runs it through OnGuiThread, which waits, so
 * lambdas can safely capture locals by reference. The atomic m_shutDown is shared by both sides:
 * once set, new requests are accepted but ignored, and reports do nothing.
 */
#include "NetworkController.h"

#include "MyCommTasker.h"
#include "PublishAddress.h"
#include "buscodes/AppControllerCodes.h"
#include "buscodes/IAlertsCodes.h"
#include "buscodes/IMultipageCodes.h"
#include "buscodes/IPublishCodes.h"
#include "buscodes/IQVaultLogInCodes.h"
#include "buscodes/LoggerControllerCodes.h"
#include "buscodes/NetworkControllerCodes.h"
#include "buscodes/PreferencesControllerCodes.h"
#include "buscodes/ProjectControllerCodes.h"

#include "core/BusCall.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "core/PreferencesController.h"
#include "core/SiteName.h"
#include "ftpworker/FtpWorkerEngine.h"
#include "ftpworker/FtpWorkerMessages.h"
#include "ftpworker/ftpUrlText.h"

namespace {

const char kLoginAlert[] =
    "Please check that you've entered the correct information and try logging in again, or go to the "
    "Marrowby website to manage your account details.";

// Present and a string (an empty one counts as present).
bool Has(const Json::Value& params, const char* key) { return json::HasString(params, key); }

// Shared by the 12101 handler and ApplyAccountOnGui, so both failures read the same.
const char kMissingAccountParam[] = "Missing param on ApplyQVaultAccountInfo";

// Addresses in the text are masked before it is logged or shown.
std::string Masked(const std::string& text) {
  wxString masked = MaskUrlsInText(wxString::FromUTF8(text.data(), text.size()));
  return masked.utf8_string();
}

}  // namespace

NetworkController::NetworkController(DispatcherManager* dispatcher)
    : MessageReceiver(dispatcher), m_tasker(new MyCommTasker(this)) {
  Register(network::kQVaultStartGetAccountInfo, &NetworkController::QVaultStartGetAccountInfo);
  Register(network::kApplyQVaultAccountInfo, &NetworkController::ApplyQVaultAccountInfo);
  Register(network::kShowQVaultLoginError, &NetworkController::ShowQVaultLoginError);
  Register(network::kUploadToQvault, &NetworkController::UploadToQvault);
  Register(network::kCancelUpload, &NetworkController::CancelUpload);
}

NetworkController::~NetworkController() {
  // Shutdown runs before the tasker is destroyed, so the tasker's workers are stopped and joined
  // while this controller can still receive their reports.
  Shutdown();
  m_tasker.reset();
}

void NetworkController::Shutdown() {
  // exchange lets only the first caller proceed, so the destructor and an earlier explicit
  // Shutdown never close things twice.
  if (m_shutDown.exchange(true)) return;
  // Workers waiting for the GUI thread go first; then nothing of theirs
  // can hold up the join.
  m_gui.Close();
  if (m_tasker) m_tasker->Shutdown();
}

void NetworkController::SetSettingsResolver(std::function<QVaultSettings()> resolver) {
  m_resolver = std::move(resolver);
}

std::function<QVaultSettings()> NetworkController::StoredSettingsResolver(PreferencesController* preferences) {
  // The raw pointer is captured, and the resolver reads the stored settings anew on every call, so
  // later preference changes are picked up.
  return [preferences] {
    QVaultSettings settings;
    preferences->WithExtraSettings(
        [&settings](dbsettings::ExtraSettings* extra) { settings = ResolveQVaultSettings(extra); });
    return settings;
  };
}

bool NetworkController::OnGuiThread(const std::function<void()>& fn) {
  if (m_shutDown) return false;
  // When the GuiCall has been closed, Run's result tells the caller that the lambda did not run.
  return m_gui.Run(fn);
}

void NetworkController::ApplySettings() {
  QVaultSettings settings = m_resolver ? m_resolver() : ResolveQVaultSettings(nullptr);
  // The CA file is set on the engine before the tasker receives the settings, so the next
  // connection uses both.
  FtpWorkerEngine::SetCaFile(settings.caFile);
  m_tasker->SetCloudSettings(settings);
}

// ------------------------------------------------------------ account check

std::string NetworkController::QVaultStartGetAccountInfo(const std::string& paramsText) {
  Json::Value params = ParseJson(paramsText);
  // Has accepts an empty string, so an empty email or password still passes this check.
  if (!Has(params, "userEmail") || !Has(params, "userPassword")) {
    MessageReceiver::ReportError("Missing param on QVaultStartGetAccountInfo");
    return std::string();
  }
  // After shutdown, a well-formed request still answers "{}" but starts nothing.
  if (m_shutDown) return "{}";
  const std::string email = json::GetString(params, "userEmail");
  const std::string password = json::GetString(params, "userPassword");
  Json::Value store(Json::objectValue);
  store["server_name"] = email;
  store["user_name"] = email;
  store["password"] = password;
  // The stored site list is emptied here; ApplyAccountOnGui writes it again once the query
  // answers.
  store["slugs"] = "";
  BusCall(Dispatcher(), prefs::kId, prefs::kSetQvaultServerInfo, store);

  ApplySettings();
  ServerRecord record;
  record.Protocol = PROTOCOL_QVAULT;
  // The resolver is called a second time here, after ApplySettings, so the URL comes from a fresh
  // read.
  record.Url = (m_resolver ? m_resolver() : ResolveQVaultSettings(nullptr)).baseUrl.utf8_string();
  record.ServerName = email;
  record.ServerUser = email;
  record.ServerPass = password;
  record.IDServer = -1;
  m_tasker->GetAccountInfo(record);
  return "{}";
}

std::string NetworkController::ApplyQVaultAccountInfo(const std::string& paramsText) {
  std::string result;
  // The parsing runs on the GUI thread too. A missing field returns from the lambda with result
  // still "", and that is what the handler answers.
  if (!OnGuiThread([&] {
        Json::Value params = ParseJson(paramsText);
        if (!Has(params, "user_name") || !Has(params, "password")) {
          MessageReceiver::ReportError(kMissingAccountParam);
          return;
        }
        result = ApplyAccountOnGui(json::GetString(params, "user_name"), json::GetString(params, "password"),
                                   json::GetObject(params, "response"));
      }))
    return std::string();
  return result;
}

std::string NetworkController::ApplyAccountInfo(const std::string& user, const std::string& password,
                                                const Json::Value& response) {
  std::string result;
  if (!OnGuiThread([&] { result = ApplyAccountOnGui(user, password, response); })) return std::string();
  return result;
}

std::string NetworkController::ApplyAccountOnGui(const std::string& user, const std::string& password,
                                                 const Json::Value& response) {
  // Accepted only when response is an object whose "user_account" object has "email_address" and
  // whose "qvault_accounts" array is not empty; anything else is reported and "" is returned.
  const Json::Value account = json::GetObject(response, "user_account");
  if (!response.isObject() || !json::HasObject(response, "user_account") ||
      !json::HasMember(account, "email_address") || json::GetArray(response, "qvault_accounts").empty()) {
    MessageReceiver::ReportError(kMissingAccountParam);
    return std::string();
  }
  // What is kept and shown of the reply: no session token, no errors.
  Json::Value kept = response;
  kept.removeMember("session_id");
  kept.removeMember("errors");
  Json::Value slugs(Json::objectValue);
  slugs["response"] = kept;
  std::string slugText = WriteJson(slugs);
  while (!slugText.empty() && slugText.back() == '\n') slugText.pop_back();

  // Overwrites the record stored at 12100, this time with the site list filled in.
  Json::Value store(Json::objectValue);
  store["server_name"] = user;
  store["user_name"] = user;
  store["password"] = password;
  store["slugs"] = slugText;
  BusCall(Dispatcher(), prefs::kId, prefs::kSetQvaultServerInfo, store);

  Json::Value last(Json::objectValue);
  last["server_name"] = user;
  BusCall(Dispatcher(), prefs::kId, prefs::kSetQvaultLastUserInfo, last);

  // The dialog needs the account and its sites, not the password.
  Json::Value shown(Json::objectValue);
  shown["user_name"] = user;
  shown["response"] = kept;
  BusCall(Dispatcher(), qvaultlogin::kId, qvaultlogin::kRefreshQVaultAccount, shown);
  return "{}";
}

std::string NetworkController::ShowQVaultLoginError(const std::string&) {
  ShowLoginError();
  return std::string();
}

void NetworkController::ShowLoginError() {
  // Capturing by reference is safe because OnGuiThread returns only after the lambda has run.
  OnGuiThread([&] {
    BusCall(Dispatcher(), app::kId, app::kClearCurrentAction, std::string());
    Json::Value alert(Json::objectValue);
    alert["message"] = kLoginAlert;
    alert["okButton"] = "OK";
    BusCall(Dispatcher(), alerts::kId, alerts::kDisplayEditorAlertDialog, alert);
  });
}
// ------------------------------------------------------------ publish

std::string NetworkController::UploadToQvault(const std::string& paramsText) {
  Json::Value params = ParseJson(paramsText);
  if (!Has(params, "userEmail") || !Has(params, "path") || !Has(params, "slug_id")) {
    MessageReceiver::ReportError("Missing param on UploadToQvault");
    return std::string();
  }
  // As at 12100, a valid request after shutdown gets "{}" and starts nothing.
  if (m_shutDown) return "{}";
  const std::string email = json::GetString(params, "userEmail");
  Json::Value query(Json::objectValue);
  query["server_name"] = email;
  // The user name, password and server id come from the stored record for this email, not from the
  // request; server_id defaults to -1 when it is absent.
  Json::Value stored = ParseJson(BusCall(Dispatcher(), prefs::kId, prefs::kGetQvaultServerInfo, query));

  ApplySettings();
  ServerRecord record;
  record.Protocol = PROTOCOL_QVAULT;
  record.Url = (m_resolver ? m_resolver() : ResolveQVaultSettings(nullptr)).baseUrl.utf8_string();
  record.ServerName = email;
  record.ServerUser = json::GetString(stored, "user_name");
  record.ServerPass = json::GetString(stored, "password");
  record.IDServer = json::GetInt(stored, "server_id", -1);
  m_tasker->UploadToQvault(record, json::GetString(params, "path"), json::GetString(params, "slug_id"));
  return "{}";
}

std::string NetworkController::CancelUpload(const std::string&) {
  // m_tasker is empty once the destructor has reset it.
  if (m_tasker) m_tasker->CancelCurrentTask();
  return std::string();
}

// ------------------------------------------------------------ reports

void NetworkController::ReportProgress(const std::string& progress, const std::string& notification) {
  Json::Value step(Json::objectValue);
  step["progress"] = progress;
  step["notification"] = notification;
  // step lives on this stack frame, which is fine because OnGuiThread waits for the lambda.
  OnGuiThread([&] { ProgressOnGui(step); });
}

void NetworkController::ReportNotification(const std::string& notification) {
  Json::Value step(Json::objectValue);
  step["notification"] = notification;
  OnGuiThread([&] { ProgressOnGui(step); });
}

void NetworkController::ProgressOnGui(const Json::Value& step) {
  // A notification that is present, even an empty one, wins over the progress line. ReportProgress
  // always sets "notification", so the logger gets the notification text, possibly empty.
  std::string text =
      json::HasString(step, "notification") ? json::GetString(step, "notification") : json::GetString(step, "progress");
  BusCall(Dispatcher(), logger::kId, logger::kLogInfo, MessageText(text));
  BusCall(Dispatcher(), publishcodes::kId, publishcodes::kSetPublishProgress, step);
}

void NetworkController::ReportPublishError(const std::string& message) {
  OnGuiThread([&] { PublishErrorOnGui(message); });
}

void NetworkController::PublishErrorOnGui(const std::string& text) {
  // The text is masked once, and the same masked text goes to both the log and the dialog.
  const std::string message = Masked(text);
  BusCall(Dispatcher(), logger::kId, logger::kLogError, MessageText(message));
  Json::Value progress(Json::objectValue);
  progress["notification"] = message;
  // The progress line is fixed; the masked detail travels as the notification. kFinishPublish then
  // ends the publish dialog's run.
  progress["progress"] = "Error while connecting to QVault";
  BusCall(Dispatcher(), publishcodes::kId, publishcodes::kSetPublishProgress, progress);
  BusCall(Dispatcher(), publishcodes::kId, publishcodes::kFinishPublish, std::string());
}

void NetworkController::ReportSuccess(const std::string& message, const std::string& url) {
  Json::Value success(Json::objectValue);
  success["message"] = message;
  success["url"] = url;
  // Only "url" matters to SuccessOnGui; "message" ends up in the log line alone.
  OnGuiThread([&] { SuccessOnGui(success); });
}

std::string NetworkController::SuccessUpload(const std::string& paramsText) {
  std::string result;
  // Always returns "", whether the lambda ran or not.
  OnGuiThread([&] { result = SuccessOnGui(ParseJson(paramsText)); });
  return result;
}

std::string NetworkController::SuccessOnGui(const Json::Value& params) {
  if (!Has(params, "url")) {
    MessageReceiver::ReportError("Missing param \"url\" on SuccessUpload");
    return std::string();
  }
  // The whole request, message included, is logged as JSON.
  BusCall(Dispatcher(), logger::kId, logger::kLogInfo, MessageText(WriteJson(params)));
  std::string siteUrl;
  // An address that is not plain http or https turns the success into a publish error.
  if (!publishaddress::CheckedSiteUrl(json::GetString(params, "url"), &siteUrl)) {
    PublishErrorOnGui("The site address could not be determined.");
    return std::string();
  }
  Json::Value model = ParseJson(BusCall(Dispatcher(), project::kId, project::kGetProjectData, std::string()));
  // The name the publish staged the site under.
  const std::string siteName = SiteName(Dispatcher(), model);
  Json::Value position = json::GetArray(
      ParseJson(BusCall(Dispatcher(), multipage::kId, multipage::kGetCurrentPagePosition, std::string())), "position");
  // An invalid or missing position gives an empty page name, which is still passed to Build.
  std::string pageName = publishaddress::PageNameAt(model, position);
  Json::Value success(Json::objectValue);
  success["url"] = publishaddress::Build(siteUrl, siteName, pageName);
  BusCall(Dispatcher(), publishcodes::kId, publishcodes::kSetPublishSuccessUrl, success);
  return std::string();
}

void NetworkController::ShowTaskError(const wxString& text, bool isError) {
  // The qualified call runs CommTasker's own ShowError rather than an override. isError picks the
  // box style.
  OnGuiThread([&] { m_tasker->CommTasker::ShowError(text, isError ? CommTasker::BOX_ERROR : CommTasker::BOX_PLAIN); });
}
