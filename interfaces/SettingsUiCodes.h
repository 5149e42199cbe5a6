// Receiver ids and method codes of the three receivers behind the project
// settings and preferences dialogs: cloud log-in (16000), project settings
// (18000) and preferences (21000).
#pragma once

namespace qvaultlogin {

constexpr int kId = 16000;
constexpr int kRefreshQVaultAccount = 16100;

}  // namespace qvaultlogin

namespace projectsettings {

constexpr int kId = 18000;
constexpr int kApplySettingsToProject = 18100;
constexpr int kGetSettingsUI = 18101;
constexpr int kShowSettings = 18102;
constexpr int kSetSettingsUI = 18103;
constexpr int kSetSettingsView = 18104;
constexpr int kRefreshFrameworkOptions = 18105;

// Pages of the settings dialog ("view" of 18104).
constexpr int kViewGeneral = 18200;
constexpr int kViewQVault = 18201;

}  // namespace projectsettings

namespace preferencesui {

constexpr int kId = 21000;
constexpr int kShowPreferences = 21100;
constexpr int kSetPreferencesUI = 21101;
constexpr int kSavePreferences = 21102;
constexpr int kGetPreferencesUI = 21103;
constexpr int kShowReopenAlert = 21104;
constexpr int kOpenLogFile = 21105;

}  // namespace preferencesui
