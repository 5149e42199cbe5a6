// Linked into the program's own main() to make the cold-start benchmark's
// program side: the program as a user starts it, ended at once when the
// editor has shown its current page and stopped the spinner (14105 hides
// the waiting label): 0 when the editor started, 4 when the label went
// without a started editor. Nothing else of the program changes.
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
    if (watched == m_label && event->type() == QEvent::Hide && m_label->window()->isVisible()) {
      auto* view = qobject_cast<QWebView*>(m_label->parentWidget());
      const bool started =
          view && view->page()
                      ->mainFrame()
                      ->evaluateJavaScript(QStringLiteral("!!(window.LoomsteadEditor && LoomsteadEditor.state.started &&"
                                                          " LoomsteadEditor.state.currentName !== null)"))
                      .toBool();
      _exit(started ? 0 : 4);
    }
    return false;
  }

 private:
  QLabel* m_label;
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
