#include "core/ImageInfo.h"
#include "core/ProjectImages.h"

#include "EnginePictures.h"
#include "LyingPictures.h"
#include "PictureBytes.h"
#include "TestEnv.h"
#include "TestJpegs.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace picturetest;

namespace {

const char kTooManyPixels[] = " pixels; a project takes images up to 100 megapixels.";

// A JPEG start and the JFIF segment a camera or an editor writes first.
std::string JpegStart() { return std::string("\xff\xd8", 2) + JpegSegment(0xe0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14)); }

// An EXIF segment holding a thumbnail, which is a whole JPEG of its own.
std::string ExifWithThumbnail(uint32_t width, uint32_t height) {
  const std::string thumbnail = std::string("\xff\xd8", 2) + JpegSegment(0xc0, JpegFrame(width, height)) + "\xff\xd9";
  return JpegSegment(0xe1, std::string("Exif\0\0II*\0\x08\0\0\0\0\0\0\0\0\0", 20) + thumbnail);
}


// The corpus below: pictures from real encoders where one is at hand.
QImage Gradient(int width, int height, QImage::Format format) {
  QImage image(width, height, format);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixelColor(x, y, QColor(x * 255 / width, y * 255 / height, 128));
  return image;
}

std::string QtWritten(const QImage& image, const char* format, int quality = -1, bool progressive = false) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(quality);
  writer.setProgressiveScanWrite(progressive);
  if (!writer.write(image)) ADD_FAILURE() << "Qt wrote no " << format << ": " << writer.errorString().toStdString();
  return std::string(out.constData(), static_cast<size_t>(out.size()));
}

QImage QtDecoded(const std::string& bytes) {
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<int>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  return QImageReader(&buffer).read();
}

std::string PngChunk(const char* type, const std::string& data) {
  const std::string body = type + data;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  return Be32(static_cast<uint32_t>(data.size())) + body + Be32(static_cast<uint32_t>(crc));
}

std::string Deflated(const std::string& raw) {
  uLongf size = compressBound(raw.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9);
  out.resize(size);
  return out;
}

std::string PngOf(uint32_t width, uint32_t height, char depth, char colour, char interlace, const std::string& raw) {
  return std::string("\x89PNG\r\n\x1a\n", 8) +
         PngChunk("IHDR", Be32(width) + Be32(height) + depth + colour + std::string(2, '\0') + interlace) +
         PngChunk("IDAT", Deflated(raw)) + PngChunk("IEND", "");
}

// Grey, 8 bits, in the seven passes of Adam7 (Qt writes no interlaced PNG).
std::string InterlacedPng(uint32_t width, uint32_t height) {
  const uint32_t passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                 {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  std::string raw;
  for (const auto& p : passes) {
    const uint32_t w = width > p[0] ? (width - p[0] + p[2] - 1) / p[2] : 0;
    const uint32_t h = height > p[1] ? (height - p[1] + p[3] - 1) / p[3] : 0;
    if (w == 0) continue;
    for (uint32_t y = 0; y < h; ++y) raw += '\0' + std::string(w, static_cast<char>(y * 8));
  }
  return PngOf(width, height, 8, 0, 1, raw);
}

// One bit a pixel, all black: a large size in a few kilobytes.
std::string BlankPng(uint32_t width, uint32_t height) {
  std::string raw;
  raw.reserve(static_cast<size_t>(height) * (1 + (width + 7) / 8));
  for (uint32_t y = 0; y < height; ++y) raw += std::string(1 + (width + 7) / 8, '\0');
  return PngOf(width, height, 1, 0, 0, raw);
}

// Two frames of the same picture: the first is the image the IDAT holds,
// the second repeats its data (no writer at hand makes animated PNGs).
std::string AnimatedPng(const std::string& png) {
  std::string idat, others;
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
                            (uint32_t(uint8_t(png[at + 2])) << 8) | uint8_t(png[at + 3]);
    const std::string type = png.substr(at + 4, 4);
    if (type == "IDAT") idat += png.substr(at + 8, length);
    else if (type != "IHDR" && type != "IEND") others += png.substr(at, 12 + length);
    at += 12 + length;
  }
  const std::string ihdr = png.substr(8, 25);
  const std::string size = png.substr(16, 8);
  const std::string frame = size + Be32(0) + Be32(0) + std::string("\x00\x01\x00\x0a\x00\x00", 6);
  return png.substr(0, 8) + ihdr + PngChunk("acTL", Be32(2) + Be32(0)) + others +
         PngChunk("fcTL", Be32(0) + frame) + PngChunk("IDAT", idat) + PngChunk("fcTL", Be32(1) + frame) +
         PngChunk("fdAT", Be32(2) + idat) + PngChunk("IEND", "");
}

// A CMYK JPEG with the Adobe segment, as print tools write it.
std::string CmykJpeg(int width, int height) {
  return testjpegs::Cmyk(width, height, [](int, int, unsigned char* ink) { std::fill(ink, ink + 4, 0x40); });
}

struct Rect {
  uint32_t left, top, width, height;
};

// A GIF of four colours whose frames hold real LZW data (Qt writes no GIF).
// The code table is cleared every two pixels, so every code is three bits.
// A frame beyond a million pixels holds none: decoders still make room for
// it, as for the few bytes a hostile file sends.
std::string PixelGif(uint32_t width, uint32_t height, const std::vector<Rect>& frames) {
  std::string out = "GIF89a" + Le16(width) + Le16(height) + std::string("\x81\x00\x00", 3) +
                    std::string("\x00\x00\x00\xff\x00\x00\x00\xff\x00\x00\x00\xff", 12) + GifExtension();
  for (const Rect& f : frames) {
    std::string codes;
    uint32_t bits = 0, count = 0;
    auto put = [&](uint32_t code) {
      bits |= code << count;
      count += 3;
      while (count >= 8) {
        codes += static_cast<char>(bits & 0xff);
        bits >>= 8;
        count -= 8;
      }
    };
    const uint64_t pixels = uint64_t(f.width) * f.height;
    for (uint64_t i = 0; pixels <= 1000000 && i < pixels; i += 2) {
      put(4);  // clear
      put(static_cast<uint32_t>(i % 4));
      if (i + 1 < pixels) put(static_cast<uint32_t>((i + 1) % 4));
    }
    put(4);
    put(5);  // end
    if (count) codes += static_cast<char>(bits & 0xff);
    out += "," + Le16(f.left) + Le16(f.top) + Le16(f.width) + Le16(f.height) + std::string("\x00\x02", 2);
    for (size_t at = 0; at < codes.size(); at += 255) {
      const std::string part = codes.substr(at, 255);
      out += static_cast<char>(part.size()) + part;
    }
    out += '\0';
  }
  return out + ";";
}

// A JPEG's frame header as the copy maker costs its decode: progressive or
// not, and each component's sampling, read by the same walk as its size,
// stray bytes passed over as libjpeg passes them. A second walker once
// stopped at the first stray byte and costed a progressive JPEG as a
// baseline one.
TEST(ImageInfo, ReadsAJpegsFrameKindAndSamplingPastStrayBytes) {
  const std::string dqt = JpegSegment(0xdb, std::string(65, '\0'));
  // Three components: luma 2 x 2, chroma 1 x 1; or one grey component.
  const auto frame = [](unsigned char marker, const std::string& components) {
    return JpegSegment(marker, std::string("\x08\x27\x10\x27\x10", 5) + static_cast<char>(components.size() / 3) +
                                   components);
  };
  const std::string colour = std::string("\x01\x22\x00\x02\x11\x01\x03\x11\x01", 9);
  const std::string full = std::string("\x01\x11\x00\x02\x11\x01\x03\x11\x01", 9);
  const std::string grey = std::string("\x01\x11\x00", 3);
  struct Case {
    const char* what;
    std::string bytes;
    bool progressive;
    std::vector<uint8_t> sampling;
  } cases[] = {
      {"baseline", JpegStart() + dqt + frame(0xc0, colour), false, {0x22, 0x11, 0x11}},
      {"progressive", JpegStart() + dqt + frame(0xc2, colour), true, {0x22, 0x11, 0x11}},
      {"progressive, one stray byte before the frame", JpegStart() + dqt + "\x00" + frame(0xc2, full), true,
       {0x11, 0x11, 0x11}},
      {"progressive, stray bytes and 0xff 0x00 before the frame",
       JpegStart() + dqt + std::string("\x12\xff\x00\x34", 4) + frame(0xc2, colour), true, {0x22, 0x11, 0x11}},
      {"progressive, stray bytes after the start", JpegStart() + "\x7f" + dqt + frame(0xc2, grey), true, {0x11}},
      {"progressive arithmetic", JpegStart() + dqt + frame(0xca, colour), true, {0x22, 0x11, 0x11}},
      {"extended sequential", JpegStart() + "\x01\x02" + frame(0xc1, grey), false, {0x11}},
      {"progressive, fill bytes before the marker", JpegStart() + "\xff\xff\xff" + dqt.substr(1) + frame(0xc2, grey),
       true, {0x11}},
      {"progressive, its components cut off: none known", JpegStart() + frame(0xc2, colour).substr(0, 14), true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageInfo info;
    ASSERT_TRUE(ImageInfo::Read(c.bytes.data(), c.bytes.size(), info));
    EXPECT_EQ(info.width, 10000u);
    EXPECT_EQ(info.progressive, c.progressive);
    EXPECT_EQ(info.sampling, c.sampling);
  }
}

// One table tells the kinds by their first bytes, for the header reader and
// for the gate: a JPEG is its start of image alone, as the engine hands
// one on to Qt's reader; a project's kinds are the five, the gate's more.
// An EXIF segment's payload whose first IFD holds entries (tag, type,
// count, value), in Intel byte order.
std::string Exif(const std::vector<std::vector<uint32_t>>& entries) {
  std::string tiff = std::string("II*\0", 4) + Le32(8) + Le16(static_cast<uint32_t>(entries.size()));
  for (const auto& e : entries) tiff += Le16(e[0]) + Le16(e[1]) + Le32(e[2]) + Le16(e[3]) + Le16(0);
  return std::string("Exif\0\0", 6) + tiff + Le32(0);
}

TEST(ImageInfo, ReadsAJpegsExifOrientationAndShowsItsSizeTurned) {
  const std::string frame = JpegSegment(0xc0, JpegFrame(400, 300));
  const std::string six = JpegSegment(0xe1, Exif({{0x0112, 3, 1, 6}}));
  struct Case {
    const char* what;
    std::string bytes;
    unsigned orientation;
    uint32_t shownWidth, shownHeight;
  } cases[] = {
      {"none", JpegStart() + frame, 1, 400, 300},
      {"6 before the frame", JpegStart() + six + frame, 6, 300, 400},
      {"6 after the frame, before the image data", JpegStart() + frame + six + "\xff\xda", 6, 300, 400},
      {"3: turned half, the same size", JpegStart() + JpegSegment(0xe1, Exif({{0x0112, 3, 1, 3}})) + frame, 3, 400,
       300},
      {"8 after another entry", JpegStart() + JpegSegment(0xe1, Exif({{0x010f, 2, 1, 0}, {0x0112, 3, 1, 8}})) + frame,
       8, 300, 400},
      {"the first EXIF segment counts", JpegStart() + JpegSegment(0xe1, Exif({{0x0112, 3, 1, 1}})) + six + frame, 1,
       400, 300},
      {"after the image data: not read", JpegStart() + frame + "\xff\xda" + six, 1, 400, 300},
      {"out of range", JpegStart() + JpegSegment(0xe1, Exif({{0x0112, 3, 1, 9}})) + frame, 1, 400, 300},
      {"not a SHORT", JpegStart() + JpegSegment(0xe1, Exif({{0x0112, 4, 1, 6}})) + frame, 1, 400, 300},
      {"an IFD past its segment",
       JpegStart() + JpegSegment(0xe1, std::string("Exif\0\0II*\0", 10) + Le32(0xfffffff0)) + frame, 1, 400, 300},
      {"entries past their segment",
       JpegStart() + JpegSegment(0xe1, std::string("Exif\0\0II*\0", 10) + Le32(8) + Le16(0xffff)) + frame, 1, 400,
       300},
      {"an XMP segment", JpegStart() + JpegSegment(0xe1, "http://ns.adobe.com/xap/1.0/\0<x/>") + frame, 1, 400, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageInfo info;
    ASSERT_TRUE(ImageInfo::Read(c.bytes.data(), c.bytes.size(), info));
    EXPECT_EQ(info.width, 400u) << "as stored";
    EXPECT_EQ(info.orientation, c.orientation);
    EXPECT_EQ(info.shownWidth(), c.shownWidth);
    EXPECT_EQ(info.shownHeight(), c.shownHeight);
    // Every shorter start reads as no picture or as the size, never past
    // its bytes.
    for (size_t cut = 0; cut < c.bytes.size(); ++cut) {
      ImageInfo part;
      if (ImageInfo::Read(c.bytes.data(), cut, part)) EXPECT_EQ(part.width, 400u);
    }
  }
}

TEST(ImageInfo, TellsPicturesByOneTableOfFirstBytes) {
  struct Case {
    std::string head;
    const char* kind;  // a project's kind, or ""
    bool picture;      // a picture any reader takes
  } cases[] = {
      {std::string("\xff\xd8\xff\xe0", 4), "jpg", true},
      {std::string("\xff\xd8\x00\x12", 4), "jpg", true},
      {"\x89PNG\r\n\x1a\n", "png", true},
      {"GIF89a", "gif", true},
      {"GIF87a", "gif", true},
      {"GIF88a", "", false},
      {std::string("RIFF\0\0\0\0WEBP", 12), "webp", true},
      {"BM", "bmp", true},
      {std::string("\0\0\1\0", 4), "", true},
      {std::string("II*\0", 4), "", true},
      {std::string("MM\0*", 4), "", true},
      {"/* XPM */", "", true},
      {"text", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    EXPECT_EQ(ImageInfo::KindOf(c.head.data(), c.head.size()), c.kind);
    EXPECT_EQ(ImageInfo::StartsLikePicture(c.head.data(), c.head.size()), c.picture);
  }
}

}  // namespace

// Every kind is judged by what a decoder allocates: each frame of a GIF as
// well as its screen, the canvas of an animation, the frame header of a JPEG
// wherever it stands, the height of a BMP either way up. A header that lies
// small must not carry a picture past the limit.
TEST(ImageInfo, APictureIsJudgedByWhatADecoderDraws) {
  struct Case {
    const char* name;
    std::string bytes;
    uint32_t width, height;  // as read
    bool taken;
  };
  const std::string stray = std::string("\x12\x34", 2);
  const std::string dqt = JpegSegment(0xdb, std::string(65, '\x01'));
  const std::string apngChunks = Be32(8) + "acTL" + Be32(2) + Be32(0) + Be32(0) + Be32(26) + "fcTL" + Be32(0) +
                                 Be32(1) + Be32(1) + Be32(0) + Be32(0) + std::string(6, '\0') + Be32(0);
  const Case cases[] = {
      {"gif screen 1x1, frame 20000x20000", Gif(1, 1, GifFrame(0, 0, 20000, 20000)), 20000, 20000, false},
      // The web engine draws later frames cut to the first one's size, and
      // the first one where it stands on the screen.
      {"gif second frame larger than its screen", Gif(100, 100, GifFrame(0, 0, 100, 100) + GifExtension() +
                                                                     GifFrame(0, 0, 12000, 9000)),
       100, 100, true},
      {"gif frame placed far off its screen", Gif(10, 10, GifFrame(10000, 10000, 1, 1)), 10, 10, true},
      {"gif frames within a screen of 100 megapixels", Gif(10000, 10000, GifExtension() + GifFrame(0, 0, 10, 10) +
                                                                            GifFrame(9990, 9990, 10, 10)),
       10000, 10000, true},
      {"gif animation of three frames", Gif(320, 200, GifExtension() + GifFrame(0, 0, 320, 200) +
                                                          GifExtension() + GifFrame(10, 10, 20, 20) +
                                                          GifFrame(0, 0, 320, 200)),
       320, 200, true},
      {"gif frame larger than its screen, within the limits", Gif(10, 10, GifFrame(0, 0, 40, 30)), 40, 30, true},
      {"gif of screen 0x0 sized by its frame", Gif(0, 0, GifFrame(0, 0, 64, 48)), 64, 48, true},
      {"gif block after the trailer is not drawn", Gif(10, 10, GifFrame(0, 0, 10, 10)) + GifFrame(0, 0, 20000, 20000),
       10, 10, true},
      {"gif with a colour table before its frame",
       "GIF89a" + Le16(8) + Le16(8) + std::string("\x81\x00\x00", 3) + std::string(12, '\0') +
           GifFrame(0, 0, 20000, 20000) + ";",
       20000, 20000, false},
      {"apng canvas above the limit, small frames", Png(20000, 20000).substr(0, 33) + apngChunks, 20000, 20000, false},
      {"apng canvas within the limit", Png(640, 480).substr(0, 33) + apngChunks, 640, 480, true},
      {"animated webp canvas above the limit, small frames", WebpCanvas(20000, 20000, true, WebpFrame(0, 0, 1, 1)),
       20000, 20000, false},
      {"animated webp canvas within the limit", WebpCanvas(800, 600, true, WebpFrame(0, 0, 800, 600)), 800, 600,
       true},
      {"bmp stored top down above the limit", Bmp(20000, -20000), 20000, 20000, false},
      {"bmp stored top down within the limit", Bmp(640, -480), 640, 480, true},
      {"jpeg frame after stray bytes, above the limit", JpegStart() + dqt + stray + JpegSegment(0xc0, JpegFrame(20000, 20000)),
       20000, 20000, false},
      {"jpeg stray bytes before the tables", JpegStart() + stray + dqt + JpegSegment(0xc2, JpegFrame(4000, 3000)), 4000,
       3000, true},
      {"jpeg stray bytes holding 0xff 0x00", JpegStart() + std::string("\x00\xff\x00\x01", 4) + dqt +
                                                 JpegSegment(0xc0, JpegFrame(640, 480)),
       640, 480, true},
      {"jpeg small exif thumbnail, frame above the limit", JpegStart() + ExifWithThumbnail(160, 120) +
                                                               JpegSegment(0xc0, JpegFrame(20000, 20000)),
       20000, 20000, false},
      {"jpeg exif before jfif, thumbnail above the limit",
       std::string("\xff\xd8", 2) + ExifWithThumbnail(20000, 20000) + JpegStart().substr(2) +
           JpegSegment(0xc0, JpegFrame(4000, 3000)),
       4000, 3000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageInfo info;
    ASSERT_TRUE(ImageInfo::Read(c.bytes.data(), c.bytes.size(), info));
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    std::string extension, why;
    EXPECT_EQ(ProjectImages::PictureIsAcceptable(c.bytes.data(), c.bytes.size(), extension, why), c.taken) << why;
    if (!c.taken) {
      EXPECT_EQ(why, "The image is " + std::to_string(c.width) + " x " + std::to_string(c.height) + kTooManyPixels);
    }
  }
}

// What breaks off or holds no frame reads as no picture; a hostile GIF of
// nothing but blocks is read to its end without growing anything.
TEST(ImageInfo, HeadersThatBreakOffOrHoldNoFrameReadAsNoPicture) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"jpeg that ends in stray bytes", JpegStart() + std::string(100, '\x12')},
      {"jpeg whose stray bytes reach a scan", JpegStart() + "\x12\x34" + JpegSegment(0xda, std::string(10, '\0'))},
      {"jpeg starting a second time", JpegStart() + "\xff\xd8" + JpegSegment(0xc0, JpegFrame(10, 10))},
      {"jpeg frame header cut", JpegStart() + std::string("\xff\xc0\x00\x11\x08\x00", 6)},
      {"gif cut inside its screen", std::string("GIF89a\x0a\x00", 8)},
      {"gif frame of width 0 on a screen of 0", Gif(0, 0, GifFrame(0, 0, 0, 10))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageInfo info;
    EXPECT_FALSE(ImageInfo::Read(c.bytes.data(), c.bytes.size(), info)) << info.width << " x " << info.height;
  }
  // Four million empty extensions and one frame beyond the limit at the end.
  std::string blocks;
  for (int i = 0; i < 4000000; ++i) blocks += std::string("\x21\xfe\x01\x00\x00", 5);
  const std::string hostile = Gif(1, 1, blocks + GifFrame(0, 0, 20000, 20000));
  ImageInfo info;
  ASSERT_TRUE(ImageInfo::Read(hostile.data(), hostile.size(), info));
  EXPECT_EQ(info.width, 20000u);
}

// An animated PNG whose acTL chunk claimed 0x10000000 frames, 123 bytes in
// all, took the web engine down: the reader took only its header chunk.
// The count is read where decoders take it (before the image data), and a
// picture that claims more frames than its bytes can hold is refused; a
// real animation is taken as it is.
TEST(ImageInfo, AnAnimatedPngsFrameCountIsReadAndJudgedAgainstItsBytes) {
  const std::string still = QtWritten(Gradient(64, 48, QImage::Format_RGB32), "png");
  const std::string header = still.substr(0, 33);
  const auto actl = [](uint32_t frames) { return PngChunk("acTL", Be32(frames) + Be32(0)); };
  const std::string fctl = PngChunk("fcTL", Be32(0) + Be32(640) + Be32(480) + Be32(0) + Be32(0) +
                                                std::string("\x00\x01\x00\x0a\x00\x00", 6));
  const std::string data = PngChunk("IDAT", Deflated(std::string(481, '\0'))) + PngChunk("IEND", "");
  const std::string header640 = Png(640, 480, 0).substr(0, 33);
  struct Case {
    const char* name;
    std::string bytes;
    uint32_t frames;  // as read
    bool taken;
  };
  const Case cases[] = {
      {"still picture", still, 1, true},
      {"animation of two frames", AnimatedPng(still), 2, true},
      {"acTL after other chunks", header + PngChunk("tEXt", std::string("Comment\0made by hand", 20)) + actl(3) +
                                      fctl + fctl + fctl + data,
       3, true},
      {"acTL after the image data is not read", header + data.substr(0, data.size() - 12) + actl(0x10000000) +
                                                    PngChunk("IEND", ""),
       1, true},
      {"acTL of no frames", header + actl(0) + data, 0, true},
      {"acTL cut off", header + actl(5).substr(0, 10), 1, true},
      {"as many frames as control chunks fit", header640 + actl(2) + fctl, 2, true},
      {"2^28 frames in a few bytes", header640 + actl(0x10000000) + fctl + data, 0x10000000, false},
      {"2^24 frames in a few bytes", header640 + actl(0x1000000) + fctl + data, 0x1000000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageInfo info;
    ASSERT_TRUE(ImageInfo::Read(c.bytes.data(), c.bytes.size(), info));
    EXPECT_EQ(info.extension, "png");
    EXPECT_EQ(info.frames, c.frames);
    std::string extension, why;
    EXPECT_EQ(ProjectImages::PictureIsAcceptable(c.bytes.data(), c.bytes.size(), extension, why), c.taken) << why;
    if (!c.taken) {
      EXPECT_EQ(why, "The image claims " + std::to_string(c.frames) + " frames, more than its " +
                         std::to_string(c.bytes.size()) + " bytes can hold.");
    }
  }
}

// The header reader against Qt's image reader over pictures made by real
// encoders (Qt's writers, libjpeg) and by hand where no writer makes them:
// whatever Qt decodes within the limits a project takes, at the size Qt
// reads; what the project refuses, it refuses for the reason in the row.
TEST(ImageInfo, TakesWhatQtDecodesWithinTheLimits) {
  enum Expect { Same, Larger, Refused };
  struct Case {
    const char* name;
    std::string bytes;
    Expect expect;
    bool qtDecodes;
    std::string why;  // the reason of a refusal
  };
  const QImage rgb = Gradient(640, 480, QImage::Format_RGB32);
  const QImage small = Gradient(64, 48, QImage::Format_RGB32);
  const std::string jpeg = QtWritten(rgb, "jpg");
  const size_t dqt = jpeg.find("\xff\xdb");
  const size_t sof = jpeg.find("\xff\xc0");
  std::string topDown = QtWritten(small, "bmp");
  topDown.replace(22, 4, Le32(static_cast<uint32_t>(-48)));
  const std::string webpLossless = QtWritten(small, "webp", 100);
  const std::string png16 = QtWritten(Gradient(64, 48, QImage::Format_RGBA64), "png");
  const std::string progressive = QtWritten(rgb, "jpg", 80, true);
  // The writers made what the rows say.
  ASSERT_EQ(png16.at(24), 16) << "bits per sample";
  ASSERT_NE(progressive.find("\xff\xc2"), std::string::npos) << "a progressive frame";
  ASSERT_EQ(webpLossless.substr(12, 4), "VP8L");
  const std::string beyond = "The image is 20000 x 20000" + std::string(kTooManyPixels);
  const Case cases[] = {
      {"png, 8-bit colour", QtWritten(rgb, "png"), Same, true, ""},
      {"png, 16-bit colour and alpha", png16, Same, true, ""},
      {"png, interlaced", InterlacedPng(33, 17), Same, true, ""},
      {"png, animated", AnimatedPng(QtWritten(small, "png")), Same, true, ""},
      {"png of 12000 x 9000 (one bit a pixel)", BlankPng(12000, 9000), Refused, true,
       "The image is 12000 x 9000" + std::string(kTooManyPixels)},
      {"png cut inside its header", QtWritten(small, "png").substr(0, 20), Refused, false,
       "The image is damaged: its size cannot be read."},
      {"jpeg, baseline", jpeg, Same, true, ""},
      {"jpeg, progressive", progressive, Same, true, ""},
      {"jpeg, CMYK", CmykJpeg(64, 48), Same, true, ""},
      {"jpeg, EXIF with a thumbnail before JFIF",
       jpeg.substr(0, 2) + ExifWithThumbnail(20000, 20000) + jpeg.substr(2), Same, true, ""},
      {"jpeg, 2 stray bytes before the tables (0xdb)", jpeg.substr(0, dqt) + "\x12\x34" + jpeg.substr(dqt), Same,
       true, ""},
      {"jpeg, stray bytes before the frame", jpeg.substr(0, sof) + "\x00\xff\x00\x05" + jpeg.substr(sof), Same, true,
       ""},
      {"jpeg cut before its frame", jpeg.substr(0, sof), Refused, false,
       "The image is damaged: its size cannot be read."},
      {"gif", PixelGif(40, 30, {{0, 0, 40, 30}}), Same, true, ""},
      {"gif, animated", PixelGif(40, 30, {{0, 0, 40, 30}, {5, 5, 10, 10}, {0, 0, 40, 30}}),
       Same, true, ""},
      // Qt cuts the frame to the screen; the web engine grows the screen.
      {"gif, frame larger than its screen", PixelGif(10, 10, {{0, 0, 40, 30}}), Larger, true, ""},
      {"gif, screen 1x1 and frame 20000x20000", PixelGif(1, 1, {{0, 0, 20000, 20000}}), Refused, true, beyond},
      {"webp, lossy", QtWritten(rgb, "webp", 80), Same, true, ""},
      {"webp, lossless", webpLossless, Same, true, ""},
      {"webp, animated", WebpCanvas(64, 48, true, std::string("ANIM") + Le32(6) + std::string(6, '\0') +
                                                      WebpFrame(0, 0, 64, 48, webpLossless.substr(12)) +
                                                      WebpFrame(0, 0, 64, 48, webpLossless.substr(12))),
       Same, true, ""},
      {"bmp", QtWritten(small, "bmp"), Same, true, ""},
      {"bmp stored top down", topDown, Same, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage qt = QtDecoded(c.bytes);
    EXPECT_EQ(!qt.isNull(), c.qtDecodes);
    ImageInfo info;
    std::string extension, why;
    const bool taken = ProjectImages::PictureIsAcceptable(c.bytes.data(), c.bytes.size(), extension, why);
    if (c.expect == Refused) {
      EXPECT_FALSE(taken);
      EXPECT_EQ(why, c.why);
      continue;
    }
    ASSERT_TRUE(taken) << why;
    ASSERT_TRUE(ImageInfo::Read(c.bytes.data(), c.bytes.size(), info));
    if (c.expect == Same) {
      EXPECT_EQ(QSize(static_cast<int>(info.width), static_cast<int>(info.height)), qt.size());
    } else {
      EXPECT_GE(static_cast<int>(info.width), qt.width());
      EXPECT_GE(static_cast<int>(info.height), qt.height());
    }
  }
}

// A picture is judged at the size the web engine decodes. Over pictures
// made to tell a header reader another size than the engine (every kind's
// edge cases: GIF blocks of every stated length, JPEG stray bytes before
// every marker, canvases, BMP headers), the program takes what the engine
// shows within the limits, at the engine's size, and refuses what it shows
// beyond them, naming that size. A GIF whose graphic control block stated
// fewer than 4 bytes showed the engine a 20000 x 20000 frame the program
// never read; a JPEG with stray bytes after its start was "not an image".
TEST(ImageInfo, ReadsEachPictureAtTheSizeTheWebEngineDecodes) {
  const std::vector<LyingPicture> pictures = LyingPictures();
  const std::string folder = testenv::MakeTempDir("lying");
  std::vector<std::string> paths;
  for (size_t i = 0; i < pictures.size(); ++i) {
    paths.push_back(folder + "/" + std::to_string(i) + "." + pictures[i].extension);
    testenv::WriteFile(paths.back(), pictures[i].bytes);
  }
  const std::vector<QSize> engine = enginetest::NaturalSizes(paths);
  for (size_t i = 0; i < pictures.size(); ++i) {
    const LyingPicture& p = pictures[i];
    SCOPED_TRACE(p.name);
    const QSize shown = engine[i];
    EXPECT_EQ(shown, QSize(static_cast<int>(p.width), static_cast<int>(p.height))) << "the web engine's decode";
    if (shown.isEmpty()) continue;  // the engine shows nothing: no size to hold the program to
    std::string extension, why;
    const bool taken = ProjectImages::PictureIsAcceptable(p.bytes.data(), p.bytes.size(), extension, why);
    if (uint64_t(shown.width()) * uint64_t(shown.height()) > ProjectImages::kMaxPixels) {
      EXPECT_FALSE(taken);
      EXPECT_EQ(why, "The image is " + std::to_string(shown.width()) + " x " + std::to_string(shown.height()) +
                         kTooManyPixels);
      continue;
    }
    EXPECT_TRUE(taken) << why;
    EXPECT_EQ(extension, p.extension);
    ImageInfo info;
    EXPECT_TRUE(ImageInfo::Read(p.bytes.data(), p.bytes.size(), info));
    EXPECT_EQ(QSize(static_cast<int>(info.width), static_cast<int>(info.height)), shown);
  }
}
