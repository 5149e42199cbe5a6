// Receiver 28000, IOpenProject (interfaces/IOpenProject.h): opening a project
// file, a recent project or the quick-start template. Each code is named after
// the handler that answers it.
#pragma once

namespace openproject {

constexpr int kId = 28000;
constexpr int kCheckUnsavedChanges = 28100;
constexpr int kCheckRecentProject = 28101;
constexpr int kCheckUnsavedChangesForFile = 28102;
constexpr int kOpenProjectApply = 28103;
constexpr int kOpenRecentProject = 28104;
constexpr int kOpenProjectFile = 28105;
constexpr int kShowOpenProjectDialog = 28106;
constexpr int kOpenQuickStartTemplate = 28107;

}  // namespace openproject
