/*
 * Runs the built editor page inside a QWebView so tests can drive it against a fake program
 * written in script. A function-local static copies the editor once per run into a temporary
 * folder and writes a generated PNG, named by its SHA-256, into the layout's images folder.
 * EditorHarness puts a console-recording page and a picture-gating network manager in the view. It
 * also adds two script objects: nativeApp (HarnessBridge) routes the page's messages to the
 * FakeProgram script, and nativeAppTest (HarnessPageCaller) lets that script send to the page.
 * start loads index.html, then runs the harness scripts, the prelude and the five bundles in a
 * fixed order, and waits for a ready expression.
 */
#include "EditorHarness.h"

#include "EditorNetworkAccess.h"
#include "EditorWebPage.h"
#include "PageMessage.h"
#include "PhotoCopies.h"

#include <QCryptographicHash>
#include <QDir>
#include <QNetworkAccessManager>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QBuffer>
#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

#include <cstdlib>

namespace {

// Script errors and console lines of the page.
class RecordingPage : public QWebPage {
 public:
  using QWebPage::QWebPage;
  // Filled by javaScriptConsoleMessage as "source:line message", read back through scriptErrors,
  // and joined into start's failure text.
  QStringList errors;

 protected:
  void javaScriptConsoleMessage(const QString& message, int line, const QString& source) override {
    // Policy refusals in the canvas are the expected result of hostile
    // fixtures, not errors of the page.
    if (message.contains(QStringLiteral("Content Security Policy"))) return;
    errors << QStringLiteral("%1:%2 %3").arg(source).arg(line).arg(message);
  }
};

// The built editor, copied once per run into a folder of the run's own, with
// a project picture in its layout folder's "images" (where the program keeps
// the open project's pictures): the canvas finds it by its page address.
struct EditorCopy {
  QTemporaryDir dir;
  QString editor;
  QString photo;  // the picture's address, "images/<sha256>.png"
  // LOOMSTEAD_LIBRARY_DIR overrides the compiled-in library folder. Every file under its "editor"
  // subfolder is copied with its relative path kept.
  EditorCopy() {
    const char* library = std::getenv("LOOMSTEAD_LIBRARY_DIR");
    const QString source = QString::fromUtf8(library ? library : LOOMSTEAD_EDITOR_LIBRARY_DIR) + QStringLiteral("/editor");
    editor = dir.path() + QStringLiteral("/editor");
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString file = it.next();
      // mid keeps the leading slash, so "<source>/js/a.js" becomes "<editor>/js/a.js".
      const QString target = editor + file.mid(source.size());
      QDir().mkpath(QFileInfo(target).path());
      QFile::copy(file, target);
    }
    // A 40×30 solid picture. Its name is the hex SHA-256 of these exact PNG bytes, so any change
    // to how it is encoded changes the address in photo.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    QByteArray png;
    {
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      picture.save(&buffer, "PNG");
    }
    photo = QStringLiteral("images/%1.png")
                .arg(QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex()));
    QDir().mkpath(editor + QStringLiteral("/layout/images"));
    // Lands at "<editor>/layout/images/<sha256>.png"; the mkpath above makes sure the folder
    // exists.
    QFile out(editor + QStringLiteral("/layout/") + photo);
    if (out.open(QIODevice::WriteOnly)) out.write(png);
  }
};

// Made on first use and shared by every harness in the run; the temporary folder is removed when
// the static is destroyed at exit.
EditorCopy& Copy() {
  static EditorCopy copy;
  return copy;
}

}  // namespace

// nativeApp: forwards the page's messages to the fake program's receivers,
// and holds a message to the page for its receiver call, as the program's
// bridge does.
class HarnessBridge : public QObject {
  Q_OBJECT
 public:
  explicit HarnessBridge(QWebFrame* frame) : m_frame(frame) {}

  // SendMessage 14100 as the program does it.
  std::string sendToPage(const std::string& text) {
    // The page reads the held text back through takePageMessage_ while the receiver call runs.
    // Reply parts arrive through takeReplyPart_, and takeReply turns the call's result into the
    // reply.
    m_pageMessage.hold(text);
    return m_pageMessage.takeReply(m_frame->evaluateJavaScript(m_pageMessage.receiverCall()));
  }
  QString sendToPage(const QString& text) {
    const std::string reply = sendToPage(text.toUtf8().toStdString());
    // The explicit size keeps any embedded zero bytes of the reply.
    return QString::fromUtf8(reply.data(), static_cast<int>(reply.size()));
  }

 public slots:
  // The cheap contains test skips JSON parsing for most messages. A message is answered by
  // PhotoCopies with its params as compact JSON only when copies are in use and both the
  // controller and method fields match. Every other message goes to FakeProgram.dispatch, and its
  // time is counted.
  QString messageDispatch_(const QString& text) {
    // The one message the program answers here itself.
    if (m_copies && text.contains(QStringLiteral("14107"))) {
      const QJsonObject envelope = QJsonDocument::fromJson(text.toUtf8()).object();
      if (envelope.value(QStringLiteral("controller")).toInt() == 14000 &&
          envelope.value(QStringLiteral("method")).toInt() == 14107) {
        const QJsonDocument params(envelope.value(QStringLiteral("params")).toObject());
        return QString::fromStdString(m_copies->answer(params.toJson(QJsonDocument::Compact).toStdString()));
      }
    }
    QElapsedTimer standIn;
    standIn.start();
    // The text is parked here and pulled by the script through nativeAppTest, so it never has to
    // be quoted into the evaluated JavaScript.
    m_programMessage = text;
    const QString reply =
        m_frame->evaluateJavaScript(QStringLiteral("FakeProgram.dispatch(nativeAppTest.takeProgramMessage_())"))
            .toString();
    // Covers a dispatch that never took the message, so it can't leak into the next one.
    m_programMessage.clear();
    m_standInNs += standIn.nsecsElapsed();
    ++m_standInCalls;
    return reply;
  }
  QString takePageMessage_() { return m_pageMessage.takePart(); }
  void takeReplyPart_(const QString& part, int replyLength) { m_pageMessage.addReplyPart(part, replyLength); }

 public:
  // The fake program's side of messageDispatch_ (through nativeAppTest).
  QString takeProgramMessage() {
    // The swap hands the text over and leaves it empty, so a second take in the same dispatch
    // returns an empty string.
    QString t;
    t.swap(m_programMessage);
    return t;
  }

 public:
  // Set by useScaledCopies; the page, not the bridge, owns it.
  PhotoCopies* m_copies = nullptr;
  // The time the fake program's receivers took and how often the page
  // called them: the benchmarks take it off the page's time.
  qint64 m_standInNs = 0;
  long m_standInCalls = 0;

 private:
  QWebFrame* m_frame;
  PageMessage m_pageMessage;
  QString m_programMessage;
};

// nativeAppTest: lets the fake program script send to the page, and hands it
// the page's messages.
class HarnessPageCaller : public QObject {
  Q_OBJECT
 public:
  // Not owned: both objects live in Private, and the caller is destroyed before the bridge.
  explicit HarnessPageCaller(HarnessBridge* bridge) : m_bridge(bridge) {}

 public slots:
  QString sendToPage(const QString& text) { return m_bridge->sendToPage(text); }
  QString takeProgramMessage_() { return m_bridge->takeProgramMessage(); }

 private:
  HarnessBridge* m_bridge;
};

// Members are destroyed in reverse order: caller, then bridge, then the view, which as parent
// deletes the page and its network managers.
struct EditorHarness::Private {
  QWebView view;
  RecordingPage* page = nullptr;
  std::unique_ptr<HarnessBridge> bridge;
  std::unique_ptr<HarnessPageCaller> caller;
};

EditorHarness::EditorHarness(QSize size) : d(new Private) {
  EditorWebPage::sizeEngineCache();
  d->view.resize(size);
  d->page = new RecordingPage(&d->view);
  d->view.setPage(d->page);
  // The view's loads pass the program's picture gate, as in the program
  // (useScaledCopies gives the canvas copies of its drawn sizes too).
  d->page->setNetworkAccessManager(new EditorNetworkAccess(
      new PhotoCopies(editorDir() + QStringLiteral("/layout"), PhotoCopies::WidestScreen(), d->page), d->page));
  QWebFrame* frame = d->page->mainFrame();
  d->bridge.reset(new HarnessBridge(frame));
  d->caller.reset(new HarnessPageCaller(d->bridge.get()));
  HarnessBridge* bridge = d->bridge.get();
  HarnessPageCaller* caller = d->caller.get();
  // This fires for each new document, including the one setHtml makes in loadOnly, so both objects
  // are added again after every load.
  QObject::connect(frame, &QWebFrame::javaScriptWindowObjectCleared, [frame, bridge, caller]() {
    frame->addToJavaScriptWindowObject(QStringLiteral("nativeApp"), bridge);
    frame->addToJavaScriptWindowObject(QStringLiteral("nativeAppTest"), caller);
  });
}

EditorHarness::~EditorHarness() = default;

// A missing or unreadable file gives an empty string, which start reports as a missing editor or
// bundle.
QString EditorHarness::readText(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(f.readAll());
}

QString EditorHarness::editorDir() { return Copy().editor; }

QString EditorHarness::harnessDir() { return QStringLiteral(EDITOR_TEST_HARNESS_DIR); }

QString EditorHarness::bundleDir() { return QStringLiteral(EDITOR_BUNDLE_DIR); }

QWebView* EditorHarness::view() const { return &d->view; }

QWebFrame* EditorHarness::frame() const { return d->page->mainFrame(); }

QVariant EditorHarness::js(const QString& script) const { return frame()->evaluateJavaScript(script); }

QString EditorHarness::sendToPage(const QString& text) const { return d->bridge->sendToPage(text); }
std::string EditorHarness::sendUtf8ToPage(const std::string& text) const { return d->bridge->sendToPage(text); }

// The scale is zoom times device pixel ratio, read on each call; for example, zoom 1.5 on a ratio
// of 2 gives 3. The folder is emptied first so copies from an earlier use are not reused. From
// here on the bridge answers the copies message itself.
PhotoCopies* EditorHarness::useScaledCopies(int width) {
  auto* copies = new PhotoCopies(editorDir() + QStringLiteral("/layout"), width, d->page);
  QWebView* view = &d->view;
  copies->setScale([view]() { return view->zoomFactor() * view->devicePixelRatioF(); });
  copies->setTellWait(PhotoCopies::kTellWaitMs);
  QDir(copies->folder()).removeRecursively();
  d->page->setNetworkAccessManager(new EditorNetworkAccess(copies, d->page));
  d->bridge->m_copies = copies;
  return copies;
}

// Loads skip the picture gate altogether.
void EditorHarness::useBareNetwork() { d->page->setNetworkAccessManager(new QNetworkAccessManager(d->page)); }

QStringList EditorHarness::scriptErrors() const { return d->page->errors; }

// Nanoseconds to milliseconds: 2,500,000 ns gives 2.5.
double EditorHarness::standInMs() const { return d->bridge->m_standInNs / 1e6; }

long EditorHarness::standInCalls() const { return d->bridge->m_standInCalls; }

// Polls about every 5 ms in a nested event loop so page timers and network replies keep running.
// One last check after the deadline still catches a late true, and a ms of zero or less gives
// exactly one check.
bool EditorHarness::waitFor(const QString& expression, int ms) const {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    if (js(expression).toBool()) return true;
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return js(expression).toBool();
}

bool EditorHarness::loadOnly(const QString& html, QString* error) {
  bool loaded = false;
  QEventLoop loop;
  // Connected and the timer armed before setHtml, in case loadFinished is emitted during setHtml
  // itself; the exec below is then skipped.
  QMetaObject::Connection c = QObject::connect(frame(), &QWebFrame::loadFinished, [&](bool) {
    loaded = true;
    loop.quit();
  });
  QTimer::singleShot(testwait::kEventWaitMs, &loop, &QEventLoop::quit);
  // The base address inside the copy makes relative addresses such as TEST_PHOTO's resolve against
  // the copied editor.
  d->view.setHtml(html, QUrl::fromLocalFile(editorDir() + QStringLiteral("/index.html")));
  if (!loaded) loop.exec();
  // The lambda captures locals by reference, so it must not outlive this call.
  QObject::disconnect(c);
  if (!loaded && error) *error = QStringLiteral("the document did not load");
  return loaded;
}

// The prelude runs after the harness scripts and globals but before any bundle, so it can set up
// FakeProgram or fixtures before the editor code starts.
bool EditorHarness::start(const QString& prelude, QString* error, int timeoutMs, const QString& readyExpression) {
  const QString html = readText(editorDir() + QStringLiteral("/index.html"));
  if (html.isEmpty()) {
    if (error) *error = QStringLiteral("the built editor is missing in ") + editorDir();
    return false;
  }
  if (!loadOnly(html, error)) return false;
  for (const char* f : {"fixtures.js", "fake-program.js", "testlib.js"})
    js(readText(harnessDir() + QLatin1Char('/') + QLatin1String(f)));
  js(QStringLiteral("window.TEST_BUNDLE_DIR = '%1';").arg(QUrl::fromLocalFile(bundleDir()).toString()));
  js(QStringLiteral("window.TEST_PHOTO = '%1';").arg(Copy().photo));
  js(prelude);
  // The page bridge's isReady: the five bundles in load order, then 14106.
  for (const char* b : {"s3", "s4", "s1", "s5", "s2"}) {
    const QString text = readText(bundleDir() + QStringLiteral("/editor-%1.js").arg(QLatin1String(b)));
    if (text.isEmpty()) {
      if (error) *error = QStringLiteral("bundle %1 missing").arg(QLatin1String(b));
      return false;
    }
    js(text);
  }
  js(QStringLiteral("FakeProgram.isReady()"));
  // On timeout the error lists the methods FakeProgram recorded and the page's console errors, to
  // show how far start-up got.
  if (!waitFor(readyExpression, timeoutMs)) {
    if (error)
      *error = QStringLiteral("the page did not finish starting; calls: %1; errors: %2")
                   .arg(js(QStringLiteral("JSON.stringify(FakeProgram.calls.map(function (c) { return c.method; }))"))
                            .toString(),
                        d->page->errors.join(QStringLiteral("; ")));
    return false;
  }
  return true;
}

#include "EditorHarness.moc"
