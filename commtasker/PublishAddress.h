// The address of a published page: the site's address, "layouts/", the
// publish name and the page's file name, as the upload lays the site out.
#pragma once

#include <json/value.h>

#include <string>

namespace publishaddress {

// The site address as the service gave it, usable as the start of a page
// address: http or https only (false otherwise, and for an empty one),
// ending in "/".
bool CheckedSiteUrl(const std::string& siteUrl, std::string* out);

// The name of the page at position ([i] or [i, j]) in the model's
// "pages"; "" when there is none.
std::string PageNameAt(const Json::Value& model, const Json::Value& position);

// siteUrl + "layouts/" + encoded site name + "/" + encoded page file name.
// The page part is the page's file name as the export writes it (ASCII
// lower case, the characters file names may not hold removed).
std::string Build(const std::string& siteUrl, const std::string& siteName, const std::string& pageName);

}  // namespace publishaddress
