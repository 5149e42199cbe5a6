// Receiver 10000 as the window runs it: the project controller, with a busy
// cursor while a project file is opened or saved. Both run on the GUI thread
// and take seconds for a large project; the window cannot repaint meanwhile,
// so the cursor is the sign that the program is working.
//
// Threads: as ProjectController; the cursor is only touched on the GUI thread.
#pragma once

#include "core/ProjectController.h"

class ProjectReceiver : public ProjectController {
 public:
  using ProjectController::ProjectController;

  void Receive(int methodCode, std::string& payload) override;
};
