// The judge of what leaves a project as a picture is the picture helper's
// decode, as the canvas shows it: real pictures of every kind pass, and a
// true header followed by zeros (a received file's export wrote 1926 MB
// of them) is no picture, with the reason for the user.

#include "DecodedPictureJudge.h"
#include "QtTestApp.h"
#include "tests/common/GifPictures.h"
#include "tests/common/LyingPictures.h"
#include "tests/common/PictureBytes.h"
#include "tests/common/TestJpegs.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Saved(const char* format) {
  QImage image(300, 200, QImage::Format_RGB32);
  image.fill(qRgb(20, 120, 220));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes.toStdString();
}

std::string Zeros(std::string start) {
  start.resize(1u << 20, '\0');
  return start;
}

TEST(DecodedPictureJudgeTest, APictureIsWhatTheHelperDecodes) {
  qttest::App();
  using namespace picturetest;
  const std::string pngHeader =
      std::string("\x89PNG\r\n\x1a\n", 8) +
      lying::PngChunk("IHDR", Be32(4000) + Be32(3000) + std::string("\x08\x02\x00\x00\x00", 5));
  const struct {
    const char* name;
    std::string bytes;
    bool picture;
  } cases[] = {
      {"a PNG", Saved("PNG"), true},
      {"a JPEG", testjpegs::Gradient(800, 600, 1), true},
      {"a BMP", Saved("BMP"), true},
      {"an SVG",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\"><rect width=\"40\" "
       "height=\"30\" fill=\"red\"/></svg>",
       true},
      {"a JPEG frame with no scan", Zeros(Jpeg(4000, 3000, 0)), false},
      {"a PNG whose IDAT is no zlib stream", pngHeader + lying::PngChunk("IDAT", std::string(1u << 20, '\0')), false},
      {"a WebP of a VP8X chunk only", Zeros(WebpCanvas(4000, 3000, false)), false},
      {"an SVG root followed by NUL bytes",
       Zeros("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4000\" height=\"3000\">"), false},
  };
  const DecodedPictureJudge judge;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_EQ(judge.IsPicture(c.bytes.data(), c.bytes.size(), why), c.picture) << why;
    EXPECT_EQ(why, c.picture ? std::string() : DecodedPictureJudge::NotAPictureText());
  }
}

// Qt's reader gives a GIF frame whose codes end before its first pixel as a
// blank picture of its size; browsers draw nothing of it. A GIF is a
// picture when browsers draw one of its frames, whatever else it is.
TEST(DecodedPictureJudgeTest, AGifIsAPictureWhenAFrameHoldsImageData) {
  qttest::App();
  const DecodedPictureJudge judge;
  for (const gifpictures::Case& c : gifpictures::Cases()) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_EQ(judge.IsPicture(c.bytes.data(), c.bytes.size(), why), c.browsersDraw) << why;
    EXPECT_EQ(why, c.browsersDraw ? std::string() : DecodedPictureJudge::NotAPictureText());
  }
}

}  // namespace
