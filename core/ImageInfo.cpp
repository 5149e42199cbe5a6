#include "ImageInfo.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Each kind is known by bytes at fixed places (WebP: "RIFF" and "WEBP").
// This one table serves the header reader (the kinds with a size reader, a
// project's kinds) and the copy maker's gate (all of them).
struct Kind {
  const char* extension;  // a project's kind, or null for one the gate alone knows
  size_t at;
  const char* magic;
  size_t magicSize;
  const char* otherExtension;  // another name files of the kind go by, or null
};

// A JPEG is known by its start of image alone: the web engine hands one
// whose next byte is no marker to Qt's reader, which shows it. A GIF is one
// of the two versions both of them read.
const Kind kKinds[] = {
    {"png", 0, "\x89PNG\r\n\x1a\n", 8, nullptr}, {"jpg", 0, "\xff\xd8", 2, "jpeg"},
    {"gif", 0, "GIF8", 4, nullptr},            {"webp", 8, "WEBP", 4, nullptr},
    {"bmp", 0, "BM", 2, nullptr},
    // Icons and cursors, TIFF both ways, MNG, JNG, icns, XPM, XBM.
    {nullptr, 0, "\0\0\1\0", 4, nullptr},      {nullptr, 0, "\0\0\2\0", 4, nullptr},
    {nullptr, 0, "II*\0", 4, nullptr},        {nullptr, 0, "MM\0*", 4, nullptr},
    {nullptr, 0, "\x8aMNG", 4, nullptr},      {nullptr, 0, "\x8bJNG", 4, nullptr},
    {nullptr, 0, "icns", 4, nullptr},          {nullptr, 0, "/* XPM */", 9, nullptr},
    {nullptr, 0, "#define", 7, nullptr},
};

class Bytes {
 public:
  Bytes(const char* data, size_t size) : m_data(reinterpret_cast<const unsigned char*>(data)), m_size(size) {}
  bool Has(size_t at, size_t count) const { return at <= m_size && count <= m_size - at; }
  bool Matches(size_t at, const char* text, size_t count) const {
    return Has(at, count) && std::memcmp(m_data + at, text, count) == 0;
  }
  unsigned At(size_t at) const { return m_data[at]; }
  uint32_t Be16(size_t at) const { return (At(at) << 8) | At(at + 1); }
  uint32_t Be32(size_t at) const { return (Be16(at) << 16) | Be16(at + 2); }
  uint32_t Le16(size_t at) const { return At(at) | (At(at + 1) << 8); }
  uint32_t Le24(size_t at) const { return Le16(at) | (At(at + 2) << 16); }
  uint32_t Le32(size_t at) const { return Le16(at) | (Le16(at + 2) << 16); }

 private:
  const unsigned char* m_data;
  size_t m_size;
};

const Kind* KindAt(const Bytes& b) {
  for (const Kind& k : kKinds) {
    if (!b.Matches(k.at, k.magic, k.magicSize)) continue;
    if (!k.extension) return &k;
    if (std::strcmp(k.extension, "webp") == 0 && !b.Matches(0, "RIFF", 4)) continue;
    if (std::strcmp(k.extension, "gif") == 0 && !b.Matches(4, "7a", 2) && !b.Matches(4, "9a", 2)) continue;
    return &k;
  }
  return nullptr;
}

// The size is the header chunk's. The chunks after it are walked up to the
// image data for the animation's control chunk (acTL), which decoders take
// only there: its frame count; and for a transparency chunk (tRNS). A
// chunk that breaks off ends the walk, the picture then taken as one that
// may have transparency.
bool PngSize(const Bytes& b, uint32_t& w, uint32_t& h, uint32_t& frames, bool& transparency) {
  if (!b.Has(16, 8) || !b.Matches(12, "IHDR", 4)) return false;
  w = b.Be32(16);
  h = b.Be32(20);
  // Grey with alpha (4) and colour with alpha (6) have it in every pixel.
  const unsigned colourType = b.Has(25, 1) ? b.At(25) : 6;
  transparency = colourType == 4 || colourType == 6;
  bool control = false, seenData = false;
  size_t at = 8;
  while (b.Has(at, 8)) {
    const size_t length = b.Be32(at);
    if (b.Matches(at + 4, "IDAT", 4)) {
      seenData = true;
      break;
    }
    if (b.Matches(at + 4, "tRNS", 4)) transparency = true;
    if (b.Matches(at + 4, "acTL", 4) && !control) {
      control = true;
      if (length >= 8 && b.Has(at + 8, 4)) frames = b.Be32(at + 8);
    }
    if (!b.Has(at + 8, length) || !b.Has(at + 8 + length, 4)) break;
    at += 12 + length;
  }
  if (!seenData) transparency = true;
  return true;
}

// The bytes after a colour table's flags byte: 3 per entry, 2 << (flags & 7)
// entries, when the table flag is set.
size_t ColourTableSize(unsigned flags) { return (flags & 0x80) ? 3u << ((flags & 7) + 1) : 0; }

// Past a run of data sub-blocks (a length byte, then that many bytes) and
// the empty one that ends it.
size_t SkipSubBlocks(const Bytes& b, size_t at) {
  while (b.Has(at, 1)) {
    const size_t length = b.At(at++);
    if (length == 0) break;
    at += length;
  }
  return at;
}

// The size the web engine gives a GIF, whose blocks are read here as its
// decoder reads them; anything else lets a file show the engine a frame
// this reader never saw. The size is the screen's, unless the first frame
// is wider or taller than the screen (or the file is a GIF87a): then it is
// that frame's, wherever the frame stands. Later frames are drawn cut to
// that size. Before the first frame:
// - a graphic control block is 4 bytes, whatever length it states (0 to 3
//   too), then sub-blocks;
// - the sub-blocks of a looping block (NETSCAPE2.0, ANIMEXTS1.0) are at
//   least 3 bytes, and one of another kind than 1 or 2 fails the file;
// - a byte that starts no block fails the file;
// - where the bytes end, or at the trailer, the screen is the size.
// Each step moves forward, and the walk ends at the first frame, so a file
// of millions of blocks is read once.
bool GifSize(const Bytes& b, uint32_t& w, uint32_t& h) {
  if (!b.Has(6, 4)) return false;
  w = b.Le16(6);
  h = b.Le16(8);
  if (!b.Has(10, 1)) return true;
  const bool gif87 = b.Matches(4, "7a", 2);
  size_t at = 13 + ColourTableSize(b.At(10));
  while (b.Has(at, 1)) {
    const unsigned block = b.At(at);
    if (block == 0x3b) break;  // the trailer
    if (block == 0x2c) {       // the first frame: where it stands and its size
      if (!b.Has(at + 1, 9)) break;
      const uint32_t frameWidth = b.Le16(at + 5), frameHeight = b.Le16(at + 7);
      if (gif87 || frameWidth > w || frameHeight > h) {
        w = frameWidth;
        h = frameHeight;
      }
      return true;
    }
    if (block != 0x21) return false;  // bytes that start no block
    if (!b.Has(at + 2, 1)) break;
    const unsigned label = b.At(at + 1);
    size_t length = b.At(at + 2);
    at += 3;
    if (label == 0xf9) length = std::max<size_t>(length, 4);
    if (length == 0) continue;
    const bool looping =
        label == 0xff && length == 11 && (b.Matches(at, "NETSCAPE2.0", 11) || b.Matches(at, "ANIMEXTS1.0", 11));
    at += length;
    if (!looping) {
      at = SkipSubBlocks(b, at);
      continue;
    }
    while (b.Has(at, 1)) {
      const size_t part = b.At(at++);
      if (part == 0) break;
      if (!b.Has(at, std::max<size_t>(part, 3))) return true;
      if ((b.At(at) & 7) != 1 && (b.At(at) & 7) != 2) return false;
      at += std::max<size_t>(part, 3);
    }
  }
  return true;
}

bool BmpSize(const Bytes& b, uint32_t& w, uint32_t& h) {
  if (!b.Has(14, 4)) return false;
  if (b.Le32(14) == 12) {  // the old OS/2 header: 16-bit sizes
    if (!b.Has(18, 4)) return false;
    w = b.Le16(18);
    h = b.Le16(20);
    return true;
  }
  if (!b.Has(18, 8)) return false;
  const int32_t sw = static_cast<int32_t>(b.Le32(18));
  const int32_t sh = static_cast<int32_t>(b.Le32(22));
  // A negative height is a picture stored top down.
  if (sw <= 0 || sh == INT32_MIN) return false;
  w = static_cast<uint32_t>(sw);
  h = static_cast<uint32_t>(sh < 0 ? -sh : sh);
  return true;
}

bool WebpSize(const Bytes& b, uint32_t& w, uint32_t& h) {
  if (b.Matches(12, "VP8X", 4) && b.Has(24, 6)) {
    w = b.Le24(24) + 1;
    h = b.Le24(27) + 1;
    return true;
  }
  if (b.Matches(12, "VP8L", 4) && b.Has(21, 4) && b.At(20) == 0x2f) {
    const uint32_t bits = b.Le32(21);
    w = (bits & 0x3fff) + 1;
    h = ((bits >> 14) & 0x3fff) + 1;
    return true;
  }
  if (b.Matches(12, "VP8 ", 4) && b.Has(26, 4) && b.At(23) == 0x9d && b.At(24) == 0x01 && b.At(25) == 0x2a) {
    w = b.Le16(26) & 0x3fff;
    h = b.Le16(28) & 0x3fff;
    return true;
  }
  return false;
}

// The orientation an EXIF segment's TIFF header gives in its first IFD
// (tag 0x0112, a SHORT of 1 to 8), read from the segment's bytes at at,
// length long; 1 when it gives none, or one out of range. Every offset is
// checked against the segment.
unsigned ExifOrientation(const Bytes& b, size_t at, size_t length) {
  if (length < 6 + 8 || !b.Matches(at, "Exif\0\0", 6)) return 1;
  const size_t tiff = at + 6, size = length - 6;
  const bool little = b.Matches(tiff, "II", 2);
  if (!little && !b.Matches(tiff, "MM", 2)) return 1;
  const auto u16 = [&](size_t offset) { return little ? b.Le16(tiff + offset) : b.Be16(tiff + offset); };
  const auto u32 = [&](size_t offset) { return little ? b.Le32(tiff + offset) : b.Be32(tiff + offset); };
  if (u16(2) != 42) return 1;
  const size_t ifd = u32(4);
  if (ifd > size || size - ifd < 2) return 1;
  const size_t entries = u16(ifd);
  for (size_t i = 0; i < entries; ++i) {
    const size_t entry = ifd + 2 + 12 * i;
    if (entry > size || size - entry < 12) return 1;
    if (u16(entry) != 0x0112) continue;
    const unsigned value = u16(entry + 8);
    return u16(entry + 2) == 3 && u32(entry + 4) == 1 && value >= 1 && value <= 8 ? value : 1;
  }
  return 1;
}

// Walks the segments up to the image data: the first frame header
// (SOF0-SOF15 without the table markers C4, C8 and CC) holds the size; a
// thumbnail inside an EXIF segment is skipped with its segment, whose
// orientation is read (the first EXIF segment's, wherever it stands before
// the image data, as decoders save it). Bytes between a segment (or the
// start of image) and the next marker are stray: libjpeg warns of
// "extraneous bytes" and reads on, and so does the web engine, so they are
// passed over the same way (any byte up to an 0xFF, and 0xFF 0x00, which is
// no marker).
bool JpegSize(const Bytes& b, uint32_t& w, uint32_t& h, bool& progressive, std::vector<uint8_t>& sampling,
              unsigned& orientation) {
  size_t at = 2;
  bool frame = false, exif = false;
  for (;;) {
    while (b.Has(at, 1) && b.At(at) != 0xff) ++at;  // stray bytes
    while (b.Has(at, 1) && b.At(at) == 0xff) ++at;  // fill bytes
    if (!b.Has(at, 1)) return frame;
    const unsigned marker = b.At(at++);
    if (marker == 0x00) continue;                                            // a stray 0xFF
    if (marker == 0xd8 || marker == 0xd9 || marker == 0xda) return frame;  // the image data, or no frame before it
    if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;    // no length
    if (!b.Has(at, 2)) return frame;
    const size_t length = b.Be16(at);
    if (!frame && marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) {
      if (!b.Has(at + 3, 4)) return false;
      h = b.Be16(at + 3);
      w = b.Be16(at + 5);
      // SOF2, 6, 10 and 14: progressive (Huffman or arithmetic, with or
      // without a hierarchy). Then the count, and three bytes a component.
      progressive = (marker & 3) == 2;
      const size_t count = b.Has(at + 7, 1) ? b.At(at + 7) : 0;
      if (count > 0 && b.Has(at + 8, 3 * count))
        for (size_t c = 0; c < count; ++c) sampling.push_back(static_cast<uint8_t>(b.At(at + 9 + 3 * c)));
      frame = true;
      if (exif) return true;
    } else if (marker == 0xe1 && !exif && length >= 2 && b.Has(at + 2, length - 2) &&
               b.Matches(at + 2, "Exif\0\0", 6)) {
      exif = true;
      orientation = ExifOrientation(b, at + 2, length - 2);
      if (frame) return true;
    }
    at += std::max<size_t>(length, 2);  // a length below 2 skips nothing, as libjpeg reads it
  }
}

}  // namespace

std::string ImageInfo::KindOf(const char* bytes, size_t size) {
  const Kind* kind = KindAt(Bytes(bytes, size));
  return kind && kind->extension ? kind->extension : std::string();
}

bool ImageInfo::StartsLikePicture(const char* bytes, size_t size) {
  if (KindAt(Bytes(bytes, size))) return true;
  // The portable bitmaps: "P1" to "P7", then a blank.
  return size >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7' && std::isspace(static_cast<unsigned char>(bytes[2]));
}

bool ImageInfo::Read(const char* bytes, size_t size, ImageInfo& info) {
  const Bytes b(bytes, size);
  const Kind* kind = KindAt(b);
  if (!kind || !kind->extension) return false;
  uint32_t w = 0, h = 0, frames = 1;
  bool known = false, progressive = false, transparency = false;
  unsigned orientation = 1;
  std::vector<uint8_t> sampling;
  const std::string ext = kind->extension;
  if (ext == "png") known = PngSize(b, w, h, frames, transparency);
  else if (ext == "jpg") known = JpegSize(b, w, h, progressive, sampling, orientation);
  else if (ext == "gif") known = GifSize(b, w, h);
  else if (ext == "webp") known = WebpSize(b, w, h);
  else if (ext == "bmp") known = BmpSize(b, w, h);
  if (!known || w == 0 || h == 0) return false;
  info.extension = ext;
  info.width = w;
  info.height = h;
  info.frames = frames;
  info.progressive = progressive;
  info.transparency = transparency;
  info.sampling = std::move(sampling);
  info.orientation = static_cast<uint8_t>(orientation);
  return true;
}

std::vector<std::string> ImageInfo::NamePatterns() {
  std::vector<std::string> patterns;
  for (const Kind& k : kKinds) {
    if (!k.extension) continue;
    patterns.push_back(std::string("*.") + k.extension);
    if (k.otherExtension) patterns.push_back(std::string("*.") + k.otherExtension);
  }
  // A project's pictures that no header tells: SvgText judges their start.
  patterns.push_back("*.svg");
  return patterns;
}
