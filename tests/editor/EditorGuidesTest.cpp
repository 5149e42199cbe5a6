// The canvas's column guides at the view's zooms (editor/src/view/guides.js):
// where a one-pixel outline would be two or more device pixels wide, a
// Quernstone column's guides are strips of dots over the column, drawn as the
// outline is; a page's own use of a column's ::after or of its position
// keeps the outline.

#include "EditorQt.h"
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

// Guide pixels along one side of a box (0 left, 1 top, 2 right, 3 bottom):
// for each of the nine lines of device pixels from four outside the side to
// four inside it, how many of a stretch away from the corners are the
// guide's colour.
std::vector<int> Profile(const QImage& image, const QRect& box, int side) {
  std::vector<int> counts;
  const int length = 240;
  for (int across = -4; across <= 4; ++across) {
    int n = 0;
    for (int along = 60; along < 60 + length; ++along) {
      const QPoint p = side == 0   ? QPoint(box.left() + across, box.top() + along)
                       : side == 2 ? QPoint(box.right() - across, box.top() + along)
                       : side == 1 ? QPoint(box.left() + along, box.top() + across)
                                   : QPoint(box.left() + along, box.bottom() - across);
      if (image.rect().contains(p) && image.pixel(p) == kColumnGuide) ++n;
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

// At each zoom the columns' guides have the outline's colour, width and
// dots: the same guide pixels on every line beside each side, within a dot
// where the dots start. Strips are drawn where the outline would be two or
// more device pixels wide and a CSS pixel is a whole number of them.
TEST(EditorGuides, ColumnGuidesLookAsTheirOutlinesAtEachZoom) {
  EditorApp();
  const struct {
    double zoom;
    bool strips;
  } zooms[] = {{1, false}, {1.5, false}, {2, true}, {3, true}};
  const QString body = QStringLiteral(
      "<div class=\"qs-container\"><div class=\"qs-row\"><div class=\"qs-col qs-span-6\"><div style=\"height: "
      "500px\">one</div></div><div class=\"qs-col qs-span-6\"><div style=\"height: 400px\">two</div></div></div></div>");
  for (const auto& z : zooms) {
    SCOPED_TRACE(z.zoom);
    auto h = StartAt(z.zoom, QString(), body);
    ASSERT_TRUE(h);
    EXPECT_EQ(z.strips ? "none" : "dotted", Computed(*h, ".qs-col", "", "outline-style").toStdString());
    EXPECT_EQ(z.strips, Computed(*h, ".qs-col", "::after", "position") == QLatin1String("absolute"));
    EXPECT_EQ("dashed", Computed(*h, ".qs-row", "", "outline-style").toStdString()) << "rows keep their outlines";
    const std::vector<QRect> columns = Boxes(*h, ".qs-col");
    ASSERT_EQ(2u, columns.size());
    const QImage drawn = Render(*h);
    // The same page with the outlines alone.
    h->js(QStringLiteral("(function (s) { if (s) { s.disabled = true; } })"
                         "(LoomsteadEditor.canvas.document().getElementById('ls-guide-style'))"));
    EXPECT_EQ("dotted", Computed(*h, ".qs-col", "", "outline-style").toStdString());
    const QImage outlined = Render(*h);
    const int dot = static_cast<int>(std::ceil(z.zoom));
    for (size_t c = 0; c < columns.size(); ++c) {
      for (int side = 0; side < 4; ++side) {
        SCOPED_TRACE(testing::Message() << "column " << c << ", side " << side << " (left, top, right, bottom)");
        const std::vector<int> want = Profile(outlined, columns[c], side);
        const std::vector<int> got = Profile(drawn, columns[c], side);
        for (size_t k = 0; k < want.size(); ++k) {
          EXPECT_NEAR(want[k], got[k], dot) << "line " << k;
          EXPECT_EQ(want[k] > 0, got[k] > 0) << "line " << k;
        }
        // Inside the side (from its first line, or the next one where the
        // zoom rounds): as many lines as the outline is device pixels wide,
        // each with every other stretch of dots the guide's.
        const int wide = std::max(1, static_cast<int>(std::floor(z.zoom)));
        const int first = got[4] > 0 ? 4 : 5;
        for (int k = first; k < first + wide; ++k) EXPECT_NEAR(120, got[k], dot + 2) << "line " << k;
        EXPECT_EQ(0, got[first + wide]) << "inside the guide";
      }
    }
  }
}

// A page that gives a column's ::after a content of its own, or may take
// its positioning away, keeps that column's outline and its own box; rows
// keep their clearfix; preview and empty columns show no strips.
TEST(EditorGuides, ColumnsThePageStylesKeepTheirOwnAfterAndOutline) {
  EditorApp();
  const QString head = QStringLiteral(
      "<style>.own::after { content: \"mine\"; } .flat { position: static; } .framed { border: 3px solid red; } "
      ".scrolls { overflow-y: auto; }</style>");
  const QString body = QStringLiteral(
      "<div class=\"qs-container\"><div class=\"qs-row\">"
      "<div class=\"qs-col qs-span-2 own\">a</div><div class=\"qs-col qs-span-2 flat\">b</div>"
      "<div class=\"qs-col qs-span-2 inline\" style=\"position: relative\">c</div>"
      "<div class=\"qs-col qs-span-1 framed\">e</div><div class=\"qs-col qs-span-1 scrolls\">f</div>"
      "<div class=\"qs-col qs-span-1 qs-clearfix\">g</div>"
      "<div class=\"qs-col qs-span-2 plain\">d</div><div class=\"qs-col qs-span-1 empty\"></div></div></div>");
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
  EXPECT_EQ("table", Computed(*h, ".qs-row", "::after", "display").toStdString()) << "the row's clearfix";
  EXPECT_EQ("table", Computed(*h, ".qs-clearfix", "::after", "display").toStdString()) << "the framework's clearfix";
  h->js(QStringLiteral("LoomsteadEditor.canvas.document().documentElement.classList.add('ls-preview')"));
  EXPECT_EQ("static", Computed(*h, ".plain", "::after", "position").toStdString()) << "preview";
  EXPECT_EQ("none", Computed(*h, ".plain", "", "outline-style").toStdString()) << "preview";
  EXPECT_TRUE(h->scriptErrors().isEmpty()) << h->scriptErrors().join(QStringLiteral("; ")).toStdString();
}

}  // namespace
