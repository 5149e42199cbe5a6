// Receiver 27000: keeps the grid configuration for the next new project,
// asks whether unsaved changes must be saved first, and creates the new
// project (model, editor page files, window title).
#pragma once

#include "MessageReceiver.h"

#include <json/value.h>

#include <mutex>
#include <string>

// The unsaved-changes step that new project, open and quit share: with
// changes the save prompt asks (26103), otherwise the current action goes on
// (11110).
void CheckUnsavedChangesThenContinue(DispatcherManager* dispatcher);

// The step that open and save share once the project has a file (params
// {"path"}): the file joins the recent projects, and the recent-projects
// menu and the window title show it.
void ShowProjectFile(DispatcherManager* dispatcher, const Json::Value& params);

// The step that open and revert share once the model is in place: the
// wireframe's files are restored into the working folder (29108), which may
// change the model's style sheet paths; answers the model text then in force,
// without its pages.
std::string RestoreProjectWireframe(DispatcherManager* dispatcher);

class NewProjectController : public MessageReceiver {
 public:
  explicit NewProjectController(DispatcherManager* dispatcher);
  ~NewProjectController() override;

  virtual std::string CheckUnsavedChanges(const std::string& params);

 private:
  std::string CreateNewProject(const std::string& params);
  std::string SetNewProjectConfig(const std::string& params);

  std::mutex m_mutex;  // guards m_nextConfig
  std::string m_nextConfig;
};
