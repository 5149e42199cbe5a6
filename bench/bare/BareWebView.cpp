// The anchor of the cold-start benchmark: the smallest program that shows a
// page in QtWebKit. It links Qt only, so its start is what any QtWebKit
// window costs. Usage: BareWebView <page.html>; exits 0 once the page has
// loaded, 3 when it did not within a minute.
#include <QApplication>
#include <QElapsedTimer>
#include <QUrl>
#include <QtWebKitWidgets/QWebView>

#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  QApplication app(argc, argv);
  QWebView view;
  bool finished = false;
  QObject::connect(&view, &QWebView::loadFinished, [&finished](bool) { finished = true; });
  view.resize(1400, 900);
  view.show();
  view.load(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
  QElapsedTimer clock;
  clock.start();
  while (!finished && clock.elapsed() < 60000)
    app.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
  // The start is measured, not the shutdown.
  if (finished) _exit(0);
  return 3;
}
