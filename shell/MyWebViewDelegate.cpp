#include "MyWebViewDelegate.h"

#include "BusCall.h"
#include "DispatcherManager.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "Spinner.h"
#include "buscodes/IWebBrowserCodes.h"
#include "buscodes/LoggerControllerCodes.h"
#include "platform/Paths.h"

#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QTimer>
#include <QtWebKitWidgets/QWebFrame>
#include <QtWebKitWidgets/QWebPage>
#include <QtWebKitWidgets/QWebView>

#include <climits>
#include <cmath>
#include <exception>

MyWebViewDelegate::MyWebViewDelegate(DispatcherManager* dispatcher, QWebView* webView, QLabel* loadingLabel)
    : QObject(nullptr),
      m_dispatcher(dispatcher),
      m_webView(webView),
      m_loadingLabel(loadingLabel),
      m_timer(new QTimer(this)) {
  // The timer's own steps run from the event loop: they only draw.
  connect(m_timer, &QTimer::timeout, this, [this] { drawFrame(); });
  // The label covers the view while the editor loads. Opaque, a new frame
  // repaints the label alone: the page under it is neither laid out nor
  // painted for the spinner's sake.
  if (m_loadingLabel) {
    QPalette palette = m_loadingLabel->palette();
    palette.setColor(m_loadingLabel->backgroundRole(), Qt::white);
    m_loadingLabel->setPalette(palette);
    m_loadingLabel->setAutoFillBackground(true);
  }
}

MyWebViewDelegate::~MyWebViewDelegate() {
  delete m_timer;
  m_timer = nullptr;
}

std::string MyWebViewDelegate::ScriptFolder() { return platform::LibraryFolder() + "/editor-scripts"; }

bool MyWebViewDelegate::isEditorDocument(const QUrl& url) const {
  if (m_editorUrl.isEmpty() || !m_editorUrl.isLocalFile()) return false;
  return url.adjusted(QUrl::RemoveFragment) == m_editorUrl.adjusted(QUrl::RemoveFragment);
}

bool MyWebViewDelegate::isEditorDocument() const {
  if (!m_webView || !m_webView->page()) return false;
  return isEditorDocument(m_webView->page()->mainFrame()->url());
}

bool MyWebViewDelegate::isAnimating() const { return m_timer && m_timer->isActive(); }

bool MyWebViewDelegate::ToCode(const Json::Value& value, int& code) {
  switch (value.type()) {
    case Json::nullValue:
      code = 0;
      return true;
    case Json::booleanValue:
      code = value.asBool() ? 1 : 0;
      return true;
    case Json::intValue:
      if (value.asInt64() < INT_MIN || value.asInt64() > INT_MAX) return false;
      code = static_cast<int>(value.asInt64());
      return true;
    case Json::uintValue:
      if (value.asUInt64() > static_cast<Json::UInt64>(INT_MAX)) return false;
      code = static_cast<int>(value.asUInt64());
      return true;
    case Json::realValue: {
      const double d = std::trunc(value.asDouble());
      if (!std::isfinite(d) || d < INT_MIN || d > INT_MAX) return false;
      code = static_cast<int>(d);
      return true;
    }
    default:
      return false;
  }
}

void MyWebViewDelegate::reportError(const std::string& text) {
  BusCall(m_dispatcher, logger::kId, logger::kLogError, MessageText(text));
}

QString MyWebViewDelegate::messageDispatch_(const QString& text) {
  if (!isEditorDocument()) {
    reportError("Refused a message from a document that is not the editor");
    return QString();
  }

  // Called by the page's script engine: an exception must not unwind into
  // it. The page then gets an empty answer, as for a refused message.
  std::string failure;
  try {
    const Json::Value envelope = ParseJson(text.toUtf8().toStdString());
    std::string payload = WriteJson(json::Member(envelope, "params"));

    int method = 0;
    int controller = 0;
    if (!ToCode(json::Member(envelope, "method"), method) ||
        !ToCode(json::Member(envelope, "controller"), controller)) {
      reportError("Refused a page message whose \"controller\" or \"method\" is not a number");
      return QString();
    }
    if (m_dispatcher) {
      ++m_callDepth;
      struct Leave {
        int& depth;
        ~Leave() { --depth; }
      } leave{m_callDepth};
      m_dispatcher->Dispatch(controller, method, payload);
    }
    m_repliedBytes += payload.size();
    return QString::fromUtf8(payload.data(), static_cast<int>(payload.size()));
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "unknown exception";
  }
  try {
    reportError("A page message could not be handled: " + failure);
  } catch (...) {
  }
  return QString();
}

QString MyWebViewDelegate::takePageMessage_() {
  return isEditorDocument() ? m_pageMessage.takePart() : QString();
}

void MyWebViewDelegate::takeReplyPart_(const QString& part, int replyLength) {
  if (isEditorDocument()) m_pageMessage.addReplyPart(part, replyLength);
}

void MyWebViewDelegate::isReady(bool) {
  // Runs after every load of the main frame, successful or not; only the
  // editor's own document gets its scripts.
  if (!isEditorDocument()) return;
  updateLoading();
  EditorScripts::Result opened = m_scripts.take(ScriptFolder());
  if (!opened.error.empty()) reportError("The editor scripts cannot be read: " + opened.error);
  // The scripts run one a turn of the event loop, and the current page is
  // shown on the turn after the last: in one event, they and the page's
  // first drawing left the window answering nothing for seconds after an
  // open on a busy machine. The editor starts with its last script.
  const auto scripts = std::make_shared<const std::vector<EditorScripts::Script>>(std::move(opened.scripts));
  if (scripts->empty()) {
    const quint64 document = m_documents;
    QTimer::singleShot(0, this, [this, scripts, document] { runScripts(scripts, 0, document); });
    return;
  }
  runScripts(scripts, 0, m_documents);
}

void MyWebViewDelegate::runScripts(const std::shared_ptr<const std::vector<EditorScripts::Script>>& scripts,
                                   size_t next, quint64 document) {
  // A load asked for meanwhile runs its own scripts at its end.
  if (document != m_documents || !isEditorDocument()) return;
  if (next == scripts->size()) {
    BusCall(m_dispatcher, webbrowser::kId, webbrowser::kReloadCurrentPage, std::string());
    updateLoading();
    return;
  }
  // The key file lists the scripts in the order they must run.
  const EditorScripts::Script& script = (*scripts)[next];
  if (!script.error.empty()) {
    reportError("The editor script " + script.file + " cannot be opened: " + script.error);
  } else {
    m_webView->page()->mainFrame()->evaluateJavaScript(
        QString::fromUtf8(script.plain.data(), static_cast<int>(script.plain.size())));
  }
  updateLoading();
  QTimer::singleShot(0, this, [this, scripts, next, document] { runScripts(scripts, next + 1, document); });
}

void MyWebViewDelegate::openScriptsAhead() { m_scripts.start(ScriptFolder()); }

namespace {

// A little under the timer's interval, so that a timer step is never
// skipped for arriving a millisecond early.
constexpr qint64 kFrameMs = 15;

}  // namespace

bool MyWebViewDelegate::drawFrame() {
  if (!m_timer || !m_timer->isActive() || !m_loadingLabel || !m_loadingLabel->isVisible()) return false;
  if (m_sinceFrame.isValid() && m_sinceFrame.elapsed() < kFrameMs) return false;
  m_sinceFrame.start();
  m_angle = NextSpinnerAngle(m_angle);
  m_loadingLabel->setPixmap(SpinnerFrame(m_angle, m_loadingLabel->devicePixelRatioF()));
  return true;
}

void MyWebViewDelegate::updateLoading() {
  // A step between two pieces of work: the next frame goes into the label,
  // painted with the label alone (it is opaque) when the event loop turns
  // again, as the timer's frames are. Nothing is painted or run here: a
  // paint in the middle of the work painted the window's every dirty
  // widget, and events run here (a timer or a style sheet of the page, a
  // click) ran in the middle of the work.
  drawFrame();
}

void MyWebViewDelegate::startLoadingAnimation() {
  m_repliedBytes = 0;
  m_timer->start(20);
  updateLoading();
  if (!m_loadingLabel) return;
  // A label shown before its first step (the window's first paint) shows
  // the spinner where it stands.
  const QPixmap* shown = m_loadingLabel->pixmap();
  if (!shown || shown->isNull()) m_loadingLabel->setPixmap(SpinnerFrame(m_angle, m_loadingLabel->devicePixelRatioF()));
  m_loadingLabel->show();
}

void MyWebViewDelegate::stopLoadingAnimation() {
  m_timer->stop();
  m_sinceFrame.invalidate();
  if (m_loadingLabel) m_loadingLabel->hide();
  if (m_loadingStopped) m_loadingStopped();
}
