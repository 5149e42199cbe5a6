/*
 * Thin wrappers over DispatcherManager::Dispatch: params is taken by value, dispatched in place
 * and returned as the reply. The JSON overloads write the value with WriteJson and call the text
 * forms. Each remaining helper builds a fixed JSON object for one receiver and method.
 */
#include "BusCall.h"

#include "DispatcherManager.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "buscodes/IAlertsCodes.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/IWebBrowserCodes.h"

std::string BusCall(DispatcherManager* dispatcher, int receiverId, int methodCode, std::string params) {
  // With no dispatcher the copy comes back unchanged, so callers see their own params as the
  // reply.
  if (dispatcher) dispatcher->Dispatch(receiverId, methodCode, params);
  return params;
}

std::string BusCall(DispatcherManager* dispatcher, int receiverId, int methodCode, const Json::Value& params) {
  return BusCall(dispatcher, receiverId, methodCode, WriteJson(params));
}

std::string BusCallBrief(DispatcherManager* dispatcher, int receiverId, int methodCode, std::string params) {
  // Dispatch sets the brief flag only for the receiver call itself.
  if (dispatcher) dispatcher->Dispatch(receiverId, methodCode, params, true);
  return params;
}

std::string BusCallBrief(DispatcherManager* dispatcher, int receiverId, int methodCode, const Json::Value& params) {
  return BusCallBrief(dispatcher, receiverId, methodCode, WriteJson(params));
}

std::string SendToPage(DispatcherManager* dispatcher, int pageMethod) {
  Json::Value envelope(Json::objectValue);
  envelope["method"] = pageMethod;
  return BusCall(dispatcher, webbrowser::kId, webbrowser::kSendMessage, envelope);
}

std::string SendToPage(DispatcherManager* dispatcher, int pageMethod, const std::string& params) {
  Json::Value envelope(Json::objectValue);
  envelope["method"] = pageMethod;
  // Stored as a JSON string, so a JSON text given here reaches the page quoted, not as a nested
  // object.
  envelope["params"] = params;
  return BusCall(dispatcher, webbrowser::kId, webbrowser::kSendMessage, envelope);
}

std::string WellKnownPathReply(DispatcherManager* dispatcher, int pathId) {
  Json::Value params(Json::objectValue);
  params["path_id"] = pathId;
  return BusCall(dispatcher, filesystem::kId, filesystem::kPathTo, params);
}

std::string WellKnownPath(DispatcherManager* dispatcher, int pathId) {
  return json::GetString(ParseJson(WellKnownPathReply(dispatcher, pathId)), "path");
}

void ShowEditorAlert(DispatcherManager* dispatcher, const std::string& message, const std::string& okButton) {
  Json::Value alert(Json::objectValue);
  alert["message"] = message;
  alert["okButton"] = okButton;
  // The alert's reply is not read.
  BusCall(dispatcher, alerts::kId, alerts::kDisplayEditorAlertDialog, alert);
}
