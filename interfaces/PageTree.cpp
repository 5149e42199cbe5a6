/*
 * The page tree is read through Top and ChildrenOf, which stand in an empty array for anything
 * that is not an array, so a missing or malformed "pages" member counts as no pages rather than
 * failing. IsValidPosition is the gate for PageAt and NameAt, and DocumentOrder drives the name
 * searches FindByName, NameTaken and MakeUniqueName. Changes go through MovePage, which runs
 * CheckMove first, so a refused move leaves the JSON untouched. The Json::Value is passed in by
 * the caller, and the functions keep no state between calls.
 */
#include "PageTree.h"

#include "text/JsonAccess.h"
#include "PageFileName.h"

#include <json/writer.h>

namespace pagetree {

namespace {

// Returns the page's "pages" member only when it is an array, otherwise a static empty array, so
// callers can call size() and index without checking the type.
const Json::Value& ChildrenOf(const Json::Value& page) {
  static const Json::Value kEmpty(Json::arrayValue);
  const Json::Value& children = json::Member(page, "pages");
  return children.isArray() ? children : kEmpty;
}

const Json::Value& Top(const Json::Value& pages) {
  static const Json::Value kEmpty(Json::arrayValue);
  return pages.isArray() ? pages : kEmpty;
}

// Takes element index out of array (which must be an array).
Json::Value TakeAt(Json::Value& array, int index) {
  // removeIndex moves every later element down by one, so positions after index shrink by one;
  // MovePage corrects its target for that.
  Json::Value removed;
  array.removeIndex(static_cast<Json::ArrayIndex>(index), &removed);
  return removed;
}

// Inserts value before index (appended at or past the end).
void InsertAt(Json::Value& array, int index, const Json::Value& value) {
  // A child list that does not exist yet (a top-level page getting its first child) arrives here
  // as null and becomes an empty array first.
  if (!array.isArray()) array = Json::Value(Json::arrayValue);
  const int size = static_cast<int>(array.size());
  if (index >= size) {
    array.append(value);
    return;
  }
  // Grows by one null, then shifts from the end down to index: with size 3 and index 1,
  // array[3]=array[2] and array[2]=array[1], and then array[1]=value.
  array.append(Json::Value());
  for (int k = size; k > index; --k) array[k] = array[k - 1];
  array[index] = value;
}

void SetReason(std::string* reason, const std::string& text) {
  if (reason) *reason = text;
}

}  // namespace

bool PositionFromJson(const Json::Value& value, Position& out) {
  // Only one or two elements pass, and isIntegral refuses fractions and texts; p is built apart so
  // that out keeps its old value on every refusal, including a number json::ToInt refuses.
  if (!value.isArray() || value.size() < 1 || value.size() > 2) return false;
  Position p;
  for (const Json::Value& index : value) {
    if (!index.isIntegral()) return false;
    int i = 0;
    if (!json::ToInt(index, i)) return false;
    p.push_back(i);
  }
  out = p;
  return true;
}

Json::Value PositionToJson(const Position& position) {
  Json::Value out(Json::arrayValue);
  for (int i : position) out.append(i);
  return out;
}

// {1,0} gives "[1,0]"; an empty position gives "[]".
std::string PositionText(const Position& position) {
  std::string out = "[";
  for (size_t k = 0; k < position.size(); ++k) {
    if (k) out += ",";
    out += std::to_string(position[k]);
  }
  return out + "]";
}

int TopLevelCount(const Json::Value& pages) { return static_cast<int>(Top(pages).size()); }

int ChildCount(const Json::Value& pages, int i) {
  // An index out of range reads as a page with no children, not as an error.
  if (i < 0 || i >= TopLevelCount(pages)) return 0;
  return static_cast<int>(ChildrenOf(Top(pages)[i]).size());
}

bool IsValidPosition(const Json::Value& pages, const Position& position) {
  // The second index is checked against the children of the first, so [2,0] is valid only when
  // top-level page 2 exists and has at least one child.
  if (position.empty() || position.size() > 2) return false;
  const int i = position[0];
  if (i < 0 || i >= TopLevelCount(pages)) return false;
  if (position.size() == 1) return true;
  const int j = position[1];
  return j >= 0 && j < ChildCount(pages, i);
}

const Json::Value* PageAt(const Json::Value& pages, const Position& position) {
  if (!IsValidPosition(pages, position)) return nullptr;
  const Json::Value& top = Top(pages)[position[0]];
  if (position.size() == 1) return &top;
  return &ChildrenOf(top)[position[1]];
}

// Validating first means operator[] below only reaches existing elements; with two indices the
// parent has children, so "pages" already exists and nothing is created.
Json::Value* PageAt(Json::Value& pages, const Position& position) {
  if (!IsValidPosition(pages, position)) return nullptr;
  Json::Value& top = pages[position[0]];
  if (position.size() == 1) return &top;
  return &top["pages"][position[1]];
}

std::string NameAt(const Json::Value& pages, const Position& position) {
  const Json::Value* page = PageAt(pages, position);
  return page ? json::GetString(*page, "name") : std::string();
}

// Exact string comparison, first hit in document order, so a parent is found before its children;
// NameTaken compares more loosely.
bool FindByName(const Json::Value& pages, const std::string& name, Position& out) {
  for (const Position& p : DocumentOrder(pages)) {
    if (NameAt(pages, p) == name) {
      out = p;
      return true;
    }
  }
  return false;
}

bool NameTaken(const Json::Value& pages, const std::string& name) {
  for (const Position& p : DocumentOrder(pages)) {
    // A collision of the derived file names counts as taken, so a name that differs from an
    // existing one only in letter case is refused.
    if (PageFileNamesCollide(NameAt(pages, p), name)) return true;
  }
  return false;
}

std::string MakeUniqueName(const Json::Value& pages, const std::string& name) {
  // With "Home" and "Home_1" taken, this returns "Home_2"; each try scans every page again.
  if (!NameTaken(pages, name)) return name;
  // Ends at the latest after as many tries as there are pages.
  for (int k = 1;; ++k) {
    const std::string candidate = name + "_" + std::to_string(k);
    if (!NameTaken(pages, candidate)) return candidate;
  }
}

// For [A with children B, C; D] the order is [0], [0,0], [0,1], [1].
std::vector<Position> DocumentOrder(const Json::Value& pages) {
  std::vector<Position> order;
  const int n = TopLevelCount(pages);
  for (int i = 0; i < n; ++i) {
    order.push_back({i});
    const int children = ChildCount(pages, i);
    for (int j = 0; j < children; ++j) order.push_back({i, j});
  }
  return order;
}

// to is read against the tree before the page is taken out, so a top-level index may equal the
// page count (append at the end), and a child index may equal the parent's child count.
bool CheckMove(const Json::Value& pages, const Position& from, const Position& to, std::string* reason) {
  if (!IsValidPosition(pages, from)) {
    SetReason(reason, "There is no page at " + PositionText(from));
    return false;
  }
  if (to.empty() || to.size() > 2) {
    SetReason(reason, "Pages can only be placed at the top level or one level below it");
    return false;
  }
  const int k = to[0];
  const int top = TopLevelCount(pages);
  if (to.size() == 1) {
    if (k < 0 || k > top) {
      SetReason(reason, "The position " + PositionText(to) + " is outside the page list");
      return false;
    }
    return true;
  }
  const int m = to[1];
  if (k < 0 || k >= top || m < 0 || m > ChildCount(pages, k)) {
    SetReason(reason, "The position " + PositionText(to) + " is outside the page list");
    return false;
  }
  // A child may move anywhere in range; only top-level pages are held back, from their own
  // children and, when they have children, from the second level.
  if (from.size() == 1) {
    if (from[0] == k) {
      SetReason(reason, "A page cannot be moved into itself");
      return false;
    }
    if (ChildCount(pages, from[0]) > 0) {
      SetReason(reason, "A page with sub-pages stays at the top level");
      return false;
    }
  }
  return true;
}

bool MovePage(Json::Value& pages, const Position& from, const Position& to, std::string* reason) {
  if (!CheckMove(pages, from, to, reason)) return false;
  // from is already valid here, so TakeAt always finds its element.
  Json::Value page = from.size() == 1 ? TakeAt(pages, from[0]) : TakeAt(pages[from[0]]["pages"], from[1]);
  int k = to[0];
  // With [A,B,C], moving [0] to [2] takes A out, leaving [B,C]; k drops to 1 and A goes before C,
  // giving [B,A,C]. For a child target, the same step keeps pages[k] naming the intended parent.
  if (from.size() == 1 && from[0] < k) --k;
  if (to.size() == 1) {
    InsertAt(pages, k, page);
    return true;
  }
  int m = to[1];
  // Only a child taken out of the same parent, in front of the target,
  // shifts it.
  if (from.size() == 2 && from[0] == to[0] && from[1] < m) --m;
  // operator[] creates a null "pages" on a parent with no children; InsertAt turns it into an
  // array.
  Json::Value& children = pages[k]["pages"];
  InsertAt(children, m, page);
  return true;
}

// text[cut] is the first byte past the limit; if it is a continuation byte, the character
// straddles the limit. For "aé" (61 C3 A9) with maxBytes 2, text[2] is A9, so cut drops to 1 and
// the result is "a".
std::string Utf8Prefix(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  size_t cut = maxBytes;
  // Step back over continuation bytes (10xxxxxx) to the start of the
  // character that the limit would split.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

}  // namespace pagetree
