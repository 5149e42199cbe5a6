#include "MainWindow.h"

#include "BusCall.h"
#include "ScreenFit.h"
#include "ShownText.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "buscodes/AppControllerCodes.h"

#include <QAction>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QMainWindow>
#include <QMenu>
#include <QMetaObject>

#include <algorithm>
#include <climits>

MainWindow::MainWindow(DispatcherManager* dispatcher, QMainWindow* window, QMenu* recentMenu)
    : IMainWindow(dispatcher), m_window(window), m_recentMenu(recentMenu) {}

MainWindow::~MainWindow() = default;

std::string MainWindow::QuitApplication(const std::string&) {
  QCoreApplication::exit(0);
  return "{}";
}

std::string MainWindow::EndCheckUnsavedChanges(const std::string&) { return "{}"; }

std::string MainWindow::NoOperation(const std::string& params) { return EndCheckUnsavedChanges(params); }

// The pages bar belongs to the window: its slots show the name and switch the
// previous and next buttons.
std::string MainWindow::SetPageNameLabel(const std::string& params) {
  const QString name = QString::fromStdString(json::GetString(ParseJson(params), "name"));
  if (m_window) QMetaObject::invokeMethod(m_window, "showPageName", Q_ARG(QString, name));
  return std::string();
}

std::string MainWindow::EnablePagesMenu(const std::string& params) {
  const bool enabled = json::GetBool(ParseJson(params), "enabled");
  if (m_window) QMetaObject::invokeMethod(m_window, "setPageNavigationEnabled", Q_ARG(bool, enabled));
  return std::string();
}

std::string MainWindow::ShowProjectChanges(const std::string& params) {
  const bool changes = json::GetBool(ParseJson(params), "changes");
  if (m_window) QMetaObject::invokeMethod(m_window, "showPageChanges", Q_ARG(bool, changes));
  return std::string();
}

void MainWindow::AddRecentProjectItem(int id, const std::string& fileName) {
  if (!m_recentMenu) return;
  // A name of any length keeps the menu within half the screen, so that it
  // opens beside the File menu on one side or the other, and within some
  // sixty characters, as much of a name as one reads at a glance. Shortened
  // here, not by the menu, which cuts an entry's text as it stands, "&&"
  // and all.
  const QFontMetrics metrics = m_recentMenu->fontMetrics();
  const int half = screenfit::AvailableArea(m_recentMenu).width() / 2;
  const int width = std::min(half > 0 ? half : INT_MAX, 60 * metrics.averageCharWidth());
  const QString text = shown::MenuText(QString::fromStdString(fileName), metrics, width);
  QAction* action = m_recentMenu->addAction(text);
  shown::WidenForDoubledAmpersands(m_recentMenu);
  action->setData(id);
  DispatcherManager* dispatcher = Dispatcher();
  QObject::connect(action, &QAction::triggered, action, [dispatcher, id] {
    Json::Value params(Json::objectValue);
    params["id"] = id;
    BusCall(dispatcher, app::kId, app::kBeginOpenRecentProject, params);
  });
}

void MainWindow::ClearRecentProjectItems() {
  if (!m_recentMenu) return;
  // Removed now, deleted later: the entry being clicked may be the one that
  // led here.
  const QList<QAction*> actions = m_recentMenu->actions();
  for (QAction* action : actions) {
    m_recentMenu->removeAction(action);
    action->deleteLater();
  }
  m_recentMenu->setMinimumWidth(0);
}

void MainWindow::SetWindowTitleText(const std::string& text) {
  if (m_window) m_window->setWindowTitle(QString::fromStdString(text));
}
