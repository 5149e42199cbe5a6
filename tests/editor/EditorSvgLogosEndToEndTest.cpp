// Ten logos as design tools write them, in a project's pictures, shown by
// the real program's canvas and by headless Chromium showing the program's
// export of the same project (which keeps the logos' own bytes): each is
// drawn alike, at the screen's density (96 and 192 DPI), by the rule the
// fidelity set is judged by. Half of them were once drawn wrongly on the
// canvas alone: a clip path not clipped, a mask's fade solid, a drop shadow
// missing, hsl() and rgba() colours black with a group's opacity applied
// to each child, a <symbol> shown through <use> blank.

#include "EditorQt.h"
#include "ExportShots.h"
#include "ReceivedProjects.h"
#include "tests/common/FidelityRule.h"
#include "tests/common/PictureBytes.h"

#include "ExportDelegate.h"
#include "SaveActionsDelegate.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

struct Logo {
  const char* id;
  const char* body;  // inside <svg width="160" height="80" viewBox="0 0 160 80">
};

// Shapes only (no text: the two engines' fonts are not the point), each
// large enough that a wrong drawing is far past the rule's 3%.
const Logo kLogos[] = {
    {"clip", R"svg(<defs><clipPath id="c"><circle cx="80" cy="40" r="36"/></clipPath></defs>)svg"
             R"svg(<rect width="160" height="80" fill="#c62828" clip-path="url(#c)"/>)svg"},
    {"mask", R"svg(<defs><linearGradient id="g"><stop offset="0" stop-color="#fff"/><stop offset="1" stop-color="#000"/>)svg"
             R"svg(</linearGradient><mask id="m"><rect width="160" height="80" fill="url(#g)"/></mask></defs>)svg"
             R"svg(<rect width="160" height="80" fill="#1565c0" mask="url(#m)"/>)svg"},
    {"shadow", R"svg(<defs><filter id="s" x="-20%" y="-20%" width="150%" height="160%">)svg"
               R"svg(<feGaussianBlur in="SourceAlpha" stdDeviation="3"/><feOffset dx="6" dy="6" result="o"/>)svg"
               R"svg(<feMerge><feMergeNode in="o"/><feMergeNode in="SourceGraphic"/></feMerge></filter></defs>)svg"
               R"svg(<rect x="20" y="12" width="110" height="46" rx="8" fill="#ffb300" filter="url(#s)"/>)svg"},
    {"colours", R"svg(<rect width="80" height="80" fill="hsl(140, 60%, 35%)"/>)svg"
                R"svg(<rect x="80" width="80" height="80" fill="rgba(30, 60, 200, 0.6)"/>)svg"},
    {"opacity", R"svg(<g opacity="0.5"><rect x="10" y="10" width="90" height="60" fill="#d81b60"/>)svg"
                R"svg(<rect x="50" y="10" width="100" height="60" fill="#1e88e5"/></g>)svg"},
    {"symbol", R"svg(<defs><symbol id="y" viewBox="0 0 10 10"><path d="M0 10 L5 0 L10 10 Z" fill="#6a1b9a"/></symbol>)svg"
               R"svg(</defs><use xlink:href="#y" x="4" y="4" width="72" height="72"/>)svg"
               R"svg(<use xlink:href="#y" x="84" y="4" width="72" height="72"/>)svg"},
    {"gradient", R"svg(<defs><linearGradient id="a"><stop offset="0" stop-color="#00897b"/>)svg"
                 R"svg(<stop offset="1" stop-color="#fdd835"/></linearGradient>)svg"
                 R"svg(<linearGradient id="b" xlink:href="#a" x1="0" y1="0" x2="0" y2="80" gradientUnits="userSpaceOnUse"/>)svg"
                 R"svg(<radialGradient id="r" xlink:href="#a" cx="120" cy="40" r="40" gradientUnits="userSpaceOnUse"/>)svg"
                 R"svg(</defs><rect width="80" height="80" fill="url(#b)"/><rect x="80" width="80" height="80" fill="url(#r)"/>)svg"},
    {"pattern", R"svg(<defs><pattern id="p" width="16" height="16" patternUnits="userSpaceOnUse">)svg"
                R"svg(<rect width="8" height="8" fill="#37474f"/><rect x="8" y="8" width="8" height="8" fill="#ef6c00"/>)svg"
                R"svg(</pattern></defs><rect width="160" height="80" fill="url(#p)"/>)svg"},
    {"marker", R"svg(<defs><marker id="k" viewBox="0 0 10 10" refX="5" refY="5" markerWidth="6" markerHeight="6")svg"
               R"svg( orient="auto"><path d="M0 0 L10 5 L0 10 Z" fill="#2e7d32"/></marker></defs>)svg"
               R"svg(<polyline points="10,70 60,20 110,60 130,20" fill="none" stroke="#2e7d32" stroke-width="5")svg"
               R"svg( marker-start="url(#k)" marker-mid="url(#k)" marker-end="url(#k)"/>)svg"},
    {"style", R"svg(<style>/* written by a design tool */ .cls-1 { fill: #5d4037; } g.a > .cls-2 { fill: #00acc1; })svg"
              R"svg( #d { fill: #f4511e; }</style><g class="a"><rect class="cls-1" width="60" height="80"/>)svg"
              R"svg(<rect class="cls-2" x="60" width="50" height="80"/></g><circle id="d" cx="135" cy="40" r="22"/>)svg"},
};

std::string Svg(const Logo& logo) {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
             "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"160\" height=\"80\" viewBox=\"0 0 160 80\">") +
         logo.body + "</svg>\n";
}

TEST(EditorSvgLogosEndToEnd, TheCanvasDrawsTenLogosAsABrowserShowsTheExport) {
  // Each a block's background, inline in its style (a project's pictures
  // are photos, and the open keeps an SVG only there).
  std::string html;
  for (const Logo& logo : kLogos)
    html += std::string("<div id=\"") + logo.id +
            "\" style=\"width: 160px; height: 80px; margin: 8px 0; background: url(data:image/svg+xml;base64," +
            picturetest::Base64(Svg(logo)) + ") no-repeat\"></div>";
  const std::string file = received::Project("logos", html);
  ASSERT_FALSE(file.empty());

  EditorApp();
  received::BoxAnswerer boxes;
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ASSERT_TRUE(received::Start(window)) << "the editor did not start";
  // The same room for the canvas at every density.
  const double density = window.logicalDpiX() / 96.0;
  window.resize(static_cast<int>(1400 * density), static_cast<int>(900 * density));
  ASSERT_TRUE(received::Open(window, file)) << "the project was not opened";
  // Every logo drawn (its block not all white).
  for (const Logo& logo : kLogos)
    EXPECT_TRUE(qttest::WaitFor([&] { return received::Drawn(window, logo.id); })) << logo.id << " not drawn";
  const qreal zoom = window.ui()->_webView->zoomFactor();

  // The export, shown by Chromium at the same density.
  const std::string page = exportshots::Export(window);
  ASSERT_FALSE(page.empty()) << "no export: " << boxes.texts();
  const std::string shots = testenv::MakeTempDir("shots");
  QStringList ids;
  for (const Logo& logo : kLogos) ids << QString::fromLatin1(logo.id);
  EXPORTSHOTS_TAKE(page, zoom, shots, ids);

  for (const Logo& logo : kLogos) {
    SCOPED_TRACE(logo.id);
    const QImage browser(QString::fromStdString(shots + "/" + logo.id + ".png"));
    ASSERT_EQ(browser.size(), QSize(std::lround(160 * zoom), std::lround(80 * zoom)));
    std::string why;
    bool alike = false;
    // Drawn once the canvas's copy has come (a picture inside an SVG
    // shows a moment after it).
    qttest::WaitFor([&] { return (alike = fidelityrule::DrawnRight(exportshots::CanvasShot(window, logo.id), browser, &why)); });
    EXPECT_TRUE(alike) << why;
    if (!alike) exportshots::CanvasShot(window, logo.id).save(QString::fromStdString(shots + "/" + logo.id + "-canvas.png"));
  }
  EXPECT_EQ(boxes.texts(), "");
}

}  // namespace
