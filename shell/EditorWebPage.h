// The web page behind the editor view. The view shows the editor's own
// document and nothing else: the main frame may not navigate away from it,
// its sub-frames load nothing but about:blank, and a link the user follows
// is handed to the desktop (http, https and mailto only) instead of being
// loaded here.
//
// Threads: GUI thread only.
#pragma once

#include <QtWebKitWidgets/QWebPage>

#include <functional>

class MyWebViewDelegate;

class EditorWebPage : public QWebPage {
  Q_OBJECT

 public:
  // openExternal receives the address of a followed link.
  EditorWebPage(MyWebViewDelegate* bridge, std::function<void(const QUrl&)> openExternal, QObject* parent);

  // Sizes the engine's memory cache (one for the process) so that it keeps
  // the decoded photos of the canvas's window from one paint to the next
  // and no more than the screen shows (EngineMemory::bound); every editor
  // page calls it.
  static void sizeEngineCache();

  // True when the main frame may go to url: the editor document, or an
  // empty page (the view's start and the missing-editor notice).
  bool isAllowedMainFrameUrl(const QUrl& url) const;

  // A file field of the editor (the image field): the program's file
  // dialog, sized for the screen, listing the picture kinds a project takes
  // (all files on request). It opens where the user last chose a picture,
  // else in the pictures folder, else in the documents folder.
  QString chooseFile(QWebFrame* frame, const QString& suggestedFile) override;

  // The mouse events the view hands the engine. The engine takes the file
  // dialog's answer inside its click, and the page then draws the field
  // anew under the pointer; the engine still holds the field drawn over as
  // the node under the mouse, and once its collector has freed that node it
  // faults on the next event of the pointer (a press, or the move it makes
  // up when a modal dialog takes the pointer from the view). So: while the
  // dialog runs, or any message of the page is handled (an alert the page
  // asks for right after drawing a panel anew under the pointer), the
  // engine hears nothing of the pointer; after a file is chosen or an event
  // was withheld, the pointer's first event comes after a move outside the
  // page; and the pointer leaving the view is a move outside the page (the
  // engine's own takes the pointer's screen position for a place in the
  // view).
  bool event(QEvent* event) override;

 protected:
  bool acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request, NavigationType type) override;
  QWebPage* createWindow(WebWindowType type) override;

 private:
  MyWebViewDelegate* m_bridge;
  std::function<void(const QUrl&)> m_openExternal;
  QString m_pictureFolder;  // where the last picture was chosen
  bool m_choosing = false;  // a file dialog of the page is open
  bool m_pointerUnseen = false;  // a file was chosen; the pointer has not moved since
};
