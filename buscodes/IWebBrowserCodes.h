// Receiver 14000, IWebBrowser (interfaces/IWebBrowser.h): the web view that
// shows the editor page. Each code is named after the handler that answers it.
#pragma once

namespace webbrowser {

constexpr int kId = 14000;
constexpr int kSendMessage = 14100;
constexpr int kLoadSnippets = 14101;
constexpr int kLoadEditor = 14102;
constexpr int kSendElementsCss = 14103;
constexpr int kUpdateLoading = 14104;
constexpr int kStopLoading = 14105;
constexpr int kReloadCurrentPage = 14106;
constexpr int kScaledPicture = 14107;

}  // namespace webbrowser
