/*
 * Checks the dialog and screen hooks. With no hook set, ShowMessageBox prints "title: text" lines
 * to stderr and returns the least committing answer; a set hook receives every argument and
 * decides the answer, and an empty function removes it. GetScreenInfo likewise returns zeros until
 * a provider is set.
 */
#include "platform/MessageBox.h"
#include "platform/ScreenInfo.h"

#include <gtest/gtest.h>

using platform::MessageBoxAnswer;
using platform::MessageBoxButtons;
using platform::MessageBoxIcon;

TEST(MessageBox, DefaultWritesToStderrAndAnswersSafely) {
  // An empty hook clears any hook a previous test in this process left behind.
  platform::SetMessageBoxHook({});
  testing::internal::CaptureStderr();
  EXPECT_EQ(platform::ShowMessageBox("Aborting", "disk gone", MessageBoxIcon::Error), MessageBoxAnswer::Ok);
  EXPECT_EQ(platform::ShowMessageBox("Saving Log", "verbose?", MessageBoxIcon::Question, MessageBoxButtons::YesNo),
            MessageBoxAnswer::No);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Aborting: disk gone\nSaving Log: verbose?\n");
}

TEST(MessageBox, HookGetsEveryArgumentAndCanBeRemoved) {
  std::string seen;
  platform::SetMessageBoxHook(
      [&](const std::string& title, const std::string& text, MessageBoxIcon icon, MessageBoxButtons buttons) {
        seen = title + "|" + text + "|" + std::to_string(static_cast<int>(icon)) + "|" +
               std::to_string(static_cast<int>(buttons));
        return MessageBoxAnswer::Yes;
      });
  EXPECT_EQ(platform::ShowMessageBox("T", "Grüße", MessageBoxIcon::Warning, MessageBoxButtons::YesNo),
            MessageBoxAnswer::Yes);
  // This pins the numeric values of Warning and YesNo at 1.
  EXPECT_EQ(seen, "T|Grüße|1|1");
  platform::SetMessageBoxHook({});
  testing::internal::CaptureStderr();
  EXPECT_EQ(platform::ShowMessageBox("T", "x"), MessageBoxAnswer::Ok);
  testing::internal::GetCapturedStderr();
}

TEST(ScreenInfo, DefaultsToZeroUntilAProviderIsSet) {
  platform::SetScreenInfoProvider({});
  EXPECT_EQ(platform::GetScreenInfo().width, 0);
  platform::SetScreenInfoProvider([] { return platform::ScreenInfo{1920, 1080, 24}; });
  EXPECT_EQ(platform::GetScreenInfo().height, 1080);
  platform::SetScreenInfoProvider({});
}
