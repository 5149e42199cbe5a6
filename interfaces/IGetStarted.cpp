#include "IGetStarted.h"

#include "BusCall.h"
#include "DialogCodes.h"
#include "JsonAccess.h"
#include "JsonText.h"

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
  const Json::Value reply = ParseJson(BusCall(Dispatcher(), dialogpeer::kPreferencesId, dialogpeer::kGetShowGetStarted));
  if (json::GetBool(reply, "show")) ShowGetStartedDialog();
  return std::string();
}

std::string IGetStarted::OpenQuickStartGuideFromGetStarted(const std::string&) {
  BusCall(Dispatcher(), dialogpeer::kQuickStartId, dialogpeer::kOpenQuickStartGuide);
  return std::string();
}

std::string IGetStarted::OpenVideoTutorial(const std::string&) {
  Json::Value url(Json::objectValue);
  url["url"] = VideoTutorialUrl();
  BusCall(Dispatcher(), dialogpeer::kFileSystemId, dialogpeer::kOpenURL, url);
  return std::string();
}

std::string IGetStarted::StartQuickStartTemplate(const std::string&) {
  BusCall(Dispatcher(), dialogpeer::kOpenProjectId, dialogpeer::kOpenQuickStartTemplate);
  CloseGetStartedDialog();
  return std::string();
}

std::string IGetStarted::CloseGetStarted(const std::string&) {
  CloseGetStartedDialog();
  return std::string();
}

std::string IGetStarted::DontShowAgainGetStart(const std::string& params) {
  const Json::Value in = ParseJson(params);
  if (!json::HasBool(in, "show")) {
    ReportMissing("show", "DontShowAgainGetStart");
    return std::string();
  }
  Json::Value store(Json::objectValue);
  store["show"] = json::GetBool(in, "show");
  BusCall(Dispatcher(), dialogpeer::kPreferencesId, dialogpeer::kSetShowGetStarted, store);
  return std::string();
}
