// The canvas's guides at the view's zooms (editor/src/view/guides.js): where
// a one-pixel outline would be two or more device pixels wide, Quernstone
// columns and rows show theirs from strips of dots, drawn as the outlines
// are; a page's own use of what the strips take keeps the outline.

#include "EditorQt.h"
#include "EditorNetworkAccess.h"
#include "harness/EditorHarness.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QWebFrame>
#include <QWebView>

#include <cmath>
#include <memory>
#include <vector>

namespace {

const QRgb kColumnGuide = qRgb(0x9a, 0xc3, 0xf1);
const QRgb kRowGuide = qRgb(0xf4, 0xcd, 0xb1);

// A page whose head and body are given, started at zoom in a view of the
// program's size for that zoom.
std::unique_ptr<EditorHarness> StartAt(double zoom, const QString& head, const QString& body) {
  auto h = std::make_unique<EditorHarness>();
  h->view()->resize(qRound(1400 * zoom), qRound(900 * zoom));
  h->view()->setZoomFactor(zoom);
  h->view()->show();
  QString error;
  const bool started = h->start(
      QStringLiteral("FakeProgram.configure({ model: Fx.model({ pages: [{ name: 'Index', html: Fx.doc('Index', %1, %2),"
                     " headerContent: '', pages: [] }] }) });")
          .arg(QStringLiteral("'%1'").arg(body), QStringLiteral("'%1'").arg(head)),
      &error);
  EXPECT_TRUE(started) << error.toStdString();
  return started ? std::move(h) : nullptr;
}

QImage Render(EditorHarness& h) {
  QImage image(h.view()->size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  h.frame()->render(&painter);
  return image;
}

// The canvas's elements matching selector, in the view's device pixels.
std::vector<QRect> Boxes(EditorHarness& h, const char* selector) {
  const QStringList boxes =
      h.js(QStringLiteral("(function () { var f = LoomsteadEditor.canvas.frame(), b = f.getBoundingClientRect();"
                          " return LoomsteadEditor.canvas.rects('%1').map(function (r) { return [b.left + f.clientLeft"
                          " + r.left, b.top + f.clientTop + r.top, r.width, r.height].join(','); }).join(';'); })()")
               .arg(QString::fromUtf8(selector)))
          .toString()
          .split(QLatin1Char(';'), Qt::SkipEmptyParts);
  const double zoom = h.view()->zoomFactor();
  std::vector<QRect> out;
  for (const QString& b : boxes) {
    const QStringList v = b.split(QLatin1Char(','));
    const int left = qRound(v[0].toDouble() * zoom), top = qRound(v[1].toDouble() * zoom);
    out.emplace_back(QPoint(left, top), QPoint(qRound((v[0].toDouble() + v[2].toDouble()) * zoom) - 1,
                                                qRound((v[1].toDouble() + v[3].toDouble()) * zoom) - 1));
  }
  return out;
}

// Pixels of a guide's colour along one side of a box (0 left, 1 top, 2
// right, 3 bottom): for each of the nine lines of device pixels from four
// outside the side to four inside it, how many of a stretch away from the
// corners have that colour.
std::vector<int> Profile(const QImage& image, const QRect& box, int side, QRgb colour) {
  std::vector<int> counts;
  const int length = 192;
  for (int across = -4; across <= 4; ++across) {
    int n = 0;
    for (int along = 60; along < 60 + length; ++along) {
      const QPoint p = side == 0   ? QPoint(box.left() + across, box.top() + along)
                       : side == 2 ? QPoint(box.right() - across, box.top() + along)
                       : side == 1 ? QPoint(box.left() + along, box.top() + across)
                                   : QPoint(box.left() + along, box.bottom() - across);
      if (image.rect().contains(p) && image.pixel(p) == colour) ++n;
    }
    counts.push_back(n);
  }
  return counts;
}

QString Computed(EditorHarness& h, const char* selector, const char* pseudo, const char* property) {
  return h
      .js(QStringLiteral("(function (d) { var e = d.querySelector('%1'); return e ? "
                         "d.defaultView.getComputedStyle(e, '%2').getPropertyValue('%3') : 'missing'; })"
                         "(LoomsteadEditor.canvas.document())")
              .arg(QString::fromUtf8(selector), QString::fromUtf8(pseudo), QString::fromUtf8(property)))
      .toString();
}

// Checks one side's guide drawn against its outline: the same guide pixels
// on every line beside it, within one stretch of dots (period device pixels)
// where they start; inside, as many lines as the outline is device pixels
// wide, each with half its pixels the guide's.
void ExpectSideAsOutlined(const QImage& drawn, const QImage& outlined, const QRect& box, int side, QRgb colour,
                          double zoom, int period) {
  SCOPED_TRACE(testing::Message() << "side " << side << " (left, top, right, bottom)");
  const std::vector<int> want = Profile(outlined, box, side, colour);
  const std::vector<int> got = Profile(drawn, box, side, colour);
  for (size_t k = 0; k < want.size(); ++k) {
    EXPECT_NEAR(want[k], got[k], period) << "line " << k;
    EXPECT_EQ(want[k] > 0, got[k] > 0) << "line " << k;
  }
  // From the side's first line, or the next one where the zoom rounds.
  const int wide = std::max(1, static_cast<int>(std::floor(zoom)));
  const int first = got[4] > 0 ? 4 : 5;
  for (int k = first; k < first + wide; ++k) EXPECT_NEAR(96, got[k], period + 2) << "line " << k;
  EXPECT_EQ(0, got[first + wide]) << "inside the guide";
}

// At each zoom the guides have the outlines' colours, widths and dots.
// Strips are drawn where an outline would be two or more device pixels wide
// and a CSS pixel is a whole number of them.
TEST(EditorGuides, GuidesLookAsTheirOutlinesAtEachZoom) {
  EditorApp();
  const struct {
    double zoom;
    bool strips;
  } zooms[] = {{1, false}, {1.5, false}, {2, true}, {3, true}};
  // The second row's right half has no column over its guide.
  const QString body = QStringLiteral(
      "<div class=\"qs-container\"><div class=\"qs-row\"><div class=\"qs-col qs-span-6\"><div style=\"height: "
      "340px\">one</div></div><div class=\"qs-col qs-span-6\"><div style=\"height: 330px\">two</div></div></div>"
      "<div class=\"qs-row\"><div class=\"qs-col qs-span-6\"><div style=\"height: 340px\">three</div></div></div>"
      "</div>");
  for (const auto& z : zooms) {
    SCOPED_TRACE(z.zoom);
    auto h = StartAt(z.zoom, QString(), body);
    ASSERT_TRUE(h);
    EXPECT_EQ(z.strips ? "none" : "dotted", Computed(*h, ".qs-col", "", "outline-style").toStdString());
    EXPECT_EQ(z.strips, Computed(*h, ".qs-col", "::after", "position") == QLatin1String("absolute"));
    EXPECT_EQ(z.strips ? "none" : "dashed", Computed(*h, ".qs-row", "", "outline-style").toStdString());
    const std::vector<QRect> columns = Boxes(*h, ".qs-col");
    const std::vector<QRect> rows = Boxes(*h, ".qs-row");
    ASSERT_EQ(3u, columns.size());
    ASSERT_EQ(2u, rows.size());
    // The strips are the canvas's own drawings, there as soon as their
    // rules are: no picture is loaded for them, so the program's gate,
    // however busy, never keeps the guides from the view.
    EXPECT_FALSE(Computed(*h, ".qs-row", "", "background-image").contains(QLatin1String("url(")));
    const QImage drawn = Render(*h);
    auto* gate = qobject_cast<EditorNetworkAccess*>(h->view()->page()->networkAccessManager());
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(0, gate->answers().copies + gate->answers().boxes)
        << gate->answers().copied.join(QLatin1Char(' ')).toStdString();
    // The same page with the outlines alone.
    h->js(QStringLiteral("(function (s) { if (s) { s.disabled = true; } })"
                         "(LoomsteadEditor.canvas.document().getElementById('ls-guide-style'))"));
    EXPECT_EQ("dotted", Computed(*h, ".qs-col", "", "outline-style").toStdString());
    const QImage outlined = Render(*h);
    const int cell = static_cast<int>(std::ceil(z.zoom));
    for (size_t c = 0; c < columns.size(); ++c) {
      SCOPED_TRACE(testing::Message() << "column " << c);
      for (int side = 0; side < 4; ++side)
        ExpectSideAsOutlined(drawn, outlined, columns[c], side, kColumnGuide, z.zoom, 2 * cell);
    }
    QRect free = rows[1];
    free.setLeft(columns[2].right() + 1);
    SCOPED_TRACE("the second row, beside its column");
    for (int side = 1; side < 4; ++side) ExpectSideAsOutlined(drawn, outlined, free, side, kRowGuide, z.zoom, 6 * cell);
  }
}

// A page that gives a column's ::after a content of its own, or may move
// the column's box, keeps that column's outline and its own box; one that
// paints a row's background images or border keeps the row's outline; rows
// keep their clearfix; preview and empty columns show no strips.
TEST(EditorGuides, WhatThePageStylesItselfKeepsItsOutline) {
  EditorApp();
  const QString head = QStringLiteral(
      "<style>.own::after { content: \"mine\"; } .flat { position: static; } .framed { border: 3px solid red; } "
      ".scrolls { overflow-y: auto; } .tinted { background-color: rgb(250, 240, 230); } "
      ".pictured { background-image: linear-gradient(red, blue); } .bordered { border-bottom: 1px dotted red; }</style>");
  const QString body = QStringLiteral(
      "<div class=\"qs-container\"><div class=\"qs-row\">"
      "<div class=\"qs-col qs-span-2 own\">a</div><div class=\"qs-col qs-span-2 flat\">b</div>"
      "<div class=\"qs-col qs-span-2 inline\" style=\"position: relative\">c</div>"
      "<div class=\"qs-col qs-span-1 framed\">e</div><div class=\"qs-col qs-span-1 scrolls\">f</div>"
      "<div class=\"qs-col qs-span-1 qs-clearfix\">g</div>"
      "<div class=\"qs-col qs-span-2 plain\">d</div><div class=\"qs-col qs-span-1 empty\"></div></div>"
      "<div class=\"qs-row plain\"><div class=\"qs-col qs-span-12\">h</div></div>"
      "<div class=\"qs-row tinted\"><div class=\"qs-col qs-span-12\">i</div></div>"
      "<div class=\"qs-row pictured\"><div class=\"qs-col qs-span-12\">j</div></div>"
      "<div class=\"qs-row bordered\"><div class=\"qs-col qs-span-12\">k</div></div></div>");
  auto h = StartAt(2, head, body);
  ASSERT_TRUE(h);
  const struct {
    const char* column;
    const char* outline;
    const char* afterPosition;  // absolute: the strips' box
  } columns[] = {
      {".own", "dotted", "static"},     {".flat", "dotted", "static"},        {".inline", "dotted", "static"},
      {".framed", "dotted", "static"},  {".scrolls", "dotted", "static"},     {".qs-clearfix", "dotted", "static"},
      {".plain", "none", "absolute"},  {".empty", "dashed", "static"},  // the frame of an empty column
  };
  for (const auto& c : columns) {
    SCOPED_TRACE(c.column);
    EXPECT_EQ(c.outline, Computed(*h, c.column, "", "outline-style").toStdString());
    EXPECT_EQ(c.afterPosition, Computed(*h, c.column, "::after", "position").toStdString());
  }
  EXPECT_TRUE(Computed(*h, ".own", "::after", "content").contains(QLatin1String("mine")));
  // Rows: strips over the row's own colour; a page's background image or
  // border keeps the outline.
  const struct {
    const char* row;
    const char* outline;
  } rows[] = {{".qs-row.plain", "none"}, {".tinted", "none"}, {".pictured", "dashed"}, {".bordered", "dashed"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    EXPECT_EQ(r.outline, Computed(*h, r.row, "", "outline-style").toStdString());
  }
  EXPECT_EQ("rgb(250, 240, 230)", Computed(*h, ".tinted", "", "background-color").toStdString());
  EXPECT_TRUE(Computed(*h, ".pictured", "", "background-image").contains(QLatin1String("gradient")));
  EXPECT_EQ("table", Computed(*h, ".qs-row", "::after", "display").toStdString()) << "the row's clearfix";
  EXPECT_EQ("table", Computed(*h, ".qs-clearfix", "::after", "display").toStdString()) << "the framework's clearfix";
  h->js(QStringLiteral("LoomsteadEditor.canvas.document().documentElement.classList.add('ls-preview')"));
  EXPECT_EQ("static", Computed(*h, ".plain", "::after", "position").toStdString()) << "preview";
  EXPECT_EQ("none", Computed(*h, ".plain", "", "outline-style").toStdString()) << "preview";
  EXPECT_TRUE(h->scriptErrors().isEmpty()) << h->scriptErrors().join(QStringLiteral("; ")).toStdString();
}

}  // namespace
