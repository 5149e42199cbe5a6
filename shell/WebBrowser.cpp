#include "WebBrowser.h"

#include "BusCall.h"
#include "EditorNetworkAccess.h"
#include "EditorWebPage.h"
#include "EngineMedia.h"
#include "EngineMemory.h"
#include "PhotoCopies.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "MyWebViewDelegate.h"
#include "PageMessage.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/LoggerControllerCodes.h"
#include "buscodes/ProjectControllerCodes.h"

#include <QCoreApplication>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <QtWebKit/QWebSettings>
#include <QtWebKitWidgets/QWebFrame>
#include <QtWebKitWidgets/QWebView>

WebBrowser::WebBrowser(DispatcherManager* dispatcher, QWebView* webView, QLabel* waitingLabel)
    : IWebBrowser(dispatcher),
      m_webView(webView),
      m_waitingLabel(waitingLabel),
      m_bridge(new MyWebViewDelegate(dispatcher, webView, waitingLabel)),
      m_page(new EditorWebPage(
          m_bridge, [this](const QUrl& url) { openLinkOutside(url); }, webView)),
      m_copies(new PhotoCopies(
          QString::fromStdString(WellKnownPath(Dispatcher(), filesystem::kWorkingFolder) + "/editor/layout"),
          PhotoCopies::WidestScreen(), m_page)) {
  // The canvas shows photos from copies of the size it draws them at: its
  // CSS pixels times the view's zoom and the screen's pixel ratio.
  m_copies->setScale([this]() { return m_webView->zoomFactor() * m_webView->devicePixelRatioF(); });
  // The canvas tells the width it draws every picture at (14107), a
  // background's once it has measured its box: the gate's copy waits for it.
  m_copies->setTellWait(PhotoCopies::kTellWaitMs);
  m_bridge->setParent(&m_bridgeParent);
  m_access = new EditorNetworkAccess(m_copies, m_page);
  m_page->setNetworkAccessManager(m_access);
  // A new page starts at zoom 1: it keeps the zoom the window gave the
  // view's page for the screen's density, when the view has a page yet (a
  // view asked for its zoom makes one).
  const bool hadPage = m_webView->findChild<QWebPage*>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
  const qreal zoom = hadPage ? m_webView->zoomFactor() : 1.0;
  m_webView->setPage(m_page);
  m_webView->setZoomFactor(zoom);
  QWebSettings* settings = m_page->settings();
  settings->setAttribute(QWebSettings::AutoLoadImages, true);
  settings->setAttribute(QWebSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, false);

  // The engine's media set-up, which the first editor document's bridge
  // would otherwise run on this thread (EngineMedia.h).
  EngineMedia::startSetUp();
  QWebFrame* frame = m_page->mainFrame();
  publishBridge();
  QObject::connect(frame, &QWebFrame::loadFinished, m_bridge, &MyWebViewDelegate::isReady);
  QObject::connect(frame, &QWebFrame::javaScriptWindowObjectCleared, m_bridge, [this] { publishBridge(); });
  m_webView->setContextMenuPolicy(Qt::CustomContextMenu);
}

WebBrowser::~WebBrowser() {
  delete m_bridge;
  m_bridge = nullptr;
}

void WebBrowser::publishBridge() {
  // Each document gets a script object of its own for the bridge, made in
  // its own window and dropped with it (AutoOwnership: the engine binds
  // the object for this document only, and never deletes an object that
  // has a parent). Under QtOwnership the engine would bind it once for the
  // frame's life and hand every later document the script object made in
  // the first one, which keeps the first document's window (its scripts'
  // state, its elements and their decoded pictures) alive for good.
  if (!m_bridge || !m_bridge->isEditorDocument()) return;
  // The engine sets its media framework up here unless that is done: the
  // set-up begun at start ends first (EngineMedia.h).
  EngineMedia::waitUntilSetUp();
  m_page->mainFrame()->addToJavaScriptWindowObject(QStringLiteral("nativeApp"), m_bridge, QWebFrame::AutoOwnership);
}

void WebBrowser::openLinkOutside(const QUrl& url) {
  Json::Value params(Json::objectValue);
  params["url"] = url.toString(QUrl::FullyEncoded).toStdString();
  BusCall(Dispatcher(), filesystem::kId, filesystem::kOpenURL, params);
}

QString WebBrowser::MissingEditorHtml(const QString& path) {
  return QStringLiteral(
             "<html><body style=\"font-family: sans-serif; margin: 40px; color: #333\">"
             "<h2>The editor page could not be loaded.</h2>"
             "<p>It should be at <code>%1</code>, copied there at start-up from the program's "
             "library folder.</p><p>Please reinstall Loomstead Pro.</p></body></html>")
      .arg(path.toHtmlEscaped());
}

std::string WebBrowser::SendMessage(const std::string& params) {
  // The page lives on the GUI thread: a long project operation running on
  // a thread of its own (ProjectWork) waits there while it is told, and the
  // GUI thread serves the call meanwhile.
  QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() != app->thread()) {
    std::string answer;
    QMetaObject::invokeMethod(
        m_webView, [&] { answer = SendMessage(params); }, Qt::BlockingQueuedConnection);
    return answer;
  }
  // Only checked, not read: the envelope may carry a model of megabytes.
  if (!JsonObjectTextHasMember(params, "method")) {
    ReportMissing("method", "SendMessage");
    return std::string();
  }
  // Only the editor's own document is ever told anything.
  if (!m_bridge->isEditorDocument()) return std::string();

  // The text as received, line feed and all, handed over through the
  // bridge: as a literal in the script, a message of some megabytes cost
  // the script engine's parser more than the page's whole answer.
  m_bridge->pageMessage().hold(params);
  const QVariant reply = m_page->mainFrame()->evaluateJavaScript(m_bridge->pageMessage().receiverCall());
  return m_bridge->pageMessage().takeReply(reply);
}

std::string WebBrowser::ScaledPicture(const std::string& params) { return m_copies->answer(params); }

std::string WebBrowser::LoadEditor(const std::string&) {
  // The engine faults when the document whose script is running is
  // replaced under that script (it returns from the bridge into a freed
  // document): so a load asked for from inside a call of the page's, or
  // from a dialog's or a box's event loop run under one, waits until the
  // page's script has returned. Loads asked for meanwhile are one load.
  if (m_bridge->inPageCall()) {
    m_bridge->startLoadingAnimation();
    if (!m_loadWaiting) {
      m_loadWaiting = true;
      QTimer::singleShot(0, m_page, [this] { loadEditorNow(); });
    }
    return std::string();
  }
  loadEditorNow();
  return std::string();
}

void WebBrowser::loadEditorNow() {
  if (m_bridge->inPageCall()) {
    // Still inside the page's call: a dialog's loop under it runs this.
    QTimer::singleShot(20, m_page, [this] { loadEditorNow(); });
    return;
  }
  m_loadWaiting = false;
  // The engine's caches serve the new document what the one before loaded
  // from the editor's folder: the editor's own style sheets, fonts and
  // pictures, and the project's pictures, named by their bytes, never
  // change. What the document before held goes back once this one has
  // stopped loading (StopLoading).
  m_replacesDocument = m_editorLoaded;
  m_editorLoaded = true;
  // Whether the document replaced showed pictures: the gate answered some
  // since it was loaded.
  const int answered = m_access->answers().copies + m_access->answers().boxes;
  m_replacedShowedPictures = m_replacesDocument && answered > m_answeredAtLoad;
  m_answeredAtLoad = answered;
  m_bridge->startLoadingAnimation();
  const std::string pagePath = WellKnownPath(Dispatcher(), filesystem::kWorkingFolder) + "/editor/index.html";
  Json::Value read(Json::objectValue);
  read["path"] = pagePath;
  const Json::Value file = ParseJson(BusCall(Dispatcher(), filesystem::kId, filesystem::kGetFileContents, read));

  // A file from elsewhere (a picture a page names by its path, one from
  // the network) or of the wireframe theme, which each project fills anew,
  // may have changed since: the caches are emptied first.
  if (m_replacesDocument && m_access->loadedOutside()) {
    QWebSettings::clearMemoryCaches();
    m_access->forgetOutsideLoads();
  }

  const QString path = QString::fromUtf8(pagePath.data(), static_cast<int>(pagePath.size()));
  if (!json::GetBool(file, "sucess")) {
    BusCall(Dispatcher(), logger::kId, logger::kLogError, MessageText("The editor page is missing: " + pagePath));
    m_bridge->setEditorUrl(QUrl());
    m_bridge->stopLoadingAnimation();
    m_page->mainFrame()->setHtml(MissingEditorHtml(path), QUrl(QStringLiteral("about:blank")));
    return;
  }

  const std::string content = json::GetString(file, "content");
  // Its scripts are opened on a thread of their own while it loads.
  m_bridge->openScriptsAhead();
  const QUrl editorUrl = QUrl::fromLocalFile(path);
  m_bridge->setEditorUrl(editorUrl);
  m_page->mainFrame()->setHtml(QString::fromUtf8(content.data(), static_cast<int>(content.size())), editorUrl);
  publishBridge();
}

std::string WebBrowser::UpdateLoading(const std::string&) {
  m_bridge->updateLoading();
  return std::string();
}

std::string WebBrowser::StopLoading(const std::string&) {
  m_bridge->stopLoadingAnimation();
  QTimer::singleShot(kPageFilesAfterMs, m_page, [this] {
    BusCall(Dispatcher(), project::kId, project::kWriteLayoutPages, Json::Value(Json::objectValue));
  });
  // The document before this one is gone now: what it held goes back. A
  // second later, so that the collection it takes never holds up the
  // page's first paints; at once when the page read a model of many
  // megabytes: the old document's parse of its model and the script
  // heap's copies of the new one (90 MB at 800 pages) then outweigh the
  // 10 ms the collection takes (and the caches it empties, which cost
  // tens of milliseconds more at the first paint of a smaller project).
  // Only the collection of the script heap gives back the pictures a
  // document showed; it comes with the font cache emptied, which restyles,
  // lays out and paints every document again (a page of SVGs was drawn
  // twice, the second time a second after it had shown). A document that
  // showed no picture leaves its dead resources, dropped from the cache
  // without that, and its script heap, which the engine collects in its
  // own time.
  if (m_replacesDocument) {
    m_replacesDocument = false;
    const bool atOnce = m_bridge->repliedBytes() >= kReleaseAtOnceFromBytes;
    if (atOnce) EngineMemory::release();
    const bool whole = atOnce || m_replacedShowedPictures;
    EditorNetworkAccess* access = m_access;
    QTimer::singleShot(kReleaseAfterMs, m_page, [access, whole] {
      if (whole)
        EngineMemory::release();
      else
        EngineMemory::releaseUnused();
      access->forgetOutsideLoads();
    });
  }
  return std::string();
}
