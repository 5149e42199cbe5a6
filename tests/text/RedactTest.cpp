#include "text/Redact.h"
#include "TextRuns.h"
#include "text/JsonText.h"

#include <gtest/gtest.h>

namespace {

TEST(Redact, SecretKeys) {
  struct Case {
    const char* key;
    bool secret;
  };
  const Case cases[] = {
      {"password", true},   {"pass", true},   {"user_pass", true},        {"userPassword", true},
      {"ServerPass", true}, {"PASSWD", true}, {"passive_password", true}, {"PassiveMode", false},
      {"passive", false},   {"user", false},  {"email", false},           {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(c.secret, IsSecretKey(c.key));
  }
}

TEST(Redact, PayloadsForTrace) {
  struct Case {
    const char* name;
    std::string payload;
    std::string traced;
  };
  const Case cases[] = {
      {"no secret: byte for byte", "{ \"b\" : 1, \"a\":2 }", "{ \"b\" : 1, \"a\":2 }"},
      {"not json, no secret", "plain text", "plain text"},
      {"empty", "", ""},
      {"top-level members", "{\"email\":\"a@b\",\"password\":\"pw1\"}\n", "{\"email\":\"a@b\",\"password\":\"***\"}\n"},
      {"no final line feed kept", "{\"user_pass\":\"pw1\"}", "{\"user_pass\":\"***\"}"},
      {"nested and in arrays", "{\"servers\":[{\"ServerPass\":\"pw1\",\"PassiveMode\":1,\"userPassword\":7}]}\n",
       "{\"servers\":[{\"PassiveMode\":1,\"ServerPass\":\"***\",\"userPassword\":\"***\"}]}\n"},
      {"object under a secret key", "{\"pass\":{\"x\":\"pw1\"}}\n", "{\"pass\":\"***\"}\n"},
      {"json text inside a string member",
       "{\"method\":14201,\"params\":\"{\\\"password\\\":\\\"pw1\\\",\\\"x\\\":1}\"}\n",
       "{\"method\":14201,\"params\":\"{\\\"password\\\":\\\"***\\\",\\\"x\\\":1}\"}\n"},
      {"broken json still redacted", "{\"password\":\"pw1\",\"a\":", "{\"password\":\"***\",\"a\":"},
      {"broken json, bare value", "{\"Pass\": 1234 , \"PassiveMode\": 1", "{\"Pass\": \"***\" , \"PassiveMode\": 1"},
      {"url in a member", "{\"url\":\"ftp://ann:pw1@host/x\"}\n", "{\"url\":\"ftp://***:***@host/x\"}\n"},
      {"broken json, quoted value with escapes", "x \"pass\" : \"a\\\"pw1\" , \"n\":1",
       "x \"pass\" : \"***\" , \"n\":1"},
      {"broken json, value never closed", "[\"password\":\"pw1", "[\"password\":\"***\""},
      {"broken json, look-alike key keeps its value", "{\"PassiveMode\":\"pw\",\"user_pass\":pw1}",
       "{\"PassiveMode\":\"pw\",\"user_pass\":\"***\"}"},
      {"broken json, key with a backslash is no key", "{\"pa\\ss\":\"v\",\"pass\":\"pw1\"",
       "{\"pa\\ss\":\"v\",\"pass\":\"***\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string traced = RedactForTrace(c.payload);
    EXPECT_EQ(c.traced, traced);
    EXPECT_EQ(std::string::npos, traced.find("pw1"));
  }
}

// The loose redaction and the JSON parse run on every traced payload: a
// long run of one kind of byte after a password member or an address once
// ended the program with the pattern library's complexity exception.
TEST(Redact, PayloadsOfEveryCharacterClassUpToOneMegabyte) {
  const std::string everyByte = textruns::ByteRange(0, 255);
  const struct Class {
    const char* name;
    std::string unit;
  } classes[] = {
      {"letters", "passwordPASS"},   {"digits", "0123456789"},
      {"at signs and colons", "@:"}, {"scheme marks", "://"},
      {"blanks", " \t\r\n"},         {"quotes", "\""},
      {"backslashes", "\\"},         {"escaped quotes", "\\\""},
      {"brackets", "{[\"pass\":"},   {"UTF-8", "\xc3\xa9\xe2\x82\xac"},
      {"every byte", everyByte},
  };
  for (const Class& c : classes) {
    for (size_t size : {size_t(20000), size_t(1) << 20}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(size));
      const std::string run = textruns::RunOf(c.unit, size);
      const std::string texts[] = {
          "{\"password\":\"SECRET\",\"x\":\"" + run,
          "{\"Pass\": SECRET , \"y\":" + run + "}",
          "{\"url\":\"https://ann:SECRET@" + run + "@host/\"}",
          "{\"message\":\"ftp://ann:SECRET@h/ " + run + "\"}\n",
          run,
      };
      for (const std::string& text : texts) {
        std::string traced;
        ASSERT_NO_THROW(traced = RedactForTrace(text));
        EXPECT_EQ(std::string::npos, traced.find("SECRET"));
      }
    }
  }
}

TEST(Redact, RedactSecretsReportsChanges) {
  Json::Value out;
  EXPECT_FALSE(RedactSecrets(ParseJson("{\"a\":[1,{\"b\":2}]}"), out));
  EXPECT_EQ("{\"a\":[1,{\"b\":2}]}\n", WriteJson(out));
  EXPECT_TRUE(RedactSecrets(ParseJson("[{\"password\":1}]"), out));
  EXPECT_EQ("[{\"password\":\"***\"}]\n", WriteJson(out));
}

TEST(Redact, SessionTextsForTheLog) {
  struct Case {
    const char* text;
    const char* logged;
  };
  const Case cases[] = {
      {"{\"session_id\":\"abc\",\"a\":1}", "{\"a\":1,\"session_id\":\"***\"}\n"},
      {"{\"response\":{\"session_id\":\"abc\",\"ok\":true}}", "{\"response\":{\"ok\":true,\"session_id\":\"***\"}}\n"},
      {"{\"session_id\":\"s\",\"password\":\"pw\"}", "{\"password\":\"***\",\"session_id\":\"***\"}\n"},
      // Deeper tokens and other texts are left as the trace form has them.
      {"{\"a\":{\"session_id\":\"abc\"}}", "{\"a\":{\"session_id\":\"abc\"}}"},
      {"{\"response\":\"session_id\"}", "{\"response\":\"session_id\"}"},
      {"failed on ftp://ann:pw@host/x", "failed on ftp://***:***@host/x"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.logged, RedactSessionText(c.text));
  }
}

}  // namespace
