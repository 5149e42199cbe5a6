#include "JsonAccess.h"

#include <cmath>
#include <limits>

namespace json {

static const Json::Value& NullValue() {
  static const Json::Value null;
  return null;
}

const Json::Value& Member(const Json::Value& object, const char* key) {
  if (!object.isObject()) return NullValue();
  const Json::Value* found = object.find(key, key + std::char_traits<char>::length(key));
  return found ? *found : NullValue();
}

bool HasMember(const Json::Value& object, const char* key) { return object.isObject() && object.isMember(key); }

bool ToInt64(const Json::Value& value, int64_t& out) {
  if (value.isInt64()) {
    out = value.asInt64();
    return true;
  }
  if (value.isDouble()) {
    // isInt64() is false for reals with a fraction; cut toward zero.
    const double d = std::trunc(value.asDouble());
    if (std::isfinite(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
      out = static_cast<int64_t>(d);
      return true;
    }
  }
  return false;
}

bool ToInt(const Json::Value& value, int& out) {
  int64_t wide = 0;
  if (!ToInt64(value, wide) || wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
    return false;
  out = static_cast<int>(wide);
  return true;
}

bool ToBool(const Json::Value& value, bool& out) {
  if (value.isBool()) {
    out = value.asBool();
    return true;
  }
  if (value.isNumeric()) {
    out = value.asDouble() != 0.0;
    return true;
  }
  return false;
}

bool HasString(const Json::Value& object, const char* key) { return Member(object, key).isString(); }

bool HasInt(const Json::Value& object, const char* key) {
  int unused = 0;
  return ToInt(Member(object, key), unused);
}

bool HasBool(const Json::Value& object, const char* key) {
  bool unused = false;
  return ToBool(Member(object, key), unused);
}

bool HasArray(const Json::Value& object, const char* key) { return Member(object, key).isArray(); }

bool HasObject(const Json::Value& object, const char* key) { return Member(object, key).isObject(); }

std::string GetString(const Json::Value& object, const char* key, const std::string& fallback) {
  const Json::Value& v = Member(object, key);
  return v.isString() ? v.asString() : fallback;
}

int GetInt(const Json::Value& object, const char* key, int fallback) {
  int out = fallback;
  return ToInt(Member(object, key), out) ? out : fallback;
}

int64_t GetInt64(const Json::Value& object, const char* key, int64_t fallback) {
  int64_t out = fallback;
  return ToInt64(Member(object, key), out) ? out : fallback;
}

double GetDouble(const Json::Value& object, const char* key, double fallback) {
  const Json::Value& v = Member(object, key);
  return v.isNumeric() && !v.isBool() ? v.asDouble() : fallback;
}

bool GetBool(const Json::Value& object, const char* key, bool fallback) {
  bool out = fallback;
  return ToBool(Member(object, key), out) ? out : fallback;
}

Json::Value GetArray(const Json::Value& object, const char* key) {
  const Json::Value& v = Member(object, key);
  return v.isArray() ? v : Json::Value(Json::arrayValue);
}

Json::Value GetObject(const Json::Value& object, const char* key) {
  const Json::Value& v = Member(object, key);
  return v.isObject() ? v : Json::Value(Json::objectValue);
}

}  // namespace json
