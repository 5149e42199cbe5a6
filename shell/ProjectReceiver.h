// Receiver 10000 as the window runs it: the project controller, whose open,
// save and export run on a thread of their own (ProjectWork) while the
// window goes on painting and answering, with a busy cursor and, after a
// moment, their progress. The caller still gets the answer synchronously.
//
// Threads: as ProjectController. Receive() on the GUI thread hands those
// operations to the work's thread and serves events until they end; the
// cursor is only touched on the GUI thread.
#pragma once

#include "ProjectWork.h"
#include "core/ProjectController.h"

class QWidget;

class ProjectReceiver : public ProjectController {
 public:
  // window: the parent of the progress dialog (may be null).
  explicit ProjectReceiver(DispatcherManager* dispatcher, QWidget* window = nullptr);

  void Receive(int methodCode, std::string& payload) override;

  ProjectWork& work() { return m_work; }

 private:
  ProjectWork m_work;
};
