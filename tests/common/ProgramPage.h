// The editor page inside the program's main window, for tests that drive the
// whole program: run a script in it, and whether the editor has started.
#pragma once

#include "BusCall.h"
#include "DispatcherManager.h"
#include "EventWait.h"
#include "TestEnv.h"
#include "GetStartedDelegate.h"
#include "Loomstead.h"
#include "QtWait.h"
#include "LoomsteadUi.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <json/json.h>
#include <QtWebKitWidgets/QWebFrame>
#include <QtWebKitWidgets/QWebView>

#include <functional>
#include <string>
#include <utility>

namespace programtest {

// A project file unzipped by the program into a new folder; answers the
// folder.
inline std::string UnzippedIn(DispatcherManager* d, const std::string& file) {
  const std::string dir = testenv::MakeTempDir("unzip");
  Json::Value p(Json::objectValue);
  p["zipfile"] = file;
  p["path"] = dir;
  BusCall(d, 13000, 13112, p);
  return dir;
}

// The project.json inside a project file, through the program's unzip.
inline std::string ProjectJsonIn(DispatcherManager* d, const std::string& file) {
  return testenv::ReadFile(UnzippedIn(d, file) + "/project.json");
}

// The project exported (code 10109 or 10110: either layout) into a new
// folder, not as a preview; answers the folder.
inline std::string ExportedIn(DispatcherManager* d, int code) {
  const std::string out = testenv::MakeTempDir("export");
  Json::Value p(Json::objectValue);
  p["path"] = out;
  p["isPreview"] = false;
  BusCall(d, 10000, code, p);
  return out;
}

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

// A visible top-level widget of a type, or null.
template <class T>
T* Shown() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* t = qobject_cast<T*>(w))
      if (t->isVisible()) return t;
  return nullptr;
}

// Answers one dialog: runs fn on the first visible T, then on that same
// dialog every 50 ms until it is hidden or gone (a dialog may refuse its
// first accept while it is still reading its folder). A dialog of the same
// type shown after it is never this answer's: a test that goes straight from
// one dialog to the next may see the next one shown before a tick has found
// the first one gone.
template <class T>
class DialogAnswer : public QObject {
 public:
  explicit DialogAnswer(std::function<void(T*)> fn) : m_fn(std::move(fn)) {
    m_clock.start();
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    m_timer.start(50);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_dialog && event->type() == QEvent::Hide) finish();
    return false;
  }

 private:
  void tick() {
    if (m_done) return;
    if (!m_dialog) {
      if (m_seen || m_clock.elapsed() > testwait::kEventWaitMs) return finish();  // gone, or never shown
      T* shown = Shown<T>();
      if (!shown) return;
      m_seen = true;
      m_dialog = shown;
      shown->installEventFilter(this);
    } else if (!m_dialog->isVisible()) {
      return finish();
    }
    m_fn(m_dialog);
  }
  void finish() {
    m_done = true;
    m_timer.stop();
    if (m_dialog) m_dialog->removeEventFilter(this);
    deleteLater();
  }

  std::function<void(T*)> m_fn;
  QElapsedTimer m_clock;
  QTimer m_timer;
  QPointer<T> m_dialog;
  bool m_seen = false;
  bool m_done = false;
};

// Runs fn on the next dialog of type T shown until that dialog is gone (a
// modal dialog's own event loop keeps the caller waiting meanwhile).
template <class T, class Fn>
void WhileShown(Fn fn) {
  new DialogAnswer<T>(std::function<void(T*)>(std::move(fn)));
}

// Shows the window with the same room for the canvas at every density
// (1400 x 900 CSS pixels), waits for the editor, and starts past the Get
// Started dialog as a user does.
inline bool StartAtCanvasSize(Loomstead& w) {
  const double density = w.logicalDpiX() / 96.0;
  w.resize(static_cast<int>(1400 * density), static_cast<int>(900 * density));
  w.show();
  if (!qttest::WaitFor([&] { return EditorStarted(w); })) return false;
  if (GetStartedDelegate* welcome = Shown<GetStartedDelegate>()) welcome->normalStart();
  return qttest::WaitFor([] { return Shown<GetStartedDelegate>() == nullptr; });
}

// Answers the next file dialog as a user does: the path typed into its
// name field, then its button (Open or Save).
inline void ChooseInFileDialog(const QString& path, QDialogButtonBox::StandardButton button) {
  WhileShown<QFileDialog>([path, button](QFileDialog* dialog) {
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (!field || !buttons) return;
    field->setText(path);
    if (QPushButton* ok = buttons->button(button)) ok->click();
  });
}

}  // namespace programtest
