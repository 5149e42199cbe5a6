/*
 * Binds the main window's bus handlers and implements the two that need no widget logic of their
 * own: refreshing the recent-projects menu and setting the window title. UpdateRecentProjectsMenu
 * rebuilds the menu from the preferences receiver's list. It asks the file-system receiver whether
 * each file still exists, and asks preferences to drop each entry whose file is gone. The widget
 * calls are pure virtual and left to the shell's subclass.
 */
#include "IMainWindow.h"

#include "BusCall.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/IMainWindowCodes.h"
#include "buscodes/PreferencesControllerCodes.h"

IMainWindow::IMainWindow(DispatcherManager* dispatcher) : MessageReceiver(dispatcher) {
  Register(mainwindow::kUpdateRecentProjectsMenu, &IMainWindow::UpdateRecentProjectsMenu);
  Register(mainwindow::kSetWindowTitle, &IMainWindow::SetWindowTitle);
  Register(mainwindow::kQuitApplication, &IMainWindow::QuitApplication);
  Register(mainwindow::kEndCheckUnsavedChanges, &IMainWindow::EndCheckUnsavedChanges);
  Register(mainwindow::kNoOperation, &IMainWindow::NoOperation);
  Register(mainwindow::kSetPageNameLabel, &IMainWindow::SetPageNameLabel);
  Register(mainwindow::kEnablePagesMenu, &IMainWindow::EnablePagesMenu);
  Register(mainwindow::kShowProjectChanges, &IMainWindow::ShowProjectChanges);
}

IMainWindow::~IMainWindow() = default;

std::string IMainWindow::UpdateRecentProjectsMenu(const std::string&) {
  // The menu is emptied first, so each call rebuilds it from the current list instead of adding to
  // what is shown.
  ClearRecentProjectItems();
  const Json::Value recent = ParseJson(BusCall(Dispatcher(), prefs::kId, prefs::kGetRecentProjects));
  for (const Json::Value& entry : json::GetArray(recent, "recent_projects")) {
    Json::Value path(Json::objectValue);
    path["path"] = json::GetString(entry, "path");
    Json::Value exists = ParseJson(BusCall(Dispatcher(), filesystem::kId, filesystem::kFileExists, path));
    const int id = json::GetInt(entry, "id", -1);
    if (json::GetBool(exists, "exists")) {
      AddRecentProjectItem(id, json::GetString(entry, "filename"));
    } else {
      // A project whose file is gone leaves the list.
      if (!exists.isObject()) exists = Json::Value(Json::objectValue);
      // A reply that is not an object was replaced just above, so the removal request always
      // carries "exists": false and the entry's id, or -1 when the entry had none.
      exists["exists"] = false;
      exists["id"] = id;
      BusCall(Dispatcher(), prefs::kId, prefs::kRemoveRecentProject, exists);
    }
  }
  return "{}";
}

std::string IMainWindow::SetWindowTitle(const std::string& params) {
  SetWindowTitleText("Loomstead Pro - " + json::GetString(ParseJson(params), "title"));
  return "{}";
}
