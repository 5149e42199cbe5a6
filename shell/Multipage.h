// Receiver 32000, widget side: the two lists that show the pages (the page
// manager dialog's tree and the main window's pages menu), running the page
// manager, and its head-text editor.
//
// The widgets are reached through the views given at construction, so that
// the page manager dialog and the pages menu can be plugged in where they
// are made. A missing page manager is logged and behaves as if the user
// closed it at once; a missing part of a list is left out.
//
// Threads: GUI thread only.
#pragma once

#include "interfaces/IMultipage.h"

#include <functional>
#include <string>
#include <vector>

class Multipage : public IMultipage {
 public:
  struct Views {
    // The page manager dialog.
    std::function<void()> clearPageTree;
    std::function<void(const std::string& name, const std::vector<int>& position)> addPageItem;
    std::function<void()> runPageManager;
    std::function<void(const std::string& text)> setHeaderContent;
    // The main window's pages menu.
    std::function<void()> clearPagesMenu;
    std::function<void(const std::string& name, const std::vector<int>& position)> addPagesMenuEntry;
  };

  Multipage(DispatcherManager* dispatcher, Views views);

  void ClearPageLists() override;
  void AddPageToLists(const std::vector<int>& position, const std::string& name) override;
  void ShowPageManagerDialog() override;
  void ShowHeaderContent(const std::string& text) override;

  void setViews(Views views) { m_views = std::move(views); }

 private:
  Views m_views;
};
