// A picture carrying a colour profile other than sRGB (a PNG's iCCP chunk,
// a JPEG's ICC segment, as wide-gamut cameras and phones write them) is
// shown in sRGB, as browsers convert it: each copy the helper makes holds
// the colours the profile's transform to sRGB gives.

#include "PictureDecoder.h"
#include "QtTestApp.h"
#include "tests/common/PictureBytes.h"
#include "tests/common/TestJpegs.h"

#include <QBuffer>
#include <QColorSpace>
#include <QColorTransform>
#include <QImage>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>

namespace {

const QColor kStored(200, 90, 60);

QImage Flat(QImage::Format format) {
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(kStored);
  return image.convertToFormat(format);
}

std::string Png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// A PNG chunk of type and data, with its CRC.
std::string Chunk(const std::string& type, const std::string& data) {
  const std::string body = type + data;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  return picturetest::Be32(static_cast<uint32_t>(data.size())) + body + picturetest::Be32(static_cast<uint32_t>(crc));
}

// png with an iCCP chunk of profile after its header chunk.
std::string WithIccp(const std::string& png, const QByteArray& profile) {
  uLongf size = compressBound(static_cast<uLong>(profile.size()));
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(profile.constData()),
            static_cast<uLong>(profile.size()), 9);
  packed.resize(size);
  const size_t afterHeader = 8 + 8 + 13 + 4;
  return png.substr(0, afterHeader) + Chunk("iCCP", std::string("wide\0\0", 6) + packed) + png.substr(afterHeader);
}

// jpeg with an ICC segment of profile (one part of one) after its start.
std::string WithIccSegment(const std::string& jpeg, const QByteArray& profile) {
  return jpeg.substr(0, 2) +
         picturetest::JpegSegment(0xe2, std::string("ICC_PROFILE\0\1\1", 14) + profile.toStdString()) +
         jpeg.substr(2);
}

// jpeg with an EXIF segment after its start saying the camera was turned
// (orientation 6): shown 90 degrees clockwise.
std::string Turned(const std::string& jpeg) {
  const std::string tiff = std::string("II*\0", 4) + picturetest::Le32(8) + picturetest::Le16(1) +
                           picturetest::Le16(0x0112) + picturetest::Le16(3) + picturetest::Le32(1) +
                           picturetest::Le16(6) + picturetest::Le16(0) + picturetest::Le32(0);
  return jpeg.substr(0, 2) + picturetest::JpegSegment(0xe1, std::string("Exif\0\0", 6) + tiff) + jpeg.substr(2);
}

struct Case {
  const char* what;
  std::string bytes;
  QColorSpace::NamedColorSpace space;
  decoderprotocol::Output output;
  QSize scaled;
  QSize copy;
};

TEST(PictureColourProfile, APicturesProfileIsConvertedToSrgbAsBrowsersConvertIt) {
  qttest::App();
  const QByteArray proPhoto = QColorSpace(QColorSpace::ProPhotoRgb).iccProfile();
  const QByteArray p3 = QColorSpace(QColorSpace::DisplayP3).iccProfile();
  const QByteArray srgb = QColorSpace(QColorSpace::SRgb).iccProfile();
  ASSERT_FALSE(proPhoto.isEmpty());
  ASSERT_FALSE(p3.isEmpty());
  const std::string jpeg = testjpegs::Written(Flat(QImage::Format_RGB32), false);
  const Case cases[] = {
      {"a PNG of ProPhoto RGB", WithIccp(Png(Flat(QImage::Format_RGB32)), proPhoto), QColorSpace::ProPhotoRgb,
       decoderprotocol::kForEngine, QSize(), QSize(64, 48)},
      {"a palette PNG of ProPhoto RGB, scaled", WithIccp(Png(Flat(QImage::Format_Indexed8)), proPhoto),
       QColorSpace::ProPhotoRgb, decoderprotocol::kPng, QSize(32, 24), QSize(32, 24)},
      {"a PNG of Display P3", WithIccp(Png(Flat(QImage::Format_RGB32)), p3), QColorSpace::DisplayP3,
       decoderprotocol::kForEngine, QSize(), QSize(64, 48)},
      {"a PNG of sRGB", WithIccp(Png(Flat(QImage::Format_RGB32)), srgb), QColorSpace::SRgb,
       decoderprotocol::kForEngine, QSize(), QSize(64, 48)},
      {"a JPEG of Display P3", WithIccSegment(jpeg, p3), QColorSpace::DisplayP3, decoderprotocol::kForEngine,
       QSize(), QSize(64, 48)},
      {"a JPEG of ProPhoto RGB, scaled", WithIccSegment(jpeg, proPhoto), QColorSpace::ProPhotoRgb,
       decoderprotocol::kPng, QSize(32, 24), QSize(32, 24)},
      {"a JPEG of Display P3 the camera says was turned", Turned(WithIccSegment(jpeg, p3)), QColorSpace::DisplayP3,
       decoderprotocol::kForEngine, QSize(), QSize(48, 64)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QColor expected = QColorSpace(c.space).transformationToColorSpace(QColorSpace::SRgb).map(kStored);
    const PictureDecoder::Answer answer = PictureDecoder::Shared().decode(
        QByteArray(c.bytes.data(), static_cast<int>(c.bytes.size())), c.scaled, 1920, c.output);
    const QImage copy = QImage::fromData(answer.bytes);
    ASSERT_FALSE(copy.isNull());
    EXPECT_EQ(copy.size(), c.copy);
    const QColor seen = copy.pixelColor(copy.width() / 2, copy.height() / 2);
    EXPECT_LE(std::abs(seen.red() - expected.red()), 4) << seen.red() << " for " << expected.red();
    EXPECT_LE(std::abs(seen.green() - expected.green()), 4) << seen.green() << " for " << expected.green();
    EXPECT_LE(std::abs(seen.blue() - expected.blue()), 4) << seen.blue() << " for " << expected.blue();
  }
}

}  // namespace
