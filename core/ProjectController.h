// Receiver 10000: owns the project being edited (the current model, the copy
// saved last and the project file's path). It creates new projects from a
// grid configuration, opens and saves project files (zip archives holding
// one "project.json"), reverts to the saved state, answers whether there are
// unsaved changes and names the project. Everything else reads the project
// as the model JSON it returns. The project's pictures are files beside
// "project.json" (see ProjectImages.h); the model holds only their addresses.
//
// Threads: made and destroyed on the GUI thread. Handlers run on the GUI
// thread, and 10100/10111 also on transfer worker threads at the end of a
// publish. m_mutex guards the models and the path; it is never held across a
// dispatch (a nested dispatch may come back here on the same thread).
#pragma once

#include "MessageReceiver.h"
#include "ProjectModel.h"

#include <mutex>
#include <string>

class ProjectController : public MessageReceiver {
 public:
  explicit ProjectController(DispatcherManager* dispatcher);
  ~ProjectController() override;

  // Copies for readers outside the bus (the export).
  ProjectModel CurrentModel() const;
  std::string ProjectPath() const;

 private:
  std::string GetProjectData(const std::string& params);
  std::string SetProjectData(const std::string& params);
  std::string SaveProjectData(const std::string& params);
  std::string GetProjectChanges(const std::string& params);
  std::string GetProjectSavedState(const std::string& params);
  std::string RevertProjectData(const std::string& params);
  std::string NewProjectData(const std::string& params);
  std::string OpenProjectData(const std::string& params);
  std::string GetProjectName(const std::string& params);
  std::string OpenTemplateProjectData(const std::string& params);
  std::string AddProjectImage(const std::string& params);

  // Opens the file in "path"; on success the model and saved copy are the
  // file's and the path is the file's (or empty for a template). On failure
  // nothing changes and the result is "".
  std::string OpenFile(const std::string& params, bool asTemplate);

  // The pictures of the open project live in the editor's layout folder,
  // beside the page files the canvas is based on. Empty without a working
  // folder.
  std::string ImagesRoot();
  // Takes the unpacked project's pictures, and the pictures its pages hold
  // inline, into the layout folder; reports pictures the pages name that the
  // file lacks (they show as missing).
  void TakeInImages(const std::string& unpacked, ProjectModel& model, const std::string& path);
  // Puts the pictures the model's pages name into the staging folder.
  bool StageImages(const ProjectModel& model, const std::string& folder);

  mutable std::recursive_mutex m_mutex;
  ProjectModel m_current;
  ProjectModel m_saved;
  std::string m_path;
};
