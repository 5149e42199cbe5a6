// Receiver 32000: the pages of the open project. Which page is current,
// loading pages into the editor page, adding, duplicating, removing, moving
// and renaming pages, the text a page adds to its head, and the two lists
// that show the pages (the pages menu and the page manager dialog).
//
// The receiver keeps no copy of the pages: each handler reads the model
// (10100), changes its JSON form and stores it back (10101), and only then
// tells the editor page what happened, since the page answers by reading
// the model. The tree rules live in PageTree. Positions that name no page,
// and moves that break the tree's rules, are refused with a log line and
// change nothing; an insert goes after the page it names, at the end when
// it names a place past the last page, and a place that cannot exist is
// refused with an alert too. Page names are unique regardless of letter
// case, since the names become file names.
//
// Threads: GUI thread only; handlers call one another directly.
#pragma once

#include "MessageReceiver.h"
#include "PageTree.h"

#include <json/value.h>

#include <string>
#include <vector>

namespace multipage {

// Longest page name, in bytes.
constexpr int kMaxPageNameBytes = 35;

}  // namespace multipage

class IMultipage : public MessageReceiver {
 public:
  explicit IMultipage(DispatcherManager* dispatcher);

  virtual std::string LoadCurrentPage(const std::string& params);         // 32100
  virtual std::string LoadAllPages(const std::string& params);            // 32101
  virtual std::string InsertPage(const std::string& params);              // 32103
  virtual std::string DuplicatePage(const std::string& params);           // 32102
  virtual std::string DeletePage(const std::string& params);              // 32104
  virtual std::string MovePage(const std::string& params);                // 32105
  virtual std::string OpenPage(const std::string& params);                // 32106
  virtual std::string NextPage(const std::string& params);                // 32107
  virtual std::string PreviousPage(const std::string& params);            // 32108
  virtual std::string FillPagesMenu(const std::string& params);           // 32109
  virtual std::string RenamePage(const std::string& params);              // 32110
  virtual std::string GetCurrentPagePosition(const std::string& params);  // 32111
  virtual std::string ShowPageManager(const std::string& params);         // 32112
  virtual std::string SetPageHeaderContent(const std::string& params);    // 32113
  virtual std::string EditPageHeaderContent(const std::string& params);   // 32114

  // Widget side: empty the page manager's tree and the pages menu; add one
  // page to both; run the page manager; show a page's head text in it.
  virtual void ClearPageLists() = 0;
  virtual void AddPageToLists(const std::vector<int>& position, const std::string& name) = 0;
  virtual void ShowPageManagerDialog() = 0;
  virtual void ShowHeaderContent(const std::string& text) = 0;

  // "layout/" + the page's file name: where the editor page loads it from.
  static std::string PagePath(const std::string& pageName);

 protected:
  // The model, whole or as the 10100 request asks (project::kPageTree: the
  // page tree alone, without the pages' html); text, when given, gets the
  // model's text as read.
  Json::Value ReadModel(const std::string& request = std::string(), std::string* text = nullptr);
  // The page list and the Pages menu, filled from the model's page tree.
  void FillPageLists(const Json::Value& model);
  void StoreModel(const Json::Value& model);
  // The page's file in the layout folder is written when it is first
  // asked for (10114): the canvas is shown a page only once its file is in
  // place, the rest are written after the editor's first paint.
  void AskForPageFile(const std::string& name);
  // 14231 {"pageName"} and 22105 {"name"}, once the page's file is asked for.
  void SendPageName(const std::string& name);
  // 22106: the previous/next buttons make sense with more than one page.
  void UpdatePagesMenuEnabled(const Json::Value& model);
  // The model's current position; [0] when it names no page.
  pagetree::Position CurrentPosition(const Json::Value& model) const;
  void SendPageMessage(int method, const Json::Value& params);
  // 32107/32108: the page after or before the current one in document order.
  std::string StepPage(bool forward);
  // Makes p the current page of model, names it and stores the model.
  void MoveTo(Json::Value& model, const pagetree::Position& p);
};
