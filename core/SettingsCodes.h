// Method codes and values of the logger receiver (19000) and the preferences
// receiver (20000), and the file-system codes both of them send.
#pragma once

namespace logger {

constexpr int kId = 19000;
constexpr int kSetLogLevel = 19100;
constexpr int kGetLogLevel = 19101;
constexpr int kLogDebug = 19102;
constexpr int kLogInfo = 19103;
constexpr int kLogWarn = 19104;
constexpr int kLogError = 19105;
constexpr int kLogFatal = 19106;

// Log levels: a kind of line is written when the level is above its
// threshold (fatal above None, error above Fatal, ..., debug above Info).
constexpr int kLevelNone = 19200;
constexpr int kLevelFatal = 19201;
constexpr int kLevelError = 19202;
constexpr int kLevelWarning = 19203;
constexpr int kLevelInfo = 19204;
constexpr int kLevelDebug = 19205;

}  // namespace logger

namespace prefs {

constexpr int kId = 20000;
constexpr int kInitSettings = 20100;
constexpr int kSetLogLevelPreference = 20101;
constexpr int kGetLogLevelPreference = 20102;
constexpr int kAddRecentProject = 20103;
constexpr int kGetRecentProjects = 20104;
constexpr int kRemoveRecentProject = 20105;
constexpr int kGetRecentProject = 20106;
constexpr int kSetQvaultServerInfo = 20107;
constexpr int kGetQvaultServerInfo = 20108;
constexpr int kSetQvaultLastUserInfo = 20109;
constexpr int kGetQvaultLastUserInfo = 20110;
constexpr int kSetRememberQvaultLastUserInfo = 20111;
constexpr int kGetRememberQvaultLastUserInfo = 20112;
constexpr int kSetShowPublishSaveAlert = 20113;
constexpr int kGetShowPublishSaveAlert = 20114;
constexpr int kGetDontShowAlert = 20115;
constexpr int kSetDontShowAlert = 20116;
constexpr int kGetWindowInfo = 20117;
constexpr int kSetWindowInfo = 20118;
constexpr int kSetLastGridConfig = 20120;
constexpr int kGetLastGridConfig = 20121;
constexpr int kSetShowGetStarted = 20122;
constexpr int kGetShowGetStarted = 20123;

}  // namespace prefs

namespace filesystem_codes {

constexpr int kId = 13000;
constexpr int kPathTo = 13102;
constexpr int kCreateDirectory = 13109;

}  // namespace filesystem_codes
