// Receiver 18000, ISettings (interfaces/ISettings.h): the project settings
// dialog. Each code is named after the handler that answers it.
#pragma once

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
