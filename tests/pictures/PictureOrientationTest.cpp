// A JPEG whose EXIF data says how the camera was held is shown upright, as
// browsers show it: its drawing turned or mirrored by each of the eight
// orientations, and its size (the one the canvas lays out, the program's
// header reader's and the helper's) the upright one. Through the helper as
// the gate asks for a copy, and through the canvas's scaled copies.

#include "DecodeLimits.h"
#include "EditorNetworkAccess.h"
#include "PhotoCopies.h"
#include "PictureDecoder.h"
#include "QtTestApp.h"
#include "TestEnv.h"
#include "tests/common/EventWait.h"
#include "tests/common/PictureBytes.h"
#include "tests/common/TestJpegs.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The upright picture: four quarters of four colours, twice as wide as
// high.
const QColor kQuarters[4] = {QColor(220, 30, 30), QColor(30, 200, 40), QColor(30, 40, 220), QColor(240, 220, 20)};
constexpr int kWide = 640, kHigh = 320;

QImage Upright() {
  QImage image(kWide, kHigh, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.fillRect(0, 0, kWide / 2, kHigh / 2, kQuarters[0]);
  painter.fillRect(kWide / 2, 0, kWide / 2, kHigh / 2, kQuarters[1]);
  painter.fillRect(0, kHigh / 2, kWide / 2, kHigh / 2, kQuarters[2]);
  painter.fillRect(kWide / 2, kHigh / 2, kWide / 2, kHigh / 2, kQuarters[3]);
  return image;
}

// The picture as a camera held so stores it, for EXIF orientation n: each
// upright pixel (x, y) at the stored place the orientation names (for 5 to
// 8 the stored picture is high x wide).
QImage Stored(const QImage& upright, int n) {
  const int ws = n >= 5 ? upright.height() : upright.width();
  const int hs = n >= 5 ? upright.width() : upright.height();
  QImage stored(ws, hs, QImage::Format_RGB32);
  for (int y = 0; y < upright.height(); ++y)
    for (int x = 0; x < upright.width(); ++x) {
      int sx = x, sy = y;
      switch (n) {
        case 2: sx = ws - 1 - x; break;
        case 3: sx = ws - 1 - x; sy = hs - 1 - y; break;
        case 4: sy = hs - 1 - y; break;
        case 5: sx = y; sy = x; break;
        case 6: sx = y; sy = hs - 1 - x; break;
        case 7: sx = ws - 1 - y; sy = hs - 1 - x; break;
        case 8: sx = ws - 1 - y; sy = x; break;
        default: break;
      }
      stored.setPixel(sx, sy, upright.pixel(x, y));
    }
  return stored;
}

std::string Be16(uint32_t v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v)}; }

// jpeg with an EXIF segment after its start giving orientation n, in
// Intel byte order or Motorola's; a second IFD entry stands before it.
std::string WithOrientation(const std::string& jpeg, int n, bool motorola) {
  const auto u16 = [motorola](uint32_t v) { return motorola ? Be16(v) : picturetest::Le16(v); };
  const auto u32 = [motorola](uint32_t v) { return motorola ? picturetest::Be32(v) : picturetest::Le32(v); };
  const std::string tiff = std::string(motorola ? "MM\0*" : "II*\0", 4) + u32(8) + u16(2) +
                           // ImageDescription, of ASCII, out of the way
                           u16(0x010e) + u16(2) + u32(4) + std::string("abc\0", 4) +
                           u16(0x0112) + u16(3) + u32(1) + u16(static_cast<uint32_t>(n)) + u16(0) + u32(0);
  return jpeg.substr(0, 2) + picturetest::JpegSegment(0xe1, std::string("Exif\0\0", 6) + tiff) + jpeg.substr(2);
}

// Whether each quarter of image holds its upright colour, near its middle.
void ExpectUpright(const QImage& image) {
  ASSERT_FALSE(image.isNull());
  const int w = image.width(), h = image.height();
  const QPoint middles[4] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
  for (int q = 0; q < 4; ++q) {
    const QColor seen = image.pixelColor(middles[q]);
    EXPECT_LT(std::abs(seen.red() - kQuarters[q].red()) + std::abs(seen.green() - kQuarters[q].green()) +
                  std::abs(seen.blue() - kQuarters[q].blue()),
              30)
        << "quarter " << q << ": " << seen.name().toStdString() << " for " << kQuarters[q].name().toStdString();
  }
}

struct Oriented {
  int orientation;
  bool motorola;
};

class APhotoTurnedByItsExifData : public ::testing::TestWithParam<Oriented> {
 protected:
  void SetUp() override {
    qttest::App();
    const std::string plain = testjpegs::Written(Stored(Upright(), GetParam().orientation), false);
    m_bytes = WithOrientation(plain, GetParam().orientation, GetParam().motorola);
  }
  QByteArray bytes() const { return QByteArray(m_bytes.data(), static_cast<int>(m_bytes.size())); }
  std::string m_bytes;
};

TEST_P(APhotoTurnedByItsExifData, IsLaidOutAndDrawnUprightByTheHelper) {
  EXPECT_EQ(decodelimits::HeaderSize(m_bytes.data(), m_bytes.size()), QSize(kWide, kHigh));
  struct Ask {
    const char* what;
    QSize scaled;
    int bound;
    decoderprotocol::Output output;
    QSize copy;
  } asks[] = {
      {"as the gate asks, a screenful at most", QSize(), 1920, decoderprotocol::kForEngine, QSize(kWide, kHigh)},
      {"with no bound", QSize(), 0, decoderprotocol::kForEngine, QSize(kWide, kHigh)},
      {"as the canvas asks a scaled copy", QSize(200, 100), 1920, decoderprotocol::kPng, QSize(200, 100)},
  };
  for (const Ask& a : asks) {
    SCOPED_TRACE(a.what);
    const PictureDecoder::Answer answer = PictureDecoder::Shared().decode(bytes(), a.scaled, a.bound, a.output);
    EXPECT_EQ(answer.own, QSize(kWide, kHigh));
    const QImage copy = QImage::fromData(answer.bytes);
    ASSERT_EQ(copy.size(), a.copy);
    ExpectUpright(copy);
  }
}

TEST_P(APhotoTurnedByItsExifData, GetsAnUprightCopyOnTheCanvas) {
  const QString layout = QString::fromStdString(testenv::MakeTempDir("layout"));
  ASSERT_TRUE(QDir().mkpath(layout + QStringLiteral("/images")));
  const QString src = QStringLiteral("images/") + QString::fromStdString(picturetest::PictureName(m_bytes, "jpg"));
  QFile file(layout + QLatin1Char('/') + src);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes());
  file.close();
  PhotoCopies copies(layout, 2048);
  EditorNetworkAccess access(&copies, nullptr);
  const QString address = copies.addressFor(src, 200);
  ASSERT_FALSE(address.isEmpty());
  std::unique_ptr<QNetworkReply> reply(
      access.get(QNetworkRequest(QUrl::fromLocalFile(layout + QLatin1Char('/') + address))));
  ASSERT_TRUE(qttest::WaitFor([&] { return reply->isFinished(); }));
  const QImage copy = QImage::fromData(reply->readAll());
  EXPECT_EQ(copy.size(), QSize(200, 100));
  ExpectUpright(copy);
}

INSTANTIATE_TEST_SUITE_P(EachOrientation, APhotoTurnedByItsExifData,
                         ::testing::Values(Oriented{1, false}, Oriented{2, true}, Oriented{3, false},
                                           Oriented{4, true}, Oriented{5, false}, Oriented{6, true},
                                           Oriented{7, false}, Oriented{8, true}),
                         [](const ::testing::TestParamInfo<Oriented>& info) {
                           return "Orientation" + std::to_string(info.param.orientation) +
                                  (info.param.motorola ? "Motorola" : "Intel");
                         });

}  // namespace
