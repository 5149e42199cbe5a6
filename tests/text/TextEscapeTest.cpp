#include "text/TextEscape.h"

#include <gtest/gtest.h>

namespace {

TEST(PercentEncode, Table) {
  struct Case {
    std::string text;
    const char* encoded;
  };
  const Case cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b", "a%20b"},
      {"a/b", "a%2Fb"},
      {"caf\xC3\xA9", "caf%C3%A9"},
      {"?&=+#%", "%3F%26%3D%2B%23%25"},
      {std::string("\0\xFF", 2), "%00%FF"},
      {"\xE2\x82\xAC", "%E2%82%AC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoded);
    EXPECT_EQ(c.encoded, PercentEncode(c.text));
  }
}

TEST(PercentEncode, KeepSlashKeepsOnlyTheSlash) {
  EXPECT_EQ("/a%20b/caf%C3%A9/%3F", PercentEncode("/a b/caf\xC3\xA9/?", true));
  EXPECT_EQ("%2Fa", PercentEncode("/a", false));
}

TEST(EscapeForScript, Table) {
  struct Case {
    const char* name;
    std::string text;
    std::string escaped;
  };
  const Case cases[] = {
      {"plain", "abc", "abc"},
      {"apostrophe", "it's", "it\\'s"},
      {"double quote", "say \"hi\"", "say \\\"hi\\\""},
      {"backslash", "a\\b", "a\\\\b"},
      {"escaped json quote", "{\"t\":\"q\\\"\"}", "{\\\"t\\\":\\\"q\\\\\\\"\\\"}"},
      {"tab cr lf", "a\tb\rc\nd", "a\\tb\\rc\\nd"},
      {"other control characters", std::string("\x01\x1F\x7F\0", 4), "\\u0001\\u001F\\u007F\\u0000"},
      {"line separators",
       "a\xE2\x80\xA8"
       "b\xE2\x80\xA9"
       "c",
       "a\\u2028b\\u2029c"},
      {"other three-byte characters kept", "\xE2\x80\xA6\xE2\x82\xAC", "\xE2\x80\xA6\xE2\x82\xAC"},
      {"two-byte and four-byte kept", "\xC3\xA9\xF0\x9F\x98\x80", "\xC3\xA9\xF0\x9F\x98\x80"},
      {"cut sequence at the end kept", "a\xE2\x80", "a\xE2\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.escaped, EscapeForScript(c.text));
  }
}

}  // namespace
