// The program's own reading of an SVG's root, which its helper reads the
// same way: the size the engine gives the picture, read from the root's
// start tag only, within a bound, past whatever XML allows before it; a
// size the text makes huge is held to a bound; anything that is no root
// of an SVG is none. The helper's word once set an SVG's size.

#include "SvgRoot.h"
#include "PictureCopy.h"
#include "core/SvgText.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

namespace {

// Compresses text into one gzip stream in memory, as a compressed SVG file holds it; on a failed
// start it returns an empty array. A window of 15 + 16 asks zlib for a gzip header and trailer
// instead of its own zlib wrapper, and 9 is the memory level.
QByteArray Gzipped(const QByteArray& text) {
  z_stream zs{};
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  // deflateBound gives the most bytes the whole input can compress to, and 32 more are added on
  // top, so a single Z_FINISH call below has room to end the stream. Its return value is never
  // checked.
  QByteArray out(static_cast<int>(deflateBound(&zs, static_cast<uLong>(text.size()))) + 32, '\0');
  // zlib's next_in is not const, hence the cast; deflate only reads the input.
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.constData()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  // The buffer was sized for the worst case; total_out is what deflate actually wrote.
  out.resize(static_cast<int>(zs.total_out));
  // Frees zlib's state after the output has been trimmed.
  deflateEnd(&zs);
  return out;
}

// Each case gives the bytes of an SVG file and what SvgRoot must make of them. Lengths become
// pixels at 96 a inch: 72pt is 1in, or 96 pixels, and 3pc is 36pt, or 48 pixels. A side the text
// lacks follows from the view box's shape: a width of 200 over a box of 100 by 50 gives a height
// of 100. Without a view box, a missing side falls back to 300 wide or 150 high, so a width of 200
// alone gives 200 by 150.
TEST(SvgRootTest, ReadsTheSizeTheEngineGivesFromTheRootOnly) {
  // Closes the start tag and adds one child, so each case only writes how its root begins.
  const QByteArray tail = "><rect width=\"10\" height=\"10\"/></svg>";
  const QByteArray ns = "xmlns=\"http://www.w3.org/2000/svg\"";
  struct Case {
    const char* what;
    QByteArray bytes;
    QSize size;  // invalid: no SVG
    // The view box in the form sizing() keeps it: "0,0,100,50" is expected as "0 0 100 50".
    // nullptr expects none. A negative box is still kept here, but it gives no size, so the
    // default 300 by 150 stands.
    const char* viewBox;
  } cases[] = {
      {"pixels", "<svg " + ns + " width=\"240\" height=\"120\"" + tail, QSize(240, 120), nullptr},
      {"points and picas", "<svg width=\"72pt\" height=\"3pc\"" + tail, QSize(96, 48), nullptr},
      {"centimetres and inches", "<svg width=\"2.54cm\" height=\"0.5in\"" + tail, QSize(96, 48), nullptr},
      {"a width and a view box", "<svg width=\"200\" viewBox=\"0 0 100 50\"" + tail, QSize(200, 100), "0 0 100 50"},
      {"a height and a view box", "<svg height=\"90\" viewBox=\"0,0,100,50\"" + tail, QSize(180, 90), "0 0 100 50"},
      {"percentages and a view box", "<svg width=\"100%\" height=\"100%\" viewBox=\"0 0 240 120\"" + tail,
       QSize(240, 120), "0 0 240 120"},
      {"a width only", "<svg width=\"200\"" + tail, QSize(200, 150), nullptr},
      {"a height only", "<svg height=\"90\"" + tail, QSize(300, 90), nullptr},
      {"nothing", "<svg" + tail, QSize(300, 150), nullptr},
      {"blanks around a number", "<svg width=\" 300 \" height=\"120\"" + tail, QSize(300, 120), nullptr},
      {"a negative view box: none", "<svg viewBox=\"0 0 -10 10\"" + tail, QSize(300, 150), "0 0 -10 10"},
      {"huge: held to the bound", "<svg width=\"1e300\" height=\"1e30in\"" + tail,
       QSize(SvgRoot::kMostSide, SvgRoot::kMostSide), nullptr},
      {"past a double: no length", "<svg width=\"1e999\" height=\"50\"" + tail, QSize(300, 50), nullptr},
      {"a tall strip", "<svg width=\"1\" height=\"100000\"" + tail, QSize(1, 100000), nullptr},
      {"after a declaration, comments, a document type with its subset and a byte order mark",
       "\xef\xbb\xbf<?xml version=\"1.0\"?>\n<!-- <svg width=\"1\"> -->\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG "
       "1.1//EN\" \"x.dtd\" [\n<!ENTITY ns \"a>b\"> <!-- ] > --> ]>\n<?pi x?><svg:svg xmlns:svg=\"x\" "
       "width=\"240\" height=\"120\"" +
           tail,
       QSize(240, 120), nullptr},
      {"compressed", Gzipped("<svg width=\"240\" height=\"120\"" + tail), QSize(240, 120), nullptr},
      {"compressed, its root past the bound", Gzipped(QByteArray(SvgRoot::kMostHeadBytes, ' ') + "<svg" + tail),
       QSize(), nullptr},
      {"its root past the bound", "<!--" + QByteArray(SvgRoot::kMostHeadBytes, '-') + "--><svg" + tail, QSize(),
       nullptr},
      {"a start tag that breaks off", "<svg width=\"240\" height=\"120", QSize(), nullptr},
      {"an attribute twice", "<svg width=\"240\" width=\"120\"" + tail, QSize(), nullptr},
      {"attributes not apart", "<svg width=\"240\"height=\"120\"" + tail, QSize(), nullptr},
      {"a broken reference", "<svg width=\"240&#;\"" + tail, QSize(), nullptr},
      {"a reference to a character XML allows not", "<svg preserveAspectRatio=\"none&#12;meet\"" + tail, QSize(),
       nullptr},
      {"an entity of the document type: no value here", "<svg width=\"&w;\" height=\"120\"" + tail,
       QSize(300, 120), nullptr},
      {"another root", "<html><svg width=\"240\" height=\"120\"/></html>", QSize(), nullptr},
      {"text before the root", "x<svg" + tail, QSize(), nullptr},
      {"a PNG", QByteArray("\x89PNG\r\n\x1a\n", 8), QSize(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SvgRoot root(c.bytes);
    // A valid expected size stands for "this is an SVG root", so every invalid case checks only
    // that isSvg is false.
    EXPECT_EQ(root.isSvg(), c.size.isValid());
    // Size and view box mean something only for a root, so the other cases stop here.
    if (!c.size.isValid()) continue;
    EXPECT_EQ(root.size(), c.size);
    EXPECT_EQ(root.sizing().viewBox, c.viewBox ? QByteArray(c.viewBox) : QByteArray());
  }
}

// Writes ASCII text as UTF-16 behind a byte order mark: FE FF for big endian, FF FE for little.
// Each byte becomes two, with a zero high byte, so "<" is 00 3C big endian and 3C 00 little
// endian. Only ASCII input gives correct UTF-16 this way.
QByteArray Utf16(const QByteArray& ascii, bool bigEndian) {
  QByteArray out = bigEndian ? QByteArray("\xfe\xff") : QByteArray("\xff\xfe");
  for (const char c : ascii) out += bigEndian ? QByteArray(1, '\0') + c : QByteArray(1, c) + '\0';
  return out;
}

// Adobe Illustrator's header: the namespaces through entities of the
// document type.
const QByteArray kIllustrator =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<!-- Generator: Adobe Illustrator 16.0.0, SVG Export Plug-In . SVG Version: 6.00 Build 0)  -->\r\n"
    "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\" [\r\n"
    "\t<!ENTITY ns_extend \"http://ns.adobe.com/Extensibility/1.0/\">\r\n"
    "\t<!ENTITY ns_ai \"http://ns.adobe.com/AdobeIllustrator/10.0/\">\r\n"
    "\t<!ENTITY ns_svg \"http://www.w3.org/2000/svg\">\r\n"
    "\t<!ENTITY ns_xlink \"http://www.w3.org/1999/xlink\">\r\n]>\r\n"
    "<svg version=\"1.1\" id=\"Layer_1\" xmlns:x=\"&ns_extend;\" xmlns:i=\"&ns_ai;\"\r\n"
    "\t xmlns=\"&ns_svg;\" xmlns:xlink=\"&ns_xlink;\" x=\"0px\" y=\"0px\" width=\"200px\" height=\"57px\"\r\n"
    "\t viewBox=\"0 0 200 57\" enable-background=\"new 0 0 200 57\" xml:space=\"preserve\">\r\n<g/></svg>";

// The add and the export (SvgText) and the canvas and the helper (SvgRoot,
// PictureCopy's refusal) read an SVG's start alike. The canvas once had a
// reader of its own, which boxed an Illustrator file the add had taken
// ("not an SVG picture: no SVG namespace") and knew no UTF-16.
TEST(SvgRootTest, TheAddTheExportAndTheCanvasReadOneStart) {
  // A minimal root in the SVG namespace, 200 by 57, put behind a header or behind stray text by
  // the cases.
  const QByteArray logo = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"57\"><g/></svg>";
  struct Case {
    const char* what;
    QByteArray bytes;
    // SvgText's verdict on the start. The SvgRoot and PictureCopy checks below are each derived
    // from it.
    SvgText::Start start;
    // Checked only when SvgRoot takes the bytes for an SVG.
    QSize size;  // when an SVG
  } cases[] = {
      {"Illustrator", kIllustrator, SvgText::Start::Svg, QSize(200, 57)},
      {"Illustrator in UTF-16", Utf16(QByteArray(kIllustrator).replace("utf-8", "UTF-16"), false),
       SvgText::Start::Svg, QSize(200, 57)},
      {"Illustrator in UTF-16, big endian", Utf16(kIllustrator, true), SvgText::Start::Svg, QSize(200, 57)},
      {"Inkscape",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<!-- Created with Inkscape "
       "(http://www.inkscape.org/) -->\n\n<svg\n   width=\"200\"\n   height=\"57\"\n   viewBox=\"0 0 200 57\"\n"
       "   inkscape:version=\"1.2.2 (b0a8486541, 2022-12-01)\"\n"
       "   xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\"\n"
       "   xmlns:sodipodi=\"http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd\"\n"
       "   xmlns=\"http://www.w3.org/2000/svg\"\n   xmlns:svg=\"http://www.w3.org/2000/svg\">\n<g/></svg>",
       SvgText::Start::Svg, QSize(200, 57)},
      {"a byte order mark, instructions and comments",
       "\xef\xbb\xbf<?xml version=\"1.0\"?>\n<?xml-stylesheet href=\"a.css\"?><!-- a -->\n<?pi x?>" + logo,
       SvgText::Start::Svg, QSize(200, 57)},
      {"a size through an entity",
       "<!DOCTYPE svg [<!ENTITY w \"200\"><!ENTITY ns \"http://www.w3.org/2000/svg\">]>"
       "<svg xmlns=\"&ns;\" width=\"&w;\" height=\"57\"/>",
       SvgText::Start::Svg, QSize(200, 57)},
      {"a prefixed root", "<s:svg xmlns:s=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"57\"/>",
       SvgText::Start::Svg, QSize(200, 57)},
      {"no namespace", "<svg width=\"200\" height=\"57\"/>", SvgText::Start::NoNamespace, QSize(200, 57)},
      {"a namespace through an entity no one declares", "<svg xmlns=\"&ns_svg;\" width=\"200\" height=\"57\"/>",
       SvgText::Start::NoNamespace, QSize(200, 57)},
      {"an attribute twice", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" width=\"2\"/>",
       SvgText::Start::NotSvg, QSize()},
      {"text before the root", "logo " + logo, SvgText::Start::NotSvg, QSize()},
  };
  // The three readers must agree on every case, the UTF-16 ones included.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SvgText::Judge(c.bytes.constData(), static_cast<size_t>(c.bytes.size()), true), c.start);
    const SvgRoot root(c.bytes);
    // SvgRoot takes a root without the namespace as an SVG too; only NotSvg is rejected.
    EXPECT_EQ(root.isSvg(), c.start != SvgText::Start::NotSvg);
    // The namespace flag is set only when the root really is in the SVG namespace. An undeclared
    // entity for the namespace counts as no namespace.
    EXPECT_EQ(root.inSvgNamespace(), c.start == SvgText::Start::Svg);
    if (root.isSvg()) EXPECT_EQ(root.size(), c.size);
    QSize refused;
    // The size PictureCopy reports through refused is not checked by this test.
    const QString refusal = PictureCopy::Refusal(c.bytes, true, &refused);
    // PictureCopy gives a refusal text exactly for a root without the namespace. For NotSvg and
    // for Svg the refusal is expected to be empty.
    EXPECT_EQ(refusal.isEmpty(), c.start != SvgText::Start::NoNamespace) << refusal.toStdString();
  }
}

// A drawing's size keeps every bound however large or small the sides the
// text gives: a screenful of pixels, and the 32,767 pixels a side a
// drawing's surface holds, its shape kept as far as they allow. Strips of
// 1 x 16,777,216 pixels were asked for.
TEST(SvgRootTest, ADrawingKeepsWithinEveryBound) {
  // Opens a namespaced root; each case appends its attributes and closes it empty.
  const QByteArray ns = "<svg xmlns=\"http://www.w3.org/2000/svg\" ";
  struct Case {
    const char* what;
    QByteArray root;
    // A size the canvas asks for; an invalid QSize asks for none, so the drawing follows the
    // text's own sides.
    QSize scaled;
    double scale;
    // The side of a screenful: a drawing may hold at most its square in pixels. 0 sets no such
    // bound.
    int bound;
    QSize drawing;
  } cases[] = {
      {"a view box taller than any screen", ns + "viewBox=\"0 0 200 218e300\"/>", QSize(), 1, 1920, QSize(1, 32767)},
      {"a view box wider than any screen", ns + "viewBox=\"0,0,1e308,1\"/>", QSize(), 1, 1920, QSize(32767, 1)},
      {"a side below a pixel, the other past the screen", ns + "width=\"1e-7\" height=\"1e7\"/>", QSize(), 1, 3840,
       QSize(1, 32767)},
      {"a strip past a small screenful", ns + "width=\"1\" height=\"100000\"/>", QSize(), 1, 100, QSize(1, 10000)},
      {"a strip within the screenful keeps its length", ns + "width=\"4000\" height=\"10\"/>", QSize(), 1, 1920,
       QSize(4000, 10)},
      {"a square past the surface, no screen bound", ns + "width=\"20000\" height=\"20000\"/>", QSize(), 2, 0,
       QSize(32767, 32767)},
      {"a tiny square", ns + "width=\"0.2\" height=\"0.2\"/>", QSize(), 1, 1920, QSize(1, 1)},
      {"a viewport wider than its box: all of it", ns + "width=\"640\" height=\"480\" viewBox=\"0 0 512 512\"/>",
       QSize(), 1, 1920, QSize(640, 480)},
      {"the same at twice", ns + "width=\"640\" height=\"480\" viewBox=\"0 0 512 512\"/>", QSize(), 2, 1920,
       QSize(1280, 960)},
      {"a square viewport of a flat box", ns + "width=\"512\" height=\"512\" viewBox=\"0,0,30,18\"/>", QSize(), 1,
       1920, QSize(512, 512)},
      {"asked at a size", ns + "width=\"200\" height=\"57\" viewBox=\"0 0 200 57\"/>", QSize(1616, 461), 1, 3840,
       QSize(1616, 461)},
  };
  // "A strip past a small screenful" shows the area bound at work: 1 by 100000 under a bound of
  // 100 may hold 10000 pixels, so it becomes 1 by 10000. At scale 2, 640 by 480 becomes 1280 by
  // 960, well under 1920 squared. Sides far past the surface end at 32767, with the other side
  // kept at least 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QSize drawing = SvgRoot(c.root).drawingSize(c.scaled, c.scale, c.bound);
    EXPECT_EQ(drawing, c.drawing);
    // No side may pass the side a drawing's surface holds, whatever the bound.
    EXPECT_LE(std::max(drawing.width(), drawing.height()), SvgRoot::kMostDrawnSide);
    // Computed in 64 bits so that the square of a large bound cannot overflow int.
    if (c.bound > 0) EXPECT_LE(qint64(drawing.width()) * drawing.height(), qint64(c.bound) * c.bound);
  }
}

// The viewport in the view box's units, which the copy's drawing covers:
// the box placed in it as preserveAspectRatio says.
TEST(SvgRootTest, TheDrawingCoversTheWholeViewport) {
  // A null aspect means no preserveAspectRatio attribute; the first two rows expect the same area
  // as xMidYMid meet.
  struct Case {
    const char* aspect;
    QSizeF viewport;
    QRectF box, area;
  } cases[] = {
      {nullptr, QSizeF(640, 480), QRectF(0, 0, 512, 512), QRectF(-256.0 / 3, 0, 2048.0 / 3, 512)},
      {"xMidYMid meet", QSizeF(640, 480), QRectF(0, 0, 512, 512), QRectF(-256.0 / 3, 0, 2048.0 / 3, 512)},
      {"xMinYMin", QSizeF(640, 480), QRectF(0, 0, 512, 512), QRectF(0, 0, 2048.0 / 3, 512)},
      {"xMaxYMax", QSizeF(640, 480), QRectF(10, 20, 512, 512), QRectF(10 - 512.0 / 3, 20, 2048.0 / 3, 512)},
      {nullptr, QSizeF(512, 512), QRectF(0, 0, 30, 18), QRectF(0, -6, 30, 30)},
      {"xMinYMax slice", QSizeF(300, 120), QRectF(0, 0, 100, 100), QRectF(0, 60, 100, 40)},
      {"none", QSizeF(300, 120), QRectF(0, 0, 100, 100), QRectF(0, 0, 100, 100)},
  };
  // Worked example for the first row: meet scales the 512 box by min(640/512, 480/512) = 0.9375.
  // The 640 by 480 viewport then spans 640/0.9375 = 2048/3 by 512 box units. Centring puts its
  // left edge (2048/3 - 512)/2 = 256/3 left of the box. For "xMinYMax slice", the scale is max(3,
  // 1.2) = 3, so the area is 100 by 40, placed at the bottom at y 60.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.aspect ? c.aspect : "(default)");
    // A null QByteArray passes "no attribute" to ViewportArea.
    const QRectF area = SvgRoot::ViewportArea(c.viewport, c.box, c.aspect ? QByteArray(c.aspect) : QByteArray());
    // Thirds are not exact in double, so the area's edges are compared within 1e-9.
    EXPECT_NEAR(area.x(), c.area.x(), 1e-9);
    EXPECT_NEAR(area.y(), c.area.y(), 1e-9);
    EXPECT_NEAR(area.width(), c.area.width(), 1e-9);
    EXPECT_NEAR(area.height(), c.area.height(), 1e-9);
  }
  // As the root gives it, to the wrapper.
  const SvgRoot root("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" height=\"480\" "
                     "viewBox=\"0 0 512 512\" preserveAspectRatio=\"xMinYMin meet\"/>");
  // With xMinYMin the area starts at the box's corner; only its size is checked here.
  EXPECT_NEAR(root.sizing().area.width(), 2048.0 / 3, 1e-9);
  EXPECT_EQ(root.sizing().area.height(), 512);
}

// The forms the wrapper carries: each value the engine reads in one form,
// which reads as itself; null for a value the engine reads as none.
TEST(SvgRootTest, EachValueTheEngineReadsHasOneForm) {
  // Each case feeds one value to one form function and gives the text it must write back.
  struct Case {
    // A plain function pointer: the lambdas capture nothing and so convert to it, while AspectForm
    // is taken as it is.
    QByteArray (*form)(const QByteArray&);
    QByteArray value;
    // A null result means the engine reads the value as none. Upper-case units, a blank before a
    // unit, a fifth view box number, a doubled comma and a form feed inside an aspect are all
    // rejected.
    const char* written;  // nullptr: none
  } cases[] = {
      {[](const QByteArray& v) { return SvgRoot::LengthForm(v); }, "0200.50px", "200.5px"},
      {[](const QByteArray& v) { return SvgRoot::LengthForm(v); }, "+.5e2%", "50%"},
      {[](const QByteArray& v) { return SvgRoot::LengthForm(v); }, "1e-7", "1e-07"},
      {[](const QByteArray& v) { return SvgRoot::LengthForm(v); }, "12PX", nullptr},
      {[](const QByteArray& v) { return SvgRoot::LengthForm(v); }, "12 px", nullptr},
      {[](const QByteArray& v) { return SvgRoot::LengthForm(v); }, "", nullptr},
      {[](const QByteArray& v) { return SvgRoot::ViewBoxForm(v); }, " 0\t0,10 ,\r\n20 ", "0 0 10 20"},
      {[](const QByteArray& v) { return SvgRoot::ViewBoxForm(v); }, "0 0 10", nullptr},
      {[](const QByteArray& v) { return SvgRoot::ViewBoxForm(v); }, "0,,0,10,20", nullptr},
      {[](const QByteArray& v) { return SvgRoot::ViewBoxForm(v); }, "0 0 10 20 30", nullptr},
      {SvgRoot::AspectForm, "\txMaxYMin\n\nslice ", "xMaxYMin slice"},
      {SvgRoot::AspectForm, "none", "none"},
      {SvgRoot::AspectForm, "xMidYMid\fmeet", nullptr},
      {SvgRoot::AspectForm, "xMidYMid meet slice", nullptr},
      {SvgRoot::AspectForm, "xmidymid", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.toStdString());
    const QByteArray written = c.form(c.value);
    // The result must be null exactly when the case expects none.
    EXPECT_EQ(written.isNull(), c.written == nullptr);
    if (!c.written) continue;
    EXPECT_EQ(written.toStdString(), c.written);
    // A written form must read back as itself, so writing what the wrapper carries a second time
    // changes nothing.
    EXPECT_EQ(c.form(written), written) << "read as itself";
  }
}

}  // namespace
