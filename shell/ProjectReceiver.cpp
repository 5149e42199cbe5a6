/*
 * Receive picks out the project codes that open, save or export. It runs them through ProjectWork
 * under a wait cursor and returns only when they have ended. Every other code, and every call made
 * off the GUI thread or outside a GUI application, goes straight to ProjectController::Receive.
 */
#include "ProjectReceiver.h"

#include "DispatcherManager.h"
#include "buscodes/ProjectControllerCodes.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>

namespace {

// What takes seconds for a large project: what it inflates, checks and
// writes, not what the model holds.
bool TakesAWhile(int methodCode, ProjectWork::Kind& kind) {
  // Open and template open share the Open kind, and all three exports share the Export kind.
  switch (methodCode) {
    case project::kOpenProjectData:
    case project::kOpenTemplateProjectData:
      kind = ProjectWork::Kind::Open;
      return true;
    case project::kSaveProjectData:
      kind = ProjectWork::Kind::Save;
      return true;
    case project::kExportProjectToFolder:
    case project::kExportProjectModular:
    case project::kExportProjectFlat:
      kind = ProjectWork::Kind::Export;
      return true;
    default:
      return false;
  }
}

}  // namespace

ProjectReceiver::ProjectReceiver(DispatcherManager* dispatcher, QWidget* window)
    : ProjectController(dispatcher), m_work(window) {}

void ProjectReceiver::Receive(int methodCode, std::string& payload) {
  QCoreApplication* app = QGuiApplication::instance();
  // When the code is not slow, this default kind is never used.
  ProjectWork::Kind kind = ProjectWork::Kind::Open;
  // A slow code still runs directly when there is no QGuiApplication or when the call comes from
  // another thread, so the cursor is never touched off the GUI thread.
  const bool slow = TakesAWhile(methodCode, kind) && qobject_cast<QGuiApplication*>(app) &&
                     QThread::currentThread() == app->thread();
  if (!slow) {
    ProjectController::Receive(methodCode, payload);
    return;
  }
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  // The caller's brief-reply setting is read here and applied again inside the work, so the
  // controller answers as it would when run directly.
  const bool brief = DispatcherManager::BriefReplyAsked();
  // The lambda captures methodCode and payload by reference. This is valid only because run
  // returns after the work ends, and the reply is written into payload.
  m_work.run(kind, [&] {
    DispatcherManager::BriefReplyScope scope(brief);
    ProjectController::Receive(methodCode, payload);
  });
  // The cursor is restored only after run returns.
  QGuiApplication::restoreOverrideCursor();
}
