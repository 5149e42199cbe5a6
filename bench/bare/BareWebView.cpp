// The anchor of the cold-start benchmark: the smallest program that shows a
// page in QtWebKit. It links Qt only, so its start is what any QtWebKit
// window costs. Usage: BareWebView <page.html>; exits 0 once the page has
// loaded, 3 when it did not within a minute.
//
// BareWebView --on-key <page.html>: the anchor of a page shown by the
// program (bench/program-rows.sh): an empty view that loads the page at
// the first Return pressed in it, zoomed as the program's view is (the
// logical DPI over 96), and stays until it is ended; the watch of its
// window's damage tells when the page was drawn.
#include "BareView.h"

#include <QKeyEvent>

namespace {

class LoadOnReturn : public QObject {
 public:
  LoadOnReturn(QWebView* view, QUrl page) : QObject(view), m_view(view), m_page(std::move(page)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return &&
        !m_page.isEmpty()) {
      m_view->load(m_page);
      m_page = QUrl();
      return true;
    }
    return false;
  }

 private:
  QWebView* m_view;
  QUrl m_page;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && QByteArray(argv[1]) == "--on-key") {
    QApplication app(argc, argv);
    QWebView view;
    view.setZoomFactor(view.logicalDpiX() / 96.0);
    view.installEventFilter(new LoadOnReturn(&view, QUrl::fromLocalFile(QString::fromLocal8Bit(argv[2]))));
    view.setWindowTitle(QStringLiteral("BareWebView"));
    view.resize(bareview::ViewSize());
    view.show();
    return app.exec();
  }
  if (argc != 2) return 1;
  return bareview::ShowUntilLoaded(argc, argv, QString::fromLocal8Bit(argv[1]), 60000);
}
