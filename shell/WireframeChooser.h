// Receiver 29000, widget side: the wireframe chooser (not modal; one entry
// per wireframe, the project's own marked) and the file dialog that imports
// a wireframe.
//
// Without the chooser, showing it is logged and nothing else happens, as
// when the user closes it at once.
//
// Threads: GUI thread only.
#pragma once

#include "interfaces/IWireframeChooser.h"

#include <functional>
#include <string>

class QWidget;

class WireframeChooser : public IWireframeChooser {
 public:
  struct Views {
    // Shows the chooser (returns at once).
    std::function<void()> showChooser;
    // Adds or updates the entry of that file.
    std::function<void(const WireframeDescriptor& descriptor, const std::string& fileName)> addEntry;
    // Marks the entry of that file.
    std::function<void(const std::string& fileName)> selectEntry;
    // The file dialog: the chosen file, or "" when cancelled. Defaults to
    // the standard open-file dialog.
    std::function<std::string()> chooseFile;
  };

  WireframeChooser(DispatcherManager* dispatcher, QWidget* window, Views views);

  std::string ShowImportWireframeDialog(const std::string& params) override;
  void ShowWireframeChooserDialog(const std::string& userWireframesPath) override;
  void AddWireframeToChooser(const WireframeDescriptor& descriptor, const std::string& fileName) override;
  void SelectWireframeInChooser(const std::string& fileName) override;

  void setViews(Views views);

  // "Loomstead Pro Wireframe (*.wvw)"
  static const char* FileFilter();

 private:
  QWidget* m_window;
  Views m_views;
};
