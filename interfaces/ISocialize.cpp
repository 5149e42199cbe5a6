/*
 * Opens the sharing page for a 35101 request. It first asks connectivity over the bus, which
 * reaches this receiver's own IsInternetAvailable. When online, the widget side opens the address
 * built by SharePageAddress; when offline, the user gets an editor alert. The reply's "success"
 * tells the caller which of the two happened.
 */
#include "ISocialize.h"

#include "BusCall.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "text/TextEscape.h"
#include "buscodes/ISocializeCodes.h"

namespace {
const char kSharePage[] = "https://www.marrowby.com/socialize-and-do/";
const char kProductName[] = "Loomstead";
}  // namespace

ISocialize::ISocialize(DispatcherManager* dispatcher) : MessageReceiver(dispatcher) {
  Register(socialize::kIsInternetAvailable, &ISocialize::IsInternetAvailable);
  Register(socialize::kShowSocializeDialog, &ISocialize::ShowSocializeDialog);
}

std::string ISocialize::SharePageAddress(const std::string& request) {
  // The anchor is percent-encoded so that it travels as the value of "request" and not as part of
  // the address itself.
  return std::string(kSharePage) + "?product=" + PercentEncode(kProductName) + "&request=" + PercentEncode(request);
}

std::string ISocialize::ShowSocializeDialog(const std::string& params) {
  const Json::Value in = ParseJson(params);
  // A request without "request" answers "" rather than a JSON object, so the caller sees no
  // "success" member at all.
  if (!json::HasString(in, "request")) {
    ReportError("Missing or \"request\" param on ShowSocializeDialog");
    return std::string();
  }
  Json::Value result(Json::objectValue);
  // Starts false so that only the online branch reports success.
  result["success"] = false;

  // Asked through the dispatcher rather than by a direct call, so the shell's implementation
  // answers.
  const Json::Value online = ParseJson(BusCall(Dispatcher(), socialize::kId, socialize::kIsInternetAvailable));
  if (json::GetBool(online, "is_internet")) {
    result["success"] = true;
    OpenSocializePage(SharePageAddress(json::GetString(in, "request")));
  } else {
    ShowEditorAlert(Dispatcher(), "For socializing & sharing you need an Internet connection!.");
  }
  return WriteJson(result);
}
