// The smallest start of a page in QtWebKit: a view of the page at path,
// shown until it has loaded. Header only and Qt only, so that the separate
// anchor program (BareWebView) links nothing of the program's.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QUrl>
#include <QtWebKitWidgets/QWebView>

#include <unistd.h>

namespace bareview {

// Exits the process with 0 once the page has loaded (the start is measured,
// not the shutdown); returns 3 when it did not within limitMs.
inline int ShowUntilLoaded(int argc, char** argv, const QString& path, int limitMs) {
  QApplication app(argc, argv);
  QWebView view;
  bool finished = false;
  QObject::connect(&view, &QWebView::loadFinished, [&finished](bool) { finished = true; });
  view.resize(1400, 900);
  view.show();
  view.load(QUrl::fromLocalFile(path));
  QElapsedTimer clock;
  clock.start();
  while (!finished && clock.elapsed() < limitMs)
    app.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
  if (finished) _exit(0);
  return 3;
}

}  // namespace bareview
