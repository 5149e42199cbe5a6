/*
 * Makes one QApplication in a gtest global environment before the first test and deletes it after
 * the last. It forces the offscreen platform and 96 DPI unless the caller's environment already
 * sets them. ProcessEvents pumps events for a given time.
 */
#include "QtTestApp.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

QApplication* g_app = nullptr;

class QtAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_FONT_DPI", "96", 0);
    // Static because QApplication keeps references to argc and argv for its whole lifetime.
    static int argc = 1;
    static char name[] = "test_shell";
    static char* argv[] = {name, nullptr};
    g_app = new QApplication(argc, argv);
  }
  void TearDown() override {
    delete g_app;
    g_app = nullptr;
  }
};

::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

}  // namespace

QApplication* qttest::App() { return g_app; }

// Runs the loop at least once, even with ms 0.
void qttest::ProcessEvents(int ms) {
  QElapsedTimer clock;
  clock.start();
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  } while (clock.elapsed() < ms);
}
