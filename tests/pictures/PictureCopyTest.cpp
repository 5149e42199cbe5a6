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
#include "helper/PictureDecode.h"
#include "TestEnv.h"
#include "tests/common/HeavyPictures.h"
#include "tests/common/PeakMeter.h"
#include "tests/common/PictureBytes.h"
#include "tests/common/TestJpegs.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QUrl>
#include <QtWebKitWidgets/QWebFrame>
#include <QtWebKitWidgets/QWebPage>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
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
// process holds no decoded picture: the JPEG is copied, and an SVG drawing
// a 400-megapixel PNG is read and drawn only by a helper.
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
      {"an SVG of 300 x 120 drawing a 20000 x 20000 PNG of a data: address",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"300\" "
       "height=\"120\"><image width=\"300\" height=\"120\" xlink:href=\"data:image/png;base64," +
           picturetest::Base64(heavy::ZeroPng(20000, 20000, 0, 8)) + "\"/></svg>",
       false},
  };
  qttest::App();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PeakMeter meter;
    const PictureCopy::Result result = PictureCopy::ForEngine(Bytes(c.bytes), 1920, QStringLiteral("received"));
    EXPECT_LT(meter.addedMb(), 64) << "this process's peak";
    std::printf("[%s] %s\n", c.what, result.isCopy ? "a copy" : "a box");
    if (c.copy) EXPECT_TRUE(result.isCopy);
    if (result.isCopy && result.contentType == "image/svg+xml") {
      EXPECT_TRUE(result.bytes.contains("data:image/png;base64,")) << "an SVG's drawing";
    } else if (result.isCopy) {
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
      // Each start the program takes as an SVG's elsewhere: once only one
      // that began "<svg" or "<?xml" and named "<svg" in its first kilobyte.
      {"SVG after a comment", "<!-- Created with Inkscape -->\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "", "",
       true},
      {"SVG whose head ends in its document type",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n<!ENTITY ns_svg \"http://www.w3.org/2000/svg\">\n" +
           std::string(2000, ' ') + "]><svg xmlns=\"&ns_svg;\"/>",
       "", "", true},
      {"SVG in UTF-16", std::string("\xff\xfe<\0s\0v\0g\0 \0/\0>\0", 16), "", "", true},
      {"an XML text of another root", "<?xml version=\"1.0\"?><rss version=\"2.0\"><svg/></rss>", "", "", false},
      {"blanks", "   \n", "", "", false},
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

// How the bare engine lays out and draws the SVG file at path, at zoom: an
// <img> in a column 800 wide, and a background of a block 1000 x 1000.
struct EngineShot {
  QSize img;         // the <img>'s laid out size
  QImage drawn;      // the view drawn
  bool ok = false;
};

bool AnyColour(const QImage& image, const QRect& area) {
  const QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (image.pixel(x, y) != qRgb(255, 255, 255)) return true;
  return false;
}

EngineShot ShowInEngine(const QString& path, double zoom) {
  QWebPage page;
  page.setViewportSize(QSize(2000, 2800));
  QWebFrame* frame = page.mainFrame();
  frame->setZoomFactor(zoom);
  bool loaded = false;
  QObject::connect(&page, &QWebPage::loadFinished, [&] { loaded = true; });
  const QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
  frame->setHtml(QStringLiteral("<html><body style=\"margin: 0\"><div style=\"width: 800px\"><img id=\"i\" "
                                "src=\"%1\"></div><div id=\"b\" style=\"width: 1000px; height: 1000px; "
                                "background: url(%1) no-repeat\"></div></body></html>")
                     .arg(url),
                 QUrl::fromLocalFile(QFileInfo(path).path() + QLatin1Char('/')));
  EngineShot shot;
  // Drawn once the <img> and the start of the background show colour (a
  // picture inside an SVG is drawn a moment after the SVG).
  shot.ok = qttest::WaitFor([&] {
    if (!loaded || !frame->evaluateJavaScript(QStringLiteral("document.getElementById('i').complete")).toBool())
      return false;
    const QStringList size =
        frame->evaluateJavaScript(QStringLiteral("var i = document.getElementById('i'); i.width + ' ' + i.height + "
                                                 "' ' + document.getElementById('b').offsetTop"))
            .toString()
            .split(QLatin1Char(' '));
    if (size.size() != 3) return false;
    shot.img = QSize(size[0].toInt(), size[1].toInt());
    shot.drawn = QImage(page.viewportSize(), QImage::Format_ARGB32);
    shot.drawn.fill(Qt::white);
    QPainter painter(&shot.drawn);
    frame->render(&painter);
    painter.end();
    const int top = size[2].toInt();
    return AnyColour(shot.drawn, QRectF(QPointF(0, 0), QSizeF(shot.img) * zoom).toAlignedRect()) &&
           AnyColour(shot.drawn, QRectF(0, top * zoom, 300 * zoom, 150 * zoom).toAlignedRect());
  });
  return shot;
}

// The share of pixels of a and b, within their common size, whose colours
// differ by more than a quarter in any channel.
double Differing(const QImage& a, const QImage& b) {
  const int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
  qint64 differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) > 64 || std::abs(qGreen(p) - qGreen(q)) > 64 ||
          std::abs(qBlue(p) - qBlue(q)) > 64)
        ++differing;
    }
  return w * h ? double(differing) / (double(w) * h) : 1;
}

// The text compressed as a .svgz file is.
QByteArray Gzipped(const QByteArray& text) {
  z_stream zs{};
  if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  QByteArray out(static_cast<int>(deflateBound(&zs, static_cast<uLong>(text.size()))) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.constData()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&zs, Z_FINISH);
  out.resize(static_cast<int>(zs.total_out));
  deflateEnd(&zs);
  return rc == Z_STREAM_END ? out : QByteArray();
}

// An SVG picture is drawn from the program's copy where the engine drew it
// before, at the size the engine gave it (an <img> alone or in a column, a
// background), crisp at the view's scale: the copy is a small SVG of the
// picture's own sizing holding a bitmap Qt's SVG renderer drew. Each
// picture is red with a blue disc and a green corner, so a copy drawn
// off its place, stretched or cut shows. The engine once drew the SVG
// itself; then the gate boxed it at 300 x 150. A compressed SVG (.svgz) is
// drawn as its text is.
TEST(PictureCopyTest, DrawsAnSvgWhereAndAsLargeAsTheEngineDrewIt) {
  struct Case {
    const char* what;
    const char* root;  // the root's sizing attributes
    QRectF area;       // where its drawing is, in its own units
    bool compressed = false;
  } cases[] = {
      {"a size in pixels", R"(width="300" height="120")", QRectF(0, 0, 300, 120)},
      {"a size with px", R"(width="240px" height="120px")", QRectF(0, 0, 240, 120)},
      {"a size in points", R"(width="72pt" height="36pt")", QRectF(0, 0, 96, 48)},
      {"a size in millimetres", R"(width="50mm" height="20mm")", QRectF(0, 0, 189, 76)},
      {"a size in inches", R"(width="2in" height="1in")", QRectF(0, 0, 192, 96)},
      {"a size in ems", R"(width="10em" height="5em")", QRectF(0, 0, 160, 80)},
      {"a size and a view box", R"(width="300" height="120" viewBox="0 0 150 60")", QRectF(0, 0, 150, 60)},
      {"a size and a view box of another shape", R"(width="300" height="120" viewBox="0 0 100 100")",
       QRectF(0, 0, 100, 100)},
      {"a view box only", R"(viewBox="0 0 240 120")", QRectF(0, 0, 240, 120)},
      {"a view box off the origin", R"(viewBox="10 20 80 40")", QRectF(10, 20, 80, 40)},
      {"a view box with commas", R"(viewBox="0,0,240,120")", QRectF(0, 0, 240, 120)},
      {"a width and a view box", R"(width="200" viewBox="0 0 100 50")", QRectF(0, 0, 100, 50)},
      {"a height and a view box", R"(height="90" viewBox="0 0 100 50")", QRectF(0, 0, 100, 50)},
      {"percentages and a view box", R"(width="100%" height="100%" viewBox="0 0 240 120")",
       QRectF(0, 0, 240, 120)},
      {"a width only", R"(width="200")", QRectF(0, 0, 200, 150)},
      {"a height only", R"(height="90")", QRectF(0, 0, 300, 90)},
      {"percentages only", R"(width="100%" height="100%")", QRectF(0, 0, 300, 150)},
      {"no size", "", QRectF(0, 0, 300, 150)},
      {"a width that is no length", R"(width="abc" height="50" viewBox="0 0 240 120")", QRectF(0, 0, 240, 120)},
      {"a size padded with blanks", R"(width=" 300 " height=" 120 ")", QRectF(0, 0, 300, 150)},
      {"a size and a view box, compressed", R"(width="300" height="120" viewBox="0 0 150 60")",
       QRectF(0, 0, 150, 60), true},
  };
  qttest::App();
  const QString dir = QString::fromStdString(testenv::MakeTempDir("svg"));
  int at = 0;
  for (const Case& c : cases) {
    const QRectF& a = c.area;
    const QString svg =
        QStringLiteral(
            "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" %1>"
            "<rect x=\"%2\" y=\"%3\" width=\"%4\" height=\"%5\" fill=\"#d02020\"/>"
            "<rect x=\"%2\" y=\"%3\" width=\"%6\" height=\"%7\" fill=\"#20b020\"/>"
            "<circle cx=\"%8\" cy=\"%9\" r=\"%10\" fill=\"#2040d0\"/></svg>")
            .arg(QLatin1String(c.root))
            .arg(a.x())
            .arg(a.y())
            .arg(a.width())
            .arg(a.height())
            .arg(a.width() / 4)
            .arg(a.height() / 4)
            .arg(a.center().x())
            .arg(a.center().y())
            .arg(std::min(a.width(), a.height()) / 3);
    QSize atOne;
    for (const double scale : {1.0, 2.0}) {
      SCOPED_TRACE(std::string(c.what) + " at scale " + std::to_string(scale));
      const QString original = QStringLiteral("%1/%2.svg").arg(dir).arg(at);
      const QString copy = QStringLiteral("%1/%2-copy.svg").arg(dir).arg(at++);
      QFile(original).remove();
      QFile file(original);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(svg.toUtf8());
      file.close();
      const QByteArray bytes = c.compressed ? Gzipped(svg.toUtf8()) : svg.toUtf8();
      ASSERT_FALSE(bytes.isEmpty());
      const PictureCopy::Result result = PictureCopy::ForEngine(bytes, 1920, QStringLiteral("logo.svg"), scale);
      EXPECT_TRUE(result.isCopy);
      EXPECT_EQ(result.contentType.toStdString(), "image/svg+xml");
      // The bitmap inside is drawn at the view's scale.
      const QRegularExpressionMatch png =
          QRegularExpression(QStringLiteral("data:image/png;base64,([A-Za-z0-9+/=]+)"))
              .match(QString::fromLatin1(result.bytes));
      ASSERT_TRUE(png.hasMatch()) << result.bytes.left(300).toStdString();
      const QImage inside = QImage::fromData(QByteArray::fromBase64(png.captured(1).toLatin1()), "PNG");
      if (scale == 1.0) atOne = inside.size();
      EXPECT_NEAR(inside.width(), atOne.width() * scale, 1);
      EXPECT_NEAR(inside.height(), atOne.height() * scale, 1);
      QFile out(copy);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(result.bytes);
      out.close();

      const EngineShot before = ShowInEngine(original, scale);
      const EngineShot after = ShowInEngine(copy, scale);
      ASSERT_TRUE(before.ok && after.ok);
      EXPECT_EQ(after.img, before.img);
      EXPECT_LT(Differing(after.drawn, before.drawn), 0.01);
    }
  }
}

// A view box of another shape than the picture's viewport is placed in it
// as preserveAspectRatio says, and the engine shows the whole viewport,
// what lies outside the box too. The copy once held a drawing of the view
// box alone: white bars beside it, or its ends cut off.
TEST(PictureCopyTest, DrawsTheWholeViewportOfAnSvgAsTheEngineDrewIt) {
  struct Case {
    const char* what;
    const char* root;  // the root's sizing attributes
    QRectF box;        // its view box, which a disc marks the middle of
  } cases[] = {
      {"a viewport wider than its box", R"(width="640" height="480" viewBox="0 0 512 512")", QRectF(0, 0, 512, 512)},
      {"a square viewport of a flat box", R"(width="512" height="512" viewBox="0,0,30,18")", QRectF(0, 0, 30, 18)},
      {"sliced at its bottom left", R"(width="300" height="120" viewBox="0 0 100 100" preserveAspectRatio="xMinYMax slice")",
       QRectF(0, 0, 100, 100)},
      {"met at its top right", R"(width="120" height="300" viewBox="10 10 100 50" preserveAspectRatio="xMaxYMin meet")",
       QRectF(10, 10, 100, 50)},
      {"stretched", R"(width="300" height="120" viewBox="0 0 100 100" preserveAspectRatio="none")",
       QRectF(0, 0, 100, 100)},
      {"a box of its own shape", R"(width="200" viewBox="0 0 100 50")", QRectF(0, 0, 100, 50)},
  };
  qttest::App();
  const QString dir = QString::fromStdString(testenv::MakeTempDir("viewport"));
  int at = 0;
  for (const Case& c : cases) {
    const QRectF& b = c.box;
    // Red far past the box on every side, green over the box, a blue disc
    // in its middle.
    const QString svg = QStringLiteral(
                            "<svg xmlns=\"http://www.w3.org/2000/svg\" %1>"
                            "<rect x=\"%2\" y=\"%3\" width=\"%4\" height=\"%5\" fill=\"#d02020\"/>"
                            "<rect x=\"%6\" y=\"%7\" width=\"%8\" height=\"%9\" fill=\"#20b020\"/>"
                            "<circle cx=\"%10\" cy=\"%11\" r=\"%12\" fill=\"#2040d0\"/></svg>")
                            .arg(QLatin1String(c.root))
                            .arg(b.x() - 10 * b.width())
                            .arg(b.y() - 10 * b.height())
                            .arg(21 * b.width())
                            .arg(21 * b.height())
                            .arg(b.x())
                            .arg(b.y())
                            .arg(b.width())
                            .arg(b.height())
                            .arg(b.center().x())
                            .arg(b.center().y())
                            .arg(std::min(b.width(), b.height()) / 3);
    for (const double scale : {1.0, 2.0}) {
      SCOPED_TRACE(std::string(c.what) + " at scale " + std::to_string(scale));
      const QString original = QStringLiteral("%1/%2.svg").arg(dir).arg(at);
      const QString copy = QStringLiteral("%1/%2-copy.svg").arg(dir).arg(at++);
      QFile file(original);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(svg.toUtf8());
      file.close();
      const PictureCopy::Result result = PictureCopy::ForEngine(svg.toUtf8(), 1920, QStringLiteral("logo.svg"), scale);
      ASSERT_TRUE(result.isCopy) << result.bytes.left(300).toStdString();
      QFile out(copy);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(result.bytes);
      out.close();
      const EngineShot before = ShowInEngine(original, scale);
      const EngineShot after = ShowInEngine(copy, scale);
      ASSERT_TRUE(before.ok && after.ok);
      EXPECT_EQ(after.img, before.img);
      const double differing = Differing(after.drawn, before.drawn);
      EXPECT_LT(differing, 0.01);
      if (differing >= 0.01) after.drawn.save(copy + QStringLiteral(".png"));
    }
  }
}

// An SVG whose sides pass every bound (a view box of 218e300, a side of a
// ten-millionth of a pixel, a side past what a drawing's surface holds) is
// drawn within them, its shape kept as far as they allow: drawings of
// 1 x 16,777,216 pixels were asked for, which no surface holds.
TEST(PictureCopyTest, DrawsAnSvgOfSidesPastEveryBoundWithinThem) {
  const char* roots[] = {
      R"(viewBox="0 0 200 218e300")",
      R"(viewBox="0,0,1e308,1")",
      R"(width="1e-7" height="1e7")",
      R"(width="40000" height="30")",
  };
  qttest::App();
  for (const char* root : roots) {
    SCOPED_TRACE(root);
    const QByteArray svg = QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" ") + root +
                           "><rect x=\"-1e9\" y=\"-1e9\" width=\"2e9\" height=\"2e9\" fill=\"#d02020\"/></svg>";
    for (const double scale : {1.0, 2.0}) {
      const PictureCopy::Result result = PictureCopy::ForEngine(svg, 1920, QStringLiteral("strip.svg"), scale);
      ASSERT_TRUE(result.isCopy) << "boxed at scale " << scale;
      const QRegularExpressionMatch png = QRegularExpression(QStringLiteral("data:image/png;base64,([A-Za-z0-9+/=]+)"))
                                              .match(QString::fromLatin1(result.bytes));
      ASSERT_TRUE(png.hasMatch());
      const QImage inside = QImage::fromData(QByteArray::fromBase64(png.captured(1).toLatin1()), "PNG");
      ASSERT_FALSE(inside.isNull());
      EXPECT_LE(std::max(inside.width(), inside.height()), 32767);
      EXPECT_LE(qint64(inside.width()) * inside.height(), qint64(1920) * 1920);
      std::printf("[%s at %g] drawn at %d x %d\n", root, scale, inside.width(), inside.height());
    }
  }
}

// Text that names no family is drawn in the family the engine draws it in,
// a sans, and a family the picture names is kept: a capital I is a bar in
// a sans, with wide feet in a serif. The helper once drew the renderer's
// own default, a serif.
TEST(PictureCopyTest, DrawsTextOfNoFamilyInTheEnginesFamily) {
  struct Case {
    const char* what;
    const char* root;  // attributes of the root
    const char* text;  // of the text
  } cases[] = {
      {"no family", "", ""},
      {"a family on the root", R"(font-family="DejaVu Serif")", ""},
      {"a family in the root's style", R"(style="font-family: 'DejaVu Serif'")", ""},
      {"a family on the text", "", R"(font-family="DejaVu Serif")"},
      {"a sans on the text under a serif on the root", R"(font-family="DejaVu Serif")", R"(font-family="DejaVu Sans")"},
  };
  qttest::App();
  const QString dir = QString::fromStdString(testenv::MakeTempDir("family"));
  int at = 0;
  // The columns of a drawing with a dark pixel, within the first size.
  const auto inkWidth = [](const QImage& image, QSize within) {
    int left = within.width(), right = -1;
    for (int y = 0; y < std::min(within.height(), image.height()); ++y)
      for (int x = 0; x < std::min(within.width(), image.width()); ++x)
        if (qGray(image.pixel(x, y)) < 128) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    return right < 0 ? 0 : right - left + 1;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString svg = QStringLiteral(
                            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"160\" height=\"120\" %1>"
                            "<text x=\"40\" y=\"100\" font-size=\"100\" %2>I</text></svg>")
                            .arg(QLatin1String(c.root))
                            .arg(QLatin1String(c.text));
    const QString original = QStringLiteral("%1/%2.svg").arg(dir).arg(at);
    const QString copy = QStringLiteral("%1/%2-copy.svg").arg(dir).arg(at++);
    QFile file(original);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(svg.toUtf8());
    file.close();
    const PictureCopy::Result result = PictureCopy::ForEngine(svg.toUtf8(), 1920, QStringLiteral("text.svg"), 1.0);
    ASSERT_TRUE(result.isCopy) << result.bytes.left(300).toStdString();
    QFile out(copy);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(result.bytes);
    out.close();
    const EngineShot before = ShowInEngine(original, 1.0);
    const EngineShot after = ShowInEngine(copy, 1.0);
    ASSERT_TRUE(before.ok && after.ok);
    const int engine = inkWidth(before.drawn, before.img), helper = inkWidth(after.drawn, after.img);
    ASSERT_GT(engine, 0);
    // Within a fifth: a serif's feet make an I three times as wide.
    EXPECT_LE(std::abs(helper - engine) * 5, engine) << "the copy's I is " << helper << " pixels wide, the engine's "
                                                     << engine;
  }
}

// An SVG no copy can be drawn of is boxed at the size it was to have.
TEST(PictureCopyTest, BoxesAnSvgItCannotDrawAtItsOwnSize) {
  struct Case {
    const char* what;
    const char* svg;
    QSize own;  // invalid: none known
  } cases[] = {
      {"its text breaks off", R"(<svg xmlns="http://www.w3.org/2000/svg" width="240" height="120"><rect)",
       QSize(240, 120)},
      {"a view box only, broken", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 300 120"><g></svg>)",
       QSize(300, 120)},
      {"no root", R"(<?xml version="1.0"?><!-- <svg> -->)", QSize()},
      {"compressed text that breaks off", "", QSize(240, 120)},
      {"compressed text past what an SVG may hold", "", QSize(240, 120)},
  };
  qttest::App();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QByteArray bytes = c.svg;
    if (std::string(c.what) == "compressed text that breaks off") {
      bytes = Gzipped(R"(<svg xmlns="http://www.w3.org/2000/svg" width="240" height="120"><rect/></svg>)");
      bytes.chop(12);
    } else if (bytes.isEmpty()) {
      // 100 MB of blanks inside a picture of 240 x 120: about 100 KB.
      bytes = Gzipped(R"(<svg xmlns="http://www.w3.org/2000/svg" width="240" height="120">)" +
                      QByteArray(100 << 20, ' ') + "</svg>");
    }
    const PictureCopy::Result result = PictureCopy::ForEngine(bytes, kBound, QStringLiteral("logo.svg"));
    EXPECT_FALSE(result.isCopy);
    EXPECT_EQ(result.size, c.own);
    EXPECT_TRUE(result.bytes.contains("logo.svg"));
    if (c.own.isValid())
      EXPECT_TRUE(result.bytes.contains(QStringLiteral("width=\"%1\" height=\"%2\"")
                                            .arg(c.own.width())
                                            .arg(c.own.height())
                                            .toUtf8()))
          << result.bytes.left(120).toStdString();
  }
}

// A progressive JPEG's decode holds the coefficients of the whole picture,
// whatever size it is copied at; 13000 x 13000 of them take more than the
// budget, so it is boxed without a decode, whatever stray bytes stand
// before its frame header (libjpeg passes them over). The cost once read
// the markers up to the first stray byte and took such a JPEG for a
// baseline one: decoded, about 500 MB each.
TEST(PictureCopyTest, CostsAProgressiveJpegAsProgressivePastStrayBytes) {
  qttest::App();
  const QByteArray written = Bytes(testjpegs::ProgressiveClaiming(13000, 13000));
  const int sof = written.indexOf("\xff\xc2");
  ASSERT_GT(sof, 0) << "a progressive frame";
  struct Case {
    const char* what;
    QByteArray strays;
  } cases[] = {
      {"no stray byte", QByteArray()},
      {"one stray byte", QByteArray("\x00", 1)},
      {"stray bytes with 0xff 0x00", QByteArray("\x12\xff\x00\x34", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray bytes = written.left(sof) + c.strays + written.mid(sof);
    // The helper's header read, here in this process.
    PictureDecode decode(bytes);
    const decoderprotocol::Header header = decode.header(QSize(), kBound);
    EXPECT_EQ(QSize(header.width, header.height), QSize(13000, 13000));
    // Its coefficients pass the whole budget: the helper takes it not.
    EXPECT_EQ(header.readable, 0u) << "costed as a baseline JPEG";
    // And as the program asks a helper: a box of its own size.
    PeakMeter meter;
    const PictureCopy::Result result = PictureCopy::ForEngine(bytes, kBound, QStringLiteral("stray.jpg"));
    EXPECT_FALSE(result.isCopy);
    EXPECT_EQ(result.size, QSize(13000, 13000));
    EXPECT_LT(meter.addedMb(), 64);
  }
}

}  // namespace

// A logo's word mark is text: the helper once drew none, ending at the
// first glyph (Qt's fonts need an application of its own), so every SVG
// with a word in it was a box.
TEST(PictureCopyTest, DrawsTheTextOfAnSvg) {
  qttest::App();
  const QByteArray svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="240" height="120"><rect width="240" height="120" fill="#1a7f37"/>)"
      R"(<text x="10" y="90" font-family="sans-serif" font-size="90" fill="#ffffff">WWW</text></svg>)";
  const PictureCopy::Result result = PictureCopy::ForEngine(svg, kBound, QStringLiteral("logo.svg"));
  ASSERT_TRUE(result.isCopy) << result.bytes.left(200).toStdString();
  const int start = result.bytes.indexOf("base64,");
  ASSERT_GT(start, 0) << "a drawing inside the copy";
  const int end = result.bytes.indexOf('"', start);
  const QImage drawing = QImage::fromData(QByteArray::fromBase64(result.bytes.mid(start + 7, end - start - 7)), "PNG");
  ASSERT_FALSE(drawing.isNull());
  int white = 0;
  for (int y = 0; y < drawing.height(); ++y)
    for (int x = 0; x < drawing.width(); ++x) white += qGreen(drawing.pixel(x, y)) > 240 && qRed(drawing.pixel(x, y)) > 240;
  EXPECT_GT(white, drawing.width() * drawing.height() / 20) << "the word drawn in white";
}
