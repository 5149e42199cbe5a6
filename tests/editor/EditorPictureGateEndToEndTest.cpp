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

}  // namespace
