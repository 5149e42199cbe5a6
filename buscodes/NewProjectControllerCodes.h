// Receiver 27000, NewProjectController (core/NewProjectController.h): starting
// a new project. Each code is named after the handler that answers it.
#pragma once

namespace newproject {

constexpr int kId = 27000;
constexpr int kCheckUnsavedChanges = 27100;
constexpr int kCreateNewProject = 27101;
constexpr int kSetNewProjectConfig = 27102;

}  // namespace newproject
