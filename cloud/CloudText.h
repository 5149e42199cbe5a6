// Reading of integer members the cloud service sends as a number or as text.
#pragma once

#include "text/JsonAccess.h"

#include <json/value.h>

#include <cstdlib>
#include <string>

namespace cloudtext {

// An integer member that may come as a number or as decimal text (read like
// atoi); anything else gives 0.
inline int IntOrText(const Json::Value& object, const char* key) {
  const Json::Value& value = json::Member(object, key);
  if (value.isString()) return std::atoi(value.asCString());
  int out = 0;
  return json::ToInt(value, out) ? out : 0;
}

}  // namespace cloudtext
