// Receiver 22000: the main window's state that other receivers change: the
// recent-projects menu, the window title, quitting, the pages bar's page
// name and navigation buttons, and the Save commands' state. The widgets are
// the shell's MainWindow.
#pragma once

#include "MessageReceiver.h"

#include <string>

class IMainWindow : public MessageReceiver {
 public:
  explicit IMainWindow(DispatcherManager* dispatcher);
  ~IMainWindow() override;

  virtual std::string UpdateRecentProjectsMenu(const std::string& params);    // 22100
  virtual std::string SetWindowTitle(const std::string& params);              // 22101
  virtual std::string QuitApplication(const std::string& params) = 0;         // 22102
  virtual std::string EndCheckUnsavedChanges(const std::string& params) = 0;  // 22103
  virtual std::string NoOperation(const std::string& params) = 0;             // 22104
  virtual std::string SetPageNameLabel(const std::string& params) = 0;        // 22105
  virtual std::string EnablePagesMenu(const std::string& params) = 0;         // 22106
  // The page's word, each time it flips, on whether it holds anything to
  // save ({"changes": bool}): the window's Save commands follow it.
  virtual std::string ShowProjectChanges(const std::string& params) = 0;  // 22107
  virtual void AddRecentProjectItem(int id, const std::string& fileName) = 0;
  virtual void ClearRecentProjectItems() = 0;
  virtual void SetWindowTitleText(const std::string& text) = 0;
};
