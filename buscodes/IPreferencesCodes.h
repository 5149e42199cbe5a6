// Receiver 21000, IPreferences (interfaces/IPreferences.h): the preferences
// dialog. Each code is named after the handler that answers it.
#pragma once

namespace preferencesui {

constexpr int kId = 21000;
constexpr int kShowPreferences = 21100;
constexpr int kSetPreferencesUI = 21101;
constexpr int kSavePreferences = 21102;
constexpr int kGetPreferencesUI = 21103;
constexpr int kShowReopenAlert = 21104;
constexpr int kOpenLogFile = 21105;

}  // namespace preferencesui
