// Linked into the program's own main() to make the cold-start benchmark's
// program side: the program as a user starts it, ended when the editor has
// shown its current page and stopped the spinner (14105 hides the waiting
// label) and the web view has been painted once after it, as the editor
// anchor ends (BareView.h): 0 when the editor started, 4 when the label went
// without a started editor. Nothing else of the program changes.
#include "BareView.h"
#include "Loomstead.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QtWebKitWidgets/QWebFrame>
#include <QtWebKitWidgets/QWebView>

#include <unistd.h>

namespace {

class SpinnerStopped : public QObject {
 public:
  explicit SpinnerStopped(QLabel* label) : QObject(label), m_label(label) { label->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!m_signed && watched == m_label && event->type() == QEvent::Hide && m_label->window()->isVisible()) {
      m_signed = true;
      auto* view = qobject_cast<QWebView*>(m_label->parentWidget());
      const bool started =
          view && view->page()
                      ->mainFrame()
                      ->evaluateJavaScript(QStringLiteral("!!(window.LoomsteadEditor && LoomsteadEditor.state.started &&"
                                                          " LoomsteadEditor.state.currentName !== null)"))
                      .toBool();
      QWidget* window = m_label->window();
      if (view) {
        bareview::Report(view, QStringLiteral("window=%1x%2").arg(window->width()).arg(window->height()));
        new bareview::EndAtNextPaint(view, started ? 0 : 4);
      } else {
        _exit(4);
      }
    }
    return false;
  }

 private:
  QLabel* m_label;
  bool m_signed = false;
};

// The waiting label exists once the window has set up its widgets, before
// the first receiver is attached.
[[maybe_unused]] const bool g_watching = [] {
  Loomstead::setLifecycleObserver([](const std::string&) {
    static bool found = false;
    if (found) return;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* label = top->findChild<QLabel*>(QStringLiteral("_waitingLabel"));
      if (label && label->parentWidget() && label->parentWidget()->objectName() == QLatin1String("_webView")) {
        new SpinnerStopped(label);
        found = true;
        return;
      }
    }
  });
  return true;
}();

}  // namespace
