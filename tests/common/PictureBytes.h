// Picture files for tests, built from their headers: only the bytes a
// reader looks at to tell the kind and the size, plus filler (noise by
// default, so that a picture does not compress).
#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <random>
#include <string>

namespace picturetest {

inline std::string Be32(uint32_t v) {
  return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                     static_cast<char>(v)};
}
inline std::string Le16(uint32_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; }
inline std::string Le32(uint32_t v) { return Le16(v & 0xffff) + Le16(v >> 16); }

inline std::string Noise(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(random());
  return out;
}

// Base64 with the standard alphabet and "=" padding, as a page sends a
// picture (written here apart from the program's decoder).
inline std::string Base64(const std::string& bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    if (i + 1 < bytes.size()) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) v |= uint8_t(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[v & 63] : '=';
  }
  return out;
}

// The file name a project gives a picture: the SHA-256 of its bytes in
// lowercase hex, a dot, and ext.
inline std::string PictureName(const std::string& bytes, const std::string& ext) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out += kDigits[digest[i] >> 4];
    out += kDigits[digest[i] & 15];
  }
  return out + "." + ext;
}

// A PNG's signature and IHDR (nothing more is read before a picture is taken).
inline std::string Png(uint32_t width, uint32_t height, size_t filler = 16, unsigned seed = 1) {
  return std::string("\x89PNG\r\n\x1a\n", 8) + Be32(13) + "IHDR" + Be32(width) + Be32(height) +
         std::string("\x08\x02\x00\x00\x00", 5) + Be32(0) + Noise(filler, seed);
}

// A JPEG: SOI, a JFIF APP0 segment, then a baseline frame header.
inline std::string Jpeg(uint32_t width, uint32_t height, size_t filler = 16, unsigned seed = 2) {
  std::string app0 = std::string("\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
  std::string sof = std::string("\xff\xc0\x00\x11\x08", 5) + static_cast<char>(height >> 8) +
                    static_cast<char>(height) + static_cast<char>(width >> 8) + static_cast<char>(width) +
                    std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
  return std::string("\xff\xd8", 2) + app0 + sof + Noise(filler, seed) + std::string("\xff\xd9", 2);
}

}  // namespace picturetest
