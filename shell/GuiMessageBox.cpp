/*
 * Routes the platform message box through Qt. Hook writes to stderr when there is no application
 * or the platform is headless. On the GUI thread it shows a QMessageBox directly; from any other
 * thread it uses a blocking queued call, but only while g_loopRunning says the event loop runs. On
 * stderr a Yes/No question is answered No and any other box Ok.
 */
#include "GuiMessageBox.h"

#include "platform/MessageBox.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <cstdio>

namespace guibox {
namespace {

// Written by SetEventLoopRunning on the GUI thread and read by other threads, hence atomic.
std::atomic<bool> g_loopRunning{false};

platform::MessageBoxAnswer ShowOnGuiThread(const QString& title, const QString& text, platform::MessageBoxIcon icon,
                                           platform::MessageBoxButtons buttons) {
  // Any icon not matched below, including Information, shows as Information.
  QMessageBox::Icon qtIcon = QMessageBox::Information;
  switch (icon) {
    case platform::MessageBoxIcon::Warning:
      qtIcon = QMessageBox::Warning;
      break;
    case platform::MessageBoxIcon::Error:
      qtIcon = QMessageBox::Critical;
      break;
    case platform::MessageBoxIcon::Question:
      qtIcon = QMessageBox::Question;
      break;
    default:
      break;
  }
  const bool question = buttons == platform::MessageBoxButtons::YesNo;
  // The box's parent is the active window, which may be null.
  QMessageBox box(qtIcon, title, text, question ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok,
                  QApplication::activeWindow());
  const int answer = box.exec();
  // An Ok box answers Ok however it was closed.
  if (!question) return platform::MessageBoxAnswer::Ok;
  // Closing a Yes/No box in any way other than Yes counts as No.
  return answer == QMessageBox::Yes ? platform::MessageBoxAnswer::Yes : platform::MessageBoxAnswer::No;
}

platform::MessageBoxAnswer ToStderr(const std::string& title, const std::string& text,
                                    platform::MessageBoxButtons buttons) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  return buttons == platform::MessageBoxButtons::YesNo ? platform::MessageBoxAnswer::No
                                                       : platform::MessageBoxAnswer::Ok;
}

platform::MessageBoxAnswer Hook(const std::string& title, const std::string& text, platform::MessageBoxIcon icon,
                                platform::MessageBoxButtons buttons) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || IsHeadless()) return ToStderr(title, text, buttons);
  const QString qTitle = QString::fromUtf8(title.c_str());
  const QString qText = QString::fromUtf8(text.c_str());
  if (QThread::currentThread() == app->thread()) return ShowOnGuiThread(qTitle, qText, icon, buttons);
  // Another thread may wait for the GUI thread only while its loop runs;
  // afterwards nobody would ever answer.
  if (!g_loopRunning.load()) return ToStderr(title, text, buttons);
  platform::MessageBoxAnswer answer = platform::MessageBoxAnswer::Ok;
  // Capturing answer by reference works because a blocking queued call returns only after the
  // lambda has run on the GUI thread.
  const bool invoked = QMetaObject::invokeMethod(
      app, [&] { answer = ShowOnGuiThread(qTitle, qText, icon, buttons); }, Qt::BlockingQueuedConnection);
  // If the call could not be queued, the text goes to stderr.
  return invoked ? answer : ToStderr(title, text, buttons);
}

}  // namespace

void Install() { platform::SetMessageBoxHook(Hook); }

// An empty hook puts the platform back on its stderr default.
void Uninstall() { platform::SetMessageBoxHook(platform::MessageBoxHook()); }

void SetEventLoopRunning(bool running) { g_loopRunning.store(running); }

bool IsHeadless() {
  const QString name = QGuiApplication::platformName();
  // The Qt platform plugins that have no visible screen.
  return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

void ShowStartupError(const QString& text) {
  if (!QCoreApplication::instance() || IsHeadless()) {
    // Headless or before QApplication exists, the error goes to stderr with the program's name as
    // its prefix.
    std::fprintf(stderr, "Loomstead Pro: %s\n", text.toUtf8().constData());
    return;
  }
  QMessageBox::critical(nullptr, QStringLiteral("Loomstead Pro"), text);
}

}  // namespace guibox
