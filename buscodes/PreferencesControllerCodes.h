// Receiver 20000, PreferencesController (core/PreferencesController.h): the
// stored preferences (shared settings database). Each code is named after the
// handler that answers it.
#pragma once

namespace prefs {

// The receiver's own number; every handler code below lies in its 20100 range, as each receiver's
// file keeps its handlers at its id plus 100 and up.
constexpr int kId = 20000;
constexpr int kInitSettings = 20100;
constexpr int kSetLogLevelPreference = 20101;
constexpr int kGetLogLevelPreference = 20102;
constexpr int kAddRecentProject = 20103;
constexpr int kGetRecentProjects = 20104;
constexpr int kRemoveRecentProject = 20105;
constexpr int kGetRecentProject = 20106;
// Setters and getters come in pairs one apart, the Set first, for the Qvault entries and the
// publish save alert.
constexpr int kSetQvaultServerInfo = 20107;
constexpr int kGetQvaultServerInfo = 20108;
constexpr int kSetQvaultLastUserInfo = 20109;
constexpr int kGetQvaultLastUserInfo = 20110;
constexpr int kSetRememberQvaultLastUserInfo = 20111;
constexpr int kGetRememberQvaultLastUserInfo = 20112;
constexpr int kSetShowPublishSaveAlert = 20113;
constexpr int kGetShowPublishSaveAlert = 20114;
// Here the Get comes first, as in the window pair below, so a Set's code is never found by adding
// one to its Get's.
constexpr int kGetDontShowAlert = 20115;
constexpr int kSetDontShowAlert = 20116;
constexpr int kGetWindowInfo = 20117;
constexpr int kSetWindowInfo = 20118;
constexpr int kSetLastGridConfig = 20120;
constexpr int kGetLastGridConfig = 20121;
constexpr int kSetShowGetStarted = 20122;
constexpr int kGetShowGetStarted = 20123;

}  // namespace prefs
