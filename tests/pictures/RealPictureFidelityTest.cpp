// Real pictures (from Debian's icon themes, wallpapers, openclipart,
// Inkscape's examples and documentation, fixtures/fidelity/real) shown on
// the canvas as a browser shows them: palette PNGs with transparent entries
// shown at half their size, wallpaper SVGs of 3840 x 2160 at two device
// pixels a CSS pixel, a photo with each EXIF orientation, a line drawing
// and photos with a logo as JPEGs, PNGs and JPEGs carrying a colour profile
// other than sRGB, SVGs, and SVGs whose root is outside the SVG namespace
// (a browser shows a broken image). Each case (real/cases.txt) is put in a
// project's "images" and asked for as the canvas asks: the address
// PhotoCopies gives for the width it is drawn at, loaded through the views'
// gate, and an SVG's drawing at the size shown when the gate's is smaller.
// The engine's drawing of what the canvas gets, in a box of the case's
// size painted as the canvas's view paints, is compared with headless
// Chromium's drawing of the original
// (fixtures/real-references, made by make_real_references.py): a case is
// right when, over white, the 95th percentile of the pixels' difference
// (the largest of their channels') is under kMostDifference, at the same
// places; an SVG outside the namespace is right when refused. The canvas
// must draw each kind at least as right as the web engine drew the
// originals itself (real-fidelity-engine.txt, measured by the disabled
// test below), and kLeastRightShare of all cases right.

#include "EditorNetworkAccess.h"
#include "PhotoCopies.h"
#include "QtTestApp.h"
#include "SvgDrawing.h"
#include "TestEnv.h"
#include "tests/common/PictureBytes.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const QString kReal = QStringLiteral(LOOMSTEAD_FIDELITY_DIR "/real");
const QString kReferences = QStringLiteral(REAL_REFERENCES_DIR);
constexpr int kMostDifference = 20;
constexpr double kLeastRightShare = 0.95;
// The kind whose pictures a browser refuses.
const char* const kRefusedKind = "svg-no-namespace";

std::string EngineFiguresPath() { return testenv::SourceDir() + "/tests/pictures/real-fidelity-engine.txt"; }

struct Case {
  std::string kind;
  QString path;  // under kReal
  int scale;     // device pixels a CSS pixel
  QString size;  // "own", or "WxH" in CSS pixels
  QString name() const { return path + QStringLiteral(" @%1x %2").arg(scale).arg(size); }
  QString reference() const {
    return kReferences + QLatin1Char('/') + QString(path).replace(QLatin1Char('/'), QLatin1Char('_')) +
           QStringLiteral("@%1x-%2.png").arg(scale).arg(size);
  }
  bool refused() const { return kind == kRefusedKind; }
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  std::istringstream in(testenv::ReadFile((kReal + QStringLiteral("/cases.txt")).toStdString()));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind, path, size;
    int scale = 0;
    if (line.empty() || line[0] == '#' || !(fields >> kind >> path >> scale >> size)) continue;
    cases.push_back({kind, QString::fromStdString(path), scale, QString::fromStdString(size)});
  }
  return cases;
}

QByteArray Read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The 95th percentile of the pixels' difference from reference (the
// largest of a pixel's channels), drawing composited over white; 255 when
// their sizes differ.
int P95OverWhite(const QImage& drawing, const QImage& reference) {
  if (drawing.size() != reference.size()) return 255;
  const QImage a = drawing.convertToFormat(QImage::Format_ARGB32);
  const QImage b = reference.convertToFormat(QImage::Format_ARGB32);
  std::vector<int> differences;
  differences.reserve(static_cast<size_t>(a.width()) * a.height());
  const auto over = [](int c, int alpha) { return (c * alpha + 255 * (255 - alpha) + 127) / 255; };
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), r = b.pixel(x, y);
      const int alpha = qAlpha(p), referenceAlpha = qAlpha(r);
      differences.push_back(std::max({std::abs(over(qRed(p), alpha) - over(qRed(r), referenceAlpha)),
                                      std::abs(over(qGreen(p), alpha) - over(qGreen(r), referenceAlpha)),
                                      std::abs(over(qBlue(p), alpha) - over(qBlue(r), referenceAlpha))}));
    }
  const size_t at = std::min(differences.size() - 1, differences.size() * 95 / 100);
  std::nth_element(differences.begin(), differences.begin() + static_cast<long>(at), differences.end());
  return differences[at];
}

// Whether drawing has a pixel other than white once over white.
bool HasInk(const QImage& drawing) {
  QImage over(drawing.size(), QImage::Format_RGB32);
  over.fill(Qt::white);
  QPainter(&over).drawImage(0, 0, drawing);
  for (int y = 0; y < over.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(over.constScanLine(y));
    for (int x = 0; x < over.width(); ++x)
      if ((line[x] & 0xffffff) != 0xffffff) return true;
  }
  return false;
}

// The engine's drawing of the picture at url as an <img> of c's size in
// CSS pixels, in a bare web view at c's zoom, over white, painted as the
// canvas's view paints (QWebView's hints: scaled pictures smoothed); null
// when it shows no picture. inked: the picture has ink (a pixel other
// than white over white), so its drawing is taken once it shows some: a
// picture inside an SVG (the program's wrapper's drawing) is drawn a
// moment after the SVG, later on a busy machine.
QImage EngineDrawing(const QUrl& url, const Case& c, QSize shown, bool inked = false) {
  QWebPage page;
  page.setViewportSize(QSize(std::max(shown.width(), 1400), std::max(shown.height(), 1000)));
  page.mainFrame()->setScrollBarPolicy(Qt::Horizontal, Qt::ScrollBarAlwaysOff);
  page.mainFrame()->setScrollBarPolicy(Qt::Vertical, Qt::ScrollBarAlwaysOff);
  bool loaded = false;
  QObject::connect(&page, &QWebPage::loadFinished, [&loaded] { loaded = true; });
  page.mainFrame()->setZoomFactor(c.scale);
  const QStringList sides = c.size.split(QLatin1Char('x'));
  const QString style =
      sides.size() == 2 ? QStringLiteral(";width:%1px;height:%2px").arg(sides[0], sides[1]) : QString();
  page.mainFrame()->setHtml(QStringLiteral("<html><body style=\"margin:0;background:#fff\"><img id=\"a\" "
                                           "src=\"%1\" style=\"display:block%2\"></body></html>")
                                .arg(url.toString(QUrl::FullyEncoded), style),
                            url);
  if (!qttest::WaitFor([&] {
        qttest::ProcessEvents(5);
        return loaded;
      }))
    return QImage();
  // Pictures inside an SVG are drawn a moment after it.
  qttest::ProcessEvents(50);
  if (!page.mainFrame()->evaluateJavaScript(QStringLiteral("document.getElementById('a').naturalWidth > 0")).toBool())
    return QImage();
  const auto render = [&page, shown] {
    QImage drawing(shown, QImage::Format_ARGB32_Premultiplied);
    drawing.fill(Qt::white);
    QPainter painter(&drawing);
    painter.setRenderHints(QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    page.mainFrame()->render(&painter, QWebFrame::ContentsLayer);
    return drawing;
  };
  QImage drawing = render();
  if (inked) qttest::WaitFor([&] { return HasInk(drawing = render()); });
  return drawing;
}

// The canvas of a screen 1920 CSS pixels wide at a scale: a project's
// layout folder, its copies and the views' gate.
struct Canvas {
  explicit Canvas(int scale)
      : layout(QString::fromStdString(testenv::MakeTempDir("real"))),
        copies(layout, 1920 * scale),
        access(&copies, nullptr) {
    QDir().mkpath(layout + QStringLiteral("/images"));
    copies.setScale([scale] { return double(scale); });
  }
  // The gate's answer for a load of address (relative to the layout folder).
  QByteArray load(const QString& address) {
    std::unique_ptr<QNetworkReply> reply(
        access.get(QNetworkRequest(QUrl::fromLocalFile(layout + QLatin1Char('/') + address))));
    return qttest::WaitFor([&] { return reply->isFinished(); }) ? reply->readAll() : QByteArray();
  }
  QString layout;
  int shown = 0;  // drawings shown so far
  PhotoCopies copies;
  EditorNetworkAccess access;
};

// What canvas shows for c, in a box of shown device pixels: the engine's
// drawing of the copy it gets (or of an SVG's drawing, drawn again at the
// size shown when the gate's is smaller); null when it gets a box instead.
QImage CanvasDrawing(Canvas& canvas, const Case& c, QSize shown) {
  const QByteArray bytes = Read(kReal + QLatin1Char('/') + c.path);
  if (bytes.isEmpty()) return QImage();
  const QString src =
      QStringLiteral("images/") + QString::fromStdString(picturetest::PictureName(
                                      bytes.toStdString(), c.path.section(QLatin1Char('.'), -1).toStdString()));
  QFile file(canvas.layout + QLatin1Char('/') + src);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return QImage();
  file.close();
  const QString copy = canvas.copies.addressFor(src, shown.width());
  QByteArray answer = canvas.load(copy.isEmpty() ? src : copy);
  const bool svg = answer.contains("<svg");
  if (svg) {
    // A box holds no drawing.
    if (svgdrawing::Unwrapped(answer).isNull()) return QImage();
    const QString shownFrom = QUrl::fromLocalFile(canvas.layout + QLatin1Char('/') + src).toString();
    const QString larger = canvas.copies.drawingFor(shownFrom, shown);
    if (!larger.isEmpty()) {
      const QByteArray redrawn = canvas.load(larger);
      if (!svgdrawing::Unwrapped(redrawn).isNull()) answer = redrawn;
    }
  } else if (QImage::fromData(answer).isNull()) {
    return QImage();
  }
  // Shown by the engine from a file of its own (a name no other case's
  // drawing had: the engine keeps pictures by address), as the canvas's
  // view shows what the gate answers.
  const QString shownFile = canvas.layout + QStringLiteral("/shown-%1.").arg(++canvas.shown) +
                            (svg                             ? QStringLiteral("svg")
                             : answer.startsWith("\xff\xd8") ? QStringLiteral("jpg")
                                                             : QStringLiteral("png"));
  QFile out(shownFile);
  if (!out.open(QIODevice::WriteOnly) || out.write(answer) != answer.size()) return QImage();
  out.close();
  // The drawing a wrapper holds is shown a moment after the wrapper.
  return EngineDrawing(QUrl::fromLocalFile(shownFile), c, shown, svg && HasInk(svgdrawing::Unwrapped(answer)));
}

struct Tally {
  int right = 0, total = 0;
  int worst = -1;  // the largest p95 of a drawing compared
};

std::map<std::string, Tally> ReadFigures(const std::string& path) {
  std::map<std::string, Tally> kinds;
  std::istringstream in(testenv::ReadFile(path));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string kind;
    Tally t;
    if (fields >> kind >> t.right >> t.total) kinds[kind] = t;
  }
  return kinds;
}

// A case's reference, checked: its size in device pixels.
QImage Reference(const Case& c) {
  if (c.refused()) return QImage();
  return QImage(c.reference());
}

// The size in device pixels the page shows c at: its reference's; a case
// Chromium refuses has none, and is shown at its own size (the box's).
QSize Shown(const Case& c, const QImage& reference) {
  if (!reference.isNull()) return reference.size();
  const QStringList sides = c.size.split(QLatin1Char('x'));
  if (sides.size() == 2) return QSize(sides[0].toInt() * c.scale, sides[1].toInt() * c.scale);
  return QSize(300 * c.scale, 150 * c.scale);
}

TEST(RealPictureFidelityTest, TheCanvasShowsRealPicturesAsABrowserDoes) {
  qttest::App();
  const std::vector<Case> cases = Cases();
  ASSERT_GE(cases.size(), 60u) << "the real pictures' cases are missing: " << kReal.toStdString();
  const std::map<std::string, Tally> engine = ReadFigures(EngineFiguresPath());
  ASSERT_FALSE(engine.empty()) << "no engine figures in " << EngineFiguresPath();
  std::map<std::string, Tally> kinds;
  Tally all;
  std::string wrong;
  std::map<int, std::unique_ptr<Canvas>> canvases;  // by scale
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name().toStdString());
    const QImage reference = Reference(c);
    ASSERT_TRUE(c.refused() || !reference.isNull()) << "no drawing of Chromium's: run make_real_references.py";
    std::unique_ptr<Canvas>& canvas = canvases[c.scale];
    if (!canvas) canvas.reset(new Canvas(c.scale));
    const QImage drawing = CanvasDrawing(*canvas, c, Shown(c, reference));
    int p95 = -1;
    const bool right = c.refused() ? drawing.isNull()
                                   : !drawing.isNull() && (p95 = P95OverWhite(drawing, reference)) < kMostDifference;
    Tally& kind = kinds[c.kind];
    ++kind.total;
    ++all.total;
    kind.worst = std::max(kind.worst, p95);
    if (right) {
      ++kind.right;
      ++all.right;
    } else {
      char row[400];
      std::snprintf(row, sizeof row, "  %-16s %-62s %s\n", c.kind.c_str(), qPrintable(c.name()),
                    c.refused()        ? "drawn, where a browser shows a broken image"
                    : drawing.isNull() ? "a box"
                                       : qPrintable(QStringLiteral("p95 %1").arg(p95)));
      wrong += row;
    }
  }
  std::string table = "kind             canvas right   engine right   cases   worst p95\n";
  for (const auto& k : kinds) {
    const auto drew = engine.find(k.first);
    char row[200];
    std::snprintf(row, sizeof row, "%-16s %12d %14d %7d %11d\n", k.first.c_str(), k.second.right,
                  drew == engine.end() ? -1 : drew->second.right, k.second.total, k.second.worst);
    table += row;
  }
  char total[200];
  std::snprintf(total, sizeof total, "%-16s %12d %14s %7d (%.1f%%)\n", "all", all.right, "", all.total,
                100.0 * all.right / std::max(1, all.total));
  table += total;
  std::printf("%s%s%s", table.c_str(), wrong.empty() ? "" : "wrong:\n", wrong.c_str());
  for (const auto& k : kinds) {
    const auto drew = engine.find(k.first);
    ASSERT_NE(drew, engine.end()) << "no engine figure for " << k.first;
    EXPECT_EQ(drew->second.total, k.second.total) << "the engine was measured on other cases of " << k.first;
    EXPECT_GE(k.second.right, drew->second.right) << k.first << ": the canvas draws fewer right than the engine\n"
                                                  << table << wrong;
  }
  EXPECT_GE(all.right, kLeastRightShare * all.total) << table << wrong;
}

// The engine's own drawing of each original, as an <img> of the case's
// size in a bare web view at the case's zoom, compared by the same rule
// (a case Chromium refuses is right when the engine shows no picture);
// writes the figures the test above compares with. Run once, by hand:
//   test_pictures --gtest_also_run_disabled_tests --gtest_filter='*MeasureTheEngineOnRealPictures*'
TEST(RealPictureFidelityTest, DISABLED_MeasureTheEngineOnRealPictures) {
  qttest::App();
  const std::vector<Case> cases = Cases();
  ASSERT_FALSE(cases.empty());
  std::map<std::string, Tally> kinds;
  for (const Case& c : cases) {
    const QImage reference = Reference(c);
    const QImage drawing =
        EngineDrawing(QUrl::fromLocalFile(kReal + QLatin1Char('/') + c.path), c, Shown(c, reference));
    const int p95 = c.refused() || drawing.isNull() ? -1 : P95OverWhite(drawing, reference);
    const bool right = c.refused() ? drawing.isNull() : p95 >= 0 && p95 < kMostDifference;
    Tally& kind = kinds[c.kind];
    ++kind.total;
    if (right) ++kind.right;
    std::printf("%s %s p95 %d\n", right ? "right" : "WRONG", qPrintable(c.name()), p95);
  }
  std::ofstream out(EngineFiguresPath());
  out << "# The web engine (QtWebKit) drawing each real picture of fixtures/fidelity/real itself, as an <img>:\n"
         "# kind, right, total (RealPictureFidelityTest.DISABLED_MeasureTheEngineOnRealPictures).\n";
  for (const auto& k : kinds) out << k.first << ' ' << k.second.right << ' ' << k.second.total << '\n';
}

}  // namespace
