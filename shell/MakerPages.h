// Addresses of the maker's web pages that the main window and its dialogs
// open. All https; they go to the desktop browser through OpenURL.
#pragma once

namespace makerpages {

constexpr const char* kGridFrameworksHelp = "https://www.marrowby.com/help/articles/1212/";
constexpr const char* kHumanSupport = "https://www.marrowby.com/help/myroom/";
constexpr const char* kSettingsHelp = "https://www.marrowby.com/help/articles/1234/";
constexpr const char* kQVaultPlans = "https://www.marrowby.com/qvault/plans/";

}  // namespace makerpages
