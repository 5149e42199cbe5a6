// The picture gate in the real program: a received page whose pictures
// come by every route the web engine loads pictures by (a file of the
// project's "images", a data: address in an src, a data: address in a
// style's url(), a style block, an address on the network, served here by a
// test server on 127.0.0.1) is shown, each picture from the program's copy
// (what the gate answered is counted: a copy for each route, no box), while
// the saved project keeps every picture as it came. The engine once decoded
// the data: addresses and the network's pictures itself, whatever they were.

#include "ReceivedProjects.h"
#include "EditorQt.h"
#include "TestServers.h"
#include "tests/common/PictureBytes.h"

#include "BusCall.h"
#include "CopyWrapper.h"
#include "EditorNetworkAccess.h"
#include "EditorWebPage.h"
#include "PhotoCopies.h"
#include "PictureDecoder.h"
#include "WebBrowser.h"
#include "text/TextEscape.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkReply>
#include <QImage>
#include <QPainter>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cmath>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

// The editor started in window with file opened, and the canvas's loads
// of its pictures (so many of them) ended.
void OpenShowingItsPictures(Loomstead& window, const std::string& file, int pictures) {
  ASSERT_TRUE(received::Start(window)) << "the editor did not start";
  ASSERT_TRUE(received::Open(window, file)) << "the project was not opened";
  ASSERT_TRUE(qttest::WaitFor([&] { return received::CanvasPicturesLoaded(window, pictures); }))
      << "the canvas did not show its pictures";
}

// A picture of size, filled with colour, as a PNG.
std::string Png(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return out.toStdString();
}

// A data: address without base64 (the open's take-out leaves it inline).
std::string PercentAddress(const std::string& bytes) { return "data:image/png," + PercentEncode(bytes); }

bool AnyStartsWith(const QStringList& list, const QString& prefix) {
  for (const QString& s : list)
    if (s.startsWith(prefix)) return true;
  return false;
}

bool AnyContains(const QStringList& list, const QString& part) {
  for (const QString& s : list)
    if (s.contains(part)) return true;
  return false;
}

TEST(EditorPictureGateEndToEnd, EveryRouteShowsTheProgramsCopyAndTheSaveKeepsTheOriginals) {
  // Each picture larger than a screenful, so that its copy is smaller.
  const std::string fromFile = Png(2400, 1800, QColor(200, 40, 40));
  const std::string inSrc = Png(2400, 1800, QColor(40, 200, 40));
  const std::string inStyle = Png(2400, 1800, QColor(40, 40, 200));
  const std::string inBlock = Png(2400, 1800, QColor(200, 200, 40));
  const std::string fromNetwork = Png(2400, 1800, QColor(40, 200, 200));

  const std::string dir = testenv::MakeTempDir("http");
  testservers::HttpStandin server;
  ASSERT_TRUE(server.Start(dir, false));
  testenv::WriteFile(server.Root() + "/net.png", fromNetwork);
  const std::string network = server.BaseUrl() + "/file/net.png";

  const std::string name = picturetest::PictureName(fromFile, "png");
  const std::string inSrcAddress = PercentAddress(inSrc);
  const std::string html =
      "<style>#block { width: 300px; height: 200px; background-image: url(data:image/png;base64," +
      picturetest::Base64(inBlock) + "); }</style>" + "<p><img id=\"file\" src=\"images/" + name +
      "\" style=\"width: 300px\" alt=\"\"></p>" + "<p><img id=\"inline\" src=\"" + inSrcAddress +
      "\" style=\"width: 300px\" alt=\"\"></p>" +
      "<div id=\"styled\" style=\"width: 300px; height: 200px; background-image: url(&quot;data:image/png;base64," +
      picturetest::Base64(inStyle) + "&quot;)\"></div>" + "<div id=\"block\"></div>" + "<p><img id=\"net\" src=\"" +
      network + "\" style=\"width: 300px\" alt=\"\"></p>";
  const std::string file = received::Project("routes", html, {{name, fromFile}});
  ASSERT_FALSE(file.empty());

  EditorApp();
  received::BoxAnswerer boxes;
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ASSERT_TRUE(received::Start(window)) << "the editor did not start";
  auto* gate = qobject_cast<EditorNetworkAccess*>(window.webBrowser()->page()->networkAccessManager());
  ASSERT_NE(gate, nullptr);
  ASSERT_TRUE(received::Open(window, file)) << "the project was not opened";
  ASSERT_TRUE(qttest::WaitFor([&] { return received::CanvasPicturesLoaded(window, 3); }))
      << "the canvas did not show its pictures";
  ASSERT_TRUE(qttest::WaitFor([&] { return received::Drawn(window, "styled"); })) << "the style's picture";
  ASSERT_TRUE(qttest::WaitFor([&] { return received::Drawn(window, "block"); })) << "the style block's picture";
  EXPECT_EQ(boxes.texts(), "");

  // Each route's picture came from a copy the program made.
  const EditorNetworkAccess::Answers& answers = gate->answers();
  const QString copies = answers.copied.join(QLatin1Char('\n'));
  EXPECT_TRUE(AnyStartsWith(answers.copied, QUrl::fromLocalFile(window.webBrowser()->photoCopies()->folder() +
                                                                 QLatin1Char('/') +
                                                                 QString::fromStdString(name.substr(0, 64)))
                                                 .toString(QUrl::FullyEncoded)))
      << copies.toStdString();
  EXPECT_TRUE(AnyStartsWith(answers.copied, QStringLiteral("loomstead-inline:image/png,%89PNG")))
      << copies.toStdString();
  EXPECT_GE(answers.copied.filter(QStringLiteral("loomstead-inline:image/png;base64,")).size(), 2)
      << copies.toStdString();
  EXPECT_TRUE(answers.copied.contains(QString::fromStdString(network).left(64))) << copies.toStdString();
  EXPECT_GE(answers.copies, 5);
  EXPECT_EQ(answers.boxes, 0) << answers.boxed.join(QLatin1Char('\n')).toStdString();
  // The pictures shown are the copies: a screenful at most, not the originals.
  const int bound = window.webBrowser()->photoCopies()->width();
  for (const char* id : {"file", "inline", "net"}) {
    SCOPED_TRACE(id);
    const int natural = programtest::RunInPage(window, QStringLiteral("LoomsteadEditor.canvas.document()."
                                                                      "getElementById('%1').naturalWidth")
                                                           .arg(QLatin1String(id)))
                            .toInt();
    EXPECT_GT(natural, 0);
    EXPECT_LE(static_cast<double>(natural) * natural * 3 / 4, static_cast<double>(bound) * bound + 2 * bound);
  }
  // The server was asked once for its picture, by the gate.
  int asked = 0;
  for (const std::string& line : server.LogLines()) asked += line.rfind("GET /file/net.png", 0) == 0;
  EXPECT_EQ(asked, 1);
  server.Stop();

  // The save keeps every picture as it came.
  DispatcherManager* d = window.dispatcher();
  BusCall(d, 11000, 11111, std::string());
  const std::string saved = testenv::MakeTempDir("save") + "/routes.wvxp";
  Json::Value p(Json::objectValue);
  p["path"] = saved;
  BusCall(d, 10000, 10102, p);
  const std::string json = programtest::ProjectJsonIn(d, saved);
  ASSERT_FALSE(json.empty());
  EXPECT_EQ(json.find("loomstead-inline"), std::string::npos);
  EXPECT_EQ(json.find("scaled/"), std::string::npos);
  for (const std::string& kept : {inSrcAddress, picturetest::Base64(inStyle), picturetest::Base64(inBlock), network})
    EXPECT_NE(json.find(kept.substr(0, 200)), std::string::npos) << kept.substr(0, 60);
  const std::string unpacked = testenv::MakeTempDir("unzip");
  Json::Value unzip(Json::objectValue);
  unzip["zipfile"] = saved;
  unzip["path"] = unpacked;
  BusCall(d, 13000, 13112, unzip);
  EXPECT_EQ(testenv::ReadFile(unpacked + "/images/" + name), fromFile);
}

// SVG logos a page shows from a file on the disk, from the network and
// inline in a style, as <img>s and as a block's background: each is drawn
// in its colours at its own size (its root's, in pixels, points or inches:
// small enough for the canvas of a dense offscreen screen), from the
// program's copy, sharp on a dense screen: a line half a CSS pixel wide is
// a whole device pixel there. The gate once boxed every SVG at
// 300 x 150.
TEST(EditorPictureGateEndToEnd, SvgLogosAreDrawnInTheirColoursAtTheirOwnSize) {
  const auto logo = [](const char* size, const char* colour) {
    return std::string("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" ") + size +
           " viewBox=\"0 0 240 120\"><rect width=\"240\" height=\"120\" fill=\"" + colour +
           "\"/><rect x=\"120\" width=\"1.25\" height=\"120\" fill=\"#000\"/></svg>";
  };
  const std::string onDisk = testenv::MakeTempDir("disk") + "/logo.svg";
  testenv::WriteFile(onDisk, logo("width=\"96\" height=\"48\"", "#d02020"));
  const std::string dir = testenv::MakeTempDir("http");
  testservers::HttpStandin server;
  ASSERT_TRUE(server.Start(dir, false));
  testenv::WriteFile(server.Root() + "/logo.svg", logo("width=\"72pt\" height=\"36pt\"", "#20a040"));
  const std::string inlined = logo("width=\"1in\" height=\"0.5in\"", "#2040d0");
  const std::string html =
      "<p><img id=\"file\" src=\"" +
      QUrl::fromLocalFile(QString::fromStdString(onDisk)).toString(QUrl::FullyEncoded).toStdString() +
      "\" alt=\"\"></p><p><img id=\"net\" src=\"" + server.BaseUrl() +
      "/file/logo.svg\" alt=\"\"></p><div id=\"styled\" style=\"width: 600px; height: 300px; background: "
      "url(data:image/svg+xml;base64," +
      picturetest::Base64(inlined) + ") no-repeat\"></div>";
  const std::string file = received::Project("logos", html);
  ASSERT_FALSE(file.empty());

  EditorApp();
  received::BoxAnswerer boxes;
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ASSERT_TRUE(received::Start(window)) << "the editor did not start";
  auto* gate = qobject_cast<EditorNetworkAccess*>(window.webBrowser()->page()->networkAccessManager());
  ASSERT_NE(gate, nullptr);
  ASSERT_TRUE(received::Open(window, file)) << "the project was not opened";
  ASSERT_TRUE(qttest::WaitFor([&] { return received::CanvasPicturesLoaded(window, 2); }))
      << "the canvas did not show its pictures" << programtest::RunInPage(window, QStringLiteral("(function(){var d=LoomsteadEditor.canvas.document(); var i=d.querySelectorAll('img'); var s=''; for(var k=0;k<i.length;k++){s+=String(i[k].getAttribute('src')).slice(0,80)+' '+i[k].complete+' '+i[k].naturalWidth+'\\n';} return i.length + ' ' + s + d.body.innerHTML.slice(0,900);})()")).toString().toStdString() << gate->answers().boxed.join(' ').toStdString()<< gate->answers().copied.join(' ').toStdString();
  EXPECT_EQ(boxes.texts(), "");
  const qreal zoom = window.ui()->_webView->zoomFactor();

  struct Case {
    const char* id;
    QSize own;  // CSS pixels
    QColor colour;
  } cases[] = {
      {"file", QSize(96, 48), QColor(0xd0, 0x20, 0x20)},
      {"net", QSize(96, 48), QColor(0x20, 0xa0, 0x40)},
      {"styled", QSize(96, 48), QColor(0x20, 0x40, 0xd0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Where the element is in the view, and its size (a background's is
    // the picture's own).
    QStringList box;
    QImage shot;
    const auto near = [&](QRgb p) {
      return std::abs(qRed(p) - c.colour.red()) < 24 && std::abs(qGreen(p) - c.colour.green()) < 24 &&
             std::abs(qBlue(p) - c.colour.blue()) < 24;
    };
    // Drawn once the middle of its left half is in its colour (a drawing
    // inside an SVG shows a moment after the SVG).
    ASSERT_TRUE(qttest::WaitFor([&] {
      box = programtest::RunInPage(
                window, QStringLiteral("(function () { var LE = LoomsteadEditor, f = LE.canvas.frame();"
                                       " var el = LE.canvas.document().getElementById('%1'); el.scrollIntoView();"
                                       " var o = f.getBoundingClientRect(), r = el.getBoundingClientRect();"
                                       " return [o.left + f.clientLeft + r.left, o.top + f.clientTop + r.top,"
                                       " r.width, r.height].join(' '); })()")
                            .arg(QLatin1String(c.id)))
                .toString()
                .split(QLatin1Char(' '));
      if (box.size() != 4) return false;
      shot = received::Shot(window);
      const QPoint middle(std::lround((box[0].toDouble() + c.own.width() / 4.0) * zoom),
                          std::lround((box[1].toDouble() + c.own.height() / 2.0) * zoom));
      return shot.rect().contains(middle) && near(shot.pixel(middle));
    })) << "not drawn in its colour";
    if (std::string(c.id) != "styled") {
      EXPECT_NEAR(box[2].toDouble(), c.own.width(), 0.5);
      EXPECT_NEAR(box[3].toDouble(), c.own.height(), 0.5);
    }
    // The colour's run across the middle row is the picture's width.
    const int row = std::lround((box[1].toDouble() + c.own.height() / 2.0) * zoom);
    const int left = std::lround(box[0].toDouble() * zoom);
    int first = -1, last = -1, darkest = 255;
    for (int x = std::max(0, left - 8); x < std::min(shot.width(), left + int((c.own.width() + 8) * zoom)); ++x) {
      const QRgb p = shot.pixel(x, row);
      if (near(p)) {
        if (first < 0) first = x;
        last = x;
      }
      darkest = std::min(darkest, std::max({qRed(p), qGreen(p), qBlue(p)}));
    }
    EXPECT_NEAR(first, left, 2);
    EXPECT_NEAR(last - first + 1, c.own.width() * zoom, 3);
    // The line half a CSS pixel wide: a whole black device pixel at twice
    // the density, where a drawing of CSS pixels blurs it to half its shade.
    if (zoom >= 2) EXPECT_LT(darkest, 40);
  }
  EXPECT_EQ(gate->answers().boxes, 0) << gate->answers().boxed.join(QLatin1Char('\n')).toStdString();
  EXPECT_GE(gate->answers().copies, 3);
  server.Stop();
}

// Black diagonal lines on white, w x h in the picture's units (its view
// box), every period units, width units wide: every soft or jagged edge
// of a stretched drawing shows as grey.
std::string Lines(const char* sizing, int w, int h, int period, double width) {
  std::string d;
  for (int k = -h; k < w + h; k += period)
    d += "M" + std::to_string(k) + " 0L" + std::to_string(k + h) + " " + std::to_string(h);
  return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" ") + sizing + " viewBox=\"0 0 " + std::to_string(w) +
         " " + std::to_string(h) + "\"><rect width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
         "\" fill=\"#fff\"/><path d=\"" + d + "\" stroke=\"#000\" stroke-width=\"" + std::to_string(width) +
         "\"/></svg>";
}

// The same lines drawn with anti-aliasing at device pixels: a drawing
// made at the size it is shown (the engine's own may be drawn without).
QImage LinesAt(int w, int h, int period, double width, QSize device) {
  QImage image(device, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(double(device.width()) / w, double(device.height()) / h);
  painter.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::FlatCap));
  painter.setClipRect(QRectF(0, 0, w, h));
  for (int k = -h; k < w + h; k += period) painter.drawLine(QPointF(k, 0), QPointF(k + h, h));
  return image;
}

// The share of grey pixels (neither near black nor near white) in area of
// image, its edges left out.
double GreyShare(const QImage& image, QRect area) {
  area = area.adjusted(2, 2, -2, -2).intersected(image.rect());
  if (area.isEmpty()) return 1;
  qint64 grey = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const int v = qGray(image.pixel(x, y));
      if (v > 48 && v < 207) ++grey;
    }
  return double(grey) / (double(area.width()) * area.height());
}

// The picture drawn by a bare engine from its own bytes, in an <img> of
// size CSS pixels at zoom, from its top left corner; null when it did not
// draw (shown: the device pixels whose middle row shows its lines).
QImage BareShot(const std::string& svg, QSizeF size, double zoom, QSize shown) {
  QWebPage page;
  page.setViewportSize(QSize(std::lround(size.width() * zoom) + 8, std::lround(size.height() * zoom) + 8));
  page.mainFrame()->setZoomFactor(zoom);
  bool loaded = false;
  QObject::connect(&page, &QWebPage::loadFinished, [&] { loaded = true; });
  page.mainFrame()->setHtml(
      QStringLiteral("<html><body style=\"margin:0\"><img id=\"i\" src=\"data:image/svg+xml;base64,%1\" "
                     "style=\"width:%2px;height:%3px\"></body></html>")
          .arg(QString::fromStdString(picturetest::Base64(svg)))
          .arg(size.width())
          .arg(size.height()));
  QImage drawn;
  qttest::WaitFor([&] {
    if (!loaded || !page.mainFrame()->evaluateJavaScript(QStringLiteral("document.getElementById('i').complete")).toBool())
      return false;
    QImage shot(page.viewportSize(), QImage::Format_ARGB32);
    shot.fill(Qt::white);
    QPainter painter(&shot);
    page.mainFrame()->render(&painter);
    painter.end();
    // Drawn once its lines show (thinner than a pixel, grey).
    const QRect middle(shown.width() / 4, shown.height() / 2, shown.width() / 2, 1);
    for (int x = middle.left(); x <= middle.right(); ++x)
      if (qGray(shot.pixel(x, middle.top())) < 160) {
        drawn = shot;
        return true;
      }
    return false;
  });
  return drawn;
}

// The same picture drawn by a bare engine: its grey share over the part of
// it that shown (device pixels from its top left corner) covers.
double BareGreyShare(const std::string& svg, QSizeF size, double zoom, QSize shown) {
  const QImage shot = BareShot(svg, size, zoom, shown);
  return shot.isNull() ? 1 : GreyShare(shot, QRect(QPoint(0, 0), shown));
}

// An SVG shown larger than its own size (an icon of a view box 24 wide
// shown 96 wide; logos shown wider, some of sides that make no round
// ratio) is as sharp in the canvas as the engine draws it from its bytes,
// from a file or the network (the page's sanitiser keeps no inline SVG in
// an src), at the screen's density and after a zoom: the program draws it
// again at the size the canvas shows it. The gate's drawing at its own
// size, stretched by the engine, was soft or jagged: twice as much grey or
// more.
TEST(EditorPictureGateEndToEnd, SvgShownLargerThanItsOwnSizeIsAsSharpAsTheEngineDrawsIt) {
  const std::string icon = Lines("", 24, 24, 4, 1.5);
  // Logos from files, each w x h shown `shown` CSS pixels wide.
  const struct {
    const char* id;
    int w, h;
    int shown;
    int period;
    double width;
  } logos[] = {
      {"logo", 240, 120, 720, 8, 3},
      {"logo200at1024", 200, 57, 1024, 6, 2},
      {"logo200at1280", 200, 57, 1280, 6, 2},
      {"logo468at512", 468, 60, 512, 6, 2},
      {"logo88at768", 88, 31, 768, 4, 1.5},
  };
  std::vector<std::string> logoSvgs;
  const std::string disk = testenv::MakeTempDir("disk");
  testenv::WriteFile(disk + "/icon.svg", icon);
  const auto fileAddress = [&](const std::string& name) {
    return QUrl::fromLocalFile(QString::fromStdString(disk + "/" + name)).toString(QUrl::FullyEncoded).toStdString();
  };
  const std::string dir = testenv::MakeTempDir("http");
  testservers::HttpStandin server;
  ASSERT_TRUE(server.Start(dir, false));
  testenv::WriteFile(server.Root() + "/icon.svg", icon);
  std::string html = "<p><img id=\"icon\" src=\"" + fileAddress("icon.svg") +
                     "\" width=\"96\" height=\"96\" alt=\"\"></p><p><img id=\"net\" src=\"" + server.BaseUrl() +
                     "/file/icon.svg\" style=\"width: 96px\" alt=\"\"></p>";
  for (const auto& logo : logos) {
    const std::string sizing = "width=\"" + std::to_string(logo.w) + "\" height=\"" + std::to_string(logo.h) + "\"";
    logoSvgs.push_back(Lines(sizing.c_str(), logo.w, logo.h, logo.period, logo.width));
    testenv::WriteFile(disk + "/" + logo.id + ".svg", logoSvgs.back());
    html += "<p><img id=\"" + std::string(logo.id) + "\" src=\"" + fileAddress(std::string(logo.id) + ".svg") +
            "\" style=\"width: " + std::to_string(logo.shown) + "px; max-width: none\" alt=\"\"></p>";
  }
  const std::string file = received::Project("sharp", html);
  ASSERT_FALSE(file.empty());

  EditorApp();
  received::BoxAnswerer boxes;
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ASSERT_TRUE(received::Start(window)) << "the editor did not start";
  ASSERT_TRUE(received::Open(window, file)) << "the project was not opened";
  const int pictures = 2 + static_cast<int>(std::size(logos));
  ASSERT_TRUE(qttest::WaitFor([&] { return received::CanvasPicturesLoaded(window, pictures); }))
      << "the canvas did not show its pictures: "
      << programtest::RunInPage(window, QStringLiteral("Array.prototype.map.call(LoomsteadEditor.canvas.document()"
                                                       ".images, function (i) { return String(i.getAttribute('src'))"
                                                       ".slice(0, 60) + ' ' + i.complete; }).join(', ')"))
             .toString()
             .toStdString();
  EXPECT_EQ(boxes.texts(), "");

  struct Case {
    const char* id;
    const std::string& svg;
    QSizeF shown;  // CSS pixels
    QSize area;    // its lines' units
    int period;
    double width;
  };
  std::vector<Case> cases = {
      {"icon", icon, QSizeF(96, 96), QSize(24, 24), 4, 1.5},
      {"net", icon, QSizeF(96, 96), QSize(24, 24), 4, 1.5},
  };
  for (size_t i = 0; i < std::size(logos); ++i)
    cases.push_back({logos[i].id, logoSvgs[i], QSizeF(logos[i].shown, double(logos[i].shown) * logos[i].h / logos[i].w),
                     QSize(logos[i].w, logos[i].h), logos[i].period, logos[i].width});
  QWebView* view = window.ui()->_webView;
  const qreal density = view->zoomFactor();
  for (const double zoomBy : {1.0, 1.25}) {
    view->setZoomFactor(density * zoomBy);
    const qreal zoom = view->zoomFactor();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.id) + " at zoom " + std::to_string(zoom));
      QRect shown;
      QSizeF size;
      double canvas = 1;
      const auto measure = [&] {
        // Where the picture is in the view, within the canvas's frame, in
        // device pixels.
        const QStringList box =
            programtest::RunInPage(
                window, QStringLiteral("(function () { var LE = LoomsteadEditor, f = LE.canvas.frame();"
                                       " var el = LE.canvas.document().getElementById('%1'); el.scrollIntoView();"
                                       " if (!el.complete) { return ''; }"
                                       " var o = f.getBoundingClientRect(), r = el.getBoundingClientRect();"
                                       " var x = o.left + f.clientLeft, y = o.top + f.clientTop;"
                                       " var v = el.ownerDocument.documentElement;"
                                       " return [x + r.left, y + r.top, r.width, r.height, x, y, v.clientWidth,"
                                       " v.clientHeight].join(' '); })()")
                            .arg(QLatin1String(c.id)))
                .toString()
                .split(QLatin1Char(' '));
        if (box.size() != 8) return false;
        const auto device = [&](int i) {
          return QRectF(box[i].toDouble() * zoom, box[i + 1].toDouble() * zoom, box[i + 2].toDouble() * zoom,
                        box[i + 3].toDouble() * zoom);
        };
        // As the page gives it, within its column.
        size = QSizeF(box[2].toDouble(), box[3].toDouble());
        // Whole device pixels inside the picture's box.
        const QRectF inside = device(0);
        shown = QRect(QPoint(std::ceil(inside.left()), std::ceil(inside.top())),
                      QPoint(std::floor(inside.right()) - 1, std::floor(inside.bottom()) - 1))
                    .intersected(device(4).toAlignedRect());
        canvas = GreyShare(received::Shot(window), shown);
        return true;
      };
      ASSERT_TRUE(qttest::WaitFor(measure));
      if (zoomBy == 1) {
        EXPECT_NEAR(size.width(), c.shown.width(), 0.5);
        EXPECT_NEAR(size.height(), c.shown.height(), 0.5);
      }
      // Zoomed in, a narrow canvas may show it narrower, but larger than
      // its own size still.
      EXPECT_GT(size.width(), 24 * 1.5);
      const QSize device(std::lround(size.width() * zoom), std::lround(size.height() * zoom));
      // No drawing is wider than the widest screen (the offscreen one is
      // 800 wide; the registration under Xvfb has a 3840 screen).
      if (device.width() > PhotoCopies::WidestScreen()) {
        std::cout << c.id << " at zoom " << zoom << ": wider than the screen, not compared\n";
        continue;
      }
      const double bare = BareGreyShare(c.svg, size, zoom, shown.size());
      ASSERT_LT(bare, 0.5) << "the bare engine drew the lines";
      // The engine draws without anti-aliasing at some zooms: as sharp as
      // its drawing, or as the lines drawn with it at the shown size.
      const QImage lines = LinesAt(c.area.width(), c.area.height(), c.period, c.width, device);
      const double drawn = GreyShare(lines, QRect(QPoint(0, 0), shown.size()));
      // The drawing at the shown size replaces the gate's a moment later.
      const bool sharp =
          qttest::WaitFor([&] { return measure() && canvas <= std::max(bare, drawn) * 1.3 + 0.01; });
      EXPECT_TRUE(sharp) << "grey share " << canvas << " where the engine's own drawing has " << bare
                         << " and the lines drawn at the shown size " << drawn << ", over " << shown.width() << " x "
                         << shown.height() << " device pixels";
    }
  }
  server.Stop();
}

// The width of the drawing the engine shows for the canvas picture id, in
// device pixels: the program's drawing it was given (scaled/), or the
// gate's copy of its address (asked again: the same copy); 0 when it
// shows no drawing of the program's.
int DrawingWidth(Loomstead& window, const char* id) {
  const QStringList at =
      programtest::RunInPage(window, QStringLiteral("(function () { var el = LoomsteadEditor.canvas.document()"
                                                    ".getElementById('%1'); return el.getAttribute('src') + '\\n' +"
                                                    " el.src; })()")
                                         .arg(QLatin1String(id)))
          .toString()
          .split(QLatin1Char('\n'));
  if (at.size() != 2) return 0;
  PhotoCopies* copies = window.webBrowser()->photoCopies();
  QByteArray svg;
  if (at[0].startsWith(QLatin1String("scaled/"))) {
    QFile file(copies->layoutFolder() + QLatin1Char('/') + at[0]);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    svg = file.readAll();
  } else {
    QNetworkReply* reply = window.webBrowser()->page()->networkAccessManager()->get(QNetworkRequest(QUrl(at[1])));
    if (!qttest::WaitFor([&] { return reply->isFinished(); })) return 0;
    svg = reply->readAll();
    reply->deleteLater();
  }
  return QImage::fromData(copywrapper::DrawingOf(svg), "PNG").width();
}

// Every SVG, of the project's pictures or on the network, is drawn at the
// device pixels it covers: shown larger than its own size, it is drawn
// again that large (the project's were only ever drawn at their own size,
// stretched soft by the engine); shown smaller, it is drawn that small
// (a logo in a narrow column was drawn at its own size times the screen's
// scale, many times the pixels it shows). As sharp as lines drawn at the
// size shown.
TEST(EditorPictureGateEndToEnd, SvgOfTheProjectOrTheNetworkIsDrawnAtTheDevicePixelsItCovers) {
  const std::string icon = Lines("width=\"24\" height=\"24\"", 24, 24, 4, 1.5);
  // Lines of whole pixels shown at a quarter of its size: engines draw
  // lines thinner than a pixel each its own shade.
  const std::string logo = Lines("width=\"400\" height=\"100\"", 400, 100, 16, 6);
  // A view box alone: the engine gives it the box's size.
  const std::string bare = Lines("", 200, 57, 6, 2);
  const std::string iconName = picturetest::PictureName(icon, "svg");
  const std::string logoName = picturetest::PictureName(logo, "svg");
  const std::string bareName = picturetest::PictureName(bare, "svg");
  const std::string dir = testenv::MakeTempDir("http");
  testservers::HttpStandin server;
  ASSERT_TRUE(server.Start(dir, false));
  testenv::WriteFile(server.Root() + "/icon.svg", icon);
  testenv::WriteFile(server.Root() + "/logo.svg", logo);
  struct Case {
    const char* id;
    const std::string& svg;
    std::string src;
    const char* sizing;  // the img's attributes that size it
    QSizeF shown;        // CSS pixels
    QSize area;          // its lines' units
    int period;
    double width;
  } cases[] = {
      {"icon", icon, "images/" + iconName, "width=\"96\" height=\"96\"", QSizeF(96, 96), QSize(24, 24), 4, 1.5},
      {"bare", bare, "images/" + bareName, "style=\"width: 600px; max-width: none\"", QSizeF(600, 171),
       QSize(200, 57), 6, 2},
      {"logo", logo, "images/" + logoName, "style=\"width: 100px\"", QSizeF(100, 25), QSize(400, 100), 16, 6},
      {"neticon", icon, server.BaseUrl() + "/file/icon.svg", "style=\"width: 96px\"", QSizeF(96, 96),
       QSize(24, 24), 4, 1.5},
      {"netlogo", logo, server.BaseUrl() + "/file/logo.svg", "style=\"width: 100px\"", QSizeF(100, 25),
       QSize(400, 100), 16, 6},
  };
  std::string html;
  for (const Case& c : cases)
    html += "<p><img id=\"" + std::string(c.id) + "\" src=\"" + c.src + "\" " + c.sizing + " alt=\"\"></p>";
  const std::string file =
      received::Project("shown", html, {{iconName, icon}, {logoName, logo}, {bareName, bare}});
  ASSERT_FALSE(file.empty());

  EditorApp();
  received::BoxAnswerer boxes;
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ASSERT_NO_FATAL_FAILURE(OpenShowingItsPictures(window, file, int(std::size(cases))));
  EXPECT_EQ(boxes.texts(), "");
  const qreal zoom = window.ui()->_webView->zoomFactor();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " at zoom " + std::to_string(zoom));
    QRectF box;
    ASSERT_TRUE(received::CanvasBox(window, c.id, &box));
    EXPECT_NEAR(box.width(), c.shown.width() * zoom, 1);
    const int covered = static_cast<int>(std::lround(box.width()));
    // Never more than the widest screen.
    const int expected = std::min(covered, PhotoCopies::WidestScreen());
    int drawing = 0;
    EXPECT_TRUE(qttest::WaitFor([&] {
      drawing = DrawingWidth(window, c.id);
      return std::abs(drawing - expected) <= 2;
    })) << "drawn " << drawing << " device pixels wide where it covers " << covered;
    if (covered > PhotoCopies::WidestScreen()) continue;
    // Whole device pixels inside the picture's box.
    const QRect inside(QPoint(std::ceil(box.left()), std::ceil(box.top())),
                       QPoint(std::floor(box.right()) - 1, std::floor(box.bottom()) - 1));
    const QImage lines = LinesAt(c.area.width(), c.area.height(), c.period, c.width, inside.size());
    // Shown larger: its edges as sharp as the lines drawn at the shown size
    // (a stretched drawing has twice the grey or more). Shown smaller, its
    // lines are thinner than a pixel: as dark on the whole.
    const bool larger = c.shown.width() > c.area.width();
    const auto measure = [&](const QImage& image, QRect area) {
      if (larger) return GreyShare(image, area);
      area = area.adjusted(2, 2, -2, -2).intersected(image.rect());
      double sum = 0;
      for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) sum += qGray(image.pixel(x, y));
      return area.isEmpty() ? 0 : sum / (255.0 * area.width() * area.height());
    };
    // Smaller, against the engine's own drawing at the shown size (Qt's
    // lines thinner than a pixel come out lighter than they are).
    const QImage bare = larger ? QImage() : BareShot(c.svg, c.shown, zoom, inside.size());
    const double reference = measure(larger ? lines : bare, QRect(QPoint(0, 0), inside.size()));
    double canvas = 1;
    EXPECT_TRUE(qttest::WaitFor([&] {
      if (!received::CanvasBox(window, c.id, &box)) return false;
      canvas = measure(received::Shot(window), inside.translated(QPoint(std::ceil(box.left()), std::ceil(box.top())) -
                                                                 inside.topLeft()));
      return larger ? std::abs(canvas - reference) <= reference * 0.3 + 0.02 : std::abs(canvas - reference) <= 0.05;
    })) << (larger ? "grey share " : "mean level ") << canvas << " where the lines drawn at the shown size have "
        << reference;
  }
  server.Stop();
}

// SVGs at their own size in the framework's columns (a row of four, each
// column padded by half the gutter), as a page of logos lays them out: one
// wider than its column is shown as wide as the column's content, and is
// drawn that wide. The canvas told the column's whole box, its padding
// with it, and the drawing was made that much wider than it shows (at 3x,
// 274 device pixels for 226: half as many pixels again), then shrunk by
// the engine at every paint.
TEST(EditorPictureGateEndToEnd, SvgOfAPaddedColumnIsDrawnAsWideAsItShows) {
  const std::string logo = Lines("width=\"400\" height=\"100\"", 400, 100, 16, 6);
  const std::string icon = Lines("width=\"24\" height=\"24\"", 24, 24, 4, 1.5);
  const std::string logoName = picturetest::PictureName(logo, "svg");
  const std::string dir = testenv::MakeTempDir("http");
  testservers::HttpStandin server;
  ASSERT_TRUE(server.Start(dir, false));
  testenv::WriteFile(server.Root() + "/logo.svg", logo);
  const std::string disk = testenv::MakeTempDir("disk") + "/logo.svg";
  testenv::WriteFile(disk, logo);
  const std::string iconFile = testenv::MakeTempDir("disk") + "/icon.svg";
  testenv::WriteFile(iconFile, icon);
  const auto fileAddress = [](const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString();
  };
  struct Case {
    const char* id;
    std::string src;
  } cases[] = {
      {"file", fileAddress(disk)},
      {"project", "images/" + logoName},
      {"network", server.BaseUrl() + "/file/logo.svg"},
      // Narrower than its column: at its own size.
      {"icon", fileAddress(iconFile)},
  };
  std::string row;
  for (const Case& c : cases)
    row += "<div class=\"qs-col qs-span-3\"><img id=\"" + std::string(c.id) + "\" src=\"" + c.src + "\" alt=\"\"></div>";
  const std::string html = "<div class=\"qs-container\"><div class=\"qs-row\">" + row + "</div></div>";
  const std::string file = received::Project("columns", html, {{logoName, logo}});
  ASSERT_FALSE(file.empty());

  EditorApp();
  received::BoxAnswerer boxes;
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ASSERT_NO_FATAL_FAILURE(OpenShowingItsPictures(window, file, int(std::size(cases))));
  EXPECT_EQ(boxes.texts(), "");
  const qreal zoom = window.ui()->_webView->zoomFactor();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " at zoom " + std::to_string(zoom));
    QRectF box;
    ASSERT_TRUE(received::CanvasBox(window, c.id, &box));
    const QString column = programtest::RunInPage(
        window, QStringLiteral("(function () { var col = LoomsteadEditor.canvas.document().getElementById('%1')"
                               ".parentElement; var st = getComputedStyle(col); return col.clientWidth -"
                               " parseFloat(st.paddingLeft) - parseFloat(st.paddingRight) + ' ' +"
                               " parseFloat(st.paddingLeft); })()")
                    .arg(QLatin1String(c.id)))
                                .toString();
    SCOPED_TRACE("the column's content width and padding: " + column.toStdString());
    ASSERT_GT(column.section(QLatin1Char(' '), 1).toDouble(), 0) << "the column has no padding";
    // The icon at its own size, or its column's where the window leaves
    // the column less (the grid's pictures fit their column).
    const double content = column.section(QLatin1Char(' '), 0, 0).toDouble();
    EXPECT_NEAR(box.width(), (std::string(c.id) == "icon" ? std::min(24.0, content) : content) * zoom, 1);
    const int covered = static_cast<int>(std::lround(box.width()));
    int drawing = 0;
    EXPECT_TRUE(qttest::WaitFor([&] {
      drawing = DrawingWidth(window, c.id);
      return drawing > 0;
    }));
    EXPECT_NEAR(drawing, covered, 2) << "drawn " << drawing << " device pixels wide where it covers " << covered;
  }
  server.Stop();
}

// An SVG of a fractional width (61.25, read as 61) shown at its own size
// is drawn once: its box covers 184 or 185 device pixels at 3x, 61 or 62
// at 1x, by where its edges fall, and each such box got a second drawing.
TEST(EditorPictureGateEndToEnd, SvgOfAFractionalWidthShownAtItsSizeIsDrawnOnce) {
  const std::string disk = testenv::MakeTempDir("disk");
  std::string html;
  std::map<std::string, std::string> images;
  const char* colours[] = {"#c62828", "#1565c0", "#2e7d32", "#6a1b9a"};
  for (int i = 0; i < 4; ++i) {
    const std::string svg = std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"61.25\" height=\"20\" "
                                        "viewBox=\"0 0 61.25 20\"><rect width=\"61.25\" height=\"20\" fill=\"") +
                            colours[i] + "\"/></svg>";
    // Its left edge at a quarter pixel more each time.
    const std::string margin = "style=\"margin-left: " + std::to_string(i * 0.25) + "px\"";
    const std::string name = picturetest::PictureName(svg, "svg");
    images[name] = svg;
    html += "<p><img id=\"project" + std::to_string(i) + "\" src=\"images/" + name + "\" " + margin + " alt=\"\"></p>";
    const std::string path = disk + "/logo" + std::to_string(i) + ".svg";
    testenv::WriteFile(path, svg + " ");
    html += "<p><img id=\"file" + std::to_string(i) + "\" src=\"" +
            QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString() + "\" " +
            margin + " alt=\"\"></p>";
  }
  const std::string file = received::Project("fraction", html, images);
  ASSERT_FALSE(file.empty());

  EditorApp();
  received::BoxAnswerer boxes;
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ASSERT_NO_FATAL_FAILURE(OpenShowingItsPictures(window, file, 8));
  // The canvas asks for a drawing a moment after a picture loads: two
  // turns of its timers later it has asked.
  programtest::RunInPage(window, QStringLiteral("window.lsTurns = 0; setTimeout(function () { setTimeout(function () {"
                                                " window.lsTurns = 2; }, 0); }, 0);"));
  ASSERT_TRUE(qttest::WaitFor([&] { return programtest::RunInPage(window, QStringLiteral("window.lsTurns")).toInt() == 2; }));
  const QString drawn =
      programtest::RunInPage(window, QStringLiteral("Array.prototype.filter.call(LoomsteadEditor.canvas.document().images,"
                                                    " function (i) { return /^scaled\\//.test(i.getAttribute('src'));"
                                                    " }).map(function (i) { return i.id + ' ' + i.getAttribute('src');"
                                                    " }).join(', ')"))
          .toString();
  EXPECT_EQ(drawn.toStdString(), "") << "drawn again at its own size";
  EXPECT_EQ(window.webBrowser()->photoCopies()->madeCount(), 0);
  for (int i = 0; i < 4; ++i) {
    QRectF box;
    ASSERT_TRUE(received::CanvasBox(window, ("project" + std::to_string(i)).c_str(), &box));
    EXPECT_NEAR(box.width(), 61.25 * window.ui()->_webView->zoomFactor(), 0.5);
  }
  EXPECT_EQ(boxes.texts(), "");
}

// A page of twelve SVGs that librsvg takes most of a minute each to draw
// (250 nested groups, each blurred and spread), then six plain logos: nothing was drawn at
// 30 s, and none of the logos at 150 s, the slow drawings holding every
// helper and every thread of the copies in turn. A drawing has a bounded
// time and is then boxed; while slow, it holds its own helper, never the
// pictures after it: the logos are drawn, and every slow one ends boxed.
TEST(EditorPictureGateEndToEnd, SlowDrawingsHoldNoPictureAfterThem) {
  const auto slow = [](int n) {
    std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"300\"><!-- " + std::to_string(n) +
        " --><defs><filter id=\"b\" x=\"-1\" y=\"-1\" width=\"3\" height=\"3\"><feGaussianBlur "
        "stdDeviation=\"8\"/><feMorphology operator=\"dilate\" radius=\"6\"/></filter></defs>";
    for (int i = 0; i < 250; ++i)
      svg += "<g filter=\"url(#b)\"><circle cx=\"" + std::to_string(i * 3 % 290) + "\" cy=\"" +
             std::to_string(i * 7 % 290) + "\" r=\"9\"/>";
    for (int i = 0; i < 250; ++i) svg += "</g>";
    return svg + "</svg>";
  };
  const auto logo = [](int n) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"60\"><rect width=\"120\" height=\"60\" "
           "fill=\"#" +
           std::to_string(200000 + 111 * n) + "\"/></svg>";
  };
  std::map<std::string, std::string> images;
  std::vector<std::string> logos;
  // One paragraph: every picture is near the window.
  std::string html = "<p>";
  for (int i = 0; i < 12; ++i) {
    const std::string name = picturetest::PictureName(slow(i), "svg");
    images[name] = slow(i);
    html += "<img src=\"images/" + name + "\" alt=\"\"> ";
  }
  for (int i = 0; i < 6; ++i) {
    const std::string name = picturetest::PictureName(logo(i), "svg");
    images[name] = logo(i);
    logos.push_back(name);
    html += "<img src=\"images/" + name + "\" alt=\"\"> ";
  }
  html += "</p>";
  const std::string file = received::Project("slow-drawings", html, images);
  ASSERT_FALSE(file.empty());

  EditorApp();
  received::BoxAnswerer boxes;
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ASSERT_TRUE(received::Start(window)) << "the editor did not start";
  auto* gate = qobject_cast<EditorNetworkAccess*>(window.webBrowser()->page()->networkAccessManager());
  ASSERT_NE(gate, nullptr);
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(received::Open(window, file)) << "the project was not opened";
  const auto logosDrawn = [&] {
    int drawn = 0;
    for (const std::string& name : logos)
      drawn += AnyContains(gate->answers().copied, QString::fromStdString(name));
    return drawn;
  };
  // The logos come in moments on an idle machine: a minute covers a busy one.
  EXPECT_TRUE(qttest::WaitFor([&] { return logosDrawn() == 6; }))
      << logosDrawn() << " of 6 logos drawn, " << gate->answers().boxes << " boxes; copied:\n"
      << gate->answers().copied.join(QLatin1Char('\n')).toStdString();
  const double logosAt = clock.elapsed() / 1000.0;
  // Every slow drawing ends, boxed, each within its bound: its CPU time,
  // or the time a picture may take at most (a helper below the interface's
  // priority gets its CPU slowly on a busy machine), and a minute more.
  EXPECT_TRUE(qttest::WaitFor([&] { return gate->answers().boxes == 12; },
                              PictureDecoder::kTimeLimitMs + testwait::kEventWaitMs))
      << gate->answers().boxes << " of the slow drawings boxed";
  EXPECT_EQ(gate->answers().copies, 6) << gate->answers().copied.join(QLatin1Char('\n')).toStdString();
  std::printf("logos drawn %.1f s after the open began, every slow drawing boxed at %.1f s\n", logosAt,
              clock.elapsed() / 1000.0);
  EXPECT_EQ(boxes.texts(), "");
}

}  // namespace
