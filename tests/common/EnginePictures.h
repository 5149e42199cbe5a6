// What the program's web engine (QtWebKit) makes of picture files: the
// natural size an <img> of each gets. The images are no part of a document,
// so the engine loads each file and reads its size from the header, and
// decodes no pixels: a file that claims 20,000 x 20,000 costs nothing here.
// Link Qt5::WebKitWidgets.
#pragma once

#include "EventWait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSize>
#include <QThread>
#include <QUrl>
#include <QWebFrame>
#include <QWebPage>

#include <string>
#include <vector>

namespace enginetest {

// The natural size of each file, in order: 0 x 0 where the engine shows
// nothing (the <img> fails), an invalid QSize where the load did not end
// within about a minute.
inline std::vector<QSize> NaturalSizes(const std::vector<std::string>& paths) {
  static int argc = 1;
  static char name[] = "engine_pictures";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
  QWebPage page;
  QWebFrame* frame = page.mainFrame();
  frame->setHtml(QStringLiteral("<html><body></body></html>"), QUrl(QStringLiteral("file:///")));
  frame->evaluateJavaScript(QStringLiteral(
      "window.sizes = []; window.pending = 0;"
      "window.measure = function (at, url) { var i = new Image(); window.pending++;"
      "  var done = function (w, h) { window.sizes[at] = w + ' ' + h; window.pending--; };"
      "  i.onload = function () { done(i.naturalWidth, i.naturalHeight); };"
      "  i.onerror = function () { done(0, 0); }; i.src = url; };"));
  std::vector<QSize> sizes(paths.size());
  // A few hundred at a time, so the loader's queue stays short.
  for (size_t first = 0; first < paths.size(); first += 200) {
    const size_t end = std::min(paths.size(), first + 200);
    for (size_t i = first; i < end; ++i) {
      const QString url = QUrl::fromLocalFile(QString::fromStdString(paths[i])).toString(QUrl::FullyEncoded);
      frame->evaluateJavaScript(QStringLiteral("measure(%1, '%2')").arg(i).arg(url));
    }
    QElapsedTimer clock;
    clock.start();
    while (frame->evaluateJavaScript(QStringLiteral("window.pending")).toInt() > 0 &&
           clock.elapsed() < testwait::kEventWaitMs) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(2);
    }
    for (size_t i = first; i < end; ++i) {
      const QStringList size =
          frame->evaluateJavaScript(QStringLiteral("String(window.sizes[%1])").arg(i)).toString().split(' ');
      if (size.size() == 2) sizes[i] = QSize(size[0].toInt(), size[1].toInt());
    }
  }
  return sizes;
}

}  // namespace enginetest
