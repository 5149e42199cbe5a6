// The library dialogs and menus of the main window as a user first opens
// them, for the tests and the benchmark of their first opening: how each is
// opened (the menu popped up, the command triggered, as the window's own
// menu entry or button does), which window that shows, and the entries it
// holds when shown. The benchmark times an opening from the input that
// opens it to the first paint of what it shows; the tests check that
// nothing is missing from it.
#pragma once

#include "BusCall.h"
#include "LayoutChooserDelegate.h"
#include "Loomstead.h"
#include "LoomsteadUi.h"
#include "WireframeChooserDelegate.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>

#include <json/value.h>

#include <fstream>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace firstopen {

struct Opening {
  const char* name;
  // Opens it as its menu entry or button does; a modal dialog or a menu
  // run by a button returns only once it is closed.
  std::function<void(Loomstead& window)> open;
  // Whether a top-level widget being shown or painted is what the opening
  // shows.
  std::function<bool(Loomstead& window, QWidget* top)> shows;
  // The entries it holds: a menu's entries (separators left out), a
  // library's rows; -1 where it lists nothing of the program's own.
  std::function<int(QWidget* top)> entries;
};

inline int MenuEntries(QWidget* top) {
  int count = 0;
  for (const QAction* action : top->actions())
    if (!action->isSeparator() && action->isVisible()) ++count;
  return count;
}

inline std::function<bool(Loomstead&, QWidget*)> IsMenu(std::function<QMenu*(Loomstead&)> menu) {
  return [menu](Loomstead& window, QWidget* top) { return top == menu(window); };
}

// A menu popped up over the window, as a click on its title or on its
// entry in the parent menu pops it up (a sub-menu opens without its parent
// menu here).
inline void PopUp(Loomstead& window, QMenu* menu) {
  menu->popup(window.mapToGlobal(QPoint(window.width() / 4, window.height() / 8)));
}

inline const std::vector<Opening>& Openings() {
  static const std::vector<Opening> openings = {
      {"recent", [](Loomstead& w) { PopUp(w, w.ui()->menuOpen_Recents); },
       IsMenu([](Loomstead& w) { return w.ui()->menuOpen_Recents; }), MenuEntries},
      {"preview", [](Loomstead& w) { PopUp(w, w.ui()->menuPreview); },
       IsMenu([](Loomstead& w) { return w.ui()->menuPreview; }), MenuEntries},
      {"previewbutton", [](Loomstead& w) { w.previewButton()->showMenu(); },
       IsMenu([](Loomstead& w) { return w.previewMenu(); }), MenuEntries},
      // The page manager's "Add page" sends the window's add-page command.
      {"layouts", [](Loomstead& w) { w.ui()->actionAddPage->trigger(); },
       [](Loomstead&, QWidget* top) { return qobject_cast<LayoutChooserDelegate*>(top) != nullptr; },
       [](QWidget* top) { return static_cast<LayoutChooserDelegate*>(top)->form()->listWidgetLayoutChooser->count(); }},
      {"wireframes", [](Loomstead& w) { w.ui()->actionApply_WireFrame->trigger(); },
       [](Loomstead&, QWidget* top) { return qobject_cast<WireframeChooserDelegate*>(top) != nullptr; },
       [](QWidget* top) { return static_cast<WireframeChooserDelegate*>(top)->form()->listWireframeChooser->count(); }},
      // A new project is saved before its export: the first window File >
      // Export shows.
      {"export", [](Loomstead& w) { w.ui()->actionExport->trigger(); },
       [](Loomstead& w, QWidget* top) { return top != &w && qobject_cast<QDialog*>(top) != nullptr; },
       [](QWidget*) { return -1; }},
  };
  return openings;
}

inline const Opening* Find(const std::string& name) {
  for (const Opening& opening : Openings())
    if (name == opening.name) return &opening;
  return nullptr;
}

// A returning user's settings: count recent projects (empty files made in
// folder, which exists) and the Get Started dialog turned off, so that the
// window's own menus can be reached from the start.
inline void SeedReturningUser(DispatcherManager* dispatcher, const std::string& folder, int count) {
  for (int i = 1; i <= count; ++i) {
    const std::string name = "project-" + std::to_string(i) + ".wvxp";
    std::ofstream(folder + "/" + name);
    Json::Value recent(Json::objectValue);
    recent["path"] = folder + "/" + name;
    recent["filename"] = name;
    BusCall(dispatcher, 20000, 20103, recent);
  }
  Json::Value show(Json::objectValue);
  show["show"] = false;
  BusCall(dispatcher, 20000, 20122, show);
}

// The user's first input: a press of the mouse button on the window. Every
// filter of the application sees it, as it sees a real click.
inline void FirstInput(Loomstead& window) {
  const QPoint at(window.width() / 2, window.height() / 2);
  QMouseEvent press(QEvent::MouseButtonPress, at, window.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&window, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, window.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(&window, &release);
}

// Waits for the first paint of the window an opening shows and calls done
// with it and the entries it held when it was shown (a menu takes its size
// then) once that paint has been delivered (the event loop turned again),
// then goes.
class ShownAndPainted : public QObject {
 public:
  using Done = std::function<void(QWidget* top, int entriesAtShow)>;
  ShownAndPainted(Loomstead& window, const Opening& opening, Done done)
      : m_window(window), m_opening(opening), m_done(std::move(done)) {
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const bool show = event->type() == QEvent::Show, paint = event->type() == QEvent::Paint;
    if ((!show && !paint) || !m_done || !watched->isWidgetType()) return false;
    auto* top = static_cast<QWidget*>(watched)->window();
    if (top == &m_window || !m_opening.shows(m_window, top)) return false;
    if (show) {
      if (watched == top) m_entriesAtShow = m_opening.entries(top);
      return false;
    }
    qApp->removeEventFilter(this);
    const Done done = std::move(m_done);
    m_done = nullptr;
    QPointer<QWidget> shown(top);
    const int entriesAtShow = m_entriesAtShow;
    QMetaObject::invokeMethod(
        this,
        [this, done, shown, entriesAtShow] {
          if (shown) done(shown, entriesAtShow);
          deleteLater();
        },
        Qt::QueuedConnection);
    return false;
  }

 private:
  Loomstead& m_window;
  const Opening& m_opening;
  Done m_done;
  int m_entriesAtShow = -2;
};

}  // namespace firstopen
