// Receiver 14000, shell side: the web view that shows the editor page, the
// bridge published to it, and every call from the program into the page.
//
// Threads: GUI thread only.
#pragma once

#include "interfaces/IWebBrowser.h"

#include <QObject>
#include <QString>
#include <QUrl>

class EditorNetworkAccess;
class EditorWebPage;
class PhotoCopies;
class MyWebViewDelegate;
class QLabel;
class QWebView;

class WebBrowser : public IWebBrowser {
 public:
  WebBrowser(DispatcherManager* dispatcher, QWebView* webView, QLabel* waitingLabel);
  ~WebBrowser() override;

  std::string SendMessage(const std::string& params) override;    // 14100
  std::string LoadEditor(const std::string& params) override;     // 14102
  std::string UpdateLoading(const std::string& params) override;  // 14104
  std::string StopLoading(const std::string& params) override;    // 14105
  std::string ScaledPicture(const std::string& params) override;  // 14107

  // Publishes the bridge as "nativeApp" again, when the main frame shows
  // the editor document (a new document has a new window object).
  void publishBridge();

  // True once LoadEditor has run.
  bool hasLoadedEditor() const { return m_editorLoaded; }

  MyWebViewDelegate* bridge() const { return m_bridge; }
  EditorWebPage* page() const { return m_page; }
  PhotoCopies* photoCopies() const { return m_copies; }

  // How long after a replacing document stopped loading the memory of the
  // one before goes back.
  static constexpr int kReleaseAfterMs = 1000;
  // From this much read by the page while it loaded (a model of about
  // 500 pages), the memory of the one before goes back at once.
  static constexpr size_t kReleaseAtOnceFromBytes = 16 * 1024 * 1024;
  // How long after the editor stopped loading the page files not asked for
  // yet are written (10114): after its first paints, which they would hold
  // up by tens of milliseconds at hundreds of pages.
  static constexpr int kPageFilesAfterMs = 1000;

  // The text shown in the view when the editor page cannot be loaded.
  static QString MissingEditorHtml(const QString& path);

 private:
  void openLinkOutside(const QUrl& url);
  // Replaces the view's document with the editor read from the working
  // folder; at once, or once no script of the page is running (below).
  void loadEditorNow();

  QWebView* m_webView;
  QLabel* m_waitingLabel;
  // The bridge's parent: an object the engine is handed with a parent is
  // never deleted by it (publishBridge).
  QObject m_bridgeParent;
  MyWebViewDelegate* m_bridge;
  EditorWebPage* m_page;
  PhotoCopies* m_copies;  // a child of the page, so it outlives the page's loads
  EditorNetworkAccess* m_access = nullptr;  // the page's, a child of it
  bool m_editorLoaded = false;
  // The loading editor replaces an earlier document, whose memory is given
  // back once the new one has stopped loading.
  bool m_replacesDocument = false;
  // Whether the document it replaces showed pictures, and the gate's
  // answers so far when the document shown was loaded.
  bool m_replacedShowedPictures = false;
  int m_answeredAtLoad = 0;
  // A load asked for while a script of the page waits in the bridge: the
  // page's own message (a new project, an open), or a dialog's event loop
  // under one. It runs once that call has returned.
  bool m_loadWaiting = false;
};
