#include "text/JsonText.h"
#include "text/JsonQuickReader.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

namespace {

Json::Value J(const char* text) { return ParseJson(text); }

TEST(ParseJson, NeverFailsAndKeepsWhatItRead) {
  struct Case {
    const char* text;
    const char* written;
  };
  const Case cases[] = {
      {"", "null\n"},
      {"not json", "null\n"},
      {"{\"a\":1,\"b\":", "{\"a\":1,\"b\":null}\n"},
      {"{\"a\":1,\"b\":[1,2", "{\"a\":1,\"b\":[1,2]}\n"},
      {"// note\n{\"x\":1}", "{\"x\":1}\n"},
      {"[1,2] trailing", "[1,2]\n"},
      {"\"text\"", "\"text\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.written, WriteJson(ParseJson(c.text)));
  }
}

TEST(ParseJson, TooDeepNestingGivesNull) { EXPECT_TRUE(ParseJson(std::string(5000, '[')).isNull()); }

TEST(ParseJsonStrict, AWholeValueCountsAndTrailingTextOnlyWhereRefused) {
  // Files and replies were always read up to their first whole value;
  // payloads that are rewritten refuse anything after it.
  struct Case {
    const char* text;
    bool ok;              // text after the value ignored
    bool okExactlyOne;    // text after the value refused
    const char* written;  // WriteJson of the value when ok
  };
  const Case cases[] = {
      {"{\"a\":1}", true, true, "{\"a\":1}\n"},
      {" [1, 2] \n", true, true, "[1,2]\n"},
      {"// note\n{\"a\":true} /* end */", true, true, "{\"a\":true}\n"},
      {"\"text\"", true, true, "\"text\"\n"},
      {"{\"a\":1} x", true, false, "{\"a\":1}\n"},
      {"{\"a\":1}{}", true, false, "{\"a\":1}\n"},
      {"{\"a\":", false, false, ""},
      {"", false, false, ""},
      {"not json", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    for (JsonTrailingText trailing : {JsonTrailingText::Ignored, JsonTrailingText::Refused}) {
      const bool expected = trailing == JsonTrailingText::Refused ? c.okExactlyOne : c.ok;
      Json::Value value;
      std::string errors;
      EXPECT_EQ(expected, ParseJsonStrict(c.text, value, &errors, trailing));
      if (expected) {
        EXPECT_EQ(c.written, WriteJson(value));
        EXPECT_EQ("", errors);
      } else {
        EXPECT_NE("", errors);
      }
    }
  }
}

TEST(ParseJsonStrict, TooDeepNestingIsAFaultNotAThrow) {
  const std::string deep(100000, '[');
  Json::Value value;
  std::string errors;
  bool ok = true;
  ASSERT_NO_THROW(ok = ParseJsonStrict(deep, value, &errors));
  EXPECT_FALSE(ok);
  EXPECT_TRUE(value.isNull());
  EXPECT_NE("", errors);
  EXPECT_NO_THROW(ParseJsonStrict(deep, value));
}

TEST(WriteJson, CompactSortedRawUtf8WithFinalLineFeed) {
  struct Case {
    const char* input;
    const char* written;
  };
  const Case cases[] = {
      {"{}", "{}\n"},
      {"null", "null\n"},
      {"[]", "[]\n"},
      {"{\"b\":1,\"a\":2}", "{\"a\":2,\"b\":1}\n"},
      {"{ \"z\" : { \"y\" : [ 1 , 2 ] , \"x\" : true } }", "{\"z\":{\"x\":true,\"y\":[1,2]}}\n"},
      {"{\"B\":1,\"a\":2,\"_\":3}", "{\"B\":1,\"_\":3,\"a\":2}\n"},  // byte order
      {"{\"t\":\"caf\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x98\x80\"}",
       "{\"t\":\"caf\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x98\x80\"}\n"},
      {"{\"t\":\"\\u00e9\"}", "{\"t\":\"\xC3\xA9\"}\n"},
      {"{\"t\":\"q\\\" b\\\\ \\n \\t \\u0001\"}", "{\"t\":\"q\\\" b\\\\ \\n \\t \\u0001\"}\n"},
      {"{\"n\":1.5,\"i\":-3,\"big\":12345678901}", "{\"big\":12345678901,\"i\":-3,\"n\":1.5}\n"},
      {"// comment\n{\"a\":1}", "{\"a\":1}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(c.written, WriteJson(J(c.input)));
  }
}

TEST(WriteJson, LongArraysStayOnOneLine) {
  Json::Value array(Json::arrayValue);
  for (int i = 0; i < 200; ++i) array.append("a fairly long text value");
  const std::string text = WriteJson(array);
  EXPECT_EQ(text.size() - 1, text.find('\n'));
  EXPECT_EQ(std::string::npos, text.find("\", "));
  EXPECT_EQ(0u, text.find("[\"a fairly"));
}

TEST(WriteJson, ParallelCallsDoNotInterfere) {
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 500; ++i) {
        const std::string text = "{\"k\":" + std::to_string(t * 1000 + i) + "}\n";
        if (WriteJson(ParseJson(text)) != text) ++failures[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(std::vector<int>(4, 0), failures);
}

// WriteJson writes the bus's texts itself, for speed: every kind of value
// must come out byte for byte as the JSON library writes it.
TEST(WriteJson, SameBytesAsTheLibraryWriter) {
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  Json::Value kinds(Json::objectValue);
  kinds["every byte"] = every;
  kinds[every] = "key of every byte";
  kinds[std::string("nul\0key", 7)] = std::string("nul\0text", 8);
  kinds["empty"] = "";
  const double reals[] = {12.0,
                          0.1,
                          -0.0,
                          1e300,
                          -2.5e-300,
                          3.14159265358979,
                          1.0 / 3,
                          1e21,
                          123456789012.0,
                          std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()};
  for (double r : reals) kinds["reals"].append(r);
  kinds["ints"].append(Json::Value(std::numeric_limits<Json::Int64>::min()));
  kinds["ints"].append(Json::Value(std::numeric_limits<Json::Int64>::max()));
  kinds["ints"].append(Json::Value(std::numeric_limits<Json::UInt64>::max()));
  kinds["ints"].append(0);
  kinds["ints"].append(-1);
  kinds["flags"].append(true);
  kinds["flags"].append(false);
  kinds["flags"].append(Json::Value());
  kinds["nested"]["a"]["b"] = Json::Value(Json::arrayValue);
  kinds["nested"]["a"]["c"] = Json::Value(Json::objectValue);
  kinds["nested"]["list"].append(Json::Value(Json::objectValue));
  kinds["nested"]["list"].append(Json::Value(Json::arrayValue));
  for (int i = 0; i < 100; ++i) kinds["long array"].append("item " + std::to_string(i));

  const Json::Value values[] = {
      kinds,
      Json::Value(),
      Json::Value(Json::objectValue),
      Json::Value(Json::arrayValue),
      Json::Value(every),
      Json::Value(2.0),
      Json::Value(-7),
      Json::Value(true),
      J("{\"pages\":[{\"html\":\"<p class=\\\"x\\\">caf\u00e9</p>\",\"pages\":[]}],\"max_columns\":12.0}"),
  };
  for (const Json::Value& value : values) {
    SCOPED_TRACE(WriteJsonWithLibrary(value).substr(0, 80));
    EXPECT_EQ(WriteJsonWithLibrary(value), WriteJson(value));
  }
}

TEST(MessageText, SameBytesAsTheWriter) {
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  const std::string texts[] = {"", "plain", every, "\"quoted\" \\ caf\xC3\xA9 \xE2\x80\xA8 end\n",
                               std::string(3, '\0')};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.size());
    Json::Value message(Json::objectValue);
    message["message"] = text;
    EXPECT_EQ(WriteJsonWithLibrary(message), MessageText(text));
  }
}

TEST(WriteJsonWithText, SameBytesAsTheWriterWithTheMemberSet) {
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  Json::Value some(Json::objectValue);
  some["path"] = "/a \"b\"";
  some["sucess"] = true;
  some["Z"] = Json::Value(Json::arrayValue);
  some["n"] = 3;
  struct Case {
    Json::Value object;
    std::string key;
  };
  const Case cases[] = {
      {Json::Value(), "content"},
      {Json::Value(Json::objectValue), "content"},
      {some, "content"},  // between members
      {some, "A"},        // before all
      {some, "zz"},       // after all
      {some, "pat"},      // a prefix of a member's name
      {some, "paths"},    // a member's name is its prefix
      {some, std::string("\xC3\xA9", 2)},
  };
  for (const Case& c : cases) {
    for (const std::string& text : {std::string(), every, std::string("<p class=\"x\">caf\xC3\xA9</p>\n")}) {
      SCOPED_TRACE(c.key + " / " + std::to_string(text.size()));
      Json::Value whole = c.object.isNull() ? Json::Value(Json::objectValue) : c.object;
      whole[c.key] = text;
      EXPECT_EQ(WriteJson(whole), WriteJsonWithText(c.object, c.key, text));
    }
  }
}

TEST(MessageText, WrapsTheText) {
  EXPECT_EQ("{\"message\":\"Missing \\\"level\\\" param on SetLogLevel\"}\n",
            MessageText("Missing \"level\" param on SetLogLevel"));
}

TEST(JsonArrayInsertAt, Table) {
  struct Case {
    const char* array;
    int index;
    const char* result;
  };
  const Case cases[] = {
      {"[1,2]", 0, "[\"x\",1,2]"},
      {"[1,2]", 1, "[1,\"x\",2]"},
      {"[1,2]", 2, "[1,2,\"x\"]"},
      {"[1,2]", 9, "[1,2,\"x\"]"},
      {"[1,2]", -1, "[1,2]"},
      {"[]", 5, "[\"x\"]"},
      {"[]", -1, "[\"x\"]"},
      {"null", 3, "[\"x\"]"},
      {"null", -3, "[\"x\"]"},
      {"{\"a\":1}", 0, "{\"a\":1}"},
      {"7", 0, "7"},
      {"\"s\"", 0, "\"s\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.array) + " at " + std::to_string(c.index));
    EXPECT_EQ(std::string(c.result) + "\n", WriteJson(JsonArrayInsertAt(J(c.array), c.index, Json::Value("x"))));
  }
}

TEST(JsonArrayInsertAt, InsertsStructuredValues) {
  EXPECT_EQ("[1,{\"p\":[0]},2]\n", WriteJson(JsonArrayInsertAt(J("[1,2]"), 1, J("{\"p\":[0]}"))));
}

TEST(JsonArrayRemoveAt, Table) {
  struct Case {
    const char* array;
    int index;
    const char* result;
  };
  const Case cases[] = {
      {"[1,2,3]", 0, "[2,3]"},       {"[1,2,3]", 1, "[1,3]"}, {"[1,2,3]", 2, "[1,2]"}, {"[1,2,3]", 3, "[1,2,3]"},
      {"[1,2,3]", -1, "[1,2,3]"},    {"[1]", 0, "[]"},        {"[]", 0, "[]"},         {"null", 0, "[]"},
      {"{\"a\":1}", 0, "{\"a\":1}"}, {"true", 0, "true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.array) + " at " + std::to_string(c.index));
    EXPECT_EQ(std::string(c.result) + "\n", WriteJson(JsonArrayRemoveAt(J(c.array), c.index)));
  }
}

}  // namespace

// The member check answers what ParseJson's object holds, for the compact
// envelopes the program writes and for anything else.
TEST(JsonObjectTextHasMember, AnswersAsTheParsedObject) {
  const std::string big(1 << 20, 'x');
  const struct {
    const char* what;
    std::string text;
    bool has;
  } cases[] = {
      {"first member", R"({"method":14201,"params":"{}"})", true},
      {"after a large text", "{\"a\":\"" + big + "\",\"method\":1}", true},
      {"after nested values", R"({"a":{"method":[1,{"b":"}"}]},"c":[],"method":null})", true},
      {"only nested", R"({"params":{"method":1},"x":["method"]})", false},
      {"as a value", R"({"x":"method"})", false},
      {"none", "{}", false},
      {"spaces", " { \"x\" : 1 , \"method\" : true } \n", true},
      {"escaped name", R"({"meth\u006fd":1})", true},
      {"escapes before", R"({"a":"\"method\":1","method":2})", true},
      {"broken after", R"({"method":1,"params":"abc)", true},
      {"broken before", R"({"params":"abc)", false},
      {"not an object", R"(["method"])", false},
      {"not JSON", "method", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(JsonObjectTextHasMember(c.text, "method"), c.has);
    const Json::Value parsed = ParseJson(c.text);
    EXPECT_EQ(parsed.isObject() && parsed.isMember("method"), c.has);
  }
}

// A text member found in place answers what ParseJson and removeMember give:
// the member's text, decoded a part at a time at any part length, and the
// object without it. Texts whose reading the quick reader leaves to the
// library are not found, and are read whole by the caller.
TEST(FindJsonTextMember, AnswersAsTheParsedObjectAPartAtATime) {
  const std::string big(70000, 'x');
  const struct {
    const char* what;
    std::string text;
    bool found;
  } cases[] = {
      {"envelope", R"({"method":14201,"params":"{\"a\":\"b\"}\n"})", true},
      {"params first, spaces", " {\n\"params\" : \"x\" , \"method\" : 1 }\n", true},
      {"given twice", R"({"params":"first","method":1,"params":"second"})", true},
      {"every escape", R"({"params":"\"\\\/\b\f\n\r\t\u00e9\u65e5\u0001 \u0000","method":1})", true},
      {"raw characters", "{\"params\":\"\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80\x01\",\"m\":[1,{\"x\":\"]\"}]}", true},
      {"long", "{\"method\":1,\"params\":\"" + big + "\\n" + big + "\"}", true},
      {"only member", R"({"params":""})", true},
      {"escaped surrogates", R"({"params":"\ud83d\ude00","method":1})", false},
      {"unknown escape", R"({"params":"\x","method":1})", false},
      {"escaped name", R"({"par\u0061ms":"x"})", false},
      {"not a text", R"({"params":{"a":1}})", false},
      {"a later non-text", R"({"params":"x","params":1})", false},
      {"none", R"({"method":1})", false},
      {"comment", "{\"params\":\"x\" /* c */}", false},
      {"text after", R"({"params":"x"} [])", false},
      {"broken", R"({"params":"x)", false},
      {"not an object", R"(["params","x"])", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const char* begin = nullptr;
    const char* end = nullptr;
    std::string rest = "unchanged";
    ASSERT_EQ(FindJsonTextMember(c.text, "params", &begin, &end, rest), c.found);
    if (!c.found) {
      EXPECT_EQ(rest, "unchanged");
      continue;
    }
    Json::Value object = ParseJson(c.text);
    Json::Value params;
    object.removeMember("params", &params);
    EXPECT_EQ(rest, WriteJson(object));
    for (size_t most : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{1} << 16}) {
      SCOPED_TRACE(most);
      std::string decoded, part;
      for (const char* p = begin;;) {
        JsonQuickReader::ReadTextPart(p, end, part, most);
        if (part.empty()) break;
        // At most most bytes, or one character; never a character cut.
        const bool oneCharacter = part.size() <= 4 && (static_cast<unsigned char>(part[0]) & 0xC0) == 0xC0;
        EXPECT_TRUE(part.size() <= most || oneCharacter) << part.size();
        if (p != end) EXPECT_NE(static_cast<unsigned char>(*p) & 0xC0, 0x80) << "a part ends inside a character";
        decoded += part;
      }
      EXPECT_EQ(decoded, params.asString());
    }
  }
}
