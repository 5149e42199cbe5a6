/*
 * Forwards the pages receiver's calls to whichever views were plugged in: both page lists are
 * cleared and filled side by side in the same order, and the page manager and its head text go to
 * their own views.
 */
#include "Multipage.h"

Multipage::Multipage(DispatcherManager* dispatcher, Views views) : IMultipage(dispatcher), m_views(std::move(views)) {}

void Multipage::ClearPageLists() {
  if (m_views.clearPageTree) m_views.clearPageTree();
  if (m_views.clearPagesMenu) m_views.clearPagesMenu();
}

// The receiver passes the position first, while both views take the name first.
void Multipage::AddPageToLists(const std::vector<int>& position, const std::string& name) {
  if (m_views.addPageItem) m_views.addPageItem(name, position);
  if (m_views.addPagesMenuEntry) m_views.addPagesMenuEntry(name, position);
}

void Multipage::ShowPageManagerDialog() {
  if (!m_views.runPageManager) {
    ReportError("The page manager is not available");
    return;
  }
  m_views.runPageManager();
}

// Without a head-text view, the text is dropped and an error is reported instead.
void Multipage::ShowHeaderContent(const std::string& text) {
  if (!m_views.setHeaderContent) {
    ReportError("The page manager is not available: the page's head text is not shown");
    return;
  }
  m_views.setHeaderContent(text);
}
