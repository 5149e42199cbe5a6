#include "core/ScriptCipher.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string Bytes(const char* hex) {
  std::string out;
  for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
    out += static_cast<char>(std::stoi(std::string(hex + i, 2), nullptr, 16));
  return out;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(DecodeBase64, ResultIsAsLongAsTheText) {
  struct Case {
    std::string text;
    std::string bytes;
  };
  const Case cases[] = {
      {"", ""},
      {"aGVsbG8=", std::string("hello\0\0\0", 8)},
      {"Zm9vYmFy", std::string("foobar\0\0", 8)},
      {"AP8=", std::string("\0\xFF\0\0", 4)},
      {"!!!!", std::string(4, '\0')},
      // Anything but whole base64 decodes to zeros only, never to the part
      // before the fault (nor around it).
      {"Zm9v!!!!", std::string(8, '\0')},
      {"Zm9vYmE", std::string(7, '\0')},
      {"Zm9v YmFy", std::string(9, '\0')},
      {"Zm9v\nYmFy", std::string(9, '\0')},
      {"Zm8=Zm8=", std::string(8, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.bytes, DecodeBase64(c.text));
  }
}

// Known-answer vectors of Blowfish (Eric Young's ECB set).
TEST(DecryptBlowfishEcb, KnownAnswers) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  };
  const Case cases[] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
      {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cipher);
    EXPECT_EQ(Bytes(c.plain), DecryptBlowfishEcb(Bytes(c.cipher), Bytes(c.key), 8));
    // Two blocks are deciphered independently (ECB).
    const std::string twice = Bytes(c.cipher) + Bytes(c.cipher);
    EXPECT_EQ(Bytes(c.plain) + Bytes(c.plain), DecryptBlowfishEcb(twice, Bytes(c.key), 16));
  }
}

TEST(DecryptBlowfishEcb, LengthAndShortBlocks) {
  const std::string key = Bytes("0000000000000000");
  const std::string block = Bytes("4EF997456198DD78");
  const std::string zeros(8, '\0');
  EXPECT_EQ(zeros.substr(0, 3), DecryptBlowfishEcb(block, key, 3));
  EXPECT_EQ("", DecryptBlowfishEcb(block, key, 0));
  EXPECT_EQ("", DecryptBlowfishEcb(block, key, -5));
  EXPECT_EQ(zeros, DecryptBlowfishEcb(block, key, 1000));  // never more than was deciphered
  // A short last block is completed with zero bytes.
  const std::string shortData = block + block.substr(0, 5);
  const std::string padded = block + block.substr(0, 5) + std::string(3, '\0');
  EXPECT_EQ(DecryptBlowfishEcb(padded, key, 16), DecryptBlowfishEcb(shortData, key, 16));
  EXPECT_NO_THROW(DecryptBlowfishEcb(block, "", 8));
}

TEST(DecryptBlowfishEcb, KeyTextIsUsedAsCharactersUpTo72Bytes) {
  std::string key96;
  for (int i = 0; i < 96; ++i) key96 += "0123456789ABCDEF"[(i * 7 + i / 16) % 16];
  const std::string data = Bytes("0011223344556677");
  EXPECT_EQ(DecryptBlowfishEcb(data, key96.substr(0, 72), 8), DecryptBlowfishEcb(data, key96, 8));
  EXPECT_NE(DecryptBlowfishEcb(data, key96.substr(0, 71), 8), DecryptBlowfishEcb(data, key96, 8));
}

std::string Fixture(const std::string& name) { return std::string(LP_CORE_FIXTURES) + "/" + name; }

// The build enciphers the fixtures through the CMake function; every one
// opens again with the key file written beside the blobs.
TEST(EncipheredScripts, BuildOutputOpens) {
  std::vector<ScriptKey> keys;
  std::string error;
  ASSERT_TRUE(ReadScriptKeys(std::string(LP_ENCIPHERED_DIR) + "/" + kScriptKeyFileName, keys, error)) << error;
  ASSERT_EQ(3u, keys.size());
  const char* scripts[] = {"first.js", "second.js", "empty.js"};
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(scripts[i]);
    EXPECT_EQ(std::string(scripts[i]) + ".enc", keys[i].file);
    EXPECT_EQ(96u, keys[i].key.size());
    for (char c : keys[i].key) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c)));
    std::string plain;
    ASSERT_TRUE(OpenEncipheredScript(LP_ENCIPHERED_DIR, keys[i], plain, error)) << error;
    EXPECT_EQ(ReadAll(Fixture(scripts[i])), plain);
    EXPECT_EQ(static_cast<int>(plain.size()), keys[i].length);
  }
  // The committed key list decides the key of second.js.
  EXPECT_EQ("0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF",
            keys[1].key);
}

TEST(EncipheredScripts, ToolEnciphersFiveScriptsWithTheirOwnKeys) {
  const std::string dir = testenv::MakeTempDir("scripts");
  std::string command = std::string("'") + LP_ENCIPHER_TOOL + "' --out '" + dir + "/out'";
  std::vector<std::string> texts;
  for (int i = 1; i <= 5; ++i) {
    std::string text = "var s" + std::to_string(i) + " = '" + std::string(static_cast<size_t>(i) * 13, 'x') + "';\n";
    texts.push_back(text);
    const std::string path = dir + "/s" + std::to_string(i) + ".js";
    WriteAll(path, text);
    command += " '" + path + "'";
  }
  ASSERT_EQ(0, std::system(command.c_str()));

  std::vector<ScriptKey> keys;
  std::string error;
  ASSERT_TRUE(ReadScriptKeys(dir + "/out/" + kScriptKeyFileName, keys, error)) << error;
  ASSERT_EQ(5u, keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ("s" + std::to_string(i + 1) + ".js.enc", keys[i].file);
    if (i > 0) {
      EXPECT_NE(keys[i - 1].key, keys[i].key);
    }
    // The blob is base64 of whole blocks, the way the page bridge decodes it.
    const std::string blob = ReadAll(dir + "/out/" + keys[i].file);
    EXPECT_EQ(std::string::npos, blob.find(texts[i].substr(0, 6)));
    std::string plain;
    ASSERT_TRUE(OpenEncipheredScript(dir + "/out", keys[i], plain, error)) << error;
    EXPECT_EQ(texts[i], plain);
    EXPECT_EQ(texts[i], DecryptBlowfishEcb(DecodeBase64(blob.substr(0, blob.size() - 1)), keys[i].key, keys[i].length));
  }
}

TEST(EncipheredScripts, ToolRefusesBadArguments) {
  const std::string dir = testenv::MakeTempDir("badtool");
  WriteAll(dir + "/a.js", "a");
  WriteAll(dir + "/bad-keys.txt", "a.js 1234\n");
  const std::string tool = std::string("'") + LP_ENCIPHER_TOOL + "'";
  const std::string quiet = " 2>/dev/null";
  const std::string commands[] = {
      tool + quiet,
      tool + " '" + dir + "/a.js'" + quiet,
      tool + " --out '" + dir + "/o' '" + dir + "/missing.js'" + quiet,
      tool + " --out '" + dir + "/o' '" + dir + "/a.js' '" + dir + "/a.js'" + quiet,
      tool + " --out '" + dir + "/o' --keys '" + dir + "/bad-keys.txt' '" + dir + "/a.js'" + quiet,
  };
  for (const std::string& c : commands) {
    SCOPED_TRACE(c);
    EXPECT_NE(0, std::system(c.c_str()));
  }
}

TEST(EncipheredScripts, BadKeyFilesAndBlobsFail) {
  const std::string dir = testenv::MakeTempDir("keys");
  const std::string key(96, 'A');
  const char* badLines[] = {
      "a.enc AAAA\n",      "a.enc AAAA -1\n",    "a.enc AAAA 3 extra\n",
      "../a.enc AAAA 3\n", "sub/a.enc AAAA 3\n", "a.enc AAAA three\n",
  };
  for (const char* line : badLines) {
    SCOPED_TRACE(line);
    WriteAll(dir + "/k", std::string("# header\n\n") + line);
    std::vector<ScriptKey> keys{ScriptKey{"x", "y", 1}};
    std::string error;
    EXPECT_FALSE(ReadScriptKeys(dir + "/k", keys, error));
    EXPECT_TRUE(keys.empty());
    EXPECT_NE(std::string::npos, error.find("line 3"));
  }
  std::vector<ScriptKey> keys;
  std::string error;
  EXPECT_FALSE(ReadScriptKeys(dir + "/missing", keys, error));
  WriteAll(dir + "/k", "# only comments\r\n\r\n  a.enc " + key + " 3\r\n");
  ASSERT_TRUE(ReadScriptKeys(dir + "/k", keys, error)) << error;
  ASSERT_EQ(1u, keys.size());
  EXPECT_EQ(3, keys[0].length);

  std::string plain;
  EXPECT_FALSE(OpenEncipheredScript(dir, keys[0], plain, error));  // no blob
  WriteAll(dir + "/a.enc", "AAAAAAAAAAA=\n");                      // 8 bytes
  keys[0].length = 9;
  EXPECT_FALSE(OpenEncipheredScript(dir, keys[0], plain, error));
  keys[0].length = 8;
  EXPECT_TRUE(OpenEncipheredScript(dir, keys[0], plain, error)) << error;
  EXPECT_EQ(8u, plain.size());
  EXPECT_FALSE(OpenEncipheredScript(dir, ScriptKey{"../a.enc", key, 1}, plain, error));
}

}  // namespace
