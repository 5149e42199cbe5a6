/*
 * Hands the export's two bus requests to the dialog's functions in m_views, and logs an error when
 * a function is empty.
 */
#include "Export.h"

#include "BusCall.h"
#include "buscodes/AppControllerCodes.h"

Export::Export(DispatcherManager* dispatcher, Views views) : IExport(dispatcher), m_views(std::move(views)) {}

void Export::OpenExportDialog() {
  if (!m_views.selectExportFolder) {
    ReportError("The export dialog is not available: the export is cancelled");
    // Clearing the current action, as a cancelled choice would, keeps the export from waiting on a
    // choice that is never asked for.
    BusCall(Dispatcher(), app::kId, app::kClearCurrentAction);
    return;
  }
  m_views.selectExportFolder();
}

void Export::SetExportedFolder(const std::string& folder, const std::vector<std::string>& outside,
                               const std::vector<std::string>& missing) {
  if (!m_views.showExportResult) {
    ReportError("The export dialog is not available to show " + folder);
    return;
  }
  m_views.showExportResult(folder, outside, missing);
}
