#include "text/JsonAccess.h"
#include "text/JsonText.h"

#include <gtest/gtest.h>

namespace {

// Every accessor on every kind of value: none may throw, and a member of the
// wrong type reads as missing.
TEST(JsonAccess, WrongTypesNeverThrow) {
  const char* documents[] = {
      "",
      "null",
      "[1,2]",
      "\"text\"",
      "42",
      "true",
      "{\"k\":null}",
      "{\"k\":[1]}",
      "{\"k\":{\"a\":1}}",
      "{\"k\":\"s\"}",
      "{\"k\":1e300}",
      "{\"k\":-1e300}",
      "{\"k\":18446744073709551615}",
      "{\"k\":true}",
      "{\"k\":2.9}",
  };
  for (const char* doc : documents) {
    SCOPED_TRACE(doc);
    const Json::Value v = ParseJson(doc);
    EXPECT_NO_THROW({
      json::HasMember(v, "k");
      json::HasString(v, "k");
      json::HasInt(v, "k");
      json::HasBool(v, "k");
      json::HasArray(v, "k");
      json::HasObject(v, "k");
      json::Member(v, "k");
      json::GetString(v, "k");
      json::GetInt(v, "k");
      json::GetInt64(v, "k");
      json::GetDouble(v, "k");
      json::GetBool(v, "k");
      json::GetArray(v, "k");
      json::GetObject(v, "k");
    });
  }
}

TEST(JsonAccess, ReadsByType) {
  struct Case {
    const char* doc;
    bool has;
    bool isString;
    std::string str;
    bool isInt;
    int i;
    bool isBool;
    bool b;
  };
  const Case cases[] = {
      // doc                       has    str?   str    int?   int  bool?  bool
      {"{}", false, false, "d", false, -7, false, true},
      {"[{\"k\":1}]", false, false, "d", false, -7, false, true},
      {"{\"k\":null}", true, false, "d", false, -7, false, true},
      {"{\"k\":\"5\"}", true, true, "5", false, -7, false, true},
      {"{\"k\":5}", true, false, "d", true, 5, true, true},
      {"{\"k\":0}", true, false, "d", true, 0, true, false},
      {"{\"k\":-2.9}", true, false, "d", true, -2, true, true},
      {"{\"k\":3000000000}", true, false, "d", false, -7, true, true},
      {"{\"k\":true}", true, false, "d", false, -7, true, true},
      {"{\"k\":false}", true, false, "d", false, -7, true, false},
      {"{\"k\":[1]}", true, false, "d", false, -7, false, true},
      {"{\"k\":{}}", true, false, "d", false, -7, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doc);
    const Json::Value v = ParseJson(c.doc);
    EXPECT_EQ(c.has, json::HasMember(v, "k"));
    EXPECT_EQ(c.isString, json::HasString(v, "k"));
    EXPECT_EQ(c.str, json::GetString(v, "k", "d"));
    EXPECT_EQ(c.isInt, json::HasInt(v, "k"));
    EXPECT_EQ(c.i, json::GetInt(v, "k", -7));
    EXPECT_EQ(c.isBool, json::HasBool(v, "k"));
    EXPECT_EQ(c.b, json::GetBool(v, "k", true));
  }
}

TEST(JsonAccess, ArraysObjectsAndWideNumbers) {
  const Json::Value v = ParseJson("{\"a\":[1,2],\"o\":{\"x\":1},\"s\":\"t\",\"big\":3000000000,\"r\":0.25}");
  EXPECT_EQ(2u, json::GetArray(v, "a").size());
  EXPECT_TRUE(json::GetArray(v, "o").isArray());
  EXPECT_TRUE(json::GetArray(v, "o").empty());
  EXPECT_TRUE(json::GetArray(v, "missing").isArray());
  EXPECT_EQ(1, json::GetObject(v, "o")["x"].asInt());
  EXPECT_TRUE(json::GetObject(v, "s").isObject());
  EXPECT_EQ(3000000000LL, json::GetInt64(v, "big"));
  EXPECT_DOUBLE_EQ(0.25, json::GetDouble(v, "r"));
  EXPECT_DOUBLE_EQ(9.0, json::GetDouble(v, "s", 9.0));
  EXPECT_TRUE(json::Member(v, "missing").isNull());
  EXPECT_TRUE(json::Member(ParseJson("[1]"), "a").isNull());
}

}  // namespace
