// Hostile SVGs for the renderer (entities that expand a billion times, a
// <use> fan-out of millions of shapes, a blur over a huge filter region, a
// deep nesting of groups): each ends in a copy or a box of its own size
// within the helpers' limits, this process stays small, and the next
// picture is drawn.

#include "PeakMeter.h"
#include "PictureDecoder.h"
#include "QtTestApp.h"
#include "SvgDrawing.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

QByteArray Laughs() {
  QByteArray svg = "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n<!ENTITY a0 \"lol lol lol lol lol lol lol lol\">\n";
  for (int i = 1; i < 10; ++i) {
    svg += "<!ENTITY a" + QByteArray::number(i) + " \"";
    for (int k = 0; k < 10; ++k) svg += "&a" + QByteArray::number(i - 1) + ";";
    svg += "\">\n";
  }
  return svg + "]>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\"><text y=\"50\">&a9;</text></svg>";
}

QByteArray UseFanOut() {
  // Each level uses the one before ten times: 10^9 shapes.
  QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                   "width=\"200\" height=\"100\"><defs><rect id=\"l0\" width=\"1\" height=\"1\"/>";
  for (int i = 1; i < 10; ++i) {
    svg += "<g id=\"l" + QByteArray::number(i) + "\">";
    for (int k = 0; k < 10; ++k) svg += "<use xlink:href=\"#l" + QByteArray::number(i - 1) + "\"/>";
    svg += "</g>";
  }
  return svg + "</defs><use xlink:href=\"#l9\"/></svg>";
}

QByteArray HugeBlur() {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\"><filter id=\"f\" x=\"-100000\" "
         "y=\"-100000\" width=\"200000\" height=\"200000\" filterUnits=\"userSpaceOnUse\"><feGaussianBlur "
         "stdDeviation=\"5000\"/></filter><rect width=\"200\" height=\"100\" filter=\"url(#f)\"/></svg>";
}

QByteArray DeepGroups() {
  QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\">";
  for (int i = 0; i < 100000; ++i) svg += "<g opacity=\"0.99\">";
  svg += "<rect width=\"200\" height=\"100\"/>";
  for (int i = 0; i < 100000; ++i) svg += "</g>";
  return svg + "</svg>";
}

TEST(SvgBombsTest, EachEndsInACopyOrABoxAndTheNextPictureIsDrawn) {
  qttest::App();
  const QByteArray plain =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\"><rect width=\"20\" height=\"10\" "
      "fill=\"#00ff00\"/></svg>";
  struct Case {
    const char* what;
    QByteArray svg;
  } cases[] = {
      {"entities expanding a billion times", Laughs()},
      {"a fan-out of a billion uses", UseFanOut()},
      {"a blur over a filter region of 200000 x 200000", HugeBlur()},
      {"100000 groups with opacity nested", DeepGroups()},
  };
  PictureDecoder decoder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PeakMeter meter;
    const PictureDecoder::Answer answer = decoder.decode(c.svg, QSize(), 1920, decoderprotocol::kForEngine, 1.0);
    std::printf("[%s] %s\n", c.what, answer.bytes.isEmpty() ? "a box" : "a copy");
    EXPECT_EQ(answer.own, QSize(200, 100)) << "the box's size";
    if (!answer.bytes.isEmpty()) EXPECT_TRUE(answer.svg);
    EXPECT_LT(meter.addedMb(), 64) << "this process's peak";
    const QImage next = svgdrawing::Drawn(decoder, plain, 1.0);
    ASSERT_FALSE(next.isNull()) << "the next picture";
    EXPECT_EQ(next.pixel(10, 5), qRgb(0, 255, 0));
  }
}

}  // namespace
