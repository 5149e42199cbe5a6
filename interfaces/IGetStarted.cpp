/*
 * Routes each Get Started bus code to a handler that either calls another receiver over the bus
 * (the settings store, the quick-start guide, the file system or the project opener) or drives the
 * dialog through the widget-side show and close methods. Every handler answers an empty string and
 * none keeps state, so the settings store alone decides, from one start to the next, whether the
 * dialog appears.
 */
#include "IGetStarted.h"

#include "BusCall.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/IGetStartedCodes.h"
#include "buscodes/IOpenProjectCodes.h"
#include "buscodes/PreferencesControllerCodes.h"
#include "buscodes/QSGControllerCodes.h"

IGetStarted::IGetStarted(DispatcherManager* dispatcher) : MessageReceiver(dispatcher) {
  Register(getstarted::kShowGetStartedOnStart, &IGetStarted::ShowGetStartedOnStart);
  Register(getstarted::kOpenQuickStartGuideFromGetStarted, &IGetStarted::OpenQuickStartGuideFromGetStarted);
  Register(getstarted::kOpenVideoTutorial, &IGetStarted::OpenVideoTutorial);
  Register(getstarted::kStartQuickStartTemplate, &IGetStarted::StartQuickStartTemplate);
  Register(getstarted::kCloseGetStarted, &IGetStarted::CloseGetStarted);
  Register(getstarted::kDontShowAgainGetStart, &IGetStarted::DontShowAgainGetStart);
}

const char* IGetStarted::VideoTutorialUrl() { return "https://www.marrowby.com/loomstead/videos/overview/"; }

std::string IGetStarted::ShowGetStartedOnStart(const std::string&) {
  // The dialog is shown only when the settings store's reply holds "show" as true; the reply is
  // read for nothing else.
  const Json::Value reply = ParseJson(BusCall(Dispatcher(), prefs::kId, prefs::kGetShowGetStarted));
  if (json::GetBool(reply, "show")) ShowGetStartedDialog();
  return std::string();
}

std::string IGetStarted::OpenQuickStartGuideFromGetStarted(const std::string&) {
  BusCall(Dispatcher(), qsg::kId, qsg::kOpenQuickStartGuide);
  return std::string();
}

std::string IGetStarted::OpenVideoTutorial(const std::string&) {
  Json::Value url(Json::objectValue);
  url["url"] = VideoTutorialUrl();
  // The address goes to the file system's 13101 as {"url": ...}, and its answer is not read.
  BusCall(Dispatcher(), filesystem::kId, filesystem::kOpenURL, url);
  return std::string();
}

std::string IGetStarted::StartQuickStartTemplate(const std::string&) {
  BusCall(Dispatcher(), openproject::kId, openproject::kOpenQuickStartTemplate);
  // The template is requested before the dialog is closed, so the close step runs after the
  // project opener has been asked.
  CloseGetStartedDialog();
  return std::string();
}

std::string IGetStarted::CloseGetStarted(const std::string&) {
  CloseGetStartedDialog();
  return std::string();
}

std::string IGetStarted::DontShowAgainGetStart(const std::string& params) {
  const Json::Value in = ParseJson(params);
  // A request without a boolean "show" is reported, and the choice already stored is left as it
  // was.
  if (!json::HasBool(in, "show")) {
    ReportMissing("show", "DontShowAgainGetStart");
    return std::string();
  }
  Json::Value store(Json::objectValue);
  // Only the boolean is forwarded, not the whole request: {"show": false, "x": 1} stores {"show":
  // false}.
  store["show"] = json::GetBool(in, "show");
  BusCall(Dispatcher(), prefs::kId, prefs::kSetShowGetStarted, store);
  return std::string();
}
