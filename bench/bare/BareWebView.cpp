// The anchor of the cold-start benchmark: the smallest program that shows a
// page in QtWebKit. It links Qt only, so its start is what any QtWebKit
// window costs. Usage: BareWebView <page.html>; exits 0 once the page has
// loaded, 3 when it did not within a minute.
//
// BareWebView --on-return <page.html>: the page anchor of
// bench/program-rows.sh. An empty view is shown and stays; the Return key
// loads the page, at the zoom the program's view takes (the logical DPI
// over 96), and sets the window's title to the page's file name. It runs
// until it is ended; the watcher reads the page's end from X damage as it
// reads the program's.
#include "BareView.h"

#include <QFileInfo>
#include <QKeyEvent>

namespace {

class LoadOnReturn : public QObject {
 public:
  LoadOnReturn(QWebView* view, QString path) : QObject(view), m_view(view), m_path(std::move(path)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Return) return false;
    m_view->window()->setWindowTitle(QFileInfo(m_path).fileName());
    m_view->setZoomFactor(m_view->window()->logicalDpiX() / 96.0);
    m_view->load(QUrl::fromLocalFile(m_path));
    return true;
  }

 private:
  QWebView* m_view;
  QString m_path;
};

int ShowOnReturn(int argc, char** argv, const QString& path) {
  QApplication app(argc, argv);
  QWebView view;
  view.setWindowTitle(QStringLiteral("bare view"));
  auto* filter = new LoadOnReturn(&view, path);
  view.installEventFilter(filter);
  view.resize(bareview::ViewSize());
  view.show();
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && QByteArray(argv[1]) == "--on-return") return ShowOnReturn(argc, argv, QString::fromLocal8Bit(argv[2]));
  if (argc != 2) return 1;
  return bareview::ShowUntilLoaded(argc, argv, QString::fromLocal8Bit(argv[1]), 60000);
}
