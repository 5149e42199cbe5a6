// Receiver 15000, IPreview (interfaces/IPreview.h): previewing the project in
// a browser. Each code is named after the handler that answers it.
#pragma once

namespace preview {

constexpr int kId = 15000;
constexpr int kLoadBrowserList = 15100;
constexpr int kRunPreviewInBrowser = 15101;

}  // namespace preview
