#include "ProjectReceiver.h"

#include "buscodes/ProjectControllerCodes.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>

namespace {

bool TakesAWhile(int methodCode) {
  return methodCode == project::kSaveProjectData || methodCode == project::kOpenProjectData ||
         methodCode == project::kOpenTemplateProjectData;
}

}  // namespace

void ProjectReceiver::Receive(int methodCode, std::string& payload) {
  QCoreApplication* app = QGuiApplication::instance();
  const bool busy = TakesAWhile(methodCode) && qobject_cast<QGuiApplication*>(app) &&
                    QThread::currentThread() == app->thread();
  if (busy) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  ProjectController::Receive(methodCode, payload);
  if (busy) QGuiApplication::restoreOverrideCursor();
}
