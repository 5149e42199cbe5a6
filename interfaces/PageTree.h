// The project's page tree as the model JSON holds it: an array "pages" of
// page objects ({"name", "html", "headerContent", "pages": [children]}), two
// levels deep. A position is [i] for top-level page i or [i, j] for child j
// of page i. The pages receiver and the page manager dialog both go through
// these functions, so that both apply the same rules:
//
//   - a position names an existing page (one or two indices, in range);
//   - a page is never dropped onto itself or into its own children;
//   - there is no third level: a page with children stays at the top level;
//   - insert and move targets lie within the list they go into.
//
// Plain functions on JSON values; nothing here knows the bus.
#pragma once

#include <json/value.h>

#include <string>
#include <vector>

namespace pagetree {

using Position = std::vector<int>;

// [i] or [i, j] from a JSON array of whole numbers; false for anything else
// (null, another length, a text, a fraction).
bool PositionFromJson(const Json::Value& value, Position& out);
Json::Value PositionToJson(const Position& position);
// The compact text "[1,0]" (for log texts).
std::string PositionText(const Position& position);

// True when position names an existing page of pages.
bool IsValidPosition(const Json::Value& pages, const Position& position);

// The page at position, or nullptr when there is none.
const Json::Value* PageAt(const Json::Value& pages, const Position& position);
Json::Value* PageAt(Json::Value& pages, const Position& position);

// Name of the page at position ("" when there is none).
std::string NameAt(const Json::Value& pages, const Position& position);

// The number of top-level pages / of children of top-level page i.
int TopLevelCount(const Json::Value& pages);
int ChildCount(const Json::Value& pages, int i);

// Position of the page with exactly that name, in document order; false when
// no page bears it.
bool FindByName(const Json::Value& pages, const std::string& name, Position& out);

// True when some page's name gives the same file name as name (letter case
// and characters that file names cannot hold do not tell names apart).
bool NameTaken(const Json::Value& pages, const std::string& name);

// name when no page takes it, else name + "_1", "_2", ... (the first free).
std::string MakeUniqueName(const Json::Value& pages, const std::string& name);

// Document order: each top-level page followed by its children.
std::vector<Position> DocumentOrder(const Json::Value& pages);

// Where a page moved from `from` to `to` lands, following the receiver's
// rules: the target names the place before the page is taken out; a page
// taken out of the same list in front of the target shifts it by one. False,
// with a reason, when the move breaks a rule above (the tree is unchanged).
bool CheckMove(const Json::Value& pages, const Position& from, const Position& to, std::string* reason = nullptr);

// Moves the page (with its children). False with a reason, pages unchanged,
// when CheckMove refuses it.
bool MovePage(Json::Value& pages, const Position& from, const Position& to, std::string* reason = nullptr);

// Cuts text to at most maxBytes bytes without splitting a UTF-8 character.
std::string Utf8Prefix(const std::string& text, size_t maxBytes);

}  // namespace pagetree
