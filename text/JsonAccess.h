// Reading members of a parsed params text without ever throwing.
//
// The JSON library throws when a value is read as the wrong type (a string as
// an int, a member of an array). Messages come from the page and from files,
// so every handler reads members through these functions: a member of the
// wrong type counts as missing, and reading a member of a non-object (null,
// array, number) finds nothing.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

namespace json {

// Present with any type (also null). False for every non-object.
bool HasMember(const Json::Value& object, const char* key);
bool HasString(const Json::Value& object, const char* key);
// Any number that fits an int (a real is cut toward zero).
bool HasInt(const Json::Value& object, const char* key);
// true/false, or a number (0 is false): the page sends both forms.
bool HasBool(const Json::Value& object, const char* key);
bool HasArray(const Json::Value& object, const char* key);
bool HasObject(const Json::Value& object, const char* key);

// The member, or a null value when absent.
const Json::Value& Member(const Json::Value& object, const char* key);

std::string GetString(const Json::Value& object, const char* key, const std::string& fallback = std::string());
int GetInt(const Json::Value& object, const char* key, int fallback = 0);
int64_t GetInt64(const Json::Value& object, const char* key, int64_t fallback = 0);
double GetDouble(const Json::Value& object, const char* key, double fallback = 0.0);
bool GetBool(const Json::Value& object, const char* key, bool fallback = false);
// An empty array / object when absent or of another type.
Json::Value GetArray(const Json::Value& object, const char* key);
Json::Value GetObject(const Json::Value& object, const char* key);

// Value conversions with the same rules, for array elements.
bool ToInt(const Json::Value& value, int& out);
bool ToInt64(const Json::Value& value, int64_t& out);
bool ToBool(const Json::Value& value, bool& out);

}  // namespace json
