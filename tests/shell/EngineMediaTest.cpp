// The web engine's media framework is set up off the interface thread from
// the program's start. The engine set it up when the first editor document
// got its bridge, right after an open: on a fresh home the framework's
// plugin scanner ran meanwhile and the window answered nothing.
//
// The framework is set up once a process: each case runs in a process of
// its own (this test program again, running a DISABLED_ case), whose
// framework finds a registry to build and a plugin scanner that waits until
// the test lets it go.
#include "QtTestApp.h"
#include "ShellFixture.h"
#include "TestEnv.h"

#include "DispatcherManager.h"
#include "EngineMedia.h"
#include "FileSystem.h"
#include "WebBrowser.h"
#include "platform/Paths.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtWebKitWidgets/QWebView>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// The framework's own scanner, which the held one hands over to once let go.
const char* const kScanners[] = {"/usr/lib/x86_64-linux-gnu/gstreamer1.0/gstreamer-1.0/gst-plugin-scanner",
                                 "/usr/libexec/gstreamer-1.0/gst-plugin-scanner"};

// A plugin scanner that says it started, then waits for "release" in its
// folder (a minute at most, then it says it timed out) before the real one
// runs.
std::string HeldScanner(const std::string& folder) {
  std::string real;
  for (const char* scanner : kScanners)
    if (Exists(scanner)) real = scanner;
  const std::string path = folder + "/held-scanner.sh";
  testenv::WriteFile(path, "#!/bin/sh\n"
                           "touch '" + folder + "/started'\n"
                           "i=0\n"
                           "while [ ! -e '" + folder + "/release' ]; do\n"
                           "  i=$((i + 1))\n"
                           "  if [ \"$i\" -gt 1200 ]; then touch '" + folder + "/timedout'; break; fi\n"
                           "  sleep 0.05\n"
                           "done\n" +
                           (real.empty() ? std::string("exit 1\n") : "exec '" + real + "' \"$@\"\n"));
  QFile::setPermissions(QString::fromStdString(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner);
  return path;
}

// Runs the DISABLED_ case name in a process of its own with a registry to
// build and the held scanner; answers its output, and whether it passed.
bool InItsOwnProcess(const char* name, std::string& output) {
  const std::string folder = testenv::MakeTempDir("media");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  const QString scanner = QString::fromStdString(HeldScanner(folder));
  env.insert(QStringLiteral("GST_REGISTRY"), QString::fromStdString(folder + "/registry.bin"));
  env.insert(QStringLiteral("GST_REGISTRY_1_0"), QString::fromStdString(folder + "/registry.bin"));
  env.insert(QStringLiteral("GST_PLUGIN_SCANNER"), scanner);
  env.insert(QStringLiteral("GST_PLUGIN_SCANNER_1_0"), scanner);
  env.insert(QStringLiteral("LOOMSTEAD_MEDIA_FOLDER"), QString::fromStdString(folder));
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QStringLiteral("/proc/self/exe"),
              {QStringLiteral("--gtest_filter=EngineMedia.%1").arg(QLatin1String(name)),
               QStringLiteral("--gtest_also_run_disabled_tests")});
  // The case's own waits are bounded: three of them and the start.
  const bool ended = child.waitForFinished(4 * testwait::kEventWaitMs);
  if (!ended) child.kill(), child.waitForFinished();
  output = child.readAll().toStdString();
  return ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
         output.find("[  PASSED  ] 1 test") != std::string::npos;
}

// The receivers the browser receiver needs at its making.
struct Browser {
  Browser() {
    shelltest::MakeLibrary();
    platform::EnsureWorkingFolder();
    files = std::make_unique<FileSystem>(&bus);
    bus.Attach(13000, files.get());
    view.resize(800, 600);
    browser = std::make_unique<WebBrowser>(&bus, &view, new QLabel(&view));
  }
  ~Browser() {
    browser.reset();
    bus.Detach(13000);
  }
  DispatcherManager bus;
  std::unique_ptr<FileSystem> files;
  QWebView view;
  std::unique_ptr<WebBrowser> browser;
};

}  // namespace

TEST(EngineMedia, TheBrowsersMakingSetsTheFrameworkUpWhileTheInterfaceThreadGoesOn) {
  std::string output;
  EXPECT_TRUE(InItsOwnProcess("DISABLED_SetUpWhileTheScannerIsHeld", output)) << output;
}

TEST(EngineMedia, DISABLED_SetUpWhileTheScannerIsHeld) {
  const char* folderVar = std::getenv("LOOMSTEAD_MEDIA_FOLDER");
  ASSERT_NE(folderVar, nullptr) << "run by TheBrowsersMakingSetsTheFrameworkUpWhileTheInterfaceThreadGoesOn";
  const std::string folder = folderVar;
  ASSERT_FALSE(EngineMedia::isSetUp()) << "set up before the browser was made";
  Browser browser;
  // No editor document was loaded: the set-up began on its own, and the
  // browser's making came back while its scanner was held.
  ASSERT_TRUE(qttest::WaitFor([&] { return Exists(folder + "/started"); })) << "the set-up never began";
  EXPECT_FALSE(Exists(folder + "/timedout")) << "the interface thread waited for the scanner";
  EXPECT_FALSE(EngineMedia::isSetUp());
  testenv::WriteFile(folder + "/release", "");
  EXPECT_TRUE(qttest::WaitFor([] { return EngineMedia::isSetUp(); })) << "the set-up never ended";
}
