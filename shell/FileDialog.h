// The program's file and folder dialogs (open and save a project, the
// export folder, importing a layout or a wireframe, the editor's image
// field). Qt's dialog is laid out by Qt for a 96-DPI screen and opens
// cramped on a denser one; these open at a size laid out for 96 DPI and
// scaled with the screen, or at the size the user last gave one of them.
// That size is kept in the settings store's window records, beside the main
// window's, in 96-DPI pixels so that it suits every screen. A name typed
// with double quotes is the name chosen (TypedNameFileDialog).
//
// Threads: GUI thread only.
#pragma once

#include <QSize>
#include <QString>

class DispatcherManager;
class QFileDialog;
class QWidget;

class FileDialog {
 public:
  // The window record of the file dialogs (the main window's is 0).
  static constexpr int kWindowId = 1;
  // The size a file dialog first opens at, in 96-DPI pixels: room for the
  // places beside the list, "Look in" and the list's four columns.
  static QSize DesignedSize() { return QSize(820, 520); }

  // Runs dialog modally at the remembered size and remembers the size it
  // had when it closed; returns what exec() returned.
  static int Exec(DispatcherManager* dispatcher, QFileDialog& dialog);

  // An existing file, as QFileDialog::getOpenFileName; "" when cancelled.
  static QString OpenFile(DispatcherManager* dispatcher, QWidget* parent, const QString& caption,
                          const QString& start, const QString& filters);

  // An existing folder, as QFileDialog::getExistingDirectory; "" when
  // cancelled.
  static QString Folder(DispatcherManager* dispatcher, QWidget* parent, const QString& caption,
                        const QString& start);
};
