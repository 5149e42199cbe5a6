/*
 * Registers 31100, whose box is drawn on the widget side, and gives that side the shared parsing
 * of its parameters into a HelpText.
 */
#include "IHelp.h"

#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "buscodes/IHelpCodes.h"

IHelp::IHelp(DispatcherManager* dispatcher) : MessageReceiver(dispatcher) {
  Register(help::kDisplayHelpDialog, &IHelp::DisplayHelpDialog);
}

bool IHelp::ReadHelp(const std::string& params, HelpText& help) const {
  const Json::Value in = ParseJson(params);
  if (!json::HasString(in, "message") || !json::HasString(in, "okButton")) {
    ReportError("Missing \"message\" or \"okButton\" param on DisplayEditorAlertDialog");
    return false;
  }
  // The three optional keys are copied without checks, so each field gets whatever json::GetString
  // yields for an absent key.
  help.boldMessage = json::GetString(in, "bold_message");
  help.message = json::GetString(in, "message");
  help.okButton = json::GetString(in, "okButton");
  help.helpText = json::GetString(in, "helpText");
  help.helpURL = json::GetString(in, "helpURL");
  return true;
}
