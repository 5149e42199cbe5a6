#include "DesktopOpen.h"

#include "ErrorText.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <mutex>

namespace platform {
namespace {

std::mutex g_mutex;
DesktopLauncher g_launcher;

// What an exit code of xdg-open means, as its manual page lists them.
std::string XdgOpenFailure(int exitCode) {
  switch (exitCode) {
    case 1:
      return "The desktop's opener (xdg-open) did not understand the request.";
    case 2:
      return "It does not exist.";
    case 3:
      return "No program is set up on this desktop to open it.";
    case 4:
      return "The program that should open it reported an error.";
    default:
      return "The desktop's opener (xdg-open) ended with code " + std::to_string(exitCode) + ".";
  }
}

bool OnGuiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// Starts xdg-open and watches it: a failure after the start goes to
// lateFailure. The process object is deleted when xdg-open ends and is never
// killed (quitting the program leaves a browser that xdg-open started alone).
bool WatchedXdgOpen(const std::string& encodedUrl, const LateFailure& lateFailure) {
  auto* process = new QProcess;
  // Nothing of the opened program's output comes back here: a pipe would
  // break under it once this program has ended.
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  QObject::connect(
      process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished),
      [process, lateFailure](int exitCode, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status == QProcess::NormalExit && exitCode == 0) return;
        if (!lateFailure) return;
        const std::string reason = status == QProcess::NormalExit
                                       ? XdgOpenFailure(exitCode)
                                       : std::string("The desktop's opener (xdg-open) stopped unexpectedly.");
        // Told from the event loop, not from inside the
        // process object's signal: the report may show a
        // modal box.
        QTimer::singleShot(0, QCoreApplication::instance(), [lateFailure, reason] { lateFailure(reason); });
      });
  process->start(QStringLiteral("xdg-open"), {QString::fromStdString(encodedUrl)});
  if (!process->waitForStarted()) {
    delete process;
    return false;
  }
  return true;
}

bool DefaultOpenUrl(const std::string& encodedUrl) {
  return QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(encodedUrl)});
}

// Hands the address to the installed launcher, or to xdg-open: watched on
// the GUI thread, started detached elsewhere.
bool OpenEncoded(const std::string& encodedUrl, const LateFailure& lateFailure) {
  std::function<bool(const std::string&)> installed;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    installed = g_launcher.openUrl;
  }
  if (installed) return installed(encodedUrl);
  if (OnGuiThread()) return WatchedXdgOpen(encodedUrl, lateFailure);
  return DefaultOpenUrl(encodedUrl);
}

bool DefaultStartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  QStringList args;
  for (const std::string& a : arguments) args << QString::fromStdString(a);
  return QProcess::startDetached(QString::fromStdString(program), args);
}

DesktopLauncher Current() {
  std::lock_guard<std::mutex> lock(g_mutex);
  DesktopLauncher launcher = g_launcher;
  if (!launcher.startProgram) launcher.startProgram = DefaultStartProgram;
  return launcher;
}

}  // namespace

void SetDesktopLauncher(DesktopLauncher launcher) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_launcher = std::move(launcher);
}

bool IsAllowedWebAddress(const std::string& url) {
  const QUrl parsed(QString::fromStdString(url), QUrl::TolerantMode);
  if (!parsed.isValid()) return false;
  const QString scheme = parsed.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !parsed.host().isEmpty();
  return scheme == QLatin1String("mailto") && !parsed.path().isEmpty();
}

bool OpenLocalFile(const std::string& path, std::string* error, LateFailure lateFailure) {
  const QString local = QString::fromStdString(path);
  if (local.isEmpty() || !QFileInfo::exists(local)) {
    SetError(error, "No such file: " + path);
    return false;
  }
  const QUrl url = QUrl::fromLocalFile(QFileInfo(local).absoluteFilePath());
  if (!OpenEncoded(url.toEncoded().toStdString(), lateFailure)) {
    SetError(error, "The desktop could not open " + path + ": its opener (xdg-open) could not be started.");
    return false;
  }
  return true;
}

bool OpenWebAddress(const std::string& url, std::string* error, LateFailure lateFailure) {
  if (!IsAllowedWebAddress(url)) {
    SetError(error, "Refused to open an address that is not http, https or mailto: " + url);
    return false;
  }
  const QUrl parsed(QString::fromStdString(url), QUrl::TolerantMode);
  if (!OpenEncoded(parsed.toEncoded().toStdString(), lateFailure)) {
    SetError(error, "The desktop could not open " + url + ": its opener (xdg-open) could not be started.");
    return false;
  }
  return true;
}

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments, std::string* error) {
  const QFileInfo info(QString::fromStdString(program));
  if (!info.isAbsolute() || !info.isFile() || !info.isExecutable()) {
    SetError(error, "Not an executable program: " + program);
    return false;
  }
  if (!Current().startProgram(program, arguments)) {
    SetError(error, "Could not start " + program);
    return false;
  }
  return true;
}

}  // namespace platform
