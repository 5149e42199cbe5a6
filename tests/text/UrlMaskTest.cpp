#include "text/UrlMask.h"
#include "TextRuns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(UrlMask, UserInformationBecomesOneMaskInEveryAddress) {
  struct Case {
    const char* text;
    const char* masked;
  } cases[] = {
      {"ftp://ann:pw1@host/x", "ftp://***:***@host/x"},
      {"see sftp://ann:pw1@10.0.0.1:22/a and https://bob:p%40ss@h.example/",
       "see sftp://***:***@10.0.0.1:22/a and https://***:***@h.example/"},
      {"ftp://ann@host/x", "ftp://***:***@host/x"},
      {"ftp://ann:p@ss@host:21/a/", "ftp://***:***@host:21/a/"},  // an unescaped "@" in the password
      {"{\"url\":\"https://ann:pw1@host\"}", "{\"url\":\"https://***:***@host\"}"},
      {"<a href='http://a:b@h'>", "<a href='http://***:***@h'>"},
      {"a://b://c:d@e/", "a://b://***:***@e/"},  // a ":" just before the "/" opens the next address
      {"https://host:8080/path?q=a@b", "https://host:8080/path?q=a@b"},
      {"https://host?q=a@b", "https://host?q=a@b"},
      {"https://host#a@b", "https://host#a@b"},
      {"ftp://host/a@b/", "ftp://host/a@b/"},
      {"https://h a@b", "https://h a@b"},
      {"mailto:a@b.c", "mailto:a@b.c"},
      {"no address", "no address"},
      {"", ""},
      {"://", "://"},
      {"ftp://@", "ftp://***:***@"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.masked, MaskUrlCredentials(c.text));
    EXPECT_EQ(c.masked, MaskUrlCredentials(c.masked));  // masking twice changes nothing
  }
}

// A scheme mark, an "@" and a long unbroken run once made the old pattern
// give up with an exception; every kind of byte in runs up to 1 MB.
TEST(UrlMask, TextsOfEveryCharacterClassUpToOneMegabyte) {
  const std::string everyByte = textruns::ByteRange(0, 255);
  const std::string controls = textruns::ByteRange(0, 31);
  const struct Class {
    const char* name;
    std::string unit;
  } classes[] = {
      {"letters", "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {"digits", "0123456789"},
      {"at signs", "@"},
      {"colons", ":"},
      {"slashes", "/"},
      {"scheme marks", "://"},
      {"addresses with user information", "ftp://u:p@h"},
      {"blanks", " \t\r\n"},
      {"quotes", "\"'"},
      {"backslashes", "\\"},
      {"control bytes", controls},
      {"UTF-8", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"bytes above 127", "\x80\xbf\xfe\xff"},
      {"punctuation", "!#$%&()*+,-.;<=>?[]^_`{|}~"},
      {"json with password members", "{\"pass\":\"x\",\"password\":"},
      {"every byte", everyByte},
  };
  for (const Class& c : classes) {
    for (size_t size : {size_t(20000), size_t(1) << 20}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(size));
      const std::string run = textruns::RunOf(c.unit, size);
      const std::vector<std::string> texts = {
          run,
          "ftp://" + run,
          "https://" + run + "@host/",
          "https://x:" + run + "@" + run,
          "ftp://ann:SECRET@host/ " + run + " sftp://bob:SECRET@h/",
      };
      for (const std::string& text : texts) {
        std::string masked;
        ASSERT_NO_THROW(masked = MaskUrlCredentials(text));
        EXPECT_TRUE(masked == MaskUrlCredentials(masked));
        if (text.find("://") == std::string::npos) EXPECT_TRUE(masked == text);
      }
      EXPECT_EQ(std::string::npos, MaskUrlCredentials(texts.back()).find("SECRET"));
    }
  }
}

}  // namespace
