/*
 * Checks the MD5 routines against known test vectors, both on texts and on the same bytes written
 * to files; at sizes around block, padding and read-chunk boundaries, fed whole and one byte at a
 * time; and checks the hex form, the missing-file case and the error texts by code.
 */
#include "cloud/Md5.h"

#include "LogCapture.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

struct Vector {
  const char* input;
  const char* digest;
};

// RFC 1321, appendix A.5.
const Vector kVectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

// Binary mode keeps the file byte for byte equal to the text hashed in memory.
std::string WriteFile(const std::string& dir, const std::string& name, const std::string& bytes) {
  std::string path = dir + "/" + name;
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return path;
}

}  // namespace

TEST(Md5Test, RfcVectorsAsTextsAndAsFiles) {
  std::string dir = testenv::MakeTempDir("md5");
  int n = 0;
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.input);
    EXPECT_EQ(Md5OfBytes(v.input), v.digest);
    std::string path = WriteFile(dir, "v" + std::to_string(++n), v.input);
    EXPECT_EQ(Md5OfFile(wxString::FromUTF8(path.c_str())), v.digest);
  }
}

TEST(Md5Test, ChunkBoundariesGiveTheDigestOfTheWholeInput) {
  std::string dir = testenv::MakeTempDir("md5");
  // Sizes around the 64-byte block, the 56-byte padding edge and the
  // 1024-byte read chunk.
  for (size_t size : {55u, 56u, 63u, 64u, 65u, 1023u, 1024u, 1025u, 5000u}) {
    SCOPED_TRACE(size);
    std::string bytes;
    // Since 7 and 256 share no factor, the bytes run through all 256 values, zero included, before
    // repeating.
    for (size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>(i * 7 + 3));
    std::string path = WriteFile(dir, "c" + std::to_string(size), bytes);
    std::string whole = Md5OfBytes(bytes);
    EXPECT_EQ(Md5OfFile(wxString::FromUTF8(path.c_str())), whole);

    Md5Context context;
    // Feeding one byte per Md5Update call must give the same digest as hashing the whole input at
    // once.
    for (char c : bytes) Md5Update(context, &c, 1);
    unsigned char digest[16];
    Md5Final(digest, context);
    EXPECT_EQ(Md5HexText(digest), whole);
  }
}

TEST(Md5Test, HexFormKeepsLeadingZerosInLowerCase) {
  // Each byte must give two lower-case digits: 0x01 gives "01", 0x0f gives "0f".
  unsigned char digest[16] = {0x00, 0x01, 0x0a, 0xff, 0x10, 0xab, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0f};
  EXPECT_EQ(Md5HexText(digest), "00010aff10ab0000000000000000000f");
}

TEST(Md5Test, MissingFileGivesEmptyTextAndOneLogLine) {
  LogCapture log;
  // A missing file gives an empty text and exactly one log line, carrying code 002.
  EXPECT_EQ(Md5OfFile(wxString::FromUTF8((testenv::Home() + "/no/such/file").c_str())), "");
  auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "md5 error: md5:002:File Error Opening/Creating Files.");
}

TEST(Md5Test, ErrorTextsByCode) {
  EXPECT_EQ(Md5ErrorText(3), "md5:003:File I/O Error -- Note: file cleanup not done.");
  // A code with no text of its own maps to the code 000 text.
  EXPECT_EQ(Md5ErrorText(42), "md5:000:Invalid Message Code.");
}
