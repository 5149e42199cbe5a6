// The editor page inside the program's main window, for tests that drive the
// whole program: run a script in it, and whether the editor has started.
#pragma once

#include "Loomstead.h"
#include "LoomsteadUi.h"

#include <QString>
#include <QVariant>
#include <QtWebKitWidgets/QWebFrame>
#include <QtWebKitWidgets/QWebView>

namespace programtest {

inline QVariant RunInPage(Loomstead& window, const QString& script) {
  return window.ui()->_webView->page()->mainFrame()->evaluateJavaScript(script);
}

// The page has started, shows a page and has been sent every page.
inline bool EditorStarted(Loomstead& window) {
  return RunInPage(window,
                   QStringLiteral("!!(window.LoomsteadEditor && LoomsteadEditor.state && LoomsteadEditor.state.started "
                                  "&& LoomsteadEditor.state.currentName !== null && "
                                  "LoomsteadEditor.state.allPagesSent === true)"))
      .toBool();
}

}  // namespace programtest
