#include "text/JsonQuickReader.h"
#include "text/JsonText.h"

#include "DecimalCommaLocale.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Same value, same types down to int against unsigned, same written bytes.
void ExpectSameAsLibrary(const std::string& text) {
  const Json::Value expected = ParseJsonWithLibrary(text);
  const Json::Value actual = ParseJson(text);
  EXPECT_TRUE(expected == actual) << WriteJson(expected) << " vs " << WriteJson(actual);
  EXPECT_EQ(WriteJson(expected), WriteJson(actual));
  for (bool refuse : {false, true}) {
    Json::Value libraryValue, ourValue;
    std::string libraryErrors, ourErrors = "stale";
    const JsonTrailingText trailing = refuse ? JsonTrailingText::Refused : JsonTrailingText::Ignored;
    const bool libraryOk =
        ParseJsonStrictWithLibrary(text.data(), text.data() + text.size(), libraryValue, &libraryErrors, trailing);
    const bool ourOk = ParseJsonStrict(text, ourValue, &ourErrors, trailing);
    EXPECT_EQ(libraryOk, ourOk) << "refuse trailing: " << refuse;
    EXPECT_EQ(libraryErrors, ourErrors);
    if (libraryOk && ourOk) {
      EXPECT_TRUE(libraryValue == ourValue) << WriteJson(ourValue);
    }
  }
}

TEST(JsonQuickReader, ReadsWhatItCanAsTheLibraryAndLeavesTheRestToIt) {
  struct Case {
    std::string text;
    bool quick;  // read by the fast path, not handed to the library
  };
  const Case cases[] = {
      {"{}", true},
      {" \t\r\n[ ] \n", true},
      {"{\"a\":1,\"b\":[true,false,null],\"c\":{\"d\":\"e\"}}", true},
      {"{\"a\":1,\"a\":{\"x\":2},\"a\":[3]}", true},  // the later value wins
      {"{\"\":0}", true},
      {"\"plain\"", true},
      {"\"q\\\" s\\/ b\\\\ \\b\\f\\n\\r\\t\"", true},
      {"\"\\u0000 \\u001f \\u00e9 \\u20AC \\uffff\"", true},
      {std::string("\"raw\x01\x1f\x7f\xc3\xa9 nul:\0 end\"", 20), true},
      {"[0,-0,1,-1,2147483647,2147483648,-2147483648,-2147483649]", true},
      {"[9223372036854775807,9223372036854775808,-9223372036854775808,-9223372036854775809]", true},
      {"[18446744073709551615,18446744073709551616,99999999999999999999999]", true},
      {"[1.5,-0.25,1e5,1E-5,1.0,0.1,123.456e-7,5e+3,2.5E+300]", true},
      {"{\"pages\":[{\"html\":\"<p class=\\\"x\\\">a</p>\",\"name\":\"Index\"}],\"position\":[0]}", true},
      // Left to the library: its own forms, its errors and its limits.
      {"\"\\ud83d\\ude00 pair\"", false},
      {"\"\\udc00 lone\"", false},
      {"\"\\u12\"", false},
      {"\"\\x\"", false},
      {"[1e400]", false},
      {"[1e-400]", false},
      {"[01]", false},
      {"[1.]", false},
      {"[.5]", false},
      {"[-]", false},
      {"[+1]", false},
      {"[1,]", false},
      {"{\"\":1,}", false},
      {"{\"a\" 1}", false},
      {"{a:1}", false},
      {"// note\n{\"x\":1}", false},
      {"{\"x\":1 /* c */}", false},
      {"\xEF\xBB\xBF{\"x\":1}", false},
      {"[1,2] trailing", false},
      {"{\"a\":1}{}", false},
      {"{\"a\":1", false},
      {"\"open", false},
      {"tru", false},
      {"nulls", false},
      {"", false},
      {"   ", false},
      {std::string(300, '[') + std::string(300, ']'), false},
      {std::string(5000, '['), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Json::Value value(42);
    EXPECT_EQ(c.quick, JsonQuickReader::Read(c.text.data(), c.text.data() + c.text.size(), value,
                                             JsonQuickReader::Integers::AsClassicReader));
    if (!c.quick) {
      EXPECT_TRUE(value == Json::Value(42)) << "a refused text must leave the value alone";
    }
    ExpectSameAsLibrary(c.text);
  }
}

// Damaged copies of a model-like text: every cut and many byte changes read
// exactly as the library reads them (whole, partial or refused).
TEST(JsonQuickReader, DamagedTextsReadAsTheLibraryReadsThem) {
  const std::string model =
      "{\"breakpoints\":[\"600\",\"960\"],\"gutter\":1.5,\"max_columns\":12,\"name\":\"caf\\u00e9\","
      "\"pages\":[{\"html\":\"<div class=\\\"qs-row\\\">\\n\\t<p>x</p></div>\",\"id\":-7},"
      "{\"html\":\"\",\"id\":4294967296}],\"position\":[0,1],\"useEM\":false,\"x\":null}";
  ExpectSameAsLibrary(model);
  for (size_t cut = 0; cut < model.size(); ++cut) {
    SCOPED_TRACE(cut);
    ExpectSameAsLibrary(model.substr(0, cut));
  }
  std::mt19937 gen(7);
  const std::string alphabet = "{}[],:\"\\/ -+.0123456789eEtrufalsn\x01\xc3";
  for (int round = 0; round < 2000; ++round) {
    std::string text = model;
    const int changes = 1 + static_cast<int>(gen() % 3);
    for (int i = 0; i < changes; ++i) text[gen() % text.size()] = alphabet[gen() % alphabet.size()];
    SCOPED_TRACE(text);
    ExpectSameAsLibrary(text);
  }
}

// Qt sets the numeric locale from the environment: under a decimal comma the
// fast path once refused every fraction and left whole models to the slow
// library reader. Values and writing must not move either.
TEST(JsonQuickReader, ReadsNumbersTheSameUnderADecimalCommaLocale) {
  DecimalCommaLocale comma(testenv::MakeTempDir("locale"));
  ASSERT_TRUE(comma.active()) << "localedef could not make a decimal-comma locale";
  const std::string cases[] = {
      "{\"gutter\":16.0,\"max_columns\":12}",
      "[1.5,-0.25,1e5,1E-5,0.1,123.456e-7,5e+3,2.5E+300,-0]",
      "{\"a\":[16.5,{\"b\":0.125}],\"c\":\"1,5\"}",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    Json::Value value;
    EXPECT_TRUE(JsonQuickReader::Read(text.data(), text.data() + text.size(), value,
                                      JsonQuickReader::Integers::AsClassicReader));
    ExpectSameAsLibrary(text);
  }
  Json::Value value;
  const std::string model = "{\"gutter\":16.5}";
  ASSERT_TRUE(JsonQuickReader::Read(model.data(), model.data() + model.size(), value,
                                    JsonQuickReader::Integers::AsStrictReader));
  EXPECT_EQ(16.5, value["gutter"].asDouble());
  EXPECT_EQ("{\"gutter\":16.5}\n", WriteJson(value));
  // Still refused as before: the library decides on these.
  for (const std::string& text : {std::string("[1e400]"), std::string("[1,5]x")}) {
    Json::Value untouched(42);
    EXPECT_FALSE(JsonQuickReader::Read(text.data(), text.data() + text.size(), untouched,
                                       JsonQuickReader::Integers::AsClassicReader));
    ExpectSameAsLibrary(text);
  }
}

}  // namespace
