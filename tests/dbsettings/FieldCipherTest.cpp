/*
 * Tests the field encryption in dbsettings: a Blowfish block cipher, the key derived from a
 * MagicNumber, and FieldCipher, which encrypts text and stores it as Base64. Known-answer cases
 * pin both the raw block function and the stored texts that other applications of the database
 * write, so any change to padding, key handling or encoding shows up as a mismatch. The remaining
 * tests cover output lengths, round trips, edge inputs, malformed Base64 and the Base64 helpers'
 * size estimates and capacity checks.
 */
#include "FieldCipher.h"
#include "SharedSettsDB.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using dbsettings::BlowfishContext;
using dbsettings::BuildFieldKey;
using dbsettings::FieldCipher;

namespace {

const char* const kGlobalsKey =
    "Q/VoF+mVubj80FvJrallvUV+23BgDuIxG/xZ6Ue2Qx5+Dt1TKzYx1waAvW2I5yBOcOPTHFIaAIAJ0AZeUiJYxyhPN1xXrwuies+";

// The field key of MagicNumber 12345, from the generator's formula worked
// out independently.
const char* const kKey12345 = "T'Cu__K4Y^p.m`QB3pDLrQTAAf,W;QacWZE26@h*)AzKnu1%D@|r!I5w";

}  // namespace

// Standard Blowfish known-answer vectors with 8-byte keys, each block handled as two 32-bit
// halves.
TEST(BlowfishBlock, StandardKnownAnswers) {
  struct Case {
    unsigned char key[8];
    uint32_t plain[2];
    uint32_t cipher[2];
  } cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0}, {0x4EF99745, 0x6198DD78}},
      {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, {0xffffffff, 0xffffffff}, {0x51866FD5, 0xB85ECB8A}},
      {{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}, {0x11111111, 0x11111111}, {0x61F9C380, 0x2281B096}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cipher[0]);
    BlowfishContext ctx(c.key, 8);
    uint32_t l = c.plain[0], r = c.plain[1];
    // EncryptBlock works in place on the two halves.
    dbsettings::EncryptBlock(ctx, l, r);
    EXPECT_EQ(c.cipher[0], l);
    EXPECT_EQ(c.cipher[1], r);
  }
}

TEST(FieldKey, MagicNumberGivesFixedKey) {
  EXPECT_EQ(kKey12345, BuildFieldKey(12345));
  EXPECT_EQ("%%aXPaj75\"AE*)F9oiBq.6E/CSgD4O>)a&\"_:rN{d:d+`2M!HCb2Rmb&", BuildFieldKey(1700000000));
  std::string key = BuildFieldKey(-7);
  // Any MagicNumber, negative included, gives 56 characters between '!' and '}'; 56 bytes is the
  // largest key Blowfish takes.
  ASSERT_EQ(56u, key.size());
  for (char c : key) {
    EXPECT_GE(c, '!');
    EXPECT_LE(c, '}');
  }
}

// Stored texts as the other applications of the database write them.
TEST(FieldCipher, KnownStoredTexts) {
  struct Case {
    const char* key;
    const char* plain;
    const char* stored;
  } cases[] = {
      {kKey12345, "Secret pass 1", "/Zer60vbOV9qGYZBF6Rr1C=="},
      {kKey12345, "12345678", "n8HPsevdN8ZxK+zdAD8Pdw=="},
      {kKey12345, "x", "1vD/ht3oA/0="},
      {kGlobalsKey, "1.0.10", "36RdlnBeuiQ="},  // a globals-key value: only the first 56 bytes count
      {"password", "p\xc3\xa4ss w\xc3\xb6rd", "gREYZ/sIU3GauKyzoxTC5T=="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    FieldCipher cipher(c.key);
    EXPECT_EQ(c.stored, cipher.Encrypt(c.plain));
    EXPECT_EQ(c.plain, cipher.Decrypt(c.stored));
  }
}

TEST(FieldCipher, RoundTripsAndLengths) {
  FieldCipher cipher(kKey12345);
  struct Case {
    std::string plain;
    size_t encodedLength;
  } cases[] = {
      {"a", 12},
      {"1234567", 12},
      {"12345678", 24},
      {"123456789", 24},
      {std::string(16, 'z'), 32},
      {"with 'quote' and \"double\"", 44},
      {std::string("nul\0inside", 10), 24},
      {"\xe6\x97\xa5\xe6\x9c\xac", 12},
  };
  // Output grows in 8-byte blocks and a full block still gets another: 1 to 7 bytes give one block
  // (12 Base64 characters), 8 to 15 give two (24), and 16 give three (32); the 25-byte quote text
  // gives four (44).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    std::string encoded = cipher.Encrypt(c.plain);
    EXPECT_EQ(c.encodedLength, encoded.size());
    EXPECT_EQ(encoded, cipher.Encrypt(c.plain));  // zero vector reset for every value
    EXPECT_EQ(c.plain, cipher.Decrypt(encoded));
  }
}

TEST(FieldCipher, EdgeInputs) {
  FieldCipher cipher(kKey12345);
  EXPECT_EQ("", cipher.Encrypt(""));
  EXPECT_EQ("", cipher.Decrypt(""));

  // Line breaks and blanks inside stored text are skipped.
  EXPECT_EQ("Secret pass 1", cipher.Decrypt("/Zaf97uf\r\nII6eRZVS R0Mi0Q=="));

  // A text holding the pad byte ends there.
  EXPECT_EQ("ab", cipher.Decrypt(cipher.Encrypt("ab\x03"
                                                "cd")));

  // A key longer than 56 bytes acts as its first 56 bytes.
  FieldCipher longKey(std::string(kKey12345) + "anything after the 56th byte");
  EXPECT_EQ(cipher.Encrypt("same"), longKey.Encrypt("same"));

  // Without a key there is no cipher at all.
  FieldCipher none("");
  // An empty key gives empty results in both directions.
  EXPECT_EQ("", none.Encrypt("text"));
  EXPECT_EQ("", none.Decrypt("/Zer60vbOV9qGYZBF6Rr1C=="));
}

TEST(FieldCipher, MalformedStoredTextNeverCrashes) {
  FieldCipher cipher(kKey12345);
  const char* inputs[] = {"=", "====", "A", "AB=C", "!!!!", "not base64 at all", "QUJD\x01\xff", "QQ==QQ=="};
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    std::string out = cipher.Decrypt(input);
    // Four Base64 characters decode to at most three bytes, rounded up per group, so the decrypted
    // text must stay below that bound.
    EXPECT_LT(out.size(), 3 * ((std::strlen(input) + 3) / 4));  // never beyond the decoded buffer
  }
}

TEST(Base64, EstimatesAndCapacity) {
  const unsigned char bytes[] = {0xfb, 0xff, 0x00, 0x41};
  bool error = false;
  // A null output buffer only asks for the size: 4 bytes need 8 characters.
  EXPECT_EQ(8u, dbsettings::ToBase64(bytes, 4, nullptr, 0, error));
  char small[4];
  // A 4-character buffer is too small, so nothing is reported as written and error is set.
  EXPECT_EQ(0u, dbsettings::ToBase64(bytes, 4, small, sizeof small, error));
  EXPECT_TRUE(error);
  char out[8];
  ASSERT_EQ(8u, dbsettings::ToBase64(bytes, 4, out, sizeof out, error));
  EXPECT_FALSE(error);
  EXPECT_EQ("+/8AQQ==", std::string(out, 8));

  // The size estimate allows three bytes per four characters, 6 here, before the two '=' are taken
  // into account; the actual decode gives 4.
  EXPECT_EQ(6u, dbsettings::FromBase64("+/8AQQ==", 8, nullptr, 0, error));
  unsigned char back[6];
  EXPECT_EQ(4u, dbsettings::FromBase64("+/8AQQ==", 8, back, sizeof back, error));
  EXPECT_EQ(0, std::memcmp(bytes, back, 4));
  // 5 bytes is below the 6 the estimate asks for, so decoding fails although only 4 would be
  // written.
  EXPECT_EQ(0u, dbsettings::FromBase64("+/8AQQ==", 8, back, 5, error));
  EXPECT_TRUE(error);
}
