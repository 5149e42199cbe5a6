/*
 * Implements the page receiver's handlers on top of the project model held by the project
 * receiver. Each handler reads the model over the bus, edits its "pages" tree and "position"
 * through the PageTree helpers, and stores it back. Only then does it notify the editor page, the
 * main window's label and buttons, and the two page lists. A position is one index for a top-level
 * page or two for a child, and CurrentPosition turns a missing or stale one into [0]. InsertPage
 * is the shared path for new pages: DuplicatePage builds a page description and hands it on, and
 * InsertPage also writes the page's file into the working folder.
 */
#include "IMultipage.h"

#include "BusCall.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "PageFileName.h"
#include "ProjectFileBounds.h"
#include "buscodes/AppControllerCodes.h"
#include "buscodes/EditorPageCodes.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/IMainWindowCodes.h"
#include "buscodes/IMultipageCodes.h"
#include "buscodes/ProjectControllerCodes.h"

#include <boost/algorithm/string/trim.hpp>
#include <boost/format.hpp>

#include <locale>

using pagetree::Position;

namespace {

const char kLastPageMessage[] = "Unable to delete. At least one page must be in your layout.";
const char kNoSuchPlaceMessage[] =
    "The layout could not be added: the place chosen for it is not in the list of layouts.";

// Replaces a missing or non-array "pages" member with an empty array, changing the model it is
// given, so callers can index and append through the returned reference without checking its type.
Json::Value& PagesOf(Json::Value& model) {
  if (!model["pages"].isArray()) model["pages"] = Json::Value(Json::arrayValue);
  return model["pages"];
}

// The parameters of the messages that load or announce a page: its name and the path the editor
// page loads it from.
Json::Value NameParams(const std::string& pageName) {
  Json::Value params(Json::objectValue);
  params["pageName"] = pageName;
  params["pagePath"] = IMultipage::PagePath(pageName);
  return params;
}

}  // namespace

IMultipage::IMultipage(DispatcherManager* dispatcher) : MessageReceiver(dispatcher) {
  Register(multipage::kLoadCurrentPage, &IMultipage::LoadCurrentPage);
  Register(multipage::kLoadAllPages, &IMultipage::LoadAllPages);
  Register(multipage::kDuplicatePage, &IMultipage::DuplicatePage);
  Register(multipage::kInsertPage, &IMultipage::InsertPage);
  Register(multipage::kDeletePage, &IMultipage::DeletePage);
  Register(multipage::kMovePage, &IMultipage::MovePage);
  Register(multipage::kOpenPage, &IMultipage::OpenPage);
  Register(multipage::kNextPage, &IMultipage::NextPage);
  Register(multipage::kPreviousPage, &IMultipage::PreviousPage);
  Register(multipage::kFillPagesMenu, &IMultipage::FillPagesMenu);
  Register(multipage::kRenamePage, &IMultipage::RenamePage);
  Register(multipage::kGetCurrentPagePosition, &IMultipage::GetCurrentPagePosition);
  Register(multipage::kShowPageManager, &IMultipage::ShowPageManager);
  Register(multipage::kSetPageHeaderContent, &IMultipage::SetPageHeaderContent);
  Register(multipage::kEditPageHeaderContent, &IMultipage::EditPageHeaderContent);
}

std::string IMultipage::PagePath(const std::string& pageName) { return "layout/" + PageFileName(pageName); }

// The reference lets one path fill either the caller's string or a local one; the raw reply is
// kept so InsertPage can measure the project's size. A reply that is not an object becomes an
// empty object, and PagesOf adds a "pages" array, so no caller sees a model without one.
Json::Value IMultipage::ReadModel(const std::string& request, std::string* text) {
  std::string read;
  std::string& kept = text ? *text : read;
  kept = BusCall(Dispatcher(), project::kId, project::kGetProjectData, request);
  Json::Value model = ParseJson(kept);
  if (!model.isObject()) model = Json::Value(Json::objectValue);
  PagesOf(model);
  return model;
}

void IMultipage::StoreModel(const Json::Value& model) {
  BusCallBrief(Dispatcher(), project::kId, project::kSetProjectData, model);
}

void IMultipage::SendPageMessage(int method, const Json::Value& params) {
  SendToPage(Dispatcher(), method, WriteJson(params));
}

// The request takes a list of names; here it always holds one.
void IMultipage::AskForPageFile(const std::string& name) {
  Json::Value asked(Json::objectValue);
  asked["names"].append(name);
  BusCall(Dispatcher(), project::kId, project::kWriteLayoutPages, asked);
}

void IMultipage::SendPageName(const std::string& name) {
  AskForPageFile(name);
  Json::Value page(Json::objectValue);
  page["pageName"] = name;
  SendPageMessage(pagemethod::kShowPage, page);
  Json::Value label(Json::objectValue);
  label["name"] = name;
  BusCall(Dispatcher(), mainwindow::kId, mainwindow::kSetPageNameLabel, label);
}

// Enabled unless the tree is one top-level page with no children. E.g. one page with two children
// gives top 1 and child count 2, so true; a single lone page gives false.
void IMultipage::UpdatePagesMenuEnabled(const Json::Value& model) {
  const Json::Value& pages = json::Member(model, "pages");
  const int top = pagetree::TopLevelCount(pages);
  Json::Value params(Json::objectValue);
  params["enabled"] = top != 1 || pagetree::ChildCount(pages, 0) > 0;
  BusCall(Dispatcher(), mainwindow::kId, mainwindow::kEnablePagesMenu, params);
}

// Both checks are needed: a stored position can parse yet name a page that a delete or move has
// since removed.
Position IMultipage::CurrentPosition(const Json::Value& model) const {
  Position current;
  if (pagetree::PositionFromJson(json::Member(model, "position"), current) &&
      pagetree::IsValidPosition(json::Member(model, "pages"), current))
    return current;
  return Position{0};
}

// Reads only the page tree, without html. The file is asked for before the load message, so it is
// in place when the page loads it.
std::string IMultipage::LoadCurrentPage(const std::string&) {
  const Json::Value model = ReadModel(project::kPageTree);
  const std::string name = pagetree::NameAt(model["pages"], CurrentPosition(model));
  AskForPageFile(name);
  SendPageMessage(pagemethod::kLoadPage, NameParams(name));
  FillPageLists(model);
  Json::Value label(Json::objectValue);
  label["name"] = name;
  BusCall(Dispatcher(), mainwindow::kId, mainwindow::kSetPageNameLabel, label);
  UpdatePagesMenuEnabled(model);
  return std::string();
}

// The current page is skipped, as it is the one LoadCurrentPage loads; when the stored position
// does not parse, every page is sent. kAllPagesSent marks the end of the run.
std::string IMultipage::LoadAllPages(const std::string&) {
  const Json::Value model = ReadModel(project::kPageTree);
  const Json::Value& pages = model["pages"];
  Position current;
  const bool hasCurrent = pagetree::PositionFromJson(json::Member(model, "position"), current);
  // Children first, then their parent: the order the editor page indexes
  // them in.
  const int top = pagetree::TopLevelCount(pages);
  for (int i = 0; i < top; ++i) {
    const int children = pagetree::ChildCount(pages, i);
    for (int j = 0; j < children; ++j) {
      const Position p{i, j};
      if (!(hasCurrent && current == p)) SendPageMessage(pagemethod::kLoadPage, NameParams(pagetree::NameAt(pages, p)));
    }
    const Position p{i};
    if (!(hasCurrent && current == p)) SendPageMessage(pagemethod::kLoadPage, NameParams(pagetree::NameAt(pages, p)));
  }
  SendToPage(Dispatcher(), pagemethod::kAllPagesSent, "{}");
  return std::string();
}

std::string IMultipage::InsertPage(const std::string& params) {
  const Json::Value request = ParseJson(params);
  std::string modelText;
  // The whole model is read, html included, and its text is kept so the project's size can be
  // checked before the page is added.
  Json::Value model = ReadModel(std::string(), &modelText);
  Json::Value& pages = PagesOf(model);

  Json::Value page(Json::objectValue);
  page["html"] = json::GetString(request, "html");
  page["gridCss"] = json::GetString(request, "gridCss");
  page["headerContent"] = json::GetString(request, "headerContent");
  page["pages"] = Json::Value(Json::arrayValue);
  // MakeUniqueName alters the requested name when another page already has it. This name, not the
  // request's, is used for the file, the position lookup and every message.
  const std::string name = pagetree::MakeUniqueName(pages, json::GetString(request, "name"));
  page["name"] = name;
  // The project's text is bounded where it grows, so that every save of it
  // is taken: a page that would pass the bound is not added.
  const std::string beyond = ProjectFileBounds::AddedBeyond(modelText.size() + WriteJson(page).size());
  if (!beyond.empty()) {
    ShowEditorAlert(Dispatcher(), "The page could not be added because the project would be too large. " + beyond);
    return std::string();
  }

  const bool hasPosition = json::HasMember(request, "position");
  if (!hasPosition) {
    pages.append(page);
  } else {
    // The page goes directly after the page at the position. [i] past the
    // last page is the end (the page manager with no row selected asks for
    // [number of pages]); so is [i, j] past the last child of page i.
    Position p;
    const bool parsed = pagetree::PositionFromJson(json::Member(request, "position"), p);
    const int top = pagetree::TopLevelCount(pages);
    // Only a two-index position has its parent index checked here; a one-index position out of
    // range falls into the append case below. E.g. with three top-level pages, [5] appends while
    // [5, 0] is refused.
    if (!parsed || (p.size() == 2 && (p[0] < 0 || p[0] >= top))) {
      ReportError("Invalid page position on InsertPage: " + WriteJson(json::Member(request, "position")));
      ShowEditorAlert(Dispatcher(), kNoSuchPlaceMessage);
      return std::string();
    }
    if (p.size() == 1) {
      const int i = p[0];
      if (i < 0) ReportError("Index value is smaller than 0");
      // With three top-level pages, [0] inserts at index 1, [1] at index 2, and [2] or [7]
      // appends. A negative index is logged and still appends.
      if (i < 0 || i + 1 >= top)
        pages.append(page);
      else
        pages = JsonArrayInsertAt(pages, i + 1, page);
    } else {
      // A negative j, the last child or a parent without children ([i, 0])
      // append it.
      const int i = p[0];
      const int j = p[1];
      // p[0] was checked above to be in range, so this names an existing page; a page without a
      // "pages" array is given one.
      Json::Value& children = pages[i]["pages"];
      if (!children.isArray()) children = Json::Value(Json::arrayValue);
      const int count = static_cast<int>(children.size());
      // With three children, j = 0 inserts at index 1, j = 1 at index 2, and j = 2 or more
      // appends.
      if (j >= 0 && j + 1 < count)
        children = JsonArrayInsertAt(children, j + 1, page);
      else
        children.append(page);
    }
  }

  // The new page becomes current. It is found by its unique name, not by a computed index, since
  // the append and insert cases place it differently.
  Position found;
  if (!pagetree::FindByName(pages, name, found)) found = Position{0};
  model["position"] = pagetree::PositionToJson(found);
  // Stored before the lists are refilled and the page is told of the change, since both read the
  // model back.
  StoreModel(model);
  FillPagesMenu(std::string());
  if (hasPosition) ShowPageManagerDialog();
  SendToPage(Dispatcher(), pagemethod::kPagesChanged);
  UpdatePagesMenuEnabled(model);

  const std::string working = WellKnownPath(Dispatcher(), filesystem::kWorkingFolder);
  if (working.empty()) {
    ReportError("No working folder: the new page's file was not written");
  } else {
    Json::Value file(Json::objectValue);
    file["path"] = working + "/editor/" + PagePath(name);
    file["content"] = page["html"];
    const Json::Value written = ParseJson(BusCall(Dispatcher(), filesystem::kId, filesystem::kSetFileContents, file));
    if (!json::GetBool(written, "success")) ReportError("Could not write the page file " + file["path"].asString());
  }

  SendPageMessage(pagemethod::kPageAdded, NameParams(name));
  Json::Value label(Json::objectValue);
  label["name"] = name;
  BusCall(Dispatcher(), mainwindow::kId, mainwindow::kSetPageNameLabel, label);
  return std::string();
}

std::string IMultipage::DuplicatePage(const std::string& params) {
  BusCall(Dispatcher(), app::kId, app::kReloadEditorProject);
  const Json::Value model = ReadModel();
  Json::Value request = ParseJson(params);
  if (!request.isObject()) request = Json::Value(Json::objectValue);

  // Without a "position" in the request, the current page is the source.
  Position source = CurrentPosition(model);
  if (json::HasMember(request, "position")) {
    if (!pagetree::PositionFromJson(json::Member(request, "position"), source) ||
        !pagetree::IsValidPosition(model["pages"], source)) {
      ReportError("Invalid page position on DuplicatePage: " + WriteJson(json::Member(request, "position")));
      return std::string();
    }
  }
  const Json::Value* page = pagetree::PageAt(model["pages"], source);
  if (!page) {
    ReportError("There is no page to duplicate");
    return std::string();
  }
  // The request is passed on as InsertPage's input, so its "position", when given, is also the
  // insert place, and the copy goes directly after its source. Only name, html and headerContent
  // are taken from the source page, and InsertPage makes the name unique.
  request["name"] = json::GetString(*page, "name");
  request["html"] = json::GetString(*page, "html");
  request["headerContent"] = json::GetString(*page, "headerContent");
  return InsertPage(WriteJson(request));
}

std::string IMultipage::DeletePage(const std::string& params) {
  const Json::Value request = ParseJson(params);
  Json::Value model = ReadModel();
  Json::Value& pages = PagesOf(model);
  Json::Value failure(Json::objectValue);
  failure["success"] = false;

  Position p;
  if (!pagetree::PositionFromJson(json::Member(request, "position"), p) || !pagetree::IsValidPosition(pages, p)) {
    ReportError("Invalid page position on DeletePage: " + WriteJson(json::Member(request, "position")));
    return WriteJson(failure);
  }
  const bool deleteChildren = json::GetBool(request, "deleteChildren");
  const int top = pagetree::TopLevelCount(pages);
  // Refused when nothing would remain: the single top-level page when it has no children, or when
  // its children go with it. A lone top-level page whose children stay may go, since they become
  // top-level pages.
  if (p.size() == 1 && top == 1 && (pagetree::ChildCount(pages, 0) == 0 || deleteChildren)) {
    ReportError(kLastPageMessage);
    ShowEditorAlert(Dispatcher(), kLastPageMessage);
    return WriteJson(failure);
  }

  Position current = CurrentPosition(model);
  // The current page's name is taken before the removal shifts indexes; the name finds the page
  // again afterwards.
  const std::string currentName = pagetree::NameAt(pages, current);
  // The current page goes with the deleted one when it is that page, or one
  // of its children that go with it.
  const bool currentRemoved =
      current == p || (p.size() == 1 && current.size() == 2 && current[0] == p[0] && deleteChildren);

  Json::Value removed;
  if (p.size() == 1) {
    // Copied, not referenced, because removeIndex destroys the element the children live in.
    const Json::Value children = pages[p[0]]["pages"];
    pages.removeIndex(static_cast<Json::ArrayIndex>(p[0]), &removed);
    if (!deleteChildren && children.isArray()) {
      // The children stay, as top-level pages at the end.
      for (const Json::Value& child : children) pages.append(child);
    }
  } else {
    pages[p[0]]["pages"].removeIndex(static_cast<Json::ArrayIndex>(p[1]), &removed);
  }
  if (!currentRemoved) {
    // Wherever the current page went, it stays current.
    Position found;
    if (pagetree::FindByName(pages, currentName, found)) current = found;
  } else {
    // Fallback when the current page went. A child of a removed parent first falls back to the
    // parent's index. A removed child keeps its index if a sibling now holds it, or else moves to
    // the next top-level page, and a position past the end becomes [0]. E.g. deleting [1, 0] of
    // three children leaves [1, 0], the former second child; deleting [1, 2] gives [2], or [0]
    // when page 1 was the last top-level page.
    if (current.size() == 2 && p.size() == 1) current = Position{current[0]};
    if (current.size() == 2 &&
        (pagetree::ChildCount(pages, current[0]) == 0 || current[1] >= pagetree::ChildCount(pages, current[0])))
      current = Position{current[0] + 1};
    if (current.size() == 1 && current[0] >= pagetree::TopLevelCount(pages)) current = Position{0};
  }
  model["position"] = pagetree::PositionToJson(current);
  // Stored before the page hears of it: the page answers by reading the
  // project, which must no longer hold the deleted page.
  StoreModel(model);
  Json::Value gone(Json::objectValue);
  gone["pageName"] = json::GetString(removed, "name");
  // The name comes from the removed element, so the page learns which page went even though its
  // index is gone.
  SendPageMessage(pagemethod::kPageRemoved, gone);
  // A new page is shown only when the current one went; otherwise only the stored position was
  // adjusted for shifted indexes.
  if (currentRemoved) SendPageName(pagetree::NameAt(pages, current));
  FillPagesMenu(std::string());
  SendToPage(Dispatcher(), pagemethod::kPagesChanged);
  UpdatePagesMenuEnabled(model);

  Json::Value success(Json::objectValue);
  success["success"] = true;
  return WriteJson(success);
}

// PageTree checks the move against the tree's rules and explains a refusal in reason. The current
// page is found again by name afterwards, since the move may change its index.
std::string IMultipage::MovePage(const std::string& params) {
  const Json::Value request = ParseJson(params);
  Json::Value model = ReadModel();
  Json::Value& pages = PagesOf(model);
  Position from, to;
  if (!pagetree::PositionFromJson(json::Member(request, "initial_pos"), from) ||
      !pagetree::PositionFromJson(json::Member(request, "new_pos"), to)) {
    ReportError("Invalid page position on MovePage: " + WriteJson(request));
    return std::string();
  }
  // CurrentPosition falls back to [0], so with a stale stored position the page that was at [0] is
  // the one tracked through the move.
  const std::string currentName = pagetree::NameAt(pages, CurrentPosition(model));
  std::string reason;
  if (!pagetree::MovePage(pages, from, to, &reason)) {
    ReportError("The page was not moved: " + reason);
    return std::string();
  }
  Position found;
  if (!pagetree::FindByName(pages, currentName, found)) {
    ReportError(
        (boost::format("Could not find name \"%1%\" in the layouts list, not updating current index") % currentName)
            .str());
    found = Position{0};
  }
  model["position"] = pagetree::PositionToJson(found);
  StoreModel(model);
  FillPagesMenu(std::string());
  return std::string();
}

std::string IMultipage::OpenPage(const std::string& params) {
  Json::Value model = ReadModel();
  Position p;
  if (!pagetree::PositionFromJson(json::Member(ParseJson(params), "position"), p) ||
      !pagetree::IsValidPosition(model["pages"], p)) {
    ReportError("Invalid page position on OpenPage: " + WriteJson(json::Member(ParseJson(params), "position")));
    return std::string();
  }
  MoveTo(model, p);
  return std::string();
}

std::string IMultipage::NextPage(const std::string&) { return StepPage(true); }

std::string IMultipage::PreviousPage(const std::string&) { return StepPage(false); }

// E.g. with pages A, B and C in document order and C current, next wraps to A and previous gives
// B.
std::string IMultipage::StepPage(bool forward) {
  Json::Value model = ReadModel();
  const std::vector<Position> order = pagetree::DocumentOrder(model["pages"]);
  if (order.empty()) return std::string();
  const Position current = CurrentPosition(model);
  const size_t n = order.size();
  size_t at = 0;
  while (at < n && order[at] != current) ++at;
  // Both ends wrap around; from a page not in the order, next goes to the
  // first page and previous to the last.
  if (at == n)
    at = forward ? 0 : n - 1;
  else
    at = forward ? (at + 1) % n : (at + n - 1) % n;
  MoveTo(model, order[at]);
  return std::string();
}

// The model is stored before the page is named, since the editor page answers by reading it.
void IMultipage::MoveTo(Json::Value& model, const Position& p) {
  model["position"] = pagetree::PositionToJson(p);
  StoreModel(model);
  SendPageName(pagetree::NameAt(model["pages"], p));
}

std::string IMultipage::FillPagesMenu(const std::string&) {
  FillPageLists(ReadModel(project::kPageTree));
  return std::string();
}

// Both lists are cleared first, so a refill never duplicates rows; rows are added in document
// order with their positions.
void IMultipage::FillPageLists(const Json::Value& model) {
  ClearPageLists();
  const Json::Value& pages = json::Member(model, "pages");
  for (const Position& p : pagetree::DocumentOrder(pages)) AddPageToLists(p, pagetree::NameAt(pages, p));
}

std::string IMultipage::RenamePage(const std::string& params) {
  const Json::Value request = ParseJson(params);
  Json::Value model = ReadModel();
  Json::Value& pages = PagesOf(model);
  Json::Value answer(Json::objectValue);
  answer["success"] = false;

  Position p;
  if (!pagetree::PositionFromJson(json::Member(request, "position"), p) || !pagetree::IsValidPosition(pages, p)) {
    ReportError("Invalid page position on RenamePage: " + WriteJson(json::Member(request, "position")));
    answer["name"] = "";
    SendToPage(Dispatcher(), pagemethod::kPagesChanged);
    return WriteJson(answer);
  }
  const std::string oldName = pagetree::NameAt(pages, p);
  // Trimming uses the classic locale, so the result does not depend on the user's locale.
  const std::string requested = boost::algorithm::trim_copy(json::GetString(request, "name"), std::locale::classic());

  // The file-system receiver judges the characters of every name that is
  // not taken; the refusals then come in this order: empty, too long, taken,
  // characters.
  const bool taken = !requested.empty() && pagetree::NameTaken(pages, requested);
  bool badCharacters = false;
  if (!taken) {
    Json::Value check(Json::objectValue);
    check["fileName"] = requested;
    badCharacters = json::GetBool(
        ParseJson(BusCall(Dispatcher(), filesystem::kId, filesystem::kCheckFileNameHasNoValidChars, check)), "result");
  }
  std::string refusal;
  // On a refusal the answer carries the old name and success stays false, except that a too-long
  // name is answered with the requested name cut to the limit.
  answer["name"] = oldName;
  if (requested.empty()) {
    refusal = "The name is empty.";
  } else if (requested.size() > static_cast<size_t>(multipage::kMaxPageNameBytes)) {
    refusal =
        (boost::format("Layout names can not contain more than %1% characters.") % multipage::kMaxPageNameBytes).str();
    answer["name"] = pagetree::Utf8Prefix(requested, multipage::kMaxPageNameBytes);
  } else if (taken) {
    refusal = (boost::format("The selected name \"%1%\" already exists.") % requested).str();
  } else if (badCharacters) {
    refusal = "The following characters  \\ / : * ? \" < > | are not allowed in the layout name.";
  }

  if (refusal.empty()) {
    (*pagetree::PageAt(pages, p))["name"] = requested;
    StoreModel(model);
    Json::Value renamed(Json::objectValue);
    renamed["oldName"] = oldName;
    renamed["newName"] = requested;
    SendPageMessage(pagemethod::kPageRenamed, renamed);
    FillPagesMenu(std::string());
    // The label changes only when the renamed page is the current one; a rename leaves every
    // position as it was.
    if (CurrentPosition(model) == p) {
      Json::Value label(Json::objectValue);
      label["name"] = requested;
      BusCall(Dispatcher(), mainwindow::kId, mainwindow::kSetPageNameLabel, label);
    }
    answer["success"] = true;
    answer["name"] = requested;
  } else {
    ShowEditorAlert(Dispatcher(), refusal);
  }
  // Sent on every outcome, refusals included, so the page reads the tree again either way.
  SendToPage(Dispatcher(), pagemethod::kPagesChanged);
  return WriteJson(answer);
}

// Reads only the settings part of the model and answers {"position": [0]} when none is stored.
// Unlike CurrentPosition, the stored position is not checked against the page tree.
std::string IMultipage::GetCurrentPagePosition(const std::string&) {
  const Json::Value model = ReadModel(project::kSettings);
  Json::Value position = json::Member(model, "position");
  if (!position.isArray() || position.empty()) {
    position = Json::Value(Json::arrayValue);
    position.append(0);
  }
  Json::Value answer(Json::objectValue);
  answer["position"] = position;
  return WriteJson(answer);
}

std::string IMultipage::ShowPageManager(const std::string&) {
  ShowPageManagerDialog();
  // A move in the dialog tells the page nothing, and the web view does not
  // always get the focus back when the dialog closes: the page reads the
  // tree again now, so its page list shows the new order at once.
  SendToPage(Dispatcher(), pagemethod::kPagesChanged);
  return std::string();
}

std::string IMultipage::SetPageHeaderContent(const std::string& params) {
  const Json::Value request = ParseJson(params);
  // A request lacking either member is ignored without a log line; only an invalid position is
  // logged.
  if (!json::HasMember(request, "position") || !json::HasMember(request, "content")) return std::string();
  Json::Value model = ReadModel();
  Position p;
  Json::Value* page =
      pagetree::PositionFromJson(json::Member(request, "position"), p) ? pagetree::PageAt(PagesOf(model), p) : nullptr;
  if (!page) {
    ReportError("Invalid page position on SetPageHeaderContent: " + WriteJson(json::Member(request, "position")));
    return std::string();
  }
  (*page)["headerContent"] = json::GetString(request, "content");
  // The change is stored without any message to the editor page.
  StoreModel(model);
  return std::string();
}

std::string IMultipage::EditPageHeaderContent(const std::string& params) {
  const Json::Value request = ParseJson(params);
  std::string text;
  if (json::HasMember(request, "position")) {
    const Json::Value model = ReadModel(project::kPageTree);
    Position p;
    const Json::Value* page = pagetree::PositionFromJson(json::Member(request, "position"), p)
                                  ? pagetree::PageAt(model["pages"], p)
                                  : nullptr;
    // Without a position, or with one that names no page, the dialog is shown empty text.
    if (page) text = json::GetString(*page, "headerContent");
  }
  ShowHeaderContent(text);
  return std::string();
}
