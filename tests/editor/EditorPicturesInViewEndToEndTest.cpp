// A page of 200 small pictures (PNGs, JPEGs and GIFs of 48, 64 and 96
// pixels, inline and as the project's files, in rows of four) opened in
// the real program:
// the pictures the window shows are shown, and so are those it shows once
// scrolled to the page's end. The copies of the project's pictures shown
// from their own files once waited for the canvas to tell their widths, a
// tell that came only with the next change of the page: five seconds each,
// and the window showed a picture every two seconds or so. The copies here
// are given a wait longer than the test, so a picture that still waits on
// that clock is never shown. Pictures this small are decoded by the
// helpers kept at rest, never by a row of helpers started for them.

#include "ReceivedProjects.h"
#include "EditorQt.h"
#include "tests/common/PictureBytes.h"

#include "PhotoCopies.h"
#include "PictureDecoder.h"
#include "WebBrowser.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

std::string Encoded(const QImage& image, const char* format) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return out.toStdString();
}

// A GIF of side x side pixels in one colour: LZW codes of 3 bits, a clear
// code after every two pixels so that the code size never grows.
std::string SolidGif(int side, QColor colour) {
  std::string gif = "GIF89a";
  const auto le16 = [&](int v) {
    gif += static_cast<char>(v & 255);
    gif += static_cast<char>(v >> 8);
  };
  le16(side);
  le16(side);
  gif += static_cast<char>(0x81);  // a global colour table of 4 entries
  gif += '\0';
  gif += '\0';
  const QRgb palette[4] = {colour.rgb(), qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(128, 128, 128)};
  for (const QRgb c : palette) {
    gif += static_cast<char>(qRed(c));
    gif += static_cast<char>(qGreen(c));
    gif += static_cast<char>(qBlue(c));
  }
  gif += ',';
  le16(0);
  le16(0);
  le16(side);
  le16(side);
  gif += '\0';
  gif += '\2';  // the least code size
  std::string data;
  unsigned bits = 0, count = 0;
  const auto code = [&](unsigned c) {
    bits |= c << count;
    count += 3;
    while (count >= 8) {
      data += static_cast<char>(bits & 255);
      bits >>= 8;
      count -= 8;
    }
  };
  for (int i = 0; i < side * side; ++i) {
    if (i % 2 == 0) code(4);
    code(0);
  }
  code(5);
  if (count) data += static_cast<char>(bits & 255);
  for (size_t at = 0; at < data.size(); at += 255) {
    const std::string block = data.substr(at, 255);
    gif += static_cast<char>(block.size());
    gif += block;
  }
  gif += '\0';
  gif += ';';
  return gif;
}

// How many pictures of the canvas the window shows, all of them drawn; -1
// while one it shows is not (yet).
int ShownInWindow(Loomstead& window) {
  return programtest::RunInPage(
             window, QStringLiteral(
                         "(function () { var d = LoomsteadEditor.canvas.document(), h = d.defaultView.innerHeight;"
                         " var n = 0; for (var k = 0; k < d.images.length; k++) { var el = d.images[k];"
                         " var r = el.getBoundingClientRect(); if (r.bottom <= 0 || r.top >= h) { continue; }"
                         " if (!el.getAttribute('src') || !el.complete || !el.naturalWidth) { return -1; } n++; }"
                         " return n; })()"))
      .toInt();
}

TEST(EditorPicturesInViewEndToEnd, TwoHundredSmallPicturesShowAsTheWindowComesToThem) {
  const int sides[] = {48, 64, 96};
  const char* kinds[] = {"png", "jpg", "gif"};
  std::string html;
  std::map<std::string, std::string> images;
  for (int i = 0; i < 200; ++i) {
    const int side = sides[i % 3];
    const std::string kind = kinds[(i / 3) % 3];
    // Each its own colour: each its own file.
    const QColor colour((i * 37) % 256, (i * 91) % 256, 40 + (i * 13) % 200);
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    const std::string bytes = kind == "gif" ? SolidGif(side, colour) : Encoded(image, kind == "jpg" ? "JPG" : "PNG");
    std::string src;
    if (i % 2) {
      const std::string name = picturetest::PictureName(bytes, kind);
      images[name] = bytes;
      src = "images/" + name;
    } else {
      src = "data:image/" + std::string(kind == "jpg" ? "jpeg" : kind) + ";base64," + picturetest::Base64(bytes);
    }
    // In rows of four columns, as a page of icons lays them out: a
    // screenful asked for at once.
    if (i % 4 == 0) html += i ? "</div><div class=\"qs-row\">" : "<div class=\"qs-container\"><div class=\"qs-row\">";
    html += "<div class=\"qs-col qs-span-3\"><img id=\"p" + std::to_string(i) + "\" src=\"" + src + "\" alt=\"\"></div>";
  }
  html += "</div></div>";
  const std::string file = received::Project("small", html, images);
  ASSERT_FALSE(file.empty());

  EditorApp();
  received::BoxAnswerer boxes;
  const int helpersBefore = PictureDecoder::Shared().started();
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ASSERT_TRUE(received::Start(window)) << "the editor did not start";
  PhotoCopies* copies = window.webBrowser()->photoCopies();
  ASSERT_NE(copies, nullptr);
  copies->setTellWait(60 * 60 * 1000);
  ASSERT_TRUE(received::Open(window, file)) << "the project was not opened";

  int shown = 0;
  EXPECT_TRUE(qttest::WaitFor([&] { return (shown = ShownInWindow(window)) > 0; }))
      << "the window's first pictures were not shown";
  // Scrolled to the page's end, as a user scrolls there while the page
  // still comes in (and keeps it there while the pictures above it take
  // their sizes).
  const auto atEnd = [&] {
    programtest::RunInPage(window, QStringLiteral("LoomsteadEditor.canvas.document().getElementById('p199')"
                                                  ".scrollIntoView(false);"));
    return (shown = ShownInWindow(window)) > 0;
  };
  EXPECT_TRUE(qttest::WaitFor(atEnd)) << "the pictures at the page's end were not shown: "
                                      << programtest::RunInPage(
                                             window, QStringLiteral(
                                                         "(function () { var d = LoomsteadEditor.canvas.document(),"
                                                         " h = d.defaultView.innerHeight, out = [];"
                                                         " for (var k = 0; k < d.images.length; k++) { var el ="
                                                         " d.images[k]; var r = el.getBoundingClientRect();"
                                                         " if (r.bottom > 0 && r.top < h) { out.push(el.id + ' ' +"
                                                         " String(el.getAttribute('src')).slice(0, 40) + ' ' +"
                                                         " el.complete); } } return out.join(', '); })()"))
                                             .toString()
                                             .toStdString();
  // And every picture, as the window comes to each.
  EXPECT_TRUE(qttest::WaitFor([&] { return received::CanvasPicturesLoaded(window, 200); }))
      << "not every picture was shown";
  EXPECT_EQ(boxes.texts(), "");
  // Pictures this small are each decoded in less time than a helper takes
  // to start: the helpers kept at rest do them all, and the page starts no
  // row of helpers past them (each paid its start and its readers' loading
  // for a few icons, two and a half times the CPU the page took before).
  PictureDecoder& decoder = PictureDecoder::Shared();
  EXPECT_LE(decoder.started() - helpersBefore, std::min(decoder.most(), PictureDecoder::kKeptIdle));
}

}  // namespace
