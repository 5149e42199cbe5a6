// The editor page in a QWebView against the fake program: index.html set
// the way the program sets it, a C++ nativeApp forwarding to the fake
// program script, messages to the page through messageReceiver reading the
// text from nativeApp as SendMessage hands them over, the five bundles in load order, then
// the program's 14106. Shared by the page's QtWebKit tests and benchmarks.
#pragma once

#include "EventWait.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <string>

class PhotoCopies;
class QWebView;
class QWebFrame;

class EditorHarness {
 public:
  explicit EditorHarness(QSize size = QSize(1400, 900));
  ~EditorHarness();

  // Loads index.html; then evaluates the harness scripts, prelude (a
  // script text, e.g. a test file or a fixture), the bundles and 14106,
  // and waits until the page has finished starting. False with a reason
  // when it did not.
  bool start(const QString& prelude, QString* error, int timeoutMs = testwait::kEventWaitMs,
             const QString& readyExpression = QStringLiteral("FakeProgram.ready()"));
  // Only loads index.html (the reference for timings).
  bool loadOnly(const QString& html, QString* error);

  QVariant js(const QString& script) const;
  // SendMessage 14100 from the program's side: the page's reply, or an
  // empty text when it gave none.
  QString sendToPage(const QString& text) const;
  // The same with the texts in UTF-8, as the program holds them.
  std::string sendUtf8ToPage(const std::string& text) const;
  bool waitFor(const QString& expression, int ms) const;
  // Shows the canvas's project photos from copies of their drawn size (at
  // most width device pixels), as the program does: the program's
  // PhotoCopies on the editor's layout folder (a new one, so it makes its
  // copies afresh), the view's zoom as its scale, the view's loads through
  // the program's network access, and the page's 14107 answered by it.
  // Call before start().
  PhotoCopies* useScaledCopies(int width);
  // The view's loads through a plain network access, without the program's
  // picture gate: the engine decodes each picture's own bytes, as a bare
  // view does (the benchmarks' anchors). Call before loading.
  void useBareNetwork();
  QStringList scriptErrors() const;
  // The time the page's calls into the fake program took so far, and their
  // number: the stand-in's own work, which the program does otherwise.
  double standInMs() const;
  long standInCalls() const;
  QWebView* view() const;
  QWebFrame* frame() const;

  static QString readText(const QString& path);
  static QString editorDir();
  static QString harnessDir();
  static QString bundleDir();

 private:
  struct Private;
  std::unique_ptr<Private> d;
};
