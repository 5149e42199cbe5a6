// Receiver ids and method codes of the help (31000), sharing (35000) and
// Get Started (36000) receivers, and the codes of other receivers they send.
#pragma once

namespace help {

constexpr int kId = 31000;
constexpr int kDisplayHelpDialog = 31100;

}  // namespace help

namespace socialize {

constexpr int kId = 35000;
constexpr int kIsInternetAvailable = 35100;
constexpr int kShowSocializeDialog = 35101;

}  // namespace socialize

namespace getstarted {

constexpr int kId = 36000;
constexpr int kShowGetStartedOnStart = 36100;
constexpr int kOpenQuickStartGuideFromGetStarted = 36101;
constexpr int kOpenVideoTutorial = 36102;
constexpr int kStartQuickStartTemplate = 36103;
constexpr int kCloseGetStarted = 36104;
constexpr int kDontShowAgainGetStart = 36105;

}  // namespace getstarted

// Codes these receivers send to others.
namespace dialogpeer {

constexpr int kFileSystemId = 13000;
constexpr int kOpenURL = 13101;

constexpr int kAlertsId = 17000;
constexpr int kDisplayEditorAlertDialog = 17100;

constexpr int kPreferencesId = 20000;
constexpr int kSetShowGetStarted = 20122;
constexpr int kGetShowGetStarted = 20123;

constexpr int kOpenProjectId = 28000;
constexpr int kOpenQuickStartTemplate = 28107;

constexpr int kQuickStartId = 30000;
constexpr int kOpenQuickStartGuide = 30100;

}  // namespace dialogpeer
