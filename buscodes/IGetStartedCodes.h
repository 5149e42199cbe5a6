// Receiver 36000, IGetStarted (interfaces/IGetStarted.h): the Get Started
// dialog. Each code is named after the handler that answers it.
#pragma once

namespace getstarted {

constexpr int kId = 36000;
constexpr int kShowGetStartedOnStart = 36100;
constexpr int kOpenQuickStartGuideFromGetStarted = 36101;
constexpr int kOpenVideoTutorial = 36102;
constexpr int kStartQuickStartTemplate = 36103;
constexpr int kCloseGetStarted = 36104;
constexpr int kDontShowAgainGetStart = 36105;

}  // namespace getstarted
