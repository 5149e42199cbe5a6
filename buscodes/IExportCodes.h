// Receiver 24000, IExport (interfaces/IExport.h): exporting the project into a
// chosen folder. Each code is named after the handler that answers it.
#pragma once

namespace exportui {

constexpr int kId = 24000;
constexpr int kExportProjectData = 24100;
constexpr int kExportTargetExists = 24101;
constexpr int kShowExportDialog = 24102;
constexpr int kShowExportHelp = 24103;

}  // namespace exportui
