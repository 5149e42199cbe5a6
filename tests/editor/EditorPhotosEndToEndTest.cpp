// Photos in the real program (main window, the editor page in QtWebKit, the
// real receivers): the canvas shows each project photo from the program's
// copy scaled to the widest the canvas can draw on this screen, made once
// per photo; a photo missing from the project shows a mark of the page's
// size, which the screen's density scales like the page around it; the
// saved project and the export keep the photos' own addresses and bytes.
// Run at 96 and 192 DPI. The canvas once showed every camera photo from its
// own file, which the engine decoded whole on the interface's thread.

#include "tests/common/ProgramPage.h"
#include "tests/common/QtWait.h"
#include "EditorQt.h"
#include "TestEnv.h"

#include "BusCall.h"
#include "GetStartedDelegate.h"
#include "PhotoCopies.h"
#include "WebBrowser.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "tests/common/PictureBytes.h"
#include "tests/common/TestJpegs.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QtWebKitWidgets/QWebFrame>
#include <QtWebKitWidgets/QWebView>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using testenv::ReadFile;

using testjpegs::Gradient;

class EditorPhotosEndToEnd : public ::testing::Test {
 protected:
  QVariant js(Loomstead& w, const QString& script) { return programtest::RunInPage(w, script); }
  bool start(Loomstead& w) { return programtest::StartAtCanvasSize(w); }
  // Every picture of the canvas has ended its load, drawn or failed (a
  // picture that failed from its copy has then loaded its own file).
  bool canvasSettled(Loomstead& w, int count) {
    return js(w, QStringLiteral("(function () { var i = LoomsteadEditor.canvas.document().querySelectorAll('img');"
                                " if (i.length !== %1) { return false; } for (var k = 0; k < i.length; k++) {"
                                " if (!i[k].getAttribute('src') || !i[k].complete) { return false; } }"
                                " return true; })()")
                     .arg(count))
        .toBool();
  }
  // For each picture of the canvas in order: "<src attribute> <natural width>".
  std::vector<std::string> shown(Loomstead& w) {
    const QString text =
        js(w, QStringLiteral("Array.prototype.map.call(LoomsteadEditor.canvas.document().querySelectorAll('img'),"
                             " function (i) { return i.getAttribute('src') + ' ' + i.naturalWidth; }).join('\\n')"))
            .toString();
    std::vector<std::string> out;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) out.push_back(line.toStdString());
    return out;
  }
  // The view as drawn, at the screen's pixels.
  QImage shot(Loomstead& w) {
    QImage image(w.ui()->_webView->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    w.ui()->_webView->page()->mainFrame()->render(&painter);
    painter.end();
    return image;
  }
  // The size, in screen pixels, of what the view draws inside the box of
  // the canvas's picture of this address beyond its frame: the coloured or
  // dark pixels (the mark of a picture that is missing).
  QSize drawnInside(Loomstead& w, const QString& src) {
    const QStringList box =
        js(w, QStringLiteral("(function () { var LE = LoomsteadEditor, f = LE.canvas.frame();"
                             " var img = LE.canvas.document().querySelector('img[src=\"%1\"]'); img.scrollIntoView();"
                             " var o = f.getBoundingClientRect(), r = img.getBoundingClientRect();"
                             " return [o.left + f.clientLeft + r.left, o.top + f.clientTop + r.top, r.width, "
                             "r.height].join(' '); })()")
                  .arg(src))
            .toString()
            .split(QLatin1Char(' '));
    if (box.size() != 4) return QSize();
    const qreal zoom = w.ui()->_webView->zoomFactor();
    const QRect inside =
        QRectF(box[0].toDouble() * zoom, box[1].toDouble() * zoom, box[2].toDouble() * zoom, box[3].toDouble() * zoom)
            .toAlignedRect()
            .adjusted(3, 3, -3, -3);
    const QImage image = shot(w);
    QRect drawn;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
      for (int x = inside.left(); x <= inside.right(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.hsvSaturation() > 80 || qGray(c.rgb()) < 150) drawn |= QRect(x, y, 1, 1);
      }
    return drawn.size();
  }
  // The copies shown: for each picture shown from one, its width in device
  // pixels as drawn and the copy's own width.
  std::vector<std::pair<double, int>> copiesShown(Loomstead& w) {
    const double zoom = w.ui()->_webView->zoomFactor();
    const QString text = js(w, QStringLiteral("Array.prototype.filter.call("
                                              "LoomsteadEditor.canvas.document().querySelectorAll('img'),"
                                              " function (i) { return /^scaled\\//.test(i.getAttribute('src')); })"
                                              ".map(function (i) { return i.getBoundingClientRect().width + ' ' +"
                                              " i.naturalWidth; }).join('\\n')"))
                             .toString();
    std::vector<std::pair<double, int>> out;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
      out.emplace_back(line.section(QLatin1Char(' '), 0, 0).toDouble() * zoom, line.section(QLatin1Char(' '), 1).toInt());
    return out;
  }
  // The files of a folder's "images" folder, by name.
  std::map<std::string, std::string> images(const std::string& root) {
    std::map<std::string, std::string> out;
    namespace fs = boost::filesystem;
    if (!fs::is_directory(root + "/images")) return out;
    for (fs::directory_iterator it(root + "/images"), end; it != end; ++it)
      out[it->path().filename().string()] = ReadFile(it->path().string());
    return out;
  }
};

TEST_F(EditorPhotosEndToEnd, TheCanvasShowsScaledCopiesWhileTheProjectKeepsItsPhotos) {
  EditorApp();
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  DispatcherManager* d = window.dispatcher();
  ASSERT_TRUE(start(window)) << "the editor did not start";
  PhotoCopies* copies = window.webBrowser()->photoCopies();
  ASSERT_NE(copies, nullptr);
  const int width = copies->width();

  // Three photos wider than any screen, stored as the image field stores
  // a chosen file, and one missing from the project.
  std::map<std::string, std::string> photos;
  QStringList sources;
  for (int i = 0; i < 3; ++i) {
    const std::string bytes = Gradient(std::max(2400, 2 * width), std::max(1800, 3 * width / 2), i);
    Json::Value p(Json::objectValue);
    p["data"] = picturetest::Base64(bytes);
    const std::string src = json::GetString(ParseJson(BusCall(d, 10000, 10113, p)), "src");
    ASSERT_EQ(src, "images/" + picturetest::PictureName(bytes, "jpg"));
    photos[src.substr(7)] = bytes;
    sources << QString::fromStdString(src);
  }
  const QString missing = QStringLiteral("images/%1.jpg").arg(QString(64, QLatin1Char('e')));
  sources << missing;
  // A narrow breakpoint first.
  js(window, QStringLiteral("LoomsteadEditor.canvas.setWidth(100)"));
  ASSERT_TRUE(
      js(window,
         QStringLiteral("(function () { var LE = LoomsteadEditor, doc = LE.state.currentPage().doc;"
                        " var box = doc.createElement('div'); box.className = 'qs-container';"
                        " %1.forEach(function (src) { var p = doc.createElement('p');"
                        " var img = doc.createElement('img'); img.setAttribute('src', src);"
                        " img.setAttribute('alt', '');"
                        " img.setAttribute('style', src === %2 ? 'width:80px' : 'width:100%');"
                        " p.appendChild(img); box.appendChild(p); });"
                        " LE.commands.insert(doc.body, doc.body.firstChild, [box], 'Photos'); return true; })()")
             .arg(QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(sources)).toJson(QJsonDocument::Compact)),
                  QStringLiteral("'%1'").arg(missing)))
          .toBool());

  ASSERT_TRUE(qttest::WaitFor([&] { return canvasSettled(window, 4); })) << "the canvas did not show the photos";
  // Each copy as wide as the photo is drawn in device pixels (rounded up):
  // far narrower than the screen.
  const auto fitsItsPicture = [&](const std::pair<double, int>& c) {
    return c.second >= c.first - 0.01 && c.second < c.first + 1;
  };
  std::vector<std::pair<double, int>> narrow = copiesShown(window);
  ASSERT_EQ(narrow.size(), 3u);
  for (const auto& c : narrow) {
    EXPECT_TRUE(fitsItsPicture(c)) << "drawn " << c.first << ", copy " << c.second;
    EXPECT_LT(c.second, width);
  }
  std::vector<std::string> lines = shown(window);
  ASSERT_EQ(lines.size(), 4u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(lines[i], "scaled/" + sources[i].mid(7, 64).toStdString() + "-" + std::to_string(narrow[i].second) +
                            "w.jpg " + std::to_string(narrow[i].second));
  EXPECT_EQ(lines[3], missing.toStdString() + " 0") << "the missing photo as missing";
  EXPECT_EQ(copies->madeCount(), 3);

  // A wide breakpoint draws the photos wider: wider copies.
  js(window, QStringLiteral("LoomsteadEditor.canvas.setWidth(300)"));
  ASSERT_TRUE(qttest::WaitFor([&] {
    const std::vector<std::pair<double, int>> wide = copiesShown(window);
    return wide.size() == 3 && canvasSettled(window, 4) &&
           std::all_of(wide.begin(), wide.end(), [&](const std::pair<double, int>& c) { return c.second >= c.first - 0.01; });
  })) << "the copies did not follow the wider canvas";
  // A photo's later, wider copy is rounded up to a step: a page cannot make
  // a copy for every width.
  for (const auto& c : copiesShown(window))
    EXPECT_TRUE(c.second >= c.first - 0.01 && c.second < c.first + PhotoCopies::kStep &&
                (c.second % PhotoCopies::kStep == 0 || c.second == width))
        << "drawn " << c.first << ", copy " << c.second;
  EXPECT_GT(copiesShown(window)[0].second, narrow[0].second)
      << "drawn " << narrow[0].first << " then " << copiesShown(window)[0].first << " device pixels";
  EXPECT_EQ(copies->madeCount(), 6);
  const std::vector<std::string> expected = shown(window);

  // The page copied into the canvas anew finds the copies made.
  js(window, QStringLiteral("LoomsteadEditor.canvas.render(true)"));
  ASSERT_TRUE(qttest::WaitFor([&] { return canvasSettled(window, 4); }));
  EXPECT_EQ(shown(window), expected);
  EXPECT_EQ(copies->madeCount(), 6) << "a copy is made once";
  EXPECT_EQ(QDir(copies->folder()).entryList(QDir::Files).size(), 6);
  QDir().mkpath(QStringLiteral(EDITOR_ARTIFACT_DIR));
  shot(window).save(QStringLiteral(EDITOR_ARTIFACT_DIR "/photos-%1dpi.png").arg(window.logicalDpiX()));

  // The missing photo's mark is 32 page pixels square: the view's zoom
  // scales it with the screen's density, like the page around it.
  const qreal zoom = window.ui()->_webView->zoomFactor();
  const QSize mark = drawnInside(window, missing);
  shot(window).save(QStringLiteral(EDITOR_ARTIFACT_DIR "/missing-%1dpi.png").arg(window.logicalDpiX()));
  EXPECT_NEAR(mark.width() / zoom, 32, 2) << "zoom " << zoom << ", drawn " << mark.width() << "x" << mark.height();
  EXPECT_NEAR(mark.height() / zoom, 32, 2) << "zoom " << zoom;

  // The save keeps the photos' own addresses and bytes (the missing one is
  // refused by the save, so it goes first).
  ASSERT_TRUE(js(window, QStringLiteral("(function () { var LE = LoomsteadEditor, doc = LE.state.currentPage().doc;"
                                        " var gone = doc.querySelector('img[src=\"%1\"]');"
                                        " LE.commands.remove([gone.parentNode], 'Remove'); return true; })()")
                             .arg(missing))
                  .toBool());
  BusCall(d, 11000, 11111, std::string());
  const std::string file = testenv::MakeTempDir("save") + "/photos.wvxp";
  Json::Value save(Json::objectValue);
  save["path"] = file;
  BusCall(d, 10000, 10102, save);
  const std::string unpacked = programtest::UnzippedIn(d, file);
  const std::string saved = ReadFile(unpacked + "/project.json");
  ASSERT_FALSE(saved.empty()) << "no project file";
  EXPECT_EQ(saved.find("scaled/"), std::string::npos) << saved.substr(0, 2000);
  for (int i = 0; i < 3; ++i) EXPECT_NE(saved.find(sources[i].toStdString()), std::string::npos);
  EXPECT_EQ(images(unpacked), photos) << "the archive holds the photos' own bytes";

  // So does the export, in both layouts.
  for (int code : {10109, 10110}) {
    SCOPED_TRACE(code);
    const std::string out = programtest::ExportedIn(d, code);
    const std::string page = ReadFile(out + "/index.html");
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page.find("scaled/"), std::string::npos);
    for (int i = 0; i < 3; ++i) EXPECT_NE(page.find(sources[i].toStdString()), std::string::npos);
    EXPECT_EQ(images(out), photos);
  }
}


// A box whose height the page sets a few device pixels off the photo's
// shape gets a copy of the box's own device size, which the engine draws
// without scaling it again. The copies were made from the box's width
// alone, and the engine scaled each again to its box, soft. A box the
// photo's shape lays out, and a photo fitted into its box (object-fit),
// keep copies of the photo's shape.
TEST_F(EditorPhotosEndToEnd, ABoxWhoseHeightThePageSetsGetsACopyOfItsDeviceSize) {
  EditorApp();
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  DispatcherManager* d = window.dispatcher();
  ASSERT_TRUE(start(window)) << "the editor did not start";
  const double zoom = window.ui()->_webView->zoomFactor();

  // Device pixels off the photo's shape, down (negative) and up; 0: the
  // height the shape gives at the box's width rounded, set by the page;
  // "auto": none set; "contain": fitted into a box 3 px off.
  const QStringList boxes{QStringLiteral("1"),  QStringLiteral("2"),  QStringLiteral("3"),    QStringLiteral("4"),
                          QStringLiteral("5"),  QStringLiteral("-1"), QStringLiteral("-3"),   QStringLiteral("-5"),
                          QStringLiteral("0"),  QStringLiteral("auto"), QStringLiteral("contain")};
  QStringList sources;
  for (int i = 0; i < boxes.size(); ++i) {
    Json::Value p(Json::objectValue);
    p["data"] = picturetest::Base64(Gradient(1200, 900, i));
    const std::string src = json::GetString(ParseJson(BusCall(d, 10000, 10113, p)), "src");
    ASSERT_FALSE(src.empty());
    sources << QString::fromStdString(src);
  }
  // Boxes 141.5 CSS px wide (a fraction, as columns give; less in a
  // narrower canvas) side by side, in rows at fractional tops.
  ASSERT_TRUE(
      js(window,
         QStringLiteral("(function () { var LE = LoomsteadEditor, doc = LE.state.currentPage().doc;"
                        " var box = doc.createElement('div'); box.className = 'qs-container';"
                        " var sources = %1, boxes = %2, zoom = %3;"
                        " var w = Math.min(141.5, LE.canvas.document().documentElement.clientWidth - 16.5);"
                        " var p = doc.createElement('p'); p.setAttribute('style', 'margin: 0.3px 0');"
                        " sources.forEach(function (src, i) {"
                        " var img = doc.createElement('img'); img.setAttribute('src', src);"
                        " img.setAttribute('alt', ''); var b = boxes[i];"
                        " var high = (Math.round(w * zoom * 3 / 4) + (b === 'contain' ? 3 : Number(b) || 0)) / zoom;"
                        " img.setAttribute('style', 'vertical-align: top; margin: 0.3px 0.4px 7.7px 0; width: ' + w +"
                        " 'px' + (b === 'auto' ? '' : '; height: ' + high + 'px') +"
                        " (b === 'contain' ? '; object-fit: contain' : ''));"
                        " p.appendChild(img); }); box.appendChild(p);"
                        " LE.commands.insert(doc.body, doc.body.firstChild, [box], 'Boxes'); return true; })()")
             .arg(QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(sources)).toJson(QJsonDocument::Compact)),
                  QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(boxes)).toJson(QJsonDocument::Compact)))
             .arg(zoom))
          .toBool());

  // For each picture: its box in device pixels (from its edges, rounded as
  // the engine draws it), its copy's own size, and the address shown.
  const QString measure =
      QStringLiteral(
          "(function () { var doc = LoomsteadEditor.canvas.document(), win = doc.defaultView, s = %1;"
          " return Array.prototype.map.call(doc.querySelectorAll('.qs-container img'), function (i) {"
          " var r = i.getBoundingClientRect(), x = r.left + win.pageXOffset, y = r.top + win.pageYOffset;"
          " return [Math.round((x + r.width) * s) - Math.round(x * s), Math.round((y + r.height) * s) -"
          " Math.round(y * s), i.naturalWidth, i.naturalHeight, i.complete ? 1 : 0, i.getAttribute('src')]"
          ".join(' '); }).join('\\n'); })()")
          .arg(zoom);
  struct Shown {
    QSize box, copy;
    bool complete = false;
    QString src;
  };
  const auto shownNow = [&] {
    std::vector<Shown> out;
    for (const QString& line : js(window, measure).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      const QStringList f = line.split(QLatin1Char(' '));
      if (f.size() == 6)
        out.push_back({QSize(f[0].toInt(), f[1].toInt()), QSize(f[2].toInt(), f[3].toInt()), f[4] == "1", f[5]});
    }
    return out;
  };
  const auto fits = [&](const Shown& s, int i) {
    if (!s.complete || !s.src.startsWith(QStringLiteral("scaled/"))) return false;
    if (boxes[i] == QStringLiteral("contain")) return s.copy.width() == s.box.width();
    return s.copy == s.box;
  };
  // Each picture is shown once near the window: the first not shown from
  // a copy of its box yet is scrolled to.
  const QString next = QStringLiteral(
      "(function () { var i = Array.prototype.filter.call(LoomsteadEditor.canvas.document()"
      ".querySelectorAll('.qs-container img'), function (i) { return !/^scaled\\/.*x[0-9]+\\.jpg$/"
      ".test(i.getAttribute('src') || ''); }); if (i.length) { i[0].scrollIntoView(); } })()");
  const bool settled = qttest::WaitFor([&] {
    js(window, next);
    const std::vector<Shown> now = shownNow();
    if (now.size() != static_cast<size_t>(boxes.size())) return false;
    for (int i = 0; i < boxes.size(); ++i)
      if (!fits(now[i], i)) return false;
    return true;
  });
  const std::vector<Shown> last = shownNow();
  ASSERT_EQ(last.size(), static_cast<size_t>(boxes.size()));
  for (int i = 0; i < boxes.size(); ++i) {
    SCOPED_TRACE(QStringLiteral("box %1, zoom %2").arg(boxes[i]).arg(zoom).toStdString());
    const Shown& s = last[i];
    EXPECT_TRUE(fits(s, i)) << "box " << s.box.width() << "x" << s.box.height() << ", copy " << s.copy.width() << "x"
                            << s.copy.height() << " (" << s.src.toStdString() << ")";
    // A box of the photo's shape, and a photo fitted inside its box, keep
    // the copy of the photo's shape.
    if (boxes[i] == QStringLiteral("auto") || boxes[i] == QStringLiteral("contain")) {
      EXPECT_TRUE(s.src.endsWith(QStringLiteral("-%1w.jpg").arg(s.copy.width()))) << s.src.toStdString();
      EXPECT_NEAR(s.copy.height(), s.copy.width() * 3.0 / 4, 0.5);
    }
  }
  EXPECT_TRUE(settled);
  // One copy a photo: a box whose page sets its size is asked for by that
  // size while its photo is still held, never first by the photo's shape
  // (each such photo was copied twice, its first copy thrown away); a box
  // the picture's shape lays out never chases the shape of its copy.
  EXPECT_EQ(window.webBrowser()->photoCopies()->madeCount(), boxes.size());
}

}  // namespace
