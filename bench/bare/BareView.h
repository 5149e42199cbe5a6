// The smallest starts of a page in QtWebKit, the anchors of the cold-start
// benchmark: a view of a page shown until it has loaded (no script runs),
// and a view of the editor page with its scripts and the page tests' fake
// program in place of the program, shown until the editor has shown its
// current page and asked for the spinner to stop (14105). Header only and Qt
// only, so that the separate anchor programs link nothing of the program's.
// Each runs the event loop as a program does and ends the process at once
// at its sign: the start is measured, not the shutdown.
#pragma once

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QtWebKitWidgets/QWebFrame>
#include <QtWebKitWidgets/QWebPage>
#include <QtWebKitWidgets/QWebView>

#include <unistd.h>

namespace bareview {

// Runs the event loop for at most limitMs; 3: no sign came.
inline int RunFor(QApplication& app, int limitMs) {
  QTimer::singleShot(limitMs, &app, &QCoreApplication::quit);
  app.exec();
  return 3;
}

// A view of the page at path; exits with 0 once it has loaded.
inline int ShowUntilLoaded(int argc, char** argv, const QString& path, int limitMs) {
  QApplication app(argc, argv);
  QWebView view;
  QObject::connect(&view, &QWebView::loadFinished, [](bool) { _exit(0); });
  view.resize(1400, 900);
  view.show();
  view.load(QUrl::fromLocalFile(path));
  return RunFor(app, limitMs);
}

inline QString ReadText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A script's string literal of text.
inline QString JsString(const QString& text) {
  const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// The page's console line at the fake program's 14105 ends the process: 0
// when the editor has started and shows its current page, 4 when not.
class SignPage : public QWebPage {
 public:
  using QWebPage::QWebPage;

 protected:
  void javaScriptConsoleMessage(const QString& message, int, const QString&) override {
    if (message == QLatin1String("ls-start-sign:started")) _exit(0);
    if (message == QLatin1String("ls-start-sign:failed")) _exit(4);
  }
};

// The editor page at page (index.html of the installed editor), set as the
// program sets it. Once it has loaded, the page tests' stand-in for the
// program runs (fixtures.js and fake-program.js from standInDir) holding a
// new project as the program makes one: one page, "Index", whose html is the
// installed starter page (layout/index.html beside page); then the editor's
// bundles in load order and the program's 14106.
inline int ShowEditorUntilStarted(int argc, char** argv, const QString& page, const QString& standInDir,
                                  const QStringList& bundles, int limitMs) {
  QApplication app(argc, argv);
  QWebView view;
  SignPage* signPage = new SignPage(&view);
  view.setPage(signPage);
  view.resize(1400, 900);
  view.show();
  const QString html = ReadText(page);
  const QString starter = ReadText(page.left(page.lastIndexOf(QLatin1Char('/'))) + QStringLiteral("/layout/index.html"));
  if (html.isEmpty() || starter.isEmpty()) return 5;
  const QString prelude =
      QStringLiteral(
          "FakeProgram.configure({ model: Fx.model({ layout_name: 'New Project', pages: [{ name: 'Index', html: %1,"
          " headerContent: '', pages: [] }] }) });"
          "FakeProgram.onDispatch = function (m) { if (m === 14105) { console.log('ls-start-sign:' +"
          " (LoomsteadEditor.state.started && LoomsteadEditor.state.currentName !== null ? 'started' : 'failed')); } };")
          .arg(JsString(starter));
  QWebFrame* frame = signPage->mainFrame();
  QObject::connect(frame, &QWebFrame::loadFinished, [=](bool) {
    frame->evaluateJavaScript(ReadText(standInDir + QStringLiteral("/fixtures.js")));
    frame->evaluateJavaScript(ReadText(standInDir + QStringLiteral("/fake-program.js")));
    frame->evaluateJavaScript(prelude);
    for (const QString& bundle : bundles) frame->evaluateJavaScript(ReadText(bundle));
    frame->evaluateJavaScript(QStringLiteral("FakeProgram.isReady()"));
  });
  frame->setHtml(html, QUrl::fromLocalFile(page));
  return RunFor(app, limitMs);
}

}  // namespace bareview
