// Pictures whose headers can tell a reader one size while the web engine
// decodes another, or that only a reader of the engine's own rules takes:
// the edge cases of every kind a project takes, each a few dozen bytes,
// with the size the program's web engine (QtWebKit 5.212) gives each. The
// engine's rules these follow:
// - GIF: the screen, or the first frame where it is wider or taller (or
//   the file is a GIF87a); a graphic control block is 4 bytes whatever
//   length it states; a looping block's sub-blocks are at least 3 bytes.
// - JPEG: libjpeg's reading: stray bytes before any marker (right after the
//   start of image, Qt's reader takes the file over), segment lengths below
//   2, the size in the frame header, and a scan must follow.
// - PNG: the header chunk (of 13 bytes, its check sum right); WebP: the
//   canvas; BMP: the header sizes its reader knows, either way up.
#pragma once

#include "PictureBytes.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace picturetest {

struct LyingPicture {
  std::string name;
  std::string extension;  // of the kind the bytes are made as
  std::string bytes;
  uint32_t width, height;  // as the web engine shows it; 0 x 0: it shows nothing
};

namespace lying {

inline std::string Be16(uint32_t v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v)}; }

inline std::string PngChunk(const std::string& type, const std::string& data, bool rightSum = true) {
  const std::string body = type + data;
  const uLong sum = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  return Be32(static_cast<uint32_t>(data.size())) + body + Be32(rightSum ? static_cast<uint32_t>(sum) : 0);
}

// A PNG with an IDAT of nothing: the header chunk decides its size.
inline std::string PngOf(uint32_t width, uint32_t height, const std::string& before = "", bool rightSum = true) {
  return std::string("\x89PNG\r\n\x1a\n", 8) +
         PngChunk("IHDR", Be32(width) + Be32(height) + std::string("\x08\x02\x00\x00\x00", 5), rightSum) + before +
         PngChunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + PngChunk("IEND", "");
}

// A JPEG's segments in order (start of image first, end of image last): the
// JFIF segment, a table, the frame header and a scan; the engine reads its
// size only where a scan follows the frame.
inline std::vector<std::string> JpegParts(uint32_t width, uint32_t height) {
  return {std::string("\xff\xd8", 2),
          JpegSegment(0xe0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14)),
          JpegSegment(0xdb, std::string(1, '\0') + std::string(64, '\x01')),
          JpegSegment(0xc0, JpegFrame(width, height)),
          JpegSegment(0xda, std::string("\x03\x01\x00\x02\x11\x03\x11\x00\x3f\x00", 10)) + std::string(16, '\0'),
          std::string("\xff\xd9", 2)};
}
inline std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) out += part;
  return out;
}

// A BMP of 24 bits a pixel with the info header of this size (12: the old
// OS/2 one, 16-bit sizes; 16 bytes at least of any other) and its pixels,
// when there are few.
inline std::string BmpOf(uint32_t headerSize, int32_t width, int32_t height) {
  std::string info = headerSize == 12 ? Le32(12) + Le16(static_cast<uint32_t>(width)) +
                                            Le16(static_cast<uint32_t>(height)) + Le16(1) + Le16(24)
                                      : Le32(headerSize) + Le32(static_cast<uint32_t>(width)) +
                                            Le32(static_cast<uint32_t>(height)) + Le16(1) + Le16(24);
  info.resize(std::max<size_t>(info.size(), headerSize), '\0');
  const uint64_t rows = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
  const uint64_t row = (uint64_t(width < 0 ? 0 : width) * 3 + 3) / 4 * 4;
  const std::string pixels(row * rows <= 4096 ? row * rows : 64, '\0');
  return "BM" + Le32(static_cast<uint32_t>(14 + info.size() + pixels.size())) + std::string(4, '\0') +
         Le32(static_cast<uint32_t>(14 + info.size())) + info + pixels;
}

inline std::string Riff(const std::string& chunks) {
  return "RIFF" + Le32(static_cast<uint32_t>(4 + chunks.size())) + "WEBP" + chunks;
}
inline std::string Vp8l(uint32_t width, uint32_t height) {
  const std::string data = "\x2f" + Le32((width - 1) | ((height - 1) << 14)) + std::string(20, '\0');
  return "VP8L" + Le32(static_cast<uint32_t>(data.size())) + data;
}
inline std::string Vp8(uint32_t widthBits, uint32_t heightBits) {
  const std::string data = std::string("\x50\x01\x00\x9d\x01\x2a", 6) + Le16(widthBits) + Le16(heightBits) +
                           std::string(30, '\0');
  return "VP8 " + Le32(static_cast<uint32_t>(data.size())) + data;
}

}  // namespace lying

inline std::vector<LyingPicture> LyingPictures() {
  using namespace lying;
  std::vector<LyingPicture> out;
  const auto add = [&](const std::string& name, const char* extension, const std::string& bytes, uint32_t width,
                       uint32_t height) { out.push_back({name, extension, bytes, width, height}); };

  // GIF: an extension of every label kind and every stated length, then a
  // frame on a screen of 44 x 1. The block is followed by that many bytes
  // of ';' (the trailer, to a reader that stops early), 4 at least for a
  // graphic control block, and its end.
  const std::string huge = GifFrame(0, 0, 20000, 20000);
  for (unsigned label : {0xf9u, 0xfeu, 0xffu, 0x01u, 0x7fu}) {
    for (unsigned stated = 0; stated < 256; ++stated) {
      const size_t held = label == 0xf9 ? std::max(stated, 4u) : stated;
      const std::string block = std::string{'\x21', static_cast<char>(label), static_cast<char>(stated)} +
                                std::string(held, ';') + (held ? std::string(1, '\0') : std::string());
      const std::string name = "gif extension " + std::to_string(label) + " stating " + std::to_string(stated);
      add(name + ", frame 20000 x 20000", "gif", Gif(44, 1, block + huge), 20000, 20000);
      if (label == 0xf9) add(name + ", frame 64 x 48", "gif", Gif(44, 1, block + GifFrame(0, 0, 64, 48)), 64, 48);
    }
  }
  // The looping block's sub-blocks of every length, each of the kind 1.
  const std::string looping = std::string("\x21\xff\x0bNETSCAPE2.0", 14);
  for (unsigned length = 1; length < 256; ++length) {
    const std::string part = static_cast<char>(length) + std::string("\x01") +
                             std::string(std::max(length, 3u) - 1, ';') + std::string(1, '\0');
    add("gif looping sub-block of " + std::to_string(length), "gif", Gif(44, 1, looping + part + huge), 20000, 20000);
  }
  add("gif ANIMEXTS looping sub-block of 1", "gif",
      Gif(44, 1, std::string("\x21\xff\x0b" "ANIMEXTS1.0\x01\x01;;", 18) + std::string(1, '\0') + huge), 20000, 20000);
  add("gif looping sub-block of an unknown kind", "gif",
      Gif(44, 1, looping + std::string("\x03\x03\x00\x00\x00", 5) + huge), 0, 0);
  add("gif looping sub-block of the kind 0", "gif", Gif(44, 1, looping + std::string("\x03\x00\x00\x00\x00", 5) + huge),
      0, 0);
  // Frames and screens.
  add("gif screen 1x1, first frame 20000x20000", "gif", Gif(1, 1, huge), 20000, 20000);
  add("gif first frame wider, lower than its screen", "gif", Gif(100, 10, GifFrame(0, 0, 150, 5)), 150, 5);
  add("gif first frame taller than its screen", "gif", Gif(30, 20, GifFrame(3, 3, 10, 500)), 10, 500);
  add("gif first frame beyond the limit, offset", "gif", Gif(100, 100, GifFrame(5000, 5000, 12000, 9000)), 12000,
      9000);
  add("gif first frame placed far off its screen", "gif", Gif(10, 10, GifFrame(10000, 10000, 1, 1)), 10, 10);
  add("gif second frame larger than its screen", "gif",
      Gif(100, 100, GifExtension() + GifFrame(0, 0, 100, 100) + GifExtension() + GifFrame(0, 0, 12000, 9000)), 100,
      100);
  add("gif screen of 100 megapixels", "gif", Gif(10000, 10000, GifFrame(9990, 9990, 10, 10)), 10000, 10000);
  add("gif screen above the limit, no frame", "gif", Gif(20000, 20000, ""), 20000, 20000);
  add("gif87a screen above the limit, small frame", "gif",
      "GIF87a" + Gif(20000, 20000, GifFrame(0, 0, 10, 10)).substr(6), 10, 10);
  add("gif87a screen 1x1, frame 20000x20000", "gif", "GIF87a" + Gif(1, 1, huge).substr(6), 20000, 20000);
  add("gif screen 0x0 sized by its frame", "gif", Gif(0, 0, GifFrame(0, 0, 64, 48)), 64, 48);
  add("gif frame of no width on a screen", "gif", Gif(30, 20, GifFrame(0, 0, 0, 10)), 30, 20);
  add("gif frame of no width on a screen of 0", "gif", Gif(0, 0, GifFrame(0, 0, 0, 10)), 0, 0);
  add("gif stray byte before the first frame", "gif", Gif(30, 20, std::string(1, '\0') + huge), 0, 0);
  add("gif stray byte after the first frame", "gif",
      Gif(30, 20, GifFrame(0, 0, 10, 10) + std::string(1, '\0') + huge), 30, 20);
  add("gif cut in its colour table", "gif",
      "GIF89a" + Le16(30) + Le16(20) + std::string("\x81\x00\x00", 3) + std::string(10, '\0'), 30, 20);
  add("gif cut in its first frame's header", "gif", Gif(30, 20, huge.substr(0, 6)).substr(0, 13 + 6), 30, 20);
  for (unsigned bits = 0; bits < 8; ++bits) {
    const std::string table(3u << (bits + 1), '\0');
    add("gif colour table of " + std::to_string(2u << bits), "gif",
        "GIF89a" + Le16(30) + Le16(20) + static_cast<char>(0x80 | bits) + std::string(2, '\0') + table + huge + ";",
        20000, 20000);
  }
  add("gif of an unknown version", "gif", "GIF8xa" + Gif(30, 20, huge).substr(6), 0, 0);

  // JPEG: stray bytes before each marker after the start of image, of
  // every shape a reader passes over, small and above the limit.
  const std::string strays[] = {std::string("\x12\x34", 2), std::string(1, '\0'), std::string("\xff\x00", 2),
                                std::string("\x00\xff\x00\x01", 4), std::string("\xff\xff", 2)};
  const char* markers[] = {"JFIF", "table", "frame header", "scan", "end"};
  for (uint32_t side : {640u, 20000u}) {
    const std::vector<std::string> parts = JpegParts(side, side * 3 / 4);
    add("jpeg " + std::to_string(side), "jpg", Joined(parts), side, side * 3 / 4);
    for (size_t before = 1; before < parts.size(); ++before)
      for (const std::string& stray : strays) {
        std::vector<std::string> lying = parts;
        lying[before] = stray + lying[before];
        add("jpeg " + std::to_string(side) + ", " + std::to_string(stray.size()) + " stray bytes from " +
                std::to_string(uint8_t(stray[0])) + " before the " + markers[before - 1],
            "jpg", Joined(lying), side, side * 3 / 4);
      }
  }
  const std::vector<std::string> jpeg = JpegParts(640, 480);
  for (unsigned marker : {0xe1u, 0xe2u, 0xeeu, 0xfeu})
    for (unsigned length : {0u, 1u}) {
      std::vector<std::string> lying = jpeg;
      lying[1] += std::string{'\xff', static_cast<char>(marker), '\0', static_cast<char>(length)};
      add("jpeg segment " + std::to_string(marker) + " of length " + std::to_string(length), "jpg", Joined(lying),
          640, 480);
    }
  {
    std::vector<std::string> exif = jpeg;
    exif[1] += JpegSegment(0xe1, std::string("Exif\0\0II*\0\x08\0\0\0\0\0\0\0\0\0", 20) + "\xff\xd8" +
                                     JpegSegment(0xc0, JpegFrame(20000, 20000)) + "\xff\xd9");
    add("jpeg exif thumbnail above the limit", "jpg", Joined(exif), 640, 480);
    std::vector<std::string> twoFrames = jpeg;
    twoFrames[3] = JpegSegment(0xc0, JpegFrame(64, 48)) + twoFrames[3];
    add("jpeg of two frame headers", "jpg", Joined(twoFrames), 0, 0);
    std::vector<std::string> lossless = jpeg;
    lossless[3] = JpegSegment(0xc3, JpegFrame(640, 480));
    add("jpeg lossless frame", "jpg", Joined(lossless), 0, 0);
    std::vector<std::string> noScan = jpeg;
    noScan.erase(noScan.begin() + 4);
    add("jpeg without a scan", "jpg", Joined(noScan), 0, 0);
  }

  // PNG.
  add("png", "png", PngOf(64, 48), 64, 48);
  add("png above the limit", "png", PngOf(12000, 9000), 12000, 9000);
  add("png header with a wrong check sum", "png", PngOf(20000, 20000, "", false), 0, 0);
  const std::string animation = PngChunk("acTL", Be32(1) + Be32(0)) +
                                PngChunk("fcTL", Be32(0) + Be32(1) + Be32(1) + Be32(0) + Be32(0) + std::string(6, '\0'));
  add("apng canvas above the limit, frame 1x1", "png", PngOf(20000, 20000, animation), 20000, 20000);
  add("apng canvas within the limit", "png", PngOf(640, 480, animation), 640, 480);

  // WebP.
  add("webp canvas above the limit, animated", "webp", WebpCanvas(20000, 20000, true), 20000, 20000);
  add("webp canvas, animated", "webp", WebpCanvas(300, 200, true), 300, 200);
  add("webp lossless", "webp", Riff(Vp8l(30, 20)), 30, 20);
  add("webp lossless of 16384 x 16384", "webp", Riff(Vp8l(16384, 16384)), 16384, 16384);
  add("webp lossy", "webp", Riff(Vp8(30, 20)), 30, 20);
  add("webp lossy with its scale bits set", "webp", Riff(Vp8(30 | 0xc000, 20 | 0x4000)), 30, 20);

  // BMP: every size of info header, either way up.
  for (uint32_t header : {12u, 16u, 40u, 42u, 44u, 46u, 52u, 56u, 64u, 108u, 124u}) {
    add("bmp header of " + std::to_string(header), "bmp", BmpOf(header, 30, 20), 30, 20);
    add("bmp header of " + std::to_string(header) + " above the limit", "bmp", BmpOf(header, 20000, 20000), 20000,
        20000);
    // Only the Windows headers (40, 108, 124) may be stored top down.
    const uint32_t topDown = header == 40 || header == 108 || header == 124 ? 20000 : 0;
    if (header != 12)
      add("bmp header of " + std::to_string(header) + " top down above the limit", "bmp",
          BmpOf(header, 20000, -20000), topDown, topDown);
  }
  for (uint32_t header : {13u, 41u, 66u, 100u, 200u})
    add("bmp header of the unknown size " + std::to_string(header), "bmp", BmpOf(header, 30, 20), 0, 0);
  add("bmp top down", "bmp", BmpOf(40, 30, -20), 30, 20);
  add("bmp of the lowest height", "bmp", BmpOf(40, 30, INT32_MIN), 0, 0);
  add("bmp of a negative width", "bmp", BmpOf(40, -30, 20), 0, 0);
  return out;
}

}  // namespace picturetest
