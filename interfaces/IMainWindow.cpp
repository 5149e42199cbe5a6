#include "IMainWindow.h"

#include "BusCall.h"
#include "JsonAccess.h"
#include "JsonText.h"
#include "ProjectCodes.h"

IMainWindow::IMainWindow(DispatcherManager* dispatcher) : MessageReceiver(dispatcher) {
  Register(peer::kUpdateRecentProjectsMenu, &IMainWindow::UpdateRecentProjectsMenu);
  Register(peer::kSetWindowTitle, &IMainWindow::SetWindowTitle);
  Register(peer::kQuitApplication, &IMainWindow::QuitApplication);
  Register(peer::kEndCheckUnsavedChanges, &IMainWindow::EndCheckUnsavedChanges);
  Register(peer::kNoOperation, &IMainWindow::NoOperation);
  Register(peer::kSetPageNameLabel, &IMainWindow::SetPageNameLabel);
  Register(peer::kEnablePagesMenu, &IMainWindow::EnablePagesMenu);
}

IMainWindow::~IMainWindow() = default;

std::string IMainWindow::UpdateRecentProjectsMenu(const std::string&) {
  ClearRecentProjectItems();
  const Json::Value recent = ParseJson(BusCall(Dispatcher(), peer::kPreferencesId, peer::kGetRecentProjects));
  for (const Json::Value& entry : json::GetArray(recent, "recent_projects")) {
    Json::Value path(Json::objectValue);
    path["path"] = json::GetString(entry, "path");
    Json::Value exists = ParseJson(BusCall(Dispatcher(), peer::kFileSystemId, peer::kFileExists, path));
    const int id = json::GetInt(entry, "id", -1);
    if (json::GetBool(exists, "exists")) {
      AddRecentProjectItem(id, json::GetString(entry, "filename"));
    } else {
      // A project whose file is gone leaves the list.
      if (!exists.isObject()) exists = Json::Value(Json::objectValue);
      exists["exists"] = false;
      exists["id"] = id;
      BusCall(Dispatcher(), peer::kPreferencesId, peer::kRemoveRecentProject, exists);
    }
  }
  return "{}";
}

std::string IMainWindow::SetWindowTitle(const std::string& params) {
  SetWindowTitleText("Loomstead Pro - " + json::GetString(ParseJson(params), "title"));
  return "{}";
}
