/*
 * Registers the 17100 handler and reads its JSON params into an Alert; showing the box is left to
 * the derived DisplayEditorAlertDialog.
 */
#include "IAlerts.h"

#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "buscodes/IAlertsCodes.h"

IAlerts::IAlerts(DispatcherManager* dispatcher) : MessageReceiver(dispatcher) {
  Register(alerts::kDisplayEditorAlertDialog, &IAlerts::DisplayEditorAlertDialog);
}

IAlerts::~IAlerts() = default;

bool IAlerts::ReadAlert(const std::string& params, Alert& alert) const {
  const Json::Value in = ParseJson(params);
  // Both required keys are checked before any field is written, so on false the caller's alert is
  // untouched.
  if (!json::HasString(in, "message") || !json::HasString(in, "okButton")) {
    ReportError("Missing \"message\" or \"okButton\" param on DisplayEditorAlertDialog");
    return false;
  }
  alert.message = json::GetString(in, "message");
  alert.okButton = json::GetString(in, "okButton");
  // The three optional keys are read without a presence check.
  alert.helpButton = json::GetString(in, "helpButton");
  alert.helpURL = json::GetString(in, "helpURL");
  alert.dontShowCode = json::GetString(in, "dontShowCode");
  return true;
}
