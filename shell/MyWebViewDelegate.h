// The bridge between the editor page and the message bus, published to the
// page as "nativeApp". The page calls messageDispatch_ with an envelope
// {"controller", "method", "params"} and gets the handler's result text back
// synchronously. A message from the program to the page is held here and
// read by the page's receiver call through takePageMessage_, a part at a
// time (PageMessage), so that a large text is never parsed as script
// source. After each load the bridge adds the
// editor's enciphered scripts to the page; it also draws the loading spinner.
//
// The bridge serves only the editor's own document (the file the web-browser
// receiver loaded from the working folder): any other document in the view
// gets no scripts and no dispatch.
//
// Threads: GUI thread only.
#pragma once

#include "EditorScripts.h"
#include "PageMessage.h"
#include "Spinner.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QUrl>
#include <json/value.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class DispatcherManager;
class QLabel;
class QTimer;
class QWebFrame;
class QWebView;

class MyWebViewDelegate : public QObject {
  Q_OBJECT

 public:
  MyWebViewDelegate(DispatcherManager* dispatcher, QWebView* webView, QLabel* loadingLabel);
  ~MyWebViewDelegate() override;

  void startLoadingAnimation();
  void stopLoadingAnimation();
  // Told each time the spinner stops: the editor asked for it (14105) or
  // could not be loaded. A plain callback, not a signal: the page sees the
  // bridge's signals and could raise them.
  void setLoadingStoppedCallback(std::function<void()> callback) { m_loadingStopped = std::move(callback); }

  // Not a slot: the page cannot reach it.
  DispatcherManager* dispatcher() const { return m_dispatcher; }

  // The address of the editor's own document; empty until one is loaded.
  // Each call names a new document (a load on its way).
  void setEditorUrl(const QUrl& url) {
    m_editorUrl = url;
    ++m_documents;
  }
  QUrl editorUrl() const { return m_editorUrl; }
  // True while the view's main frame shows the editor's own document.
  bool isEditorDocument() const;
  bool isEditorDocument(const QUrl& url) const;

  int angle() const { return m_angle; }
  // The spinner's next start angle: 15 degrees on, 345 wraps to 0.
  static int NextAngle(int angle) { return NextSpinnerAngle(angle); }
  bool isAnimating() const;

  // Turns a "controller" or "method" member into a code: an integer as it
  // is, a real cut toward zero, true/false as 1/0, null as 0. Anything
  // else (text, array, object, out of range) cannot be a code.
  static bool ToCode(const Json::Value& value, int& code);

  // Folder of the enciphered scripts and their key file.
  static std::string ScriptFolder();
  // Starts opening the editor's scripts while its page loads; the load's
  // end takes them (a load not announced opens them then).
  void openScriptsAhead();

  // True while a message of the page is being handled: the page's script
  // is waiting inside its call (a dialog the handler opens runs then).
  bool inPageCall() const { return m_callDepth > 0; }

  // The message the page's next receiver call reads, and its reply.
  PageMessage& pageMessage() { return m_pageMessage; }

  // The bytes of the replies the page's messages took since the editor
  // last started loading (the model it read, most of all).
  size_t repliedBytes() const { return m_repliedBytes; }

 public slots:
  QString messageDispatch_(const QString& text);
  QString takePageMessage_();
  void takeReplyPart_(const QString& part, int replyLength);
  void isReady(bool ok);
  void updateLoading();

 private:
  // Runs script next of scripts for the load of document, then the next on
  // the event loop's next turn; after the last, shows the current page.
  void runScripts(const std::shared_ptr<const std::vector<EditorScripts::Script>>& scripts, size_t next,
                  quint64 document);
  void reportError(const std::string& text);
  // Draws the next frame when one is due; true when it drew.
  bool drawFrame();

  DispatcherManager* m_dispatcher;
  QWebView* m_webView;
  QLabel* m_loadingLabel;
  QTimer* m_timer;
  int m_angle = 0;
  // Since the last frame drawn: a step within one timer interval of it
  // does not draw.
  QElapsedTimer m_sinceFrame;
  QUrl m_editorUrl;
  int m_callDepth = 0;  // page messages being handled (a handler's dialog may take another)
  size_t m_repliedBytes = 0;
  // Documents asked for so far: a step left for a later turn of the event
  // loop runs only on the document it was meant for.
  quint64 m_documents = 0;
  PageMessage m_pageMessage;
  std::function<void()> m_loadingStopped;
  EditorScripts m_scripts;
};
