#include "ISettings.h"

#include "BusCall.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "buscodes/EditorPageCodes.h"
#include "buscodes/IQVaultLogInCodes.h"
#include "buscodes/ISettingsCodes.h"
#include "buscodes/PreferencesControllerCodes.h"
#include "buscodes/ProjectControllerCodes.h"

ISettings::ISettings(DispatcherManager* dispatcher) : MessageReceiver(dispatcher) {
  Register(projectsettings::kShowSettings, &ISettings::ShowSettings);
  Register(projectsettings::kSetSettingsUI, &ISettings::SetSettingsUI);
  Register(projectsettings::kApplySettingsToProject, &ISettings::ApplySettingsToProject);
  Register(projectsettings::kGetSettingsUI, &ISettings::GetSettingsUI);
  Register(projectsettings::kSetSettingsView, &ISettings::SetSettingsView);
  Register(projectsettings::kRefreshFrameworkOptions, &ISettings::RefreshFrameworkOptions);
}

ISettings::~ISettings() = default;

namespace {

Json::Value AccountOf(DispatcherManager* d, const std::string& serverName) {
  Json::Value params(Json::objectValue);
  params["server_name"] = serverName;
  return ParseJson(BusCall(d, prefs::kId, prefs::kGetQvaultServerInfo, params));
}

}  // namespace

std::string ISettings::ShowSettings(const std::string&) {
  DispatcherManager* d = Dispatcher();
  Json::Value model = ParseJson(BusCall(d, project::kId, project::kGetProjectData, project::kSettings));
  if (!model.isObject()) model = Json::Value(Json::objectValue);

  const bool remember =
      json::GetBool(ParseJson(BusCall(d, prefs::kId, prefs::kGetRememberQvaultLastUserInfo)), "remember_qvault");
  model["remember_qvault"] = remember;
  Json::Value account = AccountOf(d, json::GetString(model, "user_email"));
  model["user_pass"] = json::GetString(account, "password");

  std::string slugs;
  if (json::GetString(model, "user_email").empty() && remember) {
    // A project without an account, and the user chose to be remembered:
    // the last account that signed in fills the dialog.
    const Json::Value last = ParseJson(BusCall(d, prefs::kId, prefs::kGetQvaultLastUserInfo));
    account = AccountOf(d, json::GetString(last, "server_name"));
    model["user_email"] = json::GetString(account, "user_name");
    model["user_pass"] = json::GetString(account, "password");
    slugs = json::GetString(account, "slugs");
  } else {
    slugs = json::GetString(account, "slugs");
  }
  model["slugs"] = slugs;
  // Nothing stored is nothing to show (and no error to log).
  if (!slugs.empty()) BusCall(d, qvaultlogin::kId, qvaultlogin::kRefreshQVaultAccount, slugs);

  return BusCall(d, projectsettings::kId, projectsettings::kSetSettingsUI, model);
}

std::string ISettings::ApplySettingsToProject(const std::string&) {
  DispatcherManager* d = Dispatcher();
  // "" while the dialog is hidden: the model takes nothing from it, and
  // nothing changed that the page should hear of.
  const std::string values = BusCall(d, projectsettings::kId, projectsettings::kGetSettingsUI);
  if (values.empty()) return std::string();
  BusCallBrief(d, project::kId, project::kSetProjectData, values);
  // The page reads the settings members only: it gets those, not the
  // whole model they were merged into.
  SendToPage(d, pagemethod::kSettingsChanged, values);
  return values;
}

std::string ISettings::SetSettingsView(const std::string& params) {
  const Json::Value in = ParseJson(params);
  ShowSettingsAtView(json::HasInt(in, "view") ? json::GetInt(in, "view") : 0);
  return "{}";
}
