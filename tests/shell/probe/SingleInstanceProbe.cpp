// Test helper: one start of a single-instance program.
//   probe <key> [text]
// A first instance prints "FIRST", then one line "MSG <hex of the UTF-8
// text>" per text it receives, and ends after PROBE_MESSAGES texts (default
// 1) or 20 seconds. A later start prints "SENT" or "NOTSENT" and ends with 0
// or 3.
#include "QSingleApplication.h"

#include <QTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  QSingleApplication app(argc, argv, QString::fromUtf8(argv[1]));
  if (app.isRunning()) {
    // The program's own hand-over, with the key taken out of the list.
    QStringList args = QCoreApplication::arguments();
    args.removeAt(1);
    const bool sent = app.sendMessage(QSingleApplication::handOverMessage(args));
    std::printf(sent ? "SENT\n" : "NOTSENT\n");
    std::fflush(stdout);
    return sent ? 0 : 3;
  }

  const char* wanted = std::getenv("PROBE_MESSAGES");
  int left = wanted ? std::atoi(wanted) : 1;
  QObject::connect(&app, &QSingleApplication::messageAvailable, [&](const QString& text) {
    std::printf("MSG %s\n", text.toUtf8().toHex().constData());
    std::fflush(stdout);
    if (--left <= 0) app.quit();
  });
  // Gone by itself should a test lose it; longer than any wait of a test.
  QTimer::singleShot(120000, &app, [&] { app.exit(4); });
  std::printf("FIRST\n");
  std::fflush(stdout);
  return app.exec();
}
