// The sign the program's sides of the start benchmarks and the tests of the
// first openings wait for: the editor has shown its current page and
// stopped the spinner (14105 hides the waiting label) while the window is
// shown. Calls back once with the web view (null when the label has none)
// and whether the editor has started and shows its current page.
#pragma once

#include "Loomstead.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QtWebKitWidgets/QWebFrame>
#include <QtWebKitWidgets/QWebView>

#include <functional>
#include <string>
#include <utility>

namespace spinnersign {

using Signed = std::function<void(QWebView* view, bool started)>;

class SpinnerStopped : public QObject {
 public:
  SpinnerStopped(QLabel* label, Signed onSign) : QObject(label), m_label(label), m_onSign(std::move(onSign)) {
    label->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (m_onSign && watched == m_label && event->type() == QEvent::Hide && m_label->window()->isVisible()) {
      const Signed onSign = std::move(m_onSign);
      m_onSign = nullptr;
      auto* view = qobject_cast<QWebView*>(m_label->parentWidget());
      const bool started =
          view && view->page()
                      ->mainFrame()
                      ->evaluateJavaScript(QStringLiteral("!!(window.LoomsteadEditor && LoomsteadEditor.state.started &&"
                                                          " LoomsteadEditor.state.currentName !== null)"))
                      .toBool();
      onSign(view, started);
    }
    return false;
  }

 private:
  QLabel* m_label;
  Signed m_onSign;
};

// The main window's waiting label over its web view, once the window has
// set up its widgets (before the first receiver is attached); null before.
inline QLabel* WaitingLabel() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* label = top->findChild<QLabel*>(QStringLiteral("_waitingLabel"));
    if (label && label->parentWidget() && label->parentWidget()->objectName() == QLatin1String("_webView"))
      return label;
  }
  return nullptr;
}

// In a program's own main(): watches the window the program builds, through
// its lifecycle steps; each step is also handed to onStep.
inline void WatchProgram(Signed onSign, std::function<void(const std::string& step)> onStep = nullptr) {
  Loomstead::setLifecycleObserver([onSign = std::move(onSign), onStep = std::move(onStep)](const std::string& step) {
    static bool found = false;
    if (!found) {
      if (QLabel* label = WaitingLabel()) {
        new SpinnerStopped(label, onSign);
        found = true;
      }
    }
    if (onStep) onStep(step);
  });
}

}  // namespace spinnersign
