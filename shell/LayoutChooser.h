// Receiver 25000, widget side: the layout chooser dialog (run modally, one
// row per layout) and the file dialog that imports a layout.
//
// Without the chooser dialog, showing it is logged and ends as a cancelled
// chooser would (nothing applied); rows are then not shown anywhere.
//
// Threads: GUI thread only.
#pragma once

#include "interfaces/ILayoutChooser.h"

#include <functional>
#include <string>

class QWidget;

class LayoutChooser : public ILayoutChooser {
 public:
  struct Views {
    // Runs the chooser modally.
    std::function<void()> runChooser;
    // The chooser's addLayoutRow(fileName, descriptor).
    std::function<void(const std::string& fileName, const LayoutDescriptor& descriptor)> addLayoutRow;
    // The file dialog: the chosen file, or "" when cancelled. Defaults to
    // the standard open-file dialog.
    std::function<std::string()> chooseFile;
  };

  LayoutChooser(DispatcherManager* dispatcher, QWidget* window, Views views);

  std::string ShowImportLayoutDialog(const std::string& params) override;
  void ShowLayoutChooserDialog(const std::string& userLayoutsPath) override;
  void AddLayoutToChooser(const std::string& fileName, const LayoutDescriptor& descriptor) override;

  void setViews(Views views);

  // "Loomstead Pro Layout (*.wvt)"
  static const char* FileFilter();

 private:
  QWidget* m_window;
  Views m_views;
};
