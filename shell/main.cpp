// Loomstead Pro: one instance per user. A second start hands its first
// argument (or "only_activate") to the running instance and ends.
#include "GuiMessageBox.h"
#include "Loomstead.h"
#include "QSingleApplication.h"
#include "platform/Paths.h"

#include <QTextCodec>

int main(int argc, char** argv) {
  QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
  QSingleApplication app(argc, argv, QStringLiteral("MarrowbySoftwareLoomsteadPro2013"));

  if (app.isRunning()) {
    const bool sent = app.sendMessage(QSingleApplication::handOverMessage(QCoreApplication::arguments()));
    // A running instance that cannot be reached is an error: this start
    // must not run beside it.
    return sent ? 0 : 1;
  }

  // The editor page and its scripts run from the working folder, so it
  // must be ours alone.
  std::string error;
  if (!platform::EnsureWorkingFolder(&error)) {
    guibox::ShowStartupError(
        QStringLiteral("Loomstead Pro cannot use its working folder %1:\n%2")
            .arg(QString::fromStdString(platform::WorkingFolder()), QString::fromStdString(error)));
    return 1;
  }

  int exitCode = 0;
  {
    Loomstead window(QCoreApplication::arguments());
    QObject::connect(&app, &QSingleApplication::messageAvailable, &window, &Loomstead::receiveApplicationMessage);
    window.show();
    exitCode = app.exec();
  }
  return exitCode;
}
