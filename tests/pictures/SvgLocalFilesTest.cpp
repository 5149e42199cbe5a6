// An SVG the program received is drawn from its own bytes only: a picture
// it names by a path of this machine (absolute, relative to the folder the
// program runs in, or as a file: address) draws nothing of it, while one
// it carries in a data: address is drawn. A received SVG once drew the
// user's local pictures into the canvas's copy.

#include "PictureDecoder.h"
#include "QtTestApp.h"
#include "SvgDrawing.h"
#include "TestEnv.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QUrl>

#include <gtest/gtest.h>

#include <string>

namespace {

QByteArray RedPng() {
  QImage image(40, 40, QImage::Format_RGB32);
  image.fill(QColor(255, 0, 0));
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return out;
}

// Pixels of image that are mostly red.
int RedPixels(const QImage& image) {
  int red = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (qAlpha(p) > 128 && qRed(p) > 160 && qGreen(p) < 96 && qBlue(p) < 96) ++red;
    }
  return red;
}

TEST(SvgLocalFilesTest, AnSvgDrawsNoPictureOfThisMachineOnlyThoseItCarries) {
  qttest::App();
  const QString dir = QString::fromStdString(testenv::MakeTempDir("local"));
  const QByteArray red = RedPng();
  QFile file(dir + QStringLiteral("/red.png"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(red);
  file.close();
  const QByteArray absolute = QFile::encodeName(dir + QStringLiteral("/red.png"));
  struct Case {
    const char* what;
    QByteArray href;
    bool drawn;
    const char* prefix = "";  // of the SVG's elements
  } cases[] = {
      {"an absolute path", absolute, false},
      {"a path relative to the program's folder", "red.png", false},
      {"a file: address", QUrl::fromLocalFile(QString::fromLocal8Bit(absolute)).toEncoded(), false},
      {"a data: address", "data:image/png;base64," + red.toBase64(), true},
      {"an absolute path in elements with a prefix", absolute, false, "s:"},
  };
  // The helpers start in the folder that holds the picture.
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PictureDecoder decoder;
    const QByteArray p = c.prefix;
    const QByteArray svg = "<" + p + "svg xmlns" + (p.isEmpty() ? "" : ":" + p.left(p.size() - 1)) +
                           "=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                           "width=\"100\" height=\"100\"><" + p + "rect width=\"10\" height=\"10\" fill=\"#0000ff\"/><" +
                           p + "image x=\"20\" y=\"20\" width=\"60\" height=\"60\" xlink:href=\"" + c.href + "\"/></" + p +
                           "svg>";
    const PictureDecoder::Answer answer = decoder.decode(svg, QSize(), 1920, decoderprotocol::kForEngine, 1.0);
    // A copy of its drawing, or a box: never a picture of a local file.
    const QImage drawing = answer.svg ? svgdrawing::Unwrapped(answer.bytes) : QImage::fromData(answer.bytes);
    if (p.isEmpty()) {
      ASSERT_FALSE(drawing.isNull()) << "no drawing made";
      EXPECT_EQ(drawing.pixel(5, 5), qRgb(0, 0, 255)) << "the SVG's own shapes are drawn";
    }
    if (c.drawn)
      EXPECT_GT(RedPixels(drawing), 50 * 50);
    else
      EXPECT_EQ(RedPixels(drawing), 0);
  }
  QDir::setCurrent(before);
}

}  // namespace
