// Text helpers of the cloud session: the one conversion between wx texts
// and the UTF-8 of the service's messages, and the reading of integer
// members the service sends as a number or as text.
#pragma once

#include "text/JsonAccess.h"

#include <json/value.h>
#include <wx/string.h>

#include <cstdlib>
#include <string>

namespace cloudtext {

inline std::string Utf8(const wxString& text) {
  wxScopedCharBuffer bytes = text.utf8_str();
  return std::string(bytes.data(), bytes.length());
}

inline wxString FromUtf8(const std::string& text) {
  return wxString::FromUTF8(text.data(), text.size());
}

// An integer member that may come as a number or as decimal text (read like
// atoi); anything else gives 0.
inline int IntOrText(const Json::Value& object, const char* key) {
  const Json::Value& value = json::Member(object, key);
  if (value.isString()) return std::atoi(value.asCString());
  int out = 0;
  return json::ToInt(value, out) ? out : 0;
}

}  // namespace cloudtext
