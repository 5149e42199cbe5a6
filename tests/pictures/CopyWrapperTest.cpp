// The SVG that stands in for a received SVG: the helper's writing of it is
// read back by the program, which takes that exact form only (a helper a
// hostile picture took over may answer anything).

#include "CopyWrapper.h"
#include "tests/common/HeavyPictures.h"
#include "tests/common/TestJpegs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), static_cast<int>(s.size())); }

TEST(CopyWrapperTest, TheProgramTakesItsOwnWrapperOnly) {
  const QByteArray png = Bytes(heavy::ZeroPng(40, 20, 2, 8));
  const copywrapper::Sizing sizing{"72pt", "36pt", "0 0 96 48", "xMidYMid meet", QRectF(0, 0, 96, 48)};
  const QByteArray wrapper = copywrapper::Write(sizing, png);
  EXPECT_TRUE(wrapper.startsWith("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                                 "width=\"72pt\" height=\"36pt\" viewBox=\"0 0 96 48\" preserveAspectRatio=\"xMidYMid "
                                 "meet\"><image x=\"0\" y=\"0\" width=\"96\" height=\"48\" preserveAspectRatio=\"none\" "
                                 "xlink:href=\"data:image/png;base64,"))
      << wrapper.left(300).toStdString();
  const auto with = [&](const char* from, const char* to) {
    QByteArray changed = wrapper;
    return changed.replace(from, to);
  };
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
      {"a JPEG inside", copywrapper::Write(sizing, Bytes(testjpegs::Gradient(40, 20, 1))), false},
      {"base64 broken", with("base64,", "base64,@@"), false},
      {"cut short", wrapper.left(wrapper.size() - 3), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray drawing = copywrapper::DrawingOf(c.svg);
    EXPECT_EQ(!drawing.isEmpty(), c.taken);
    if (c.taken) EXPECT_EQ(drawing, png);
  }
}

}  // namespace
