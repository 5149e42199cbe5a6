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
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScreen>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QtWebKitWidgets/QWebFrame>
#include <QtWebKitWidgets/QWebPage>
#include <QtWebKitWidgets/QWebView>

#include <cstdio>
#include <functional>
#include <utility>
#include <cstdlib>
#include <unistd.h>

namespace bareview {

// The view's size the bench asked for: LOOMSTEAD_BENCH_VIEW_SIZE as
// "<width>x<height>", else 1400 x 900.
inline QSize ViewSize() {
  const QStringList parts = QString::fromLocal8Bit(qgetenv("LOOMSTEAD_BENCH_VIEW_SIZE")).split(QLatin1Char('x'));
  if (parts.size() == 2 && parts[0].toInt() > 0 && parts[1].toInt() > 0) return QSize(parts[0].toInt(), parts[1].toInt());
  return QSize(1400, 900);
}

// Appends one line to the file LOOMSTEAD_BENCH_REPORT names: the view's
// size, the screen's size and depth, and what the caller adds.
inline void Report(const QWidget* view, const QString& extra = QString()) {
  const QByteArray path = qgetenv("LOOMSTEAD_BENCH_REPORT");
  if (path.isEmpty()) return;
  QString line = QStringLiteral("view=%1x%2").arg(view->width()).arg(view->height());
  if (const QScreen* screen = view->screen())
    line += QStringLiteral(" screen=%1x%2x%3").arg(screen->size().width()).arg(screen->size().height()).arg(screen->depth());
  if (!extra.isEmpty()) line += QLatin1Char(' ') + extra;
  QFile file(QString::fromLocal8Bit(path));
  if (file.open(QIODevice::Append)) file.write(line.toUtf8() + '\n');
}

// Asks for a paint of the whole view and runs then once that paint has been
// delivered (the window's whole update, flushed to the screen, is done when
// the event loop turns again).
class AtNextPaint : public QObject {
 public:
  AtNextPaint(QWidget* view, std::function<void()> then) : QObject(view), m_then(std::move(then)) {
    view->installEventFilter(this);
    view->update();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && m_then) {
      QMetaObject::invokeMethod(this, std::move(m_then), Qt::QueuedConnection);
      m_then = nullptr;
    }
    return false;
  }

 private:
  std::function<void()> m_then;
};

// Ends the process with code once the view's next paint has been delivered.
class EndAtNextPaint : public AtNextPaint {
 public:
  EndAtNextPaint(QWidget* view, int code) : AtNextPaint(view, [code] { _exit(code); }) {}
};

// True when the editor's canvas in view shows its page: the pixels of the
// page's first heading or paragraph are painted. The canvas's style sheets
// can have loaded while the web fonts they name have not; until those come
// the engine lays the text out but paints none of it.
inline bool CanvasPageDrawn(QWebView* view) {
  const QVariantList box =
      view->page()
          ->mainFrame()
          ->evaluateJavaScript(QStringLiteral(
              "(function () { var f = window.LoomsteadEditor && LoomsteadEditor.canvas && LoomsteadEditor.canvas.frame();"
              " var d = f && f.contentDocument; var t = d && d.querySelector('h1, h2, h3, p'); if (!t) { return null; }"
              " var a = f.getBoundingClientRect(), r = t.getBoundingClientRect();"
              " return [a.left + r.left, a.top + r.top, r.width, r.height]; })()"))
          .toList();
  if (box.size() != 4) return false;
  const double zoom = view->zoomFactor();
  const QRect area = QRect(qRound(box[0].toDouble() * zoom), qRound(box[1].toDouble() * zoom),
                           qRound(box[2].toDouble() * zoom), qRound(box[3].toDouble() * zoom))
                         .intersected(view->rect());
  if (area.isEmpty()) return false;
  const QImage shot = view->grab(area).toImage();
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (qGray(shot.pixel(x, y)) < 128) return true;
  return false;
}

// Runs then at the first paint, from the next one on, after which the
// canvas shows its page (CanvasPageDrawn). Both sides of the cold-start
// and open pairs end this way at their 14105: the start or the open is
// over when the user sees the page.
class WhenPageDrawn : public QObject {
 public:
  WhenPageDrawn(QWebView* view, std::function<void()> then) : QObject(view), m_view(view), m_then(std::move(then)) {
    view->installEventFilter(this);
    view->update();
    // A paint is asked for now and then too, in case the page's last
    // change brings none.
    m_nudge.setInterval(50);
    QObject::connect(&m_nudge, &QTimer::timeout, view, [view] { view->update(); });
    m_nudge.start();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !m_checking && m_then) {
      m_checking = true;
      QMetaObject::invokeMethod(
          this,
          [this] {
            m_checking = false;
            if (!m_then || !CanvasPageDrawn(m_view)) return;
            m_nudge.stop();
            m_view->removeEventFilter(this);
            const std::function<void()> then = std::move(m_then);
            m_then = nullptr;
            then();
          },
          Qt::QueuedConnection);
    }
    return false;
  }

 private:
  QWebView* m_view;
  std::function<void()> m_then;
  bool m_checking = false;
  QTimer m_nudge;
};

// Ends the process with code once the canvas shows its page (WhenPageDrawn).
class EndWhenPageDrawn : public WhenPageDrawn {
 public:
  EndWhenPageDrawn(QWebView* view, int code) : WhenPageDrawn(view, [code] { _exit(code); }) {}
};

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
  QObject::connect(&view, &QWebView::loadFinished, [&view](bool) {
    Report(&view);
    _exit(0);
  });
  view.resize(ViewSize());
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

// The page's console line at the fake program's 14105 calls onSign with
// whether the editor has started and shows its current page.
class SignPage : public QWebPage {
 public:
  using OnSign = std::function<void(bool started)>;
  SignPage(QWebView* view, OnSign onSign) : QWebPage(view), m_onSign(std::move(onSign)) {}

 protected:
  void javaScriptConsoleMessage(const QString& message, int, const QString&) override {
    const bool started = message == QLatin1String("ls-start-sign:started");
    if (!started && message != QLatin1String("ls-start-sign:failed")) return;
    m_onSign(started);
  }

 private:
  OnSign m_onSign;
};

// The editor page at page (index.html of the installed editor), set as the
// program sets it. Once it has loaded, the page tests' stand-in for the
// program runs (fixtures.js and fake-program.js from standInDir) holding a
// new project as the program makes one: one page, "Index", whose html is the
// installed starter page (layout/index.html beside page), and the library's
// snippets (draggable_snippets beside the editor folder); then the editor's
// bundles in load order and the program's 14106. The time the stand-in's
// own scripts take to run (fixtures.js, fake-program.js and the model they
// hold) is reported as standin_ms: the program runs nothing like them, so
// the bench takes it off the anchor's time. The process ends after the
// view's paint that follows the editor's 14105: 0 when it started, 4 when
// not.
//
// With openModel (it returns the text of the project to open, as the
// program hands it to the page for 10100), that start is followed a second
// after its paint by an open: openModel is called (for a project file it
// reads the file and inflates its project.json), the page is set again as
// the program sets it for an opened project, the stand-in holding that
// model and answering the page's 10100 with its text as the program does,
// until the same 14105 and the first paint after it that shows the page.
// The open's time from the call of openModel (open_ms) and the stand-in's
// share in it (standin_ms: its scripts, their parse of the model into its
// own receivers, and its parse and write of every envelope the page sent,
// that last part also reported apart as envelope_ms) are reported, with
// what openFields returns at that paint when given (further report fields). The text's hand-over to the
// page, once, is in the open's time, as the program's one 10100 of the
// whole model is.
inline int ShowEditorUntilStarted(int argc, char** argv, const QString& page, const QString& standInDir,
                                  const QStringList& bundles, int limitMs,
                                  const std::function<QString()>& openModel = nullptr,
                                  const std::function<QString()>& openFields = nullptr) {
  QApplication app(argc, argv);
  QWebView view;
  double standInMs = 0;
  bool opening = false;
  QElapsedTimer openClock;
  const QString html = ReadText(page);
  QWebFrame* frame = nullptr;
  std::function<void()> open;
  // The stand-in's own reading of the open's envelopes (its parse and write
  // of each, and the parse that tells the 10100), in milliseconds: the
  // page's clock counts whole milliseconds, so they are read again, as many
  // times as take a tenth of a second, and the time shared out.
  const QString envelopeTime = QStringLiteral(
      "(function () { var F = FakeProgram, texts = F.envelopeTexts || [], rounds = 0, began = Date.now(), t;"
      " if (!texts.length) { return 0; }"
      " do { for (t = 0; t < texts.length; t++) { JSON.parse(texts[t]); F.readEnvelope(texts[t]); } rounds++; }"
      " while (Date.now() - began < 100);"
      " return (Date.now() - began) / rounds; })()");
  SignPage* signPage = new SignPage(&view, [&](bool started) {
    if (openModel && !opening && started) {
      new AtNextPaint(&view, [&] { QTimer::singleShot(1000, &view, [&] { open(); }); });
      return;
    }
    if (!opening) {
      // The start is over when the user sees the page: the first paint
      // that shows the canvas's page.
      Report(&view, QStringLiteral("standin_ms=%1").arg(standInMs, 0, 'f', 2));
      if (started)
        new EndWhenPageDrawn(&view, 0);
      else
        new EndAtNextPaint(&view, 4);
      return;
    }
    if (!started) {
      new EndAtNextPaint(&view, 4);
      return;
    }
    new WhenPageDrawn(&view, [&view, &openClock, &standInMs, &openFields, &frame, &envelopeTime] {
      const double openMs = openClock.nsecsElapsed() / 1e6;
      const QString sizes = openFields ? openFields() : QString();
      // The stand-in's parse and write of the open's envelopes are its own
      // too: timed once the clock has stopped and the sizes are read.
      const double envelopeMs = frame->evaluateJavaScript(envelopeTime).toDouble();
      QString fields = QStringLiteral("open_ms=%1 standin_ms=%2 envelope_ms=%3")
                           .arg(openMs, 0, 'f', 3)
                           .arg(standInMs + envelopeMs, 0, 'f', 2)
                           .arg(envelopeMs, 0, 'f', 2);
      if (!sizes.isEmpty()) fields += QLatin1Char(' ') + sizes;
      Report(&view, fields);
      _exit(0);
    });
  });
  view.setPage(signPage);
  view.resize(ViewSize());
  view.show();
  const QString editorFolder = page.left(page.lastIndexOf(QLatin1Char('/')));
  const QString starter = ReadText(editorFolder + QStringLiteral("/layout/index.html"));
  if (html.isEmpty() || starter.isEmpty()) return 5;
  // The library's snippets, which the program hands the editor at its
  // start (14101), in the same order.
  const QDir snippetFolder(editorFolder + QStringLiteral("/../draggable_snippets"));
  QStringList snippets;
  for (const QString& name : snippetFolder.entryList(QDir::Files, QDir::Name))
    snippets << JsString(ReadText(snippetFolder.filePath(name)));
  const QString sign = QStringLiteral(
      "FakeProgram.onDispatch = function (m) { if (m === 14105) { console.log('ls-start-sign:' +"
      " (LoomsteadEditor.state.started && LoomsteadEditor.state.currentName !== null ? 'started' : 'failed')); } };");
  const QString startPrelude =
      QStringLiteral(
          "FakeProgram.configure({ model: Fx.model({ layout_name: 'New Project', pages: [{ name: 'Index', html: %1,"
          " headerContent: '', pages: [] }] }), snippets: [%2] });")
          .arg(JsString(starter), snippets.join(QLatin1Char(','))) +
      sign;
  // The opened model: its text is handed to the page once, taken from a
  // property of a holder object as the program's bridge hands over a text
  // (inside the open's time), and the holder lets go of it there; the
  // stand-in's receivers hold it as an object (their own parse, timed as the
  // stand-in's), and the page's first 10100 for the whole model is answered
  // with that text, which the page then holds alone, as it holds the
  // program's answer. A later 10100, or one for less (no html, no pages), is
  // answered by the stand-in from its object, as the program answers it from
  // its model. The envelopes' texts are kept to time the stand-in's own
  // reading of them apart (envelopeTime).
  QObject modelHolder;
  const QString handOver = QStringLiteral("window.lsOpenText = lsOpenModel.text;");
  const QString standInPrelude =
      QStringLiteral("FakeProgram.model = JSON.parse(lsOpenText); FakeProgram.configure({ snippets: [%1] });")
          .arg(snippets.join(QLatin1Char(',')));
  const QString openPrelude =
      QStringLiteral(
          "(function () { var F = FakeProgram, dispatch = F.dispatch; F.envelopeTexts = [];"
          " F.dispatch = function (m) { var e = JSON.parse(m);"
          "  if (!(e.controller === 10000 && e.method === 10100 && !e.params && window.lsOpenText !== null)) {"
          "   return dispatch(m); }"
          "  F.envelopeTexts.push(m); var text = window.lsOpenText; window.lsOpenText = null; return text; }; })();") +
      sign;
  frame = signPage->mainFrame();
  open = [&] {
    opening = true;
    standInMs = 0;
    openClock.start();
    modelHolder.setProperty("text", openModel());
    frame->setHtml(html, QUrl::fromLocalFile(page));
  };
  QObject::connect(frame, &QWebFrame::loadFinished, [&](bool) {
    // The engine's own start of the page's first script (the script engine,
    // its media framework) is counted: the program pays it too, in its
    // first call into the page. Only the stand-in's scripts are timed.
    frame->evaluateJavaScript(QStringLiteral("0"));
    if (opening) {
      frame->addToJavaScriptWindowObject(QStringLiteral("lsOpenModel"), &modelHolder);
      frame->evaluateJavaScript(handOver);
      modelHolder.setProperty("text", QVariant());
    }
    QElapsedTimer standIn;
    standIn.start();
    frame->evaluateJavaScript(ReadText(standInDir + QStringLiteral("/fixtures.js")));
    frame->evaluateJavaScript(ReadText(standInDir + QStringLiteral("/fake-program.js")));
    if (opening) {
      frame->evaluateJavaScript(standInPrelude);
    } else {
      frame->evaluateJavaScript(startPrelude);
    }
    standInMs += standIn.nsecsElapsed() / 1e6;
    if (opening) frame->evaluateJavaScript(openPrelude);
    for (const QString& bundle : bundles) frame->evaluateJavaScript(ReadText(bundle));
    frame->evaluateJavaScript(QStringLiteral("FakeProgram.isReady()"));
  });
  frame->setHtml(html, QUrl::fromLocalFile(page));
  return RunFor(app, limitMs);
}

}  // namespace bareview
