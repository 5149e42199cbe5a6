/*
 * The preference messages are moved to and from the dialog's check boxes through one table of key
 * and member-pointer pairs, so setting and reading walk the same keys in the same order. The
 * dialog is fetched through m_dialog on every call, so a lazy getter creates it with the first
 * message.
 */
#include "Preferences.h"

#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "PreferencesDelegate.h"
#include "buscodes/LoggerControllerCodes.h"

#include <QCheckBox>
#include <QPushButton>

#include <utility>

namespace {

// The seven "show_" switches in the order of the dialog's rows.
struct Switch {
  const char* key;
  // This is a pointer to the form's member, applied to whichever form m_dialog returns.
  QCheckBox* Ui_PreferencesForm::*box;
};
// Each key must match its message field, and each member must match the check box that setupUi
// makes for that row.
const Switch kSwitches[] = {
    {"show_get_started", &Ui_PreferencesForm::showGetStartedCheckbox},
    {"show_save_alert", &Ui_PreferencesForm::showSaveMessageCheckbox},
    {"show_hidden_alert", &Ui_PreferencesForm::showHideMessage},
    {"show_spans_alert", &Ui_PreferencesForm::showSpanMessage},
    {"show_remove_breakpoint", &Ui_PreferencesForm::showRemoveBreakpoint},
    {"show_fixed_breakpoints_click", &Ui_PreferencesForm::showFixedBreakpointClick},
    {"show_grid_gutter_change", &Ui_PreferencesForm::showGridGutterChange},
};

}  // namespace

// A fixed dialog is wrapped in a getter that always returns it.
Preferences::Preferences(DispatcherManager* dispatcher, PreferencesDelegate* dialog)
    : Preferences(dispatcher, [dialog] { return dialog; }) {}

Preferences::Preferences(DispatcherManager* dispatcher, std::function<PreferencesDelegate*()> dialog)
    : IPreferences(dispatcher), m_dialog(std::move(dialog)) {}

Preferences::~Preferences() = default;

std::string Preferences::SetPreferencesUI(const std::string& params) {
  const Json::Value in = ParseJson(params);
  // Without an integer "level", no box changes and the reply is empty.
  if (!json::HasInt(in, "level")) {
    ReportError("Missing \"level\" param on SetPreferencesUI");
    return std::string();
  }
  Ui_PreferencesForm* ui = m_dialog()->form();
  // Any level but "none" means the log file is on.
  ui->enableLogFileCheckBox->setChecked(json::GetInt(in, "level") != logger::kLevelNone);
  ui->openLogButton->setEnabled(json::GetBool(in, "log_exist"));
  for (const Switch& s : kSwitches) (ui->*s.box)->setChecked(json::GetBool(in, s.key));
  // On success the params come back unchanged.
  return params;
}

std::string Preferences::GetPreferencesUI(const std::string& params) {
  // The reply starts from the incoming params, so any other fields pass through. A non-object
  // input is replaced by an empty object.
  Json::Value out = ParseJson(params);
  if (!out.isObject()) out = Json::Value(Json::objectValue);
  Ui_PreferencesForm* ui = m_dialog()->form();
  // The dialog knows only on and off: on is the debug level.
  out["level"] = ui->enableLogFileCheckBox->isChecked() ? logger::kLevelDebug : logger::kLevelNone;
  for (const Switch& s : kSwitches) out[s.key] = (ui->*s.box)->isChecked();
  return WriteJson(out);
}
