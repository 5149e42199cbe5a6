#include "core/Redact.h"
#include "core/JsonText.h"

#include <gtest/gtest.h>

namespace {

TEST(Redact, SecretKeys)
{
    struct Case {
        const char* key;
        bool secret;
    };
    const Case cases[] = {
        {"password", true}, {"pass", true}, {"user_pass", true}, {"userPassword", true},
        {"ServerPass", true}, {"PASSWD", true}, {"passive_password", true},
        {"PassiveMode", false}, {"passive", false}, {"user", false}, {"email", false}, {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.secret, IsSecretKey(c.key));
    }
}

TEST(Redact, PayloadsForTrace)
{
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
        {"url in a member", "{\"url\":\"ftp://ann:pw1@host/x\"}\n", "{\"url\":\"ftp://ann:***@host/x\"}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string traced = RedactForTrace(c.payload);
        EXPECT_EQ(c.traced, traced);
        EXPECT_EQ(std::string::npos, traced.find("pw1"));
    }
}

TEST(Redact, UrlCredentials)
{
    struct Case {
        const char* text;
        const char* masked;
    };
    const Case cases[] = {
        {"ftp://ann:pw1@host/x", "ftp://ann:***@host/x"},
        {"see sftp://ann:pw1@10.0.0.1:22/a and https://bob:p%40ss@h.example/",
         "see sftp://ann:***@10.0.0.1:22/a and https://bob:***@h.example/"},
        {"ftp://ann@host/x", "ftp://ann@host/x"},
        {"https://host:8080/path?q=a@b", "https://host:8080/path?q=a@b"},
        {"mailto:a@b.c", "mailto:a@b.c"},
        {"no address", "no address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.masked, MaskUrlCredentials(c.text));
    }
}

TEST(Redact, RedactSecretsReportsChanges)
{
    Json::Value out;
    EXPECT_FALSE(RedactSecrets(ParseJson("{\"a\":[1,{\"b\":2}]}"), out));
    EXPECT_EQ("{\"a\":[1,{\"b\":2}]}\n", WriteJson(out));
    EXPECT_TRUE(RedactSecrets(ParseJson("[{\"password\":1}]"), out));
    EXPECT_EQ("[{\"password\":\"***\"}]\n", WriteJson(out));
}

}  // namespace
