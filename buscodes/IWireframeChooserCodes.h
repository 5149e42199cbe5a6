// Receiver 29000, IWireframeChooser (interfaces/IWireframeChooser.h): the
// wireframe library. Each code is named after the handler that answers it.
#pragma once

namespace wireframechooser {

constexpr int kId = 29000;
constexpr int kLoadWireframeLibrary = 29100;
constexpr int kShowWireframeChooser = 29101;
constexpr int kOpenFile = 29102;
constexpr int kGetWireframes = 29103;
constexpr int kAddWireframe = 29104;
constexpr int kSelectWireframe = 29105;
constexpr int kImportWireframe = 29106;
constexpr int kShowImportWireframeDialog = 29107;
constexpr int kRestoreWireframe = 29108;

}  // namespace wireframechooser
