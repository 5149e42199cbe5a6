// Receiver 22000, widget side: the main window's recent-projects menu, title,
// quitting, pages bar and the Save commands' state.
//
// Threads: GUI thread only.
#pragma once

#include "interfaces/IMainWindow.h"

class QMainWindow;
class QMenu;

class MainWindow : public IMainWindow {
 public:
  // recentMenu is the "Open Recents" menu; an entry opens its project by id
  // (11105).
  MainWindow(DispatcherManager* dispatcher, QMainWindow* window, QMenu* recentMenu);
  ~MainWindow() override;

  std::string QuitApplication(const std::string& params) override;
  std::string EndCheckUnsavedChanges(const std::string& params) override;
  std::string NoOperation(const std::string& params) override;
  std::string SetPageNameLabel(const std::string& params) override;
  std::string EnablePagesMenu(const std::string& params) override;
  std::string ShowProjectChanges(const std::string& params) override;
  void AddRecentProjectItem(int id, const std::string& fileName) override;
  void ClearRecentProjectItems() override;
  void SetWindowTitleText(const std::string& text) override;

 private:
  QMainWindow* m_window;
  QMenu* m_recentMenu;
};
