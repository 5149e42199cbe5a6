// Picture files for tests, built from their headers: only the bytes a
// reader looks at to tell the kind and the size, plus filler (noise by
// default, so that a picture does not compress).
#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace picturetest {

inline std::string Be32(uint32_t v) {
  return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                     static_cast<char>(v)};
}
inline std::string Le16(uint32_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; }
inline std::string Le24(uint32_t v) { return Le16(v & 0xffff) + static_cast<char>(v >> 16); }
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

// A PNG's signature and IHDR, its filler as its image data, and its end
// (nothing past IHDR is read before a picture is taken).
inline std::string Png(uint32_t width, uint32_t height, size_t filler = 16, unsigned seed = 1) {
  return std::string("\x89PNG\r\n\x1a\n", 8) + Be32(13) + "IHDR" + Be32(width) + Be32(height) +
         std::string("\x08\x02\x00\x00\x00", 5) + Be32(0) + Be32(static_cast<uint32_t>(filler)) + "IDAT" +
         Noise(filler, seed) + Be32(0) + Be32(0) + "IEND" + Be32(0);
}

// A JPEG: SOI, a JFIF APP0 segment, then a baseline frame header.
inline std::string Jpeg(uint32_t width, uint32_t height, size_t filler = 16, unsigned seed = 2) {
  std::string app0 = std::string("\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
  std::string sof = std::string("\xff\xc0\x00\x11\x08", 5) + static_cast<char>(height >> 8) +
                    static_cast<char>(height) + static_cast<char>(width >> 8) + static_cast<char>(width) +
                    std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
  return std::string("\xff\xd8", 2) + app0 + sof + Noise(filler, seed) + std::string("\xff\xd9", 2);
}

// A GIF's blocks without pixels: the logical screen, then blocks (written
// by GifFrame, GifExtension) and the trailer.
inline std::string Gif(uint32_t width, uint32_t height, const std::string& blocks) {
  return "GIF89a" + Le16(width) + Le16(height) + std::string("\x00\x00\x00", 3) + blocks + ";";
}
// An image descriptor at (left, top) with no colour table and empty data.
inline std::string GifFrame(uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
  return "," + Le16(left) + Le16(top) + Le16(width) + Le16(height) + std::string("\x00\x02\x00", 3);
}
// The looping extension animated GIFs carry, with a graphic control block.
inline std::string GifExtension() {
  return std::string("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19) +
         std::string("\x21\xf9\x04\x04\x0a\x00\x00\x00", 8);
}

// A WebP of the extended form: its canvas, then chunks (VP8X's flag 0x02
// when they are animation frames).
inline std::string WebpCanvas(uint32_t width, uint32_t height, bool animated, const std::string& chunks = "") {
  const std::string body = "WEBP" + std::string("VP8X") + Le32(10) + static_cast<char>(animated ? 0x02 : 0) +
                           std::string(3, '\0') + Le24(width - 1) + Le24(height - 1) + chunks;
  return "RIFF" + Le32(static_cast<uint32_t>(body.size())) + body;
}
// An animation frame chunk at (left, top) holding data (a picture's
// chunk, or nothing).
inline std::string WebpFrame(uint32_t left, uint32_t top, uint32_t width, uint32_t height,
                             const std::string& data = "") {
  return "ANMF" + Le32(static_cast<uint32_t>(16 + data.size())) + Le24(left / 2) + Le24(top / 2) +
         Le24(width - 1) + Le24(height - 1) + Le24(100) + std::string(1, '\0') + data +
         std::string(data.size() % 2, '\0');
}

// A Windows BMP header (40-byte info header); a negative height is stored
// top down.
inline std::string Bmp(int32_t width, int32_t height) {
  return "BM" + std::string(12, '\0') + Le32(40) + Le32(static_cast<uint32_t>(width)) +
         Le32(static_cast<uint32_t>(height)) + Le16(1) + Le16(24) + std::string(24, '\0');
}

// A JPEG segment: marker and payload with its length.
inline std::string JpegSegment(unsigned char marker, const std::string& payload) {
  const size_t length = payload.size() + 2;
  return std::string{'\xff', static_cast<char>(marker), static_cast<char>(length >> 8), static_cast<char>(length)} +
         payload;
}
// The frame header's payload (baseline, three components) for a size.
inline std::string JpegFrame(uint32_t width, uint32_t height) {
  return std::string("\x08", 1) + static_cast<char>(height >> 8) + static_cast<char>(height) +
         static_cast<char>(width >> 8) + static_cast<char>(width) +
         std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
}

}  // namespace picturetest
