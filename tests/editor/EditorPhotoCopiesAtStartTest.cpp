// The copies of the photos a page opens with are made at the width the
// page's columns give them. The canvas once measured them before the grid's
// style sheets had come in, with every column as wide as the page, and the
// photos kept copies several times too wide (four times the pixels to make,
// decode and hold). Run at 96 and 192 DPI.

#include "EditorQt.h"
#include "harness/EditorHarness.h"
#include "tests/common/TestJpegs.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QRegularExpression>
#include <QWebView>

#include <gtest/gtest.h>

namespace {

// A camera-sized JPEG of the project, its own for each seed: its page
// address.
QString PutPhoto(int seed) {
  const QByteArray bytes = QByteArray::fromStdString(testjpegs::Gradient(2400, 1800, seed));
  const QString address = QStringLiteral("images/%1.jpg")
                              .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
  QDir().mkpath(EditorHarness::editorDir() + QStringLiteral("/layout/images"));
  QFile out(EditorHarness::editorDir() + QStringLiteral("/layout/") + address);
  EXPECT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(bytes);
  return address;
}

TEST(EditorPhotoCopiesAtStart, ThePhotosOfTheFirstPageGetCopiesOfTheirColumnsWidth) {
  EditorApp();
  const double density = EditorApp()->primaryScreen()->logicalDotsPerInchX() / 96.0;
  // Rows of two half columns, each photo as wide as its column; the
  // first rows in the canvas's window when the editor starts.
  QString rows;
  for (int i = 0; i < 4; ++i)
    rows += QStringLiteral("<div class=\"qs-row\"><div class=\"qs-col qs-span-6\"><img src=\"%1\" alt=\"\" "
                           "style=\"width:100%\"></div><div class=\"qs-col qs-span-6\"><p>Photo %2</p></div></div>")
                .arg(PutPhoto(i))
                .arg(i);
  EditorHarness h;
  // Copies as wide as a 4K screen at most: the bound never decides.
  h.useScaledCopies(3840);
  h.view()->resize(qRound(1400 * density), qRound(900 * density));
  h.view()->setZoomFactor(density);
  h.view()->show();
  QString error;
  ASSERT_TRUE(h.start(QStringLiteral("FakeProgram.configure({ model: Fx.model({ pages: [Fx.page('Index', "
                                     "'<div class=\"qs-container\">%1</div>')] }) });")
                          .arg(rows),
                      &error))
      << error.toStdString();

  // Each photo in the window shown from its copy: "<drawn device width>
  // <copy's width>" a line.
  const QString copies = QStringLiteral(
      "(function () { var d = LoomsteadEditor.canvas.document(), h = d.defaultView.innerHeight, out = [];"
      " var all = Array.prototype.every.call(d.images, function (i) { var r = i.getBoundingClientRect();"
      "  if (r.bottom <= 0 || r.top >= h) return true;"
      "  var m = /^scaled\\/[0-9a-f]{64}-([0-9]+)w\\.jpg$/.exec(i.getAttribute('src') || '');"
      "  if (!m || !i.complete || !i.naturalWidth) return false;"
      "  out.push(r.width + ' ' + m[1]); return true; });"
      " return all && out.length ? out.join('\\n') : ''; })()");
  ASSERT_TRUE(h.waitFor(copies + QStringLiteral(" !== ''"), 60000)) << "the window's photos were not shown from copies";
  QDir().mkpath(QStringLiteral(EDITOR_ARTIFACT_DIR));
  h.view()->grab().save(QStringLiteral(EDITOR_ARTIFACT_DIR "/photos-at-start-%1dpi.png").arg(qRound(96 * density)));
  const QStringList lines = h.js(copies).toString().split(QLatin1Char('\n'));
  ASSERT_GE(lines.size(), 2);
  const double zoom = h.view()->zoomFactor();
  for (const QString& line : lines) {
    SCOPED_TRACE(line.toStdString());
    const double drawn = line.section(QLatin1Char(' '), 0, 0).toDouble() * zoom;
    const int copy = line.section(QLatin1Char(' '), 1).toInt();
    // As wide as the screen's pixels it is drawn on: its column's width,
    // not the page's.
    EXPECT_NEAR(copy, drawn, 1.5);
  }
}

}  // namespace
