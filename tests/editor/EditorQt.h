// The one QApplication of the editor's test program, shared by its files.
#pragma once

#include <QApplication>

inline QApplication* EditorApp() {
  static int argc = 1;
  static char name[] = "test_editor_webkit";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return app;
}
