/*
 * Moves preferences between the settings store and the preferences dialog. ShowPreferences reads
 * each stored value into one JSON object and pushes it to the dialog through 21101;
 * SavePreferences reads the dialog's object back through 21103 and writes each value to the store.
 * Both loops walk kAlertSwitches, so each silenceable alert is read and written under the same key
 * and code. ShowReopenAlert and OpenLogFile are one-step actions.
 */
#include "IPreferences.h"

#include "BusCall.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/IPreferencesCodes.h"
#include "buscodes/PreferencesControllerCodes.h"

// The array size is fixed at 5, so adding an alert means changing it here and in the header, and
// the dialog must know the new key.
const IPreferences::AlertSwitch IPreferences::kAlertSwitches[5] = {
    {"show_hidden_alert", "HIDDEN_ALERT"},
    {"show_spans_alert", "GRID_SPANS_CHANGE"},
    {"show_remove_breakpoint", "INTERACTION_BREAKPOINT_ALERT"},
    {"show_fixed_breakpoints_click", "FIXED_BREAKPOINTS_CLICK"},
    {"show_grid_gutter_change", "GRID_GUTTER_CHANGE"},
};

IPreferences::IPreferences(DispatcherManager* dispatcher) : MessageReceiver(dispatcher) {
  Register(preferencesui::kShowPreferences, &IPreferences::ShowPreferences);
  Register(preferencesui::kSetPreferencesUI, &IPreferences::SetPreferencesUI);
  Register(preferencesui::kSavePreferences, &IPreferences::SavePreferences);
  Register(preferencesui::kGetPreferencesUI, &IPreferences::GetPreferencesUI);
  Register(preferencesui::kShowReopenAlert, &IPreferences::ShowReopenAlert);
  Register(preferencesui::kOpenLogFile, &IPreferences::OpenLogFile);
}

IPreferences::~IPreferences() = default;

namespace {

// The reply is passed on unchanged as the parameters of the next file-system call.
std::string LogFilePath(DispatcherManager* d) { return WellKnownPathReply(d, filesystem::kLogFile); }

}  // namespace

std::string IPreferences::ShowPreferences(const std::string&) {
  DispatcherManager* d = Dispatcher();
  Json::Value ui(Json::objectValue);
  ui["level"] = json::GetInt(ParseJson(BusCall(d, prefs::kId, prefs::kGetLogLevelPreference)), "level");
  // The reply of PathTo goes on as it came: it is {"path": the log file}.
  ui["log_exist"] =
      json::GetBool(ParseJson(BusCall(d, filesystem::kId, filesystem::kFileExists, LogFilePath(d))), "exists");
  ui["show_get_started"] = json::GetBool(ParseJson(BusCall(d, prefs::kId, prefs::kGetShowGetStarted)), "show");
  ui["show_save_alert"] =
      json::GetBool(ParseJson(BusCall(d, prefs::kId, prefs::kGetShowPublishSaveAlert)), "show_save_alert");
  // Each alert is queried by its code in "dontShowCode", and its "show" answer is stored under the
  // dialog key.
  for (const AlertSwitch& alert : kAlertSwitches) {
    Json::Value params(Json::objectValue);
    params["dontShowCode"] = alert.code;
    ui[alert.key] = json::GetBool(ParseJson(BusCall(d, prefs::kId, prefs::kGetDontShowAlert, params)), "show");
  }
  BusCall(d, preferencesui::kId, preferencesui::kSetPreferencesUI, ui);
  return std::string();
}

std::string IPreferences::SavePreferences(const std::string&) {
  DispatcherManager* d = Dispatcher();
  const Json::Value ui = ParseJson(BusCall(d, preferencesui::kId, preferencesui::kGetPreferencesUI));
  // A missing or non-object reply stops the save before any store call is made.
  if (!ui.isObject()) {
    // Nothing readable came back: storing defaults would silently reset
    // every switch.
    ReportError("SavePreferences: the preferences dialog gave no values, nothing stored");
    return std::string();
  }

  // Each setting goes in its own small object, one store call per setting.
  Json::Value level(Json::objectValue);
  level["level"] = json::GetInt(ui, "level");
  BusCall(d, prefs::kId, prefs::kSetLogLevelPreference, level);

  Json::Value getStarted(Json::objectValue);
  getStarted["show"] = json::GetBool(ui, "show_get_started");
  BusCall(d, prefs::kId, prefs::kSetShowGetStarted, getStarted);

  Json::Value saveAlert(Json::objectValue);
  saveAlert["show_save_alert"] = json::GetBool(ui, "show_save_alert");
  BusCall(d, prefs::kId, prefs::kSetShowPublishSaveAlert, saveAlert);

  for (const AlertSwitch& alert : kAlertSwitches) {
    Json::Value params(Json::objectValue);
    params["dontShowCode"] = alert.code;
    params["show"] = json::GetBool(ui, alert.key);
    BusCall(d, prefs::kId, prefs::kSetDontShowAlert, params);
  }
  return std::string();
}

std::string IPreferences::ShowReopenAlert(const std::string&) {
  // The note is shown at most once per run.
  if (m_reopenAlertShown.exchange(true)) return std::string();
  ShowEditorAlert(Dispatcher(), "You need to reopen the application to apply the changes.");
  return std::string();
}

std::string IPreferences::OpenLogFile(const std::string&) {
  DispatcherManager* d = Dispatcher();
  // The log file is opened by the file-system receiver, and its reply is ignored.
  BusCall(d, filesystem::kId, filesystem::kOpenFile, LogFilePath(d));
  return std::string();
}
