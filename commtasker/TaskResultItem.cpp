/*
 * Fills the item from one JSON object text, turning each UTF-8 member into a wxString. action,
 * path, name, size, date, hosting_account and the folder flag are rewritten on every successful
 * call. error_code, error_description, uploaded_name and source_path are assigned only when
 * present, so earlier values survive a reply that lacks them.
 */
#include "TaskResultItem.h"

#include "text/JsonAccess.h"
#include "text/JsonText.h"

#include <cstdlib>

namespace {

wxString Text(const Json::Value& object, const char* key) {
  std::string value = json::GetString(object, key);
  return wxString::FromUTF8(value.data(), value.size());
}

}  // namespace

bool TaskResultItem::FromJson(const wxString& text) {
  wxScopedCharBuffer bytes = text.utf8_str();
  Json::Value object = ParseJson(std::string(bytes.data(), bytes.length()));
  if (!object.isObject()) {
    parsed = false;
    return false;
  }
  action = json::GetString(object, "action");
  path = Text(object, "path");
  if (json::HasMember(object, "error_code")) {
    const Json::Value& code = json::Member(object, "error_code");
    int number = 0;
    // error_code may arrive as a numeric string (atoi, so "404" gives 404 and non-digits give 0)
    // or as a JSON number.
    if (code.isString())
      number = std::atoi(code.asCString());
    else
      json::ToInt(code, number);
    errorCode = number;
  }
  if (json::HasMember(object, "error_description")) errorText = Text(object, "error_description");
  if (json::HasString(object, "uploaded_name")) {
    uploadedName = Text(object, "uploaded_name");
    // source_path is read only together with uploaded_name.
    if (json::HasString(object, "source_path")) sourcePath = Text(object, "source_path");
  }
  name = Text(object, "name");
  int64_t bytes64 = json::GetInt64(object, "size", 0);
  // A negative or absent size becomes 0, e.g. -5 gives 0.
  size = bytes64 > 0 ? static_cast<uint64_t>(bytes64) : 0;
  date = wxDateTime(static_cast<time_t>(json::GetInt64(object, "date", 0)));
  account = json::GetInt(object, "hosting_account", -1);
  // The folder member's presence marks a folder, whatever its value.
  isFolder = json::HasMember(object, "folder");
  parsed = true;
  return true;
}
