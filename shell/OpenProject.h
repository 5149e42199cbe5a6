// Receiver 28000, widget side: the open-file dialog of File > Open.
//
// Threads: GUI thread only.
#pragma once

#include "interfaces/IOpenProject.h"

class QWidget;

class OpenProject : public IOpenProject {
 public:
  OpenProject(DispatcherManager* dispatcher, QWidget* window);
  ~OpenProject() override;

  std::string ChooseProjectFile(const std::string& params) override;

 private:
  QWidget* m_window;
};
