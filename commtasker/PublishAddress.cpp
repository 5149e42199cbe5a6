/*
 * Builds the address of a published page from the service's site address, the publish name and the
 * page's file name. CheckedSiteUrl vets the address and makes it end in "/", PageNameAt finds the
 * page in the project model, and Build joins them.
 */
#include "PublishAddress.h"

#include "core/PageFileName.h"
#include "text/TextEscape.h"

#include <cctype>

namespace publishaddress {

bool CheckedSiteUrl(const std::string& siteUrl, std::string* out) {
  std::string lower;
  // Only the first eight characters are lowered, just enough to compare the scheme without regard
  // to case.
  for (char c : siteUrl.substr(0, 8)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  bool web = lower.compare(0, 7, "http://") == 0 || lower.compare(0, 8, "https://") == 0;
  if (!web || siteUrl.find_first_of(" \t\r\n\"<>") != std::string::npos) return false;
  std::string::size_type host = siteUrl.find("://") + 3;
  if (host >= siteUrl.size() || siteUrl[host] == '/') return false;
  *out = siteUrl;
  if (out->back() != '/') *out += "/";
  return true;
}

std::string PageNameAt(const Json::Value& model, const Json::Value& position) {
  // The position is either [page] or [page, child page]; any other length gives "".
  if (!model.isObject() || !position.isArray() || position.empty() || position.size() > 2) return std::string();
  auto index = [](const Json::Value& v, Json::ArrayIndex* out) {
    if (!v.isIntegral() || v.asInt64() < 0) return false;
    *out = static_cast<Json::ArrayIndex>(v.asInt64());
    return true;
  };
  Json::ArrayIndex i = 0, j = 0;
  if (!index(position[0], &i)) return std::string();
  const Json::Value& pages = model["pages"];
  if (!pages.isArray() || i >= pages.size() || !pages[i].isObject()) return std::string();
  const Json::Value* page = &pages[i];
  if (position.size() == 2) {
    if (!index(position[1], &j)) return std::string();
    // The second index selects from the top-level page's own "pages" array.
    const Json::Value& children = (*page)["pages"];
    if (!children.isArray() || j >= children.size() || !children[j].isObject()) return std::string();
    page = &children[j];
  }
  const Json::Value& name = (*page)["name"];
  return name.isString() ? name.asString() : std::string();
}

std::string Build(const std::string& siteUrl, const std::string& siteName, const std::string& pageName) {
  return siteUrl + "layouts/" + PercentEncode(siteName) + "/" + PercentEncode(PageFileStem(pageName)) + ".html";
}

}  // namespace publishaddress
