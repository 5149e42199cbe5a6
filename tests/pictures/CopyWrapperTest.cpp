// The SVG that stands in for a received SVG: the helper's writing of it is
// read back by the program, which takes that exact form only (a helper a
// hostile picture took over may answer anything).

#include "CopyWrapper.h"
#include "PictureDecoder.h"
#include "QtTestApp.h"
#include "helper/SvgPicture.h"
#include "tests/common/HeavyPictures.h"
#include "tests/common/TestJpegs.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <string>

namespace {

// Bytes copies by explicit length, so the NUL bytes inside a PNG are kept and do not end the copy
// at the first zero; the cast to int limits it to strings below INT_MAX bytes.
QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), static_cast<int>(s.size())); }

// Write's exact prefix is pinned first, then DrawingOf is run on that wrapper and on variants of
// it: only the form Write produces gives back the embedded PNG, and every variant gives an empty
// result.
TEST(CopyWrapperTest, TheProgramTakesItsOwnWrapperOnly) {
  // These PNG bytes are what DrawingOf must return unchanged, byte for byte, from any wrapper it
  // takes.
  const QByteArray png = Bytes(heavy::ZeroPng(40, 20, 2, 8));
  // As the prefix check below shows, the four strings become the root's width, height, viewBox and
  // preserveAspectRatio, and the rectangle's 0 0 96 48 become the image's x, y, width and height.
  const copywrapper::Sizing sizing{"72pt", "36pt", "0 0 96 48", "xMidYMid meet", QRectF(0, 0, 96, 48)};
  const QByteArray wrapper = copywrapper::Write(sizing, png);
  // The expected text stops just before the base64 payload, so the check does not depend on how
  // the PNG encodes; on failure the first 300 bytes are printed.
  EXPECT_TRUE(wrapper.startsWith("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                                 "width=\"72pt\" height=\"36pt\" viewBox=\"0 0 96 48\" preserveAspectRatio=\"xMidYMid "
                                 "meet\"><image x=\"0\" y=\"0\" width=\"96\" height=\"48\" preserveAspectRatio=\"none\" "
                                 "xlink:href=\"data:image/png;base64,"))
      << wrapper.left(300).toStdString();
  // with returns a copy of the wrapper in which every occurrence of from is replaced, because
  // QByteArray::replace replaces them all; each text replaced here occurs once in the written
  // wrapper.
  const auto with = [&](const char* from, const char* to) {
    QByteArray changed = wrapper;
    return changed.replace(from, to);
  };
  // Each case pairs an SVG with whether DrawingOf must take it; the "no sizing at all" case shows
  // that a wrapper written from empty sizing strings is still taken.
  struct Case {
    const char* what;
    QByteArray svg;
    bool taken;
  } cases[] = {
      {"as written", wrapper, true},
      {"no sizing at all", copywrapper::Write({QByteArray(), QByteArray(), QByteArray(), QByteArray(), QRectF(0, 0, 300, 150)}, png), true},
      {"a script after the drawing", with("</svg>", "<script>alert(1)</script></svg>"), false},
      {"a blank at the end", wrapper + " ", false},
      {"an address in place of the drawing", with("data:image/png;base64,", "file:///etc/passwd#"), false},
      {"an attribute of another form", with("width=\"72pt\"", "width=\"72pt\" onload=\"x\""), false},
      {"a length of another form", with("72pt", "url(a)"), false},
      {"a length not as it is written: leading zeros", with("72pt", "072pt"), false},
      {"an aspect not as it is written: a tab", with("xMidYMid meet", "xMidYMid\tmeet"), false},
      {"a JPEG inside", copywrapper::Write(sizing, Bytes(testjpegs::Gradient(40, 20, 1))), false},
      {"base64 broken", with("base64,", "base64,@@"), false},
      {"cut short", wrapper.left(wrapper.size() - 3), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray drawing = copywrapper::DrawingOf(c.svg);
    // An empty result is DrawingOf's only sign of refusal, so taking is judged by emptiness alone.
    EXPECT_EQ(!drawing.isEmpty(), c.taken);
    // When taken, the drawing must be the original PNG itself, not merely some decodable picture.
    if (c.taken) EXPECT_EQ(drawing, png);
  }
}

// The root's attributes the wrapper carries are read (SvgPicture, with the
// reader the program reads an SVG with) and written (CopyWrapper::Write) by
// one grammar and read back (DrawingOf) by the same: a helper once copied
// an aspect with a tab in it, or a width of 200 leading zeros, as it stood,
// the program refused its own wrapper, boxed the logo and ended the helper.
// Each root is drawn, not boxed, its sizing carried as the engine reads it.
TEST(CopyWrapperTest, EveryRootSizingIsCarriedInOneFormAndDrawn) {
  qttest::App();
  // zeros is put in front of numbers such as 200 or 57, and longNumber is 200 written with 300
  // decimals; each case expects them carried as plain 200 or 57.
  const QByteArray zeros(200, '0');
  const QByteArray longNumber = "200." + QByteArray(300, '0');
  struct Case {
    const char* what;
    QByteArray attributes;  // the root's
    // Each expected string starts with a space, because it is cut from just after the xlink
    // namespace's closing quote.
    const char* carried;    // the wrapper's root attributes, as written
  } cases[] = {
      {"an aspect with a tab", R"(width="200" height="57" preserveAspectRatio="xMidYMid&#9;meet")",
       R"( width="200" height="57" preserveAspectRatio="xMidYMid meet")"},
      {"an aspect with a line feed", R"(width="200" height="57" preserveAspectRatio="xMidYMid&#10;slice")",
       R"( width="200" height="57" preserveAspectRatio="xMidYMid slice")"},
      {"an aspect with a carriage return and a line feed",
       "width=\"200\" height=\"57\" preserveAspectRatio=\"xMinYMax&#13;&#10;meet\"",
       R"( width="200" height="57" preserveAspectRatio="xMinYMax meet")"},
      {"an aspect with a tab as written", "width=\"200\" height=\"57\" preserveAspectRatio=\"xMidYMid\tmeet\"",
       R"( width="200" height="57" preserveAspectRatio="xMidYMid meet")"},
      {"an aspect with blanks around and between",
       "width=\"200\" height=\"57\" preserveAspectRatio=\" \n none \t  meet \"",
       R"( width="200" height="57" preserveAspectRatio="none meet")"},
      {"an aspect with an em space: no blank of SVG's, no aspect the engine reads",
       R"(width="200" height="57" preserveAspectRatio="xMidYMid&#x2003;meet")", R"( width="200" height="57")"},
      {"an aspect with a no-break space: the same",
       R"(width="200" height="57" preserveAspectRatio="xMidYMid&#160;meet")", R"( width="200" height="57")"},
      {"a width of 200 leading zeros", "width=\"" + zeros + "200\" height=\"57\"", R"( width="200" height="57")"},
      {"a height of 200 leading zeros in points", "width=\"200\" height=\"" + zeros + "57pt\"",
       R"( width="200" height="57pt")"},
      {"a width of 300 decimals", "width=\"" + longNumber + "\" height=\"57\"", R"( width="200" height="57")"},
      {"a view box of long numbers and blanks of every kind",
       "viewBox=\"&#9;" + zeros + "0,\n0 \t , " + longNumber + "\r\n57 \"",
       R"( viewBox="0 0 200 57")"},
      {"a width with a tab after it: no length the engine reads", R"(width="200&#9;" height="57")",
       R"( height="57")"},
      {"lengths of every unit", R"(width="1.5in" height="2e1mm")", R"( width="1.5in" height="20mm")"},
      {"in single quotes, blanks around the equals", "width = '200' height\n=\t'57'",
       R"( width="200" height="57")"},
  };
  // A single decoder serves every case, so started() after the loop counts the helpers started
  // over all of them; any count other than 1 means a helper was ended and started again.
  PictureDecoder decoder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The root takes the case's attributes around a single 200 by 57 rectangle, so only the
    // attributes differ from case to case.
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" " + c.attributes +
                           "><rect width=\"200\" height=\"57\" fill=\"#d02020\"/></svg>";
    const SvgPicture picture(svg);
    ASSERT_TRUE(picture.isSvg());
    const QByteArray png = Bytes(heavy::ZeroPng(20, 6, 2, 8));
    // wrapping writes the root attributes as SvgPicture read them, around the small PNG above.
    const QByteArray wrapper = picture.wrapping(png);
    EXPECT_EQ(copywrapper::DrawingOf(wrapper), png) << wrapper.left(300).toStdString();
    // The slice runs from the end of the xlink namespace value (the 6 characters of xlink and its
    // quote) to the start of ><image. For the wrapper of the first test it would be ' width="72pt"
    // height="36pt" viewBox="0 0 96 48" preserveAspectRatio="xMidYMid meet"'.
    const int from = wrapper.indexOf("xlink\"") + 6, to = wrapper.indexOf("><image");
    EXPECT_EQ(wrapper.mid(from, to - from).toStdString(), c.carried);
    // The helper's drawing is taken: not boxed, the helper not ended.
    const PictureDecoder::Answer answer = decoder.decode(svg, QSize(), 1920, decoderprotocol::kForEngine);
    ASSERT_TRUE(answer.svg) << "boxed";
    // The decoder's answer must open with the same root the test's wrapping wrote; the comparison
    // stops at ><image because the embedded PNGs differ.
    EXPECT_EQ(answer.bytes.left(answer.bytes.indexOf("><image")), wrapper.left(wrapper.indexOf("><image")));
    // The drawing the decoder embedded must be a PNG that Qt can read.
    EXPECT_FALSE(QImage::fromData(copywrapper::DrawingOf(answer.bytes), "PNG").isNull());
  }
  EXPECT_EQ(decoder.started(), 1) << "a helper was ended";
}

// The wrapper the helper writes around its drawing of an SVG is the one the
// program takes, whatever form the root's attributes come in: each is
// written as the helper read it, and read back by the program.
TEST(CopyWrapperTest, TheProgramTakesEveryWrapperTheHelperWrites) {
  const std::string zeros(200, '0');
  const struct {
    const char* what;
    std::string attributes;
  } cases[] = {
      {"a size", R"(width="240" height="120")"},
      {"a size in points with a view box", R"(width="72pt" height="36pt" viewBox="0 0 96 48")"},
      {"a size of every unit", R"(width="2.5in" height="3em")"},
      {"numbers with exponents", R"(width="2.4e2px" height="1.2E+2")"},
      {"a percentage", R"(width="50%" viewBox="0 0 24 24")"},
      {"a view box only", R"(viewBox="0 0 240 120")"},
      {"a view box by commas and blanks", "viewBox=\" 0,0,\t240 , 120 \""},
      {"nothing", ""},
      {"a width that is no length", R"(width=" 300 " height="50")"},
      {"an aspect", R"(viewBox="0 0 24 24" preserveAspectRatio="xMaxYMin slice")"},
      {"an aspect of one word", R"(viewBox="0 0 24 24" preserveAspectRatio="none")"},
      {"an aspect with blanks around", R"(viewBox="0 0 24 24" preserveAspectRatio=" xMidYMid meet ")"},
      {"an aspect of words apart by spaces", R"(viewBox="0 0 24 24" preserveAspectRatio="xMidYMid   meet")"},
      {"an aspect with a tab as written", "viewBox=\"0 0 24 24\" preserveAspectRatio=\"xMidYMid\tmeet\""},
      {"an aspect with a line break as written", "viewBox=\"0 0 24 24\" preserveAspectRatio=\"xMidYMid\nmeet\""},
      {"an aspect with a tab", R"(viewBox="0 0 24 24" preserveAspectRatio="xMidYMid&#9;meet")"},
      {"an aspect with a line break", R"(viewBox="0 0 24 24" preserveAspectRatio="xMidYMid&#10;meet")"},
      {"an aspect with a carriage return", R"(viewBox="0 0 24 24" preserveAspectRatio="xMidYMid&#13;meet")"},
      {"an aspect with a tab and a line break",
       R"(viewBox="0 0 24 24" preserveAspectRatio="&#9;xMidYMid&#13;&#10;slice&#10;")"},
      {"a width of 200 leading zeros", "width=\"" + zeros + "24\" height=\"24\""},
      {"a height of 200 leading zeros in points", "width=\"24\" height=\"" + zeros + "18pt\""},
      {"a view box of 200 leading zeros", "viewBox=\"0 0 " + zeros + "24 24\""},
  };
  // Here the embedded PNG is the picture's own drawing, not a fixed one, and only the round trip
  // is checked: DrawingOf must return exactly the bytes that were wrapped.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SvgPicture picture(QByteArray::fromStdString("<svg xmlns=\"http://www.w3.org/2000/svg\" " + c.attributes +
                                                       "><rect x=\"2\" y=\"2\" width=\"8\" height=\"8\"/></svg>"));
    ASSERT_TRUE(picture.isSvg());
    const QImage drawing = picture.draw(picture.drawingSize(QSize(), 1, 1920));
    // A null image would leave nothing to wrap, so the case stops here.
    ASSERT_FALSE(drawing.isNull());
    QByteArray png;
    // The QBuffer writes the PNG encoding straight into png; if save fails, the case stops before
    // wrapping.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(drawing.save(&buffer, "PNG"));
    const QByteArray wrapper = picture.wrapping(png);
    const QByteArray read = copywrapper::DrawingOf(wrapper);
    // The message tells a refusal (empty read) from a wrapper read as some other drawing, and
    // prints the wrapper's root up to its image element.
    EXPECT_TRUE(read == png) << (read.isEmpty() ? "not taken: " : "another drawing: ")
                             << wrapper.left(wrapper.indexOf("<image")).toStdString();
  }
}

}  // namespace
