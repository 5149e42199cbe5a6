// Real pictures that cost a decoder far more than their bytes: a few
// kilobytes that decode to hundreds of megabytes (one colour, deflated or
// LZW-coded), an animated PNG whose frame count is a lie, PNGs whose pixel
// data stops early, and those whose first header understates what Qt's
// reader allocates (an icon directory of 16 x 16 over a huge PNG, a GIF's
// screen far larger than its one frame, an animated WebP whose reader
// holds a canvas beside each frame). Each decodes as its header says
// (checked against Qt's reader in the tests that use them). Link zlib.
#pragma once

#include "LyingPictures.h"
#include "PictureBytes.h"

#include <zlib.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace heavy {

// The zlib stream of rows rows of rowBytes zero bytes each, each after its
// filter byte 0. rowsWritten < rows: the stream stops (flushed, not ended)
// after that many rows, as a file cut short does.
inline std::string DeflatedZeroRows(uint32_t rowBytes, uint32_t rows, uint32_t rowsWritten) {
  z_stream z{};
  deflateInit(&z, 9);
  const std::string row(rowBytes + 1, '\0');
  std::string out;
  char buffer[65536];
  const auto pump = [&](const char* in, size_t size, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
    z.avail_in = static_cast<uInt>(size);
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      deflate(&z, flush);
      out.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0));
  };
  const uint32_t written = std::min(rows, rowsWritten);
  for (uint32_t r = 0; r < written; ++r) pump(row.data(), row.size(), Z_NO_FLUSH);
  pump(nullptr, 0, written == rows ? Z_FINISH : Z_SYNC_FLUSH);
  deflateEnd(&z);
  return out;
}

// A PNG of one colour (all zero): colourType 0 grey or 2 RGB, 8 bits, or
// grey of 1 bit with bits 1. extra: chunks before the pixel data (acTL, a
// tEXt that makes one file differ from another). rowsWritten: where the
// pixel data stops (all rows by default).
inline std::string ZeroPng(uint32_t width, uint32_t height, int colourType, int bits, const std::string& extra = "",
                           uint32_t rowsWritten = UINT32_MAX) {
  const uint32_t channels = colourType == 2 ? 3 : 1;
  const uint32_t rowBytes = static_cast<uint32_t>((uint64_t(width) * channels * bits + 7) / 8);
  const std::string header = picturetest::Be32(width) + picturetest::Be32(height) + static_cast<char>(bits) +
                             static_cast<char>(colourType) + std::string(3, '\0');
  return std::string("\x89PNG\r\n\x1a\n", 8) + picturetest::lying::PngChunk("IHDR", header) + extra +
         picturetest::lying::PngChunk("IDAT", DeflatedZeroRows(rowBytes, height, rowsWritten)) + picturetest::lying::PngChunk("IEND", "");
}

// The animated PNG a received file may hold: 640 x 480, grey of 1 bit, its
// acTL chunk claiming frames frames (of which it holds none but the
// picture itself): 123 bytes.
inline std::string ApngClaiming(uint32_t frames) {
  return ZeroPng(640, 480, 0, 1, picturetest::lying::PngChunk("acTL", picturetest::Be32(frames) + picturetest::Be32(0)));
}

// A tEXt chunk: makes pictures of the same pixels differ in their bytes.
inline std::string PngText(const std::string& text) { return picturetest::lying::PngChunk("tEXt", "Comment" + std::string(1, '\0') + text); }

// A GIF's image data for count pixels, pixelAt(i) the colour index of the
// i-th (bits of minimum or fewer), coded by LZW as any encoder does: a table
// cleared when full, codes of minimum + 1 to 12 bits, in sub-blocks of 255
// bytes after the minimum code size, ended by an empty one. The pixels are
// asked for one at a time, so that hundreds of megapixels need no buffer.
template <typename PixelAt>
inline std::string GifLzw(uint64_t count, const PixelAt& pixelAt, int minimum) {
  const int clear = 1 << minimum, end = clear + 1;
  std::string data;
  uint32_t bits = 0, held = 0;
  int size = minimum + 1, next = end + 1;
  const auto put = [&](int code) {
    bits |= static_cast<uint32_t>(code) << held;
    held += static_cast<uint32_t>(size);
    while (held >= 8) {
      data += static_cast<char>(bits & 0xff);
      bits >>= 8;
      held -= 8;
    }
  };
  std::unordered_map<uint32_t, int> table;
  put(clear);
  int prefix = pixelAt(uint64_t(0));
  for (uint64_t i = 1; i < count; ++i) {
    const int pixel = pixelAt(i);
    const uint32_t key = static_cast<uint32_t>(prefix) << 8 | static_cast<uint32_t>(pixel);
    const auto known = table.find(key);
    if (known != table.end()) {
      prefix = known->second;
      continue;
    }
    put(prefix);
    if (next < 4095) {
      table[key] = next++;
      if (next > (1 << size) && size < 12) ++size;
    } else {
      put(clear);
      table.clear();
      size = minimum + 1;
      next = end + 1;
    }
    prefix = pixel;
  }
  put(prefix);
  put(end);
  if (held) data += static_cast<char>(bits & 0xff);
  std::string blocks(1, static_cast<char>(minimum));
  for (size_t at = 0; at < data.size(); at += 255) {
    const std::string piece = data.substr(at, 255);
    blocks += static_cast<char>(piece.size()) + piece;
  }
  return blocks + '\0';
}

// A GIF of one colour (the first of a two-colour table), its pixels coded
// by LZW (GifLzw). comment: a comment block that makes one file differ
// from another.
inline std::string OneColourGif(uint32_t width, uint32_t height, const std::string& comment = "") {
  const std::string commentBlock =
      comment.empty() ? "" : std::string("\x21\xfe", 2) + static_cast<char>(comment.size()) + comment + '\0';
  return "GIF89a" + picturetest::Le16(width) + picturetest::Le16(height) + std::string("\x80\x00\x00", 3) +
         std::string("\x00\x00\x00\xff\xff\xff", 6) + commentBlock + "," + picturetest::Le16(0) +
         picturetest::Le16(0) + picturetest::Le16(width) + picturetest::Le16(height) + std::string(1, '\0') +
         GifLzw(uint64_t(width) * height, [](uint64_t) { return 0; }, 2) + ";";
}

// An icon file whose one directory entry says width x height (at most
// 256) and holds png, as icon files hold their large pictures.
inline std::string IconHolding(uint32_t width, uint32_t height, const std::string& png) {
  const auto side = [](uint32_t v) { return static_cast<char>(v >= 256 ? 0 : v); };
  return picturetest::Le16(0) + picturetest::Le16(1) + picturetest::Le16(1) + side(width) + side(height) +
         std::string(2, '\0') + picturetest::Le16(1) + picturetest::Le16(32) +
         picturetest::Le32(static_cast<uint32_t>(png.size())) + picturetest::Le32(22) + png;
}

// A GIF of a logical screen of width x height with a global table of two
// colours and one frame of 1 x 1 at its corner: 35 bytes. comment: a
// comment block that makes one file differ from another.
inline std::string GifScreenOverOnePixel(uint32_t width, uint32_t height, const std::string& comment = "") {
  const std::string commentBlock =
      comment.empty() ? "" : std::string("\x21\xfe", 2) + static_cast<char>(comment.size()) + comment + '\0';
  // The pixel's codes, 3 bits each: clear (4), 0, end (5).
  return "GIF89a" + picturetest::Le16(width) + picturetest::Le16(height) + std::string("\x80\x00\x00", 3) +
         std::string("\x00\x00\x00\xff\xff\xff", 6) + commentBlock + "," + picturetest::Le16(0) +
         picturetest::Le16(0) + picturetest::Le16(1) + picturetest::Le16(1) + std::string("\x00\x02\x02\x44\x01\x00", 6) +
         ";";
}

// A lossless WebP bitstream (VP8L) of width x height pixels all of one
// opaque black: its five prefix codes have a symbol each, so that its
// pixels take no bits at all (the flat picture any lossless encoder
// writes, a few bytes whatever its size).
inline std::string FlatVp8l(uint32_t width, uint32_t height) {
  std::string out;
  uint64_t bits = 0;
  int held = 0;
  const auto put = [&](uint32_t value, int count) {
    bits |= uint64_t(value) << held;
    held += count;
    while (held >= 8) {
      out += static_cast<char>(bits & 0xff);
      bits >>= 8;
      held -= 8;
    }
  };
  put(0x2f, 8);
  put(width - 1, 14);
  put(height - 1, 14);
  put(0, 1);  // no alpha
  put(0, 3);  // version
  put(0, 1);  // no transform
  put(0, 1);  // no colour cache
  put(0, 1);  // no meta prefix codes
  // Green, red, blue: symbol 0; alpha: 255; distance: 0. Each a simple
  // code of one symbol of 1 or 8 bits.
  for (const uint32_t symbol : {0u, 0u, 0u, 255u, 0u}) {
    put(1, 1);
    put(0, 1);
    put(symbol > 1 ? 1 : 0, 1);
    put(symbol, symbol > 1 ? 8 : 1);
  }
  if (held) out += static_cast<char>(bits & 0xff);
  return out;
}

// An animated WebP of width x height whose frames frames each cover the
// whole canvas (a flat lossless picture each).
inline std::string AnimatedWebp(uint32_t width, uint32_t height, int frames) {
  const std::string vp8l = FlatVp8l(width, height);
  std::string chunks = "ANIM" + picturetest::Le32(6) + std::string(4, '\0') + picturetest::Le16(0);
  for (int i = 0; i < frames; ++i)
    chunks += picturetest::WebpFrame(
        0, 0, width, height,
        "VP8L" + picturetest::Le32(static_cast<uint32_t>(vp8l.size())) + vp8l + std::string(vp8l.size() % 2, '\0'));
  return picturetest::WebpCanvas(width, height, true, chunks);
}

}  // namespace heavy
