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
#include "EditorNetworkAccess.h"
#include "EditorWebPage.h"
#include "PhotoCopies.h"
#include "WebBrowser.h"
#include "text/TextEscape.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <map>
#include <string>

namespace {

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

}  // namespace
