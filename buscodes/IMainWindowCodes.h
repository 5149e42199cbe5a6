// Receiver 22000, IMainWindow (interfaces/IMainWindow.h): the main window's
// menus, title and quit. Each code is named after the handler that answers it.
#pragma once

namespace mainwindow {

constexpr int kId = 22000;
constexpr int kUpdateRecentProjectsMenu = 22100;
constexpr int kSetWindowTitle = 22101;
constexpr int kQuitApplication = 22102;
constexpr int kEndCheckUnsavedChanges = 22103;
constexpr int kNoOperation = 22104;
constexpr int kSetPageNameLabel = 22105;
constexpr int kEnablePagesMenu = 22106;
constexpr int kShowProjectChanges = 22107;

}  // namespace mainwindow
