// SVG pictures of a project as design tools write them, shown by the real
// program's canvas and by headless Chromium showing the program's export of
// the same project: each is drawn alike, at the screen's density. They were
// not: an Illustrator file (its namespace named through an entity of its
// document type) was taken into the project and then boxed on the canvas
// "not an SVG picture: no SVG namespace", as the canvas read an SVG's start
// with a reader of its own; a view box of another shape than the picture's
// size showed white bars or lost the ends of its drawing, the drawing
// covering the view box only where a browser shows the whole viewport; and
// text that names no family was drawn in a serif where the engine draws a
// sans.

#include "EditorQt.h"
#include "ExportShots.h"
#include "ReceivedProjects.h"
#include "tests/common/FidelityRule.h"
#include "tests/common/PictureBytes.h"

#include "ExportDelegate.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QWebPage>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Shapes only, in colours far apart, each large enough that a wrong drawing
// is far past the rule's 3%.
const char kShapes[] =
    R"svg(<rect x="-400" y="-400" width="1000" height="1000" fill="#1565c0"/>)svg"
    R"svg(<rect x="10" y="10" width="140" height="60" fill="#ffb300"/><circle cx="80" cy="40" r="24" fill="#c62828"/>)svg";

std::string Utf16(const std::string& ascii, bool bigEndian) {
  std::string out = bigEndian ? std::string("\xfe\xff") : std::string("\xff\xfe");
  for (const char c : ascii) out += bigEndian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
  return out;
}

// Adobe Illustrator's header: its namespaces named by entities of the
// document type, a processing instruction of its own before the root.
std::string Illustrator(const std::string& encoding = "utf-8") {
  return "<?xml version=\"1.0\" encoding=\"" + encoding +
         "\"?>\r\n<!-- Generator: Adobe Illustrator 16.0.0, SVG Export Plug-In . SVG Version: 6.00 Build 0)  -->\r\n"
         "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\" [\r\n"
         "\t<!ENTITY ns_extend \"http://ns.adobe.com/Extensibility/1.0/\">\r\n"
         "\t<!ENTITY ns_ai \"http://ns.adobe.com/AdobeIllustrator/10.0/\">\r\n"
         "\t<!ENTITY ns_graphs \"http://ns.adobe.com/Graphs/1.0/\">\r\n"
         "\t<!ENTITY ns_vars \"http://ns.adobe.com/Variables/1.0/\">\r\n"
         "\t<!ENTITY ns_imrep \"http://ns.adobe.com/ImageReplacement/1.0/\">\r\n"
         "\t<!ENTITY ns_sfw \"http://ns.adobe.com/SaveForWeb/1.0/\">\r\n"
         "\t<!ENTITY ns_custom \"http://ns.adobe.com/GenericCustomNamespace/1.0/\">\r\n"
         "\t<!ENTITY ns_adobe_xpath \"http://ns.adobe.com/XPath/1.0/\">\r\n"
         "\t<!ENTITY ns_svg \"http://www.w3.org/2000/svg\">\r\n"
         "\t<!ENTITY ns_xlink \"http://www.w3.org/1999/xlink\">\r\n]>\r\n"
         "<?adobe-xap-filters esc=\"CRLF\"?>\r\n"
         "<svg version=\"1.1\" id=\"Layer_1\" xmlns:x=\"&ns_extend;\" xmlns:i=\"&ns_ai;\" xmlns:graph=\"&ns_graphs;\"\r\n"
         "\t xmlns=\"&ns_svg;\" xmlns:xlink=\"&ns_xlink;\" x=\"0px\" y=\"0px\" width=\"160px\" height=\"80px\"\r\n"
         "\t viewBox=\"0 0 160 80\" enable-background=\"new 0 0 160 80\" xml:space=\"preserve\">\r\n"
         "<metadata><sfw xmlns=\"&ns_sfw;\"><slices></slices><sliceSourceBounds width=\"160\" height=\"80\" "
         "x=\"0\" y=\"0\" bottomLeftOrigin=\"true\"></sliceSourceBounds></sfw></metadata>\r\n"
         "<g i:extraneous=\"self\">" +
         kShapes + "</g>\r\n</svg>\r\n";
}

// Inkscape's: blanks and a comment before the root, namespaces of its own
// on it, its document's own elements inside.
std::string Inkscape() {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
             "<!-- Created with Inkscape (http://www.inkscape.org/) -->\n\n<svg\n   width=\"160\"\n   height=\"80\"\n"
             "   viewBox=\"0 0 160 80\"\n   version=\"1.1\"\n   id=\"svg5\"\n"
             "   inkscape:version=\"1.2.2 (b0a8486541, 2022-12-01)\"\n   sodipodi:docname=\"logo.svg\"\n"
             "   xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\"\n"
             "   xmlns:sodipodi=\"http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd\"\n"
             "   xmlns=\"http://www.w3.org/2000/svg\"\n   xmlns:svg=\"http://www.w3.org/2000/svg\"\n"
             "   xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"\n"
             "   xmlns:cc=\"http://creativecommons.org/ns#\"\n   xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
             "  <sodipodi:namedview\n     id=\"namedview7\"\n     pagecolor=\"#ffffff\"\n"
             "     inkscape:document-units=\"px\" />\n  <defs\n     id=\"defs2\" />\n"
             "  <g\n     inkscape:label=\"Layer 1\"\n     inkscape:groupmode=\"layer\"\n     id=\"layer1\">") +
         kShapes + "</g>\n</svg>\n";
}

// A root with its sizing, around the shapes.
std::string Sized(const std::string& sizing, const std::string& body = kShapes) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + sizing + ">" + body + "</svg>";
}

struct Picture {
  const char* id;
  std::string svg;
  QSize size;  // CSS pixels
};

// What is outside a view box of 30 x 18 shows in a square viewport: the
// ends of a bar that runs past it on both sides.
const char kBarPastTheBox[] =
    R"svg(<rect x="-40" y="-40" width="110" height="98" fill="#2e7d32"/><rect x="0" y="0" width="30" height="18")svg"
    R"svg( fill="#ffb300"/><rect x="-12" y="7" width="54" height="4" fill="#c62828"/>)svg";

std::vector<Picture> Pictures() {
  return {
      {"illustrator", Illustrator(), QSize(160, 80)},
      {"inkscape", Inkscape(), QSize(160, 80)},
      {"marked", "\xef\xbb\xbf<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"text/css\"?>\n<!-- a logo -->\n" +
                     Sized("width=\"160\" height=\"80\" viewBox=\"0 0 160 80\""),
       QSize(160, 80)},
      {"utf16le", Utf16(Illustrator("UTF-16"), false), QSize(160, 80)},
      {"utf16be", Utf16(Illustrator("UTF-16"), true), QSize(160, 80)},
      // A viewport wider than its view box: the box in its middle, what is
      // outside it shown beside it (once white bars).
      {"wider", Sized("width=\"200\" height=\"150\" viewBox=\"0 0 160 160\""), QSize(200, 150)},
      // A square viewport of a flat view box: the ends shown above and below
      // (once cut off).
      {"flat", Sized("width=\"128\" height=\"128\" viewBox=\"0,0,30,18\"", kBarPastTheBox), QSize(128, 128)},
      {"sliced", Sized("width=\"160\" height=\"80\" viewBox=\"0 0 160 160\" preserveAspectRatio=\"xMinYMax slice\""),
       QSize(160, 80)},
      {"right", Sized("width=\"100\" height=\"160\" viewBox=\"0 0 160 80\" preserveAspectRatio=\"xMaxYMax meet\""),
       QSize(100, 160)},
      {"stretched", Sized("width=\"200\" height=\"60\" viewBox=\"0 0 160 80\" preserveAspectRatio=\"none\""),
       QSize(200, 60)},
  };
}

// The page of the project: each picture a file of its pictures, in an
// image of its own size.
std::string Html(const std::vector<Picture>& pictures, std::map<std::string, std::string>* images) {
  std::string html;
  for (const Picture& p : pictures) {
    const std::string name = picturetest::PictureName(p.svg, "svg");
    (*images)[name] = p.svg;
    html += std::string("<p><img id=\"") + p.id + "\" src=\"images/" + name + "\" alt=\"\"></p>";
  }
  return html;
}

TEST(EditorSvgStartsEndToEnd, DesignToolsSvgsAndTheirViewportsAreDrawnAsABrowserShowsTheExport) {
  const std::vector<Picture> pictures = Pictures();
  std::map<std::string, std::string> images;
  const std::string file = received::Project("tools", Html(pictures, &images), images);
  ASSERT_FALSE(file.empty());

  EditorApp();
  received::BoxAnswerer boxes;
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ASSERT_TRUE(received::Start(window)) << "the editor did not start";
  const double density = window.logicalDpiX() / 96.0;
  window.resize(static_cast<int>(1400 * density), static_cast<int>(900 * density));
  ASSERT_TRUE(received::Open(window, file)) << "the project was not opened";
  ASSERT_TRUE(qttest::WaitFor([&] { return received::CanvasPicturesLoaded(window, int(pictures.size())); }))
      << "the canvas's pictures did not load";
  const qreal zoom = window.ui()->_webView->zoomFactor();

  const std::string page = exportshots::Export(window);
  ASSERT_FALSE(page.empty()) << "no export: " << boxes.texts();
  const std::string shots = testenv::MakeTempDir("shots");
  QStringList ids;
  for (const Picture& p : pictures) ids << QString::fromLatin1(p.id);
  EXPORTSHOTS_TAKE(page, zoom, shots, ids);

  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.id);
    const QImage browser(QString::fromStdString(shots + "/" + p.id + ".png"));
    ASSERT_EQ(browser.size(), QSize(std::lround(p.size.width() * zoom), std::lround(p.size.height() * zoom)));
    std::string why;
    bool alike = false;
    qttest::WaitFor([&] { return (alike = fidelityrule::DrawnRight(exportshots::CanvasShot(window, p.id), browser, &why)); });
    EXPECT_TRUE(alike) << why;
    if (!alike) exportshots::CanvasShot(window, p.id).save(QString::fromStdString(shots + "/" + p.id + "-canvas.png"));
  }
  EXPECT_EQ(boxes.texts(), "");
}

// The width of the dark ink of image (its columns with a pixel darker than
// mid grey); 0 when there is none.
int InkWidth(const QImage& image) {
  int left = image.width(), right = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  return right < 0 ? 0 : right - left + 1;
}

// svg drawn by a bare engine from its own bytes, in an <img> at zoom.
QImage BareShot(const std::string& svg, QSize size, double zoom) {
  QWebPage page;
  const QSize device(std::lround(size.width() * zoom), std::lround(size.height() * zoom));
  page.setViewportSize(device);
  page.mainFrame()->setZoomFactor(zoom);
  bool loaded = false;
  QObject::connect(&page, &QWebPage::loadFinished, [&] { loaded = true; });
  page.mainFrame()->setHtml(
      QStringLiteral("<html><body style=\"margin:0\"><img id=\"i\" src=\"data:image/svg+xml;base64,%1\"></body></html>")
          .arg(QString::fromStdString(picturetest::Base64(svg))));
  QImage shot;
  qttest::WaitFor([&] {
    if (!loaded || !page.mainFrame()->evaluateJavaScript(QStringLiteral("document.getElementById('i').complete")).toBool())
      return false;
    shot = QImage(device, QImage::Format_ARGB32);
    shot.fill(Qt::white);
    QPainter painter(&shot);
    page.mainFrame()->render(&painter);
    return InkWidth(shot) > 0;
  });
  return shot;
}

TEST(EditorSvgStartsEndToEnd, TextThatNamesNoFamilyIsDrawnInTheEnginesFamily) {
  // A capital I: a bar in a sans, with wide feet in a serif. Named on its
  // text, on the root, and not at all; the root's family wins over none.
  const struct {
    const char* id;
    std::string svg;
  } cases[] = {
      {"none", Sized("width=\"160\" height=\"120\"", "<text x=\"40\" y=\"100\" font-size=\"100\">I</text>")},
      {"root", Sized("width=\"160\" height=\"120\" font-family=\"DejaVu Serif\"",
                     "<text x=\"40\" y=\"100\" font-size=\"100\">I</text>")},
      {"text", Sized("width=\"160\" height=\"120\"",
                     "<text x=\"40\" y=\"100\" font-size=\"100\" font-family=\"DejaVu Sans\">I</text>")},
  };
  std::string html;
  std::map<std::string, std::string> images;
  for (const auto& c : cases) {
    const std::string name = picturetest::PictureName(c.svg, "svg");
    images[name] = c.svg;
    html += std::string("<p><img id=\"") + c.id + "\" src=\"images/" + name + "\" alt=\"\"></p>";
  }
  const std::string file = received::Project("text", html, images);
  ASSERT_FALSE(file.empty());

  EditorApp();
  received::BoxAnswerer boxes;
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ASSERT_TRUE(received::Start(window)) << "the editor did not start";
  // The same room for the canvas at every density.
  const double density = window.logicalDpiX() / 96.0;
  window.resize(static_cast<int>(1400 * density), static_cast<int>(900 * density));
  ASSERT_TRUE(received::Open(window, file)) << "the project was not opened";
  ASSERT_TRUE(qttest::WaitFor([&] { return received::CanvasPicturesLoaded(window, 3); }));
  const qreal zoom = window.ui()->_webView->zoomFactor();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const int engine = InkWidth(BareShot(c.svg, QSize(160, 120), zoom));
    ASSERT_GT(engine, 0) << "the bare engine drew nothing";
    int canvas = 0;
    // Within a fifth of the engine's: a serif's feet make it three times as wide.
    const auto near = [&] { return canvas > 0 && std::abs(canvas - engine) * 5 <= engine; };
    qttest::WaitFor([&] {
      canvas = InkWidth(exportshots::CanvasShot(window, c.id));
      return near();
    });
    EXPECT_TRUE(near()) << "the canvas's I is " << canvas << " pixels wide, the engine's " << engine;
  }
  EXPECT_EQ(boxes.texts(), "");
}

}  // namespace
