#include "SvgRoot.h"

#include "core/SvgText.h"

#include <zlib.h>

#include <QList>

#include <algorithm>
#include <cmath>
#include <limits>

// The root's start tag is read by the program's one reader of an SVG's
// start (SvgText), which the add and the export judge a file by too. The
// forms of the carried attributes follow the engine's reading of them:
// SVG's blanks are the space, tab, line feed and carriage return only.

namespace {

// The CSS size of an <img> or background the engine has nothing else for.
constexpr double kDefaultWidth = 300, kDefaultHeight = 150;

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

QByteArray Number(double v) { return QByteArray::number(v, 'g', 12); }

// The text of a compressed SVG, at most most bytes of it.
QByteArray InflatedHead(const QByteArray& bytes, int most) {
  z_stream zs{};
  if (inflateInit2(&zs, 15 + 16) != Z_OK) return QByteArray();
  QByteArray text(most, Qt::Uninitialized);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
  zs.avail_in = static_cast<uInt>(bytes.size());
  zs.next_out = reinterpret_cast<Bytef*>(text.data());
  zs.avail_out = static_cast<uInt>(most);
  int rc = Z_OK;
  while (rc == Z_OK && zs.avail_out > 0) rc = inflate(&zs, Z_NO_FLUSH);
  text.resize(static_cast<int>(zs.total_out));
  inflateEnd(&zs);
  return text;
}

// A number as the engine reads one at *at: [+-] digits [. digits] or
// [+-] . digits, then an exponent; finite.
bool ReadNumber(const QByteArray& text, int* at, double* value) {
  const int start = *at;
  int i = start;
  const int n = text.size();
  const auto digits = [&] {
    const int from = i;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
    return i > from;
  };
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  const bool whole = digits();
  bool fraction = false;
  if (i < n && text[i] == '.') {
    ++i;
    fraction = digits();
  }
  if (!whole && !fraction) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    int e = i + 1;
    if (e < n && (text[e] == '+' || text[e] == '-')) ++e;
    const int mark = i;
    i = e;
    if (!digits()) i = mark;
  }
  bool ok = false;
  *value = text.mid(start, i - start).toDouble(&ok);
  if (!ok || !std::isfinite(*value)) return false;
  *at = i;
  return true;
}

}  // namespace

QByteArray SvgRoot::LengthForm(const QByteArray& value, double* pixels) {
  if (pixels) *pixels = 0;
  int at = 0;
  double number = 0;
  if (!ReadNumber(value, &at, &number)) return QByteArray();
  const QByteArray unit = value.mid(at);
  // "ex" is the x-height of the engine's default font: 9 of 16 pixels.
  static const struct {
    const char* unit;
    double pixels;
  } kUnits[] = {{"", 1},         {"px", 1}, {"pt", 4.0 / 3}, {"pc", 16}, {"mm", 96 / 25.4},
                {"cm", 96 / 2.54}, {"in", 96}, {"em", 16},      {"ex", 9},  {"%", 0}};
  for (const auto& u : kUnits)
    if (unit == u.unit) {
      const double p = number * u.pixels;
      if (pixels) *pixels = std::isfinite(p) && p > 0 ? std::min(p, double(kMostSide)) : 0;
      return Number(number) + unit;
    }
  return QByteArray();
}

QByteArray SvgRoot::ViewBoxForm(const QByteArray& value, QRectF* box) {
  // Four numbers apart by blanks, a comma, or both.
  double v[4];
  int at = 0;
  const auto blanks = [&] {
    while (at < value.size() && IsXmlBlank(value[at])) ++at;
  };
  blanks();
  for (int k = 0; k < 4; ++k) {
    if (k > 0) {
      const int before = at;
      blanks();
      if (at < value.size() && value[at] == ',') {
        ++at;
        blanks();
      }
      if (at == before) return QByteArray();
    }
    if (!ReadNumber(value, &at, &v[k])) return QByteArray();
  }
  blanks();
  if (at != value.size()) return QByteArray();
  if (box) *box = QRectF(v[0], v[1], v[2], v[3]);
  return Number(v[0]) + ' ' + Number(v[1]) + ' ' + Number(v[2]) + ' ' + Number(v[3]);
}

QByteArray SvgRoot::AspectForm(const QByteArray& value) {
  // [blanks] none|x(Min|Mid|Max)Y(Min|Mid|Max) [blanks meet|slice] [blanks]
  const QList<QByteArray> words = [&value] {
    QList<QByteArray> parts;
    QByteArray word;
    for (const char c : value) {
      if (IsXmlBlank(c)) {
        if (!word.isEmpty()) parts.append(word);
        word.clear();
      } else {
        word.append(c);
      }
    }
    if (!word.isEmpty()) parts.append(word);
    return parts;
  }();
  if (words.isEmpty() || words.size() > 2) return QByteArray();
  const QByteArray& align = words[0];
  const auto oneOf = [](const QByteArray& s) { return s == "Min" || s == "Mid" || s == "Max"; };
  const bool aligned = align == "none" || (align.size() == 8 && align[0] == 'x' && oneOf(align.mid(1, 3)) &&
                                           align[4] == 'Y' && oneOf(align.mid(5, 3)));
  if (!aligned) return QByteArray();
  if (words.size() == 1) return align;
  if (words[1] != "meet" && words[1] != "slice") return QByteArray();
  return align + ' ' + words[1];
}

SvgRoot::SvgRoot(const QByteArray& bytes) {
  const QByteArray text =
      bytes.startsWith("\x1f\x8b") ? InflatedHead(bytes, kMostHeadBytes) : bytes.left(kMostHeadBytes);
  const SvgText::Root root = SvgText::Read(text.constData(), static_cast<size_t>(text.size()), true);
  if (root.start != SvgText::Start::Svg && root.start != SvgText::Start::NoNamespace) return;
  m_isSvg = true;
  m_inSvgNamespace = root.start == SvgText::Start::Svg;
  const auto value = [&root](const char* name) {
    const auto found = root.attributes.find(name);
    return found == root.attributes.end() ? QByteArray() : QByteArray::fromStdString(found->second);
  };
  double w = 0, h = 0;
  // Only what the engine reads is carried: the rest would mean nothing to
  // it either, and nothing but numbers and names reaches the wrapper.
  m_sizing.width = LengthForm(value("width"), &w);
  m_sizing.height = LengthForm(value("height"), &h);
  QRectF box;
  m_sizing.viewBox = ViewBoxForm(value("viewBox"), &box);
  m_hasViewBox = !m_sizing.viewBox.isNull() && box.width() > 0 && box.height() > 0;
  m_sizing.aspect = AspectForm(value("preserveAspectRatio"));
  // A font of its own for the whole drawing, which no default may take.
  m_namesFont = root.attributes.count("font-family") > 0 || root.attributes.count("font") > 0;

  const double ratio = m_hasViewBox ? box.width() / box.height() : 0;
  const bool ratioKnown = std::isfinite(ratio) && ratio > 0;
  double width = 0, height = 0;
  if (w > 0 && h > 0) {
    width = w;
    height = h;
  } else if (w > 0) {
    width = w;
    height = ratioKnown ? w / ratio : kDefaultHeight;
  } else if (h > 0) {
    width = ratioKnown ? h * ratio : kDefaultWidth;
    height = h;
  } else if (m_hasViewBox) {
    width = box.width();
    height = box.height();
  } else {
    width = kDefaultWidth;
    height = kDefaultHeight;
  }
  // Its shape is kept whatever the sides (a view box may be of any
  // numbers); its size in pixels is held to the bound.
  constexpr double kLargest = std::numeric_limits<double>::max();
  m_viewport = QSizeF(std::isfinite(width) ? width : kLargest, std::isfinite(height) ? height : kLargest);
  m_size = QSize(Pixels(std::min(width, double(kMostSide))), Pixels(std::min(height, double(kMostSide))));
  m_area = m_hasViewBox ? ViewportArea(m_viewport, box, m_sizing.aspect) : QRectF(QPointF(0, 0), m_viewport);
  m_sizing.area = m_area;
}

QRectF SvgRoot::ViewportArea(QSizeF viewport, const QRectF& box, const QByteArray& aspect) {
  // The view box placed in the viewport as preserveAspectRatio says (its
  // default: xMidYMid meet), and the viewport told in the box's units:
  // what a browser shows is the whole viewport, the view box's outside too.
  if (aspect.startsWith("none")) return box;
  const QByteArray align = aspect.isNull() ? QByteArray("xMidYMid") : aspect.left(8);
  const bool slice = aspect.endsWith("slice");
  const double sx = viewport.width() / box.width(), sy = viewport.height() / box.height();
  const double s = slice ? std::max(sx, sy) : std::min(sx, sy);
  const double aw = viewport.width() / s, ah = viewport.height() / s;
  const auto share = [](const QByteArray& where) { return where == "Min" ? 0.0 : where == "Mid" ? 0.5 : 1.0; };
  const QRectF area(box.x() - (aw - box.width()) * share(align.mid(1, 3)),
                    box.y() - (ah - box.height()) * share(align.mid(5, 3)), aw, ah);
  const bool finite = std::isfinite(area.x()) && std::isfinite(area.y()) && std::isfinite(aw) && std::isfinite(ah);
  return finite && aw > 0 && ah > 0 ? area : box;
}

int SvgRoot::Pixels(double pixels) {
  if (!(pixels >= 1)) return 1;
  if (pixels >= kMostSide) return kMostSide;
  return static_cast<int>(std::lround(pixels));
}

double SvgRoot::CoveringScale(QSizeF own, QSize box) {
  if (!(own.width() > 0) || !(own.height() > 0)) return 1;
  const double sx = std::max(0, box.width()) / own.width(), sy = std::max(0, box.height()) / own.height();
  const double low = std::min(sx, sy), high = std::max(sx, sy);
  const bool covers = Pixels(own.width() * low) >= box.width() && Pixels(own.height() * low) >= box.height();
  return covers ? low : high;
}

QSize SvgRoot::drawingSize(QSize scaled, double scale, int bound) const {
  if (!m_isSvg) return QSize();
  const QSizeF own(m_size);
  const double s = scaled.isValid() && !scaled.isEmpty()
                       ? CoveringScale(own, scaled)
                       : std::max(1.0, std::isfinite(scale) && scale > 0 ? scale : 1.0);
  // The whole viewport is drawn, of its own shape.
  double w = own.width() * s, h = own.height() * s;
  const double wide = m_viewport.width(), high = m_viewport.height();
  if (wide > kMostSide || high > kMostSide || wide < 1 || high < 1) {
    // Its own size in pixels was held to the bound: the shape from the
    // sides themselves, the longer side as long as it was held to.
    const double longer = std::max(w, h);
    const double ratio = std::exp(std::log(wide) - std::log(high));
    w = ratio >= 1 ? longer : longer * ratio;
    h = ratio >= 1 ? longer / ratio : longer;
  }
  // A screenful of pixels at most (a strip wider than the screen keeps its
  // width, as it tiles), no side longer than a drawing's surface holds.
  double fit = std::min(1.0, kMostDrawnSide / std::max(w, h));
  if (bound > 0 && w * h > double(bound) * bound) fit = std::min(fit, double(bound) / std::sqrt(w * h));
  int width = std::min(kMostDrawnSide, Pixels(w * fit)), height = std::min(kMostDrawnSide, Pixels(h * fit));
  // A side rounded up to a pixel leaves the other no more than the
  // screenful.
  if (bound > 0 && double(width) * height > double(bound) * bound) {
    if (width >= height)
      width = std::max(1, static_cast<int>(double(bound) * bound / height));
    else
      height = std::max(1, static_cast<int>(double(bound) * bound / width));
  }
  return QSize(width, height);
}
