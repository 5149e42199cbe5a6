// The program's own reading of an SVG's root, which its helper reads the
// same way: the size the engine gives the picture, read from the root's
// start tag only, within a bound, past whatever XML allows before it; a
// size the text makes huge is held to a bound; anything that is no root
// of an SVG is none. The helper's word once set an SVG's size.

#include "SvgRoot.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>

namespace {

QByteArray Gzipped(const QByteArray& text) {
  z_stream zs{};
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  QByteArray out(static_cast<int>(deflateBound(&zs, static_cast<uLong>(text.size()))) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.constData()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(static_cast<int>(zs.total_out));
  deflateEnd(&zs);
  return out;
}

TEST(SvgRootTest, ReadsTheSizeTheEngineGivesFromTheRootOnly) {
  const QByteArray tail = "><rect width=\"10\" height=\"10\"/></svg>";
  const QByteArray ns = "xmlns=\"http://www.w3.org/2000/svg\"";
  struct Case {
    const char* what;
    QByteArray bytes;
    QSize size;  // invalid: no SVG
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
    EXPECT_EQ(root.isSvg(), c.size.isValid());
    if (!c.size.isValid()) continue;
    EXPECT_EQ(root.size(), c.size);
    EXPECT_EQ(root.sizing().viewBox, c.viewBox ? QByteArray(c.viewBox) : QByteArray());
  }
}

// The forms the wrapper carries: each value the engine reads in one form,
// which reads as itself; null for a value the engine reads as none.
TEST(SvgRootTest, EachValueTheEngineReadsHasOneForm) {
  struct Case {
    QByteArray (*form)(const QByteArray&);
    QByteArray value;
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
    EXPECT_EQ(written.isNull(), c.written == nullptr);
    if (!c.written) continue;
    EXPECT_EQ(written.toStdString(), c.written);
    EXPECT_EQ(c.form(written), written) << "read as itself";
  }
}

}  // namespace
