/*
 * Serves the layout receiver's dialog requests through a set of view callbacks: the chooser's run
 * and row functions when they are given, and a file dialog that defaults to the standard open-file
 * dialog. A chosen file goes back over the bus as an import call with its path.
 */
#include "LayoutChooser.h"

#include "BusCall.h"
#include "FileDialog.h"
#include "buscodes/ILayoutChooserCodes.h"

#include <QApplication>
#include <QWidget>

#include <json/value.h>

LayoutChooser::LayoutChooser(DispatcherManager* dispatcher, QWidget* window, Views views)
    : ILayoutChooser(dispatcher), m_window(window) {
  setViews(std::move(views));
}

const char* LayoutChooser::FileFilter() { return "Loomstead Pro Layout (*.wvt)"; }

void LayoutChooser::setViews(Views views) {
  m_views = std::move(views);
  // Only a missing chooseFile gets a default; runChooser and addLayoutRow stay empty when they are
  // not given.
  if (!m_views.chooseFile) {
    m_views.chooseFile = [this] {
      // The dialog sits over the active window, or over the main window when no window is active.
      QWidget* parent = QApplication::activeWindow();
      if (!parent) parent = m_window;
      return FileDialog::OpenFile(Dispatcher(), parent, QObject::tr("Import Layout"), QString(),
                                  QString::fromUtf8(FileFilter()))
          .toUtf8()
          .toStdString();
    };
  }
}

std::string LayoutChooser::ShowImportLayoutDialog(const std::string&) {
  const std::string file = m_views.chooseFile();
  // A cancelled dialog gives an empty reply and imports nothing.
  if (file.empty()) return std::string();
  Json::Value params(Json::objectValue);
  params["path"] = file;
  return BusCall(Dispatcher(), layoutchooser::kId, layoutchooser::kImportLayout, params);
}

void LayoutChooser::ShowLayoutChooserDialog(const std::string&) {
  if (!m_views.runChooser) {
    ReportError("The layout chooser is not available");
    return;
  }
  m_views.runChooser();
}

void LayoutChooser::AddLayoutToChooser(const std::string& fileName, const LayoutDescriptor& descriptor) {
  // Without an addLayoutRow view, the row is dropped without notice.
  if (m_views.addLayoutRow) m_views.addLayoutRow(fileName, descriptor);
}
