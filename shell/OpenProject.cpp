/*
 * Shows the open-file dialog for a project, starting in the documents folder, and answers on the
 * bus. A chosen path goes to the open-project receiver's apply call, and a cancelled dialog clears
 * the application's current action.
 */
#include "OpenProject.h"

#include "BusCall.h"
#include "FileDialog.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "SaveActions.h"
#include "buscodes/AppControllerCodes.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/IOpenProjectCodes.h"


OpenProject::OpenProject(DispatcherManager* dispatcher, QWidget* window) : IOpenProject(dispatcher), m_window(window) {}

OpenProject::~OpenProject() = default;

std::string OpenProject::ChooseProjectFile(const std::string&) {
  DispatcherManager* d = Dispatcher();
  const std::string folder = WellKnownPath(d, filesystem::kDocumentsFolder);
  // Project files first, the older extension second.
  const QString filters =
      SaveActions::ProjectFilter("*.wvxp") + QStringLiteral(";;") + SaveActions::ProjectFilter("*.wvx");
  const QString chosen =
      FileDialog::OpenFile(d, m_window, QStringLiteral("Open Project"), QString::fromStdString(folder), filters);
  // An empty result is the cancelled dialog.
  if (chosen.isEmpty()) {
    BusCall(d, app::kId, app::kClearCurrentAction);
  } else {
    Json::Value params(Json::objectValue);
    params["path"] = chosen.toUtf8().toStdString();
    BusCall(d, openproject::kId, openproject::kOpenProjectApply, params);
  }
  // The reply is always empty because the outcome is sent as a separate bus call above.
  return std::string();
}
