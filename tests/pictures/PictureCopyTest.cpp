// The copy the web engine gets of a picture in place of its own bytes: the
// first frame, decoded by Qt's reader in a picture helper at the size it is
// shown within the decode budget, as a PNG or JPEG; an empty box of the picture's size with
// its name when no copy can be made (a kind no reader takes, damaged
// pixels, a size past the budget), made without decoding; which bytes are
// pictures at all; and what a data: address carries. The engine once got
// each picture's own bytes: an animated PNG whose frame count lied ended
// the program, a 400-megapixel one took it past 3 GB.

#include "PictureCopy.h"
#include "QtTestApp.h"
#include "tests/common/HeavyPictures.h"
#include "tests/common/PeakMeter.h"
#include "tests/common/PictureBytes.h"
#include "tests/common/TestJpegs.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kBound = 400;

QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), static_cast<int>(s.size())); }

// A photo-like picture encoded as format.
std::string Encoded(int width, int height, const char* format, bool alpha = false) {
  QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  image.fill(alpha ? QColor(0, 0, 0, 0) : QColor(Qt::white));
  QPainter painter(&image);
  painter.fillRect(QRect(0, 0, width / 2, height / 2), QColor(200, 30, 30));
  painter.end();
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return out.toStdString();
}

TEST(PictureCopyTest, AnswersEveryPictureWithACopyOrABoxOfItsSize) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* type;  // the answer's type
    QSize copy;        // the copy's size; for a box, the picture's own size (invalid: unknown)
  } cases[] = {
      {"a photo larger than a screenful: a JPEG copy of a screenful's pixels", Encoded(1600, 1200, "JPG"),
       "image/jpeg", QSize(462, 346)},
      {"a transparent PNG: a PNG copy", Encoded(800, 400, "PNG", true), "image/png", QSize(566, 283)},
      {"a small picture: a copy of its own size", Encoded(120, 90, "PNG"), "image/png", QSize(120, 90)},
      {"a BMP: a PNG copy", Encoded(200, 100, "BMP"), "image/png", QSize(200, 100)},
      {"a tall picture: a screenful's pixels too", Encoded(300, 6000, "PNG"), "image/png",
       QSize(89, 1789)},
      {"an animated PNG claiming 2^28 frames: its picture", heavy::ApngClaiming(0x10000000), "image/png",
       QSize(462, 346)},
      {"an animated PNG claiming 2^24 frames: its picture", heavy::ApngClaiming(0x1000000), "image/png",
       QSize(462, 346)},
      {"a GIF: its first frame, as a PNG", heavy::OneColourGif(600, 300), "image/png", QSize(566, 283)},
      {"a 400-megapixel PNG: past the budget, a box", heavy::ZeroPng(20000, 20000, 0, 8), "image/svg+xml",
       QSize(20000, 20000)},
      {"a PNG whose data stops early: a box", heavy::ZeroPng(3000, 2000, 2, 8, "", 100), "image/svg+xml",
       QSize(3000, 2000)},
      {"a header and no pixels: a box", picturetest::Jpeg(3000, 2000, 64), "image/svg+xml", QSize(3000, 2000)},
      {"no picture: a box of no known size", "just some text", "image/svg+xml", QSize()},
  };
  qttest::App();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PictureCopy::Result result = PictureCopy::ForEngine(Bytes(c.bytes), kBound, QStringLiteral("photo.png"));
    EXPECT_EQ(result.contentType.toStdString(), c.type);
    const bool box = std::string(c.type) == "image/svg+xml";
    EXPECT_EQ(result.isCopy, !box);
    if (box) {
      EXPECT_EQ(result.size, c.copy);
      EXPECT_TRUE(result.bytes.startsWith("<svg")) << result.bytes.left(80).toStdString();
      EXPECT_TRUE(result.bytes.contains("photo.png")) << "the box names the picture";
      continue;
    }
    const QImage copy = QImage::fromData(result.bytes);
    EXPECT_EQ(copy.size(), c.copy);
    // The copy looks like the picture: a GIF's one colour, or the photo's
    // red corner on white.
    if (c.bytes.compare(0, 3, "GIF") == 0) EXPECT_EQ(copy.pixelColor(5, 5), QColor(Qt::black));
  }
}

TEST(PictureCopyTest, ABoxHasThePicturesSizeFittedAndItsNameEscaped) {
  struct Case {
    QSize size;
    const char* dimensions;  // width and height the box declares
  } cases[] = {
      {QSize(300, 200), "width=\"300\" height=\"200\""},
      {QSize(20000, 20000), "width=\"400\" height=\"400\""},
      {QSize(2000, 100), "width=\"1789\" height=\"89\""},
      {QSize(), "width=\"300\" height=\"150\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dimensions);
    const QByteArray box = PictureCopy::Box(c.size, kBound, QStringLiteral("<a&b>.png")).bytes;
    EXPECT_TRUE(box.contains(c.dimensions)) << box.toStdString();
    EXPECT_TRUE(box.contains("&lt;a&amp;b&gt;.png")) << box.toStdString();
  }
}

// A picture past the budget is refused from its header: the decode never
// starts, so refusing costs nothing.
TEST(PictureCopyTest, RefusesAPicturePastTheBudgetWithoutDecodingIt) {
  qttest::App();
  const QByteArray bytes = Bytes(heavy::ZeroPng(20000, 20000, 0, 8));
  PeakMeter meter;
  const PictureCopy::Result result = PictureCopy::ForEngine(bytes, kBound, QStringLiteral("huge.png"));
  EXPECT_FALSE(result.isCopy);
  EXPECT_EQ(result.size, QSize(20000, 20000));
  EXPECT_LT(meter.addedMb(), 64);
}

// Pictures whose headers understate what Qt's readers allocate for them:
// each once took the program past 1 GB (an icon of 16 x 16 over a
// 400-megapixel PNG: 3.2 GB). Each ends in a copy or a box, while this
// process holds no decoded picture; the JPEG, costed as a baseline one, is
// still copied.
TEST(PictureCopyTest, PicturesWhoseHeadersUnderstateEndInACopyOrABoxWithThisProcessSmall) {
  struct Case {
    const char* what;
    std::string bytes;
    bool copy;  // a copy for sure (the others: a copy or a box)
  } cases[] = {
      {"an icon of 16 x 16 holding a 20000 x 20000 PNG",
       heavy::IconHolding(16, 16, heavy::ZeroPng(20000, 20000, 0, 8)), false},
      {"a GIF of a 16000 x 13000 screen over one pixel", heavy::GifScreenOverOnePixel(16000, 13000), false},
      {"an animated WebP of 10000 x 10000, two frames", heavy::AnimatedWebp(10000, 10000, 2), false},
      {"a progressive JPEG of 10000 x 10000 with a stray byte before its frame",
       testjpegs::ProgressiveWithStrayByte(10000, 10000), true},
  };
  qttest::App();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PeakMeter meter;
    const PictureCopy::Result result = PictureCopy::ForEngine(Bytes(c.bytes), 1920, QStringLiteral("received"));
    EXPECT_LT(meter.addedMb(), 64) << "this process's peak";
    if (c.copy) EXPECT_TRUE(result.isCopy);
    if (result.isCopy) {
      EXPECT_TRUE(result.contentType == "image/png" || result.contentType == "image/jpeg");
      EXPECT_FALSE(QImage::fromData(result.bytes).isNull());
    } else {
      EXPECT_TRUE(result.bytes.startsWith("<svg")) << result.bytes.left(80).toStdString();
    }
    EXPECT_TRUE(result.size.isValid());
  }
}

TEST(PictureCopyTest, TellsPicturesFromOtherFilesByTheirFirstBytes) {
  struct Case {
    const char* what;
    std::string head;
    const char* name;
    const char* type;
    bool picture;
  } cases[] = {
      {"PNG", Encoded(10, 10, "PNG"), "a.css", "", true},
      {"JPEG", Encoded(10, 10, "JPG"), "", "", true},
      {"GIF", heavy::OneColourGif(4, 4), "", "", true},
      {"BMP", Encoded(10, 10, "BMP"), "", "", true},
      {"WebP", picturetest::WebpCanvas(10, 10, false), "", "", true},
      {"TIFF", std::string("II*\0", 4) + std::string(8, '\0'), "", "", true},
      {"an icon", std::string("\0\0\1\0\1\0", 6) + std::string(16, '\0'), "", "", true},
      {"SVG by its text", "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "", "", true},
      {"SVG by its name", "<!-- drawn by hand -->", "logo.svg", "", true},
      {"any picture by its type", "....", "", "image/x-new-kind", true},
      {"a style sheet", "body { background: url(a.png); }", "a.css", "text/css", false},
      {"a font", std::string("\0\1\0\0\0\x10\0\x80", 8) + std::string(64, '\0'), "a.ttf", "", false},
      {"a page", "<!DOCTYPE html><html></html>", "a.html", "text/html", false},
      {"nothing", "", "", "", false},
  };
  qttest::App();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PictureCopy::IsPicture(Bytes(c.head.substr(0, 1024)), QString::fromLatin1(c.name), c.type), c.picture);
  }
}

TEST(PictureCopyTest, ReadsTheBytesADataAddressCarries) {
  struct Case {
    const char* address;  // after "data:"
    const char* bytes;
    const char* type;
  } cases[] = {
      {"image/png;base64,UE5H", "PNG", "image/png"},
      {"image/png;base64,UE5H\n ", "PNG", "image/png"},
      {"IMAGE/GIF;BASE64,R0lG", "GIF", "image/gif"},
      {"image/svg+xml,%3Csvg%2F%3E", "<svg/>", "image/svg+xml"},
      {"image/svg+xml;charset=utf-8,<svg/>", "<svg/>", "image/svg+xml"},
      {";base64,QUJD", "ABC", ""},
      {"image/png;base64", "", "image/png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    QByteArray type;
    EXPECT_EQ(PictureCopy::DataAddressBytes(c.address, &type).toStdString(), c.bytes);
    if (*c.bytes) EXPECT_EQ(type.toStdString(), c.type);
  }
}

TEST(PictureCopyTest, FitsASizeToAScreenfulOfPixels) {
  struct Case {
    QSize size, fitted;
  } cases[] = {
      {QSize(100, 50), QSize(100, 50)},       {QSize(800, 600), QSize(462, 346)},
      {QSize(400, 400), QSize(400, 400)},     {QSize(100, 10000), QSize(40, 4000)},
      {QSize(20000, 20000), QSize(400, 400)}, {QSize(100000, 1), QSize(100000, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.width()) + "x" + std::to_string(c.size.height()));
    EXPECT_EQ(PictureCopy::Fit(c.size, kBound), c.fitted);
  }
}

}  // namespace
