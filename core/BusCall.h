// Sends one message and returns its reply: the small step every flow of the
// project receivers is made of.
#pragma once

#include <json/value.h>

#include <string>

class DispatcherManager;

// Dispatches params to (receiverId, methodCode) and returns the result text.
// Without a dispatcher the params come back unchanged, as from an
// unattached receiver.
std::string BusCall(DispatcherManager* dispatcher, int receiverId, int methodCode, std::string params = std::string());

// The same with a JSON value written by WriteJson as the params.
std::string BusCall(DispatcherManager* dispatcher, int receiverId, int methodCode, const Json::Value& params);

// For a caller that reads no more of the reply than whether it is empty: a
// handler that would answer a whole project model may answer "{}" instead
// (DispatcherManager::BriefReplyAsked). An empty text still means failure.
std::string BusCallBrief(DispatcherManager* dispatcher, int receiverId, int methodCode,
                         std::string params = std::string());
std::string BusCallBrief(DispatcherManager* dispatcher, int receiverId, int methodCode, const Json::Value& params);

// Sends {"method": pageMethod} (and "params" when given as a text) to the
// editor page through the web-browser receiver and returns the page's reply.
std::string SendToPage(DispatcherManager* dispatcher, int pageMethod);
std::string SendToPage(DispatcherManager* dispatcher, int pageMethod, const std::string& params);

// Asks the file-system receiver where a well-known folder or file is
// (filesystem::kLibraryFolder ... kSharedSettingsDatabase): PathTo with
// {"path_id": pathId}. WellKnownPathReply gives the reply text as it came
// ({"path": ...}), to hand on to another file-system method; WellKnownPath
// gives its "path", "" when nobody answered.
std::string WellKnownPathReply(DispatcherManager* dispatcher, int pathId);
std::string WellKnownPath(DispatcherManager* dispatcher, int pathId);

// Shows the editor's alert (message and one button) through the alerts
// receiver.
void ShowEditorAlert(DispatcherManager* dispatcher, const std::string& message, const std::string& okButton = "OK");
