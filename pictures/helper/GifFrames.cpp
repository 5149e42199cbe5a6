#include "GifFrames.h"

#include <cstddef>
#include <cstdint>

// The blocks of a GIF are walked as a browser reads them: the screen and
// its colour table, then extensions (each a label and sub-blocks) and
// frames (a descriptor, its colour table, the minimum code size and the
// image data's sub-blocks) until the trailer, a byte that begins no block
// (a browser reads no further), or the end of the bytes. Of a frame's data
// only its first codes are read: clear codes, then the end code or a
// pixel. A received file held a 4000 x 3000 frame whose data was its
// minimum code size and an empty sub-block, then zeros where the trailer
// should be; Chromium draws nothing of it, Qt's reader a blank frame. A
// frame of an odd minimum code size with data is left to the reader: a
// browser draws those codes. The cases are in tests/common/GifPictures.h.

namespace {

class Walk {
 public:
  Walk(const uint8_t* bytes, size_t size) : m_at(bytes), m_end(bytes + size) {}

  // Whether a frame gives a pixel before the blocks end.
  bool findsAPixel() {
    if (!skip(10) || m_end - m_at < 3) return false;
    const uint8_t screen = m_at[0];
    m_at += 3;
    if ((screen & 0x80) && !skip(Table(screen))) return false;
    while (m_at < m_end) {
      const uint8_t introducer = *m_at++;
      if (introducer == 0x21) {
        if (!skip(1) || !skipSubBlocks()) return false;
      } else if (introducer == 0x2c) {
        if (!skip(8) || m_at >= m_end) return false;
        const uint8_t frame = *m_at++;
        if ((frame & 0x80) && !skip(Table(frame))) return false;
        if (m_at >= m_end) return false;
        if (givesAPixel(*m_at++)) return true;
        if (!skipSubBlocks()) return false;
      } else {
        return false;  // the trailer, or a byte that begins no block
      }
    }
    return false;
  }

 private:
  static size_t Table(uint8_t flags) { return size_t(3) << ((flags & 7) + 1); }

  bool skip(size_t count) {
    if (size_t(m_end - m_at) < count) return false;
    m_at += count;
    return true;
  }

  bool skipSubBlocks() {
    while (m_at < m_end) {
      const uint8_t size = *m_at++;
      if (size == 0) return true;
      if (!skip(size)) return false;
    }
    return false;
  }

  // Whether the frame's codes (from m_at, its first sub-block) give a
  // pixel before their end; m_at is left where the data begins.
  bool givesAPixel(uint8_t minimum) const {
    if (m_at >= m_end || *m_at == 0) return false;  // no data
    if (minimum < 2 || minimum > 11) return true;
    const int width = minimum + 1;
    const uint32_t clear = 1u << minimum, end = clear + 1;
    const uint8_t* at = m_at;
    size_t left = 0;  // of the sub-block
    uint32_t bits = 0;
    int held = 0;
    for (;;) {
      while (held < width) {
        if (left == 0) {
          if (at >= m_end || *at == 0) return false;  // the data end within a code
          left = *at++;
        }
        if (at >= m_end) return false;
        bits |= uint32_t(*at++) << held;
        held += 8;
        --left;
      }
      const uint32_t code = bits & ((1u << width) - 1);
      bits >>= width;
      held -= width;
      if (code == end) return false;
      if (code != clear) return true;
    }
  }

  const uint8_t* m_at;
  const uint8_t* m_end;
};

}  // namespace

bool GifFrames::HoldNoPixel(const QByteArray& bytes) {
  if (!bytes.startsWith("GIF87a") && !bytes.startsWith("GIF89a")) return false;
  return !Walk(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())).findsAPixel();
}
