/*
 * Answers the chooser's bus calls through the Views callbacks, so the widget side can be swapped
 * out. An import runs the file dialog and, when a file is chosen, sends its path on as an import
 * call on the same bus, returning that call's reply. Empty add or select callbacks are skipped
 * silently; only a missing showChooser is reported.
 */
#include "WireframeChooser.h"

#include "BusCall.h"
#include "FileDialog.h"
#include "buscodes/IWireframeChooserCodes.h"

#include <QApplication>
#include <QWidget>

#include <json/value.h>

WireframeChooser::WireframeChooser(DispatcherManager* dispatcher, QWidget* window, Views views)
    : IWireframeChooser(dispatcher), m_window(window) {
  setViews(std::move(views));
}

const char* WireframeChooser::FileFilter() { return "Loomstead Pro Wireframe (*.wvw)"; }

void WireframeChooser::setViews(Views views) {
  m_views = std::move(views);
  // A missing chooseFile gets the standard dialog, parented to the active window or to the main
  // window when none is active. The callback captures this, so it must not outlive the object.
  if (!m_views.chooseFile) {
    m_views.chooseFile = [this] {
      QWidget* parent = QApplication::activeWindow();
      if (!parent) parent = m_window;
      return FileDialog::OpenFile(Dispatcher(), parent, QObject::tr("Import Wireframe"), QString(),
                                  QString::fromUtf8(FileFilter()))
          .toUtf8()
          .toStdString();
    };
  }
}

std::string WireframeChooser::ShowImportWireframeDialog(const std::string&) {
  const std::string file = m_views.chooseFile();
  // A cancelled dialog gives an empty reply, and no bus call is made.
  if (file.empty()) return std::string();
  Json::Value params(Json::objectValue);
  params["path"] = file;
  return BusCall(Dispatcher(), wireframechooser::kId, wireframechooser::kImportWireframe, params);
}

void WireframeChooser::ShowWireframeChooserDialog(const std::string&) {
  if (!m_views.showChooser) {
    ReportError("The wireframe chooser is not available");
    return;
  }
  m_views.showChooser();
}

void WireframeChooser::AddWireframeToChooser(const WireframeDescriptor& descriptor, const std::string& fileName) {
  if (m_views.addEntry) m_views.addEntry(descriptor, fileName);
}

void WireframeChooser::SelectWireframeInChooser(const std::string& fileName) {
  if (m_views.selectEntry) m_views.selectEntry(fileName);
}
