#include "CopyWrapper.h"

#include "SvgRoot.h"
#include "core/ImageInfo.h"

#include <QRegularExpression>

namespace copywrapper {

namespace {

constexpr char kOpen[] = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"";
constexpr char kImage[] = "><image x=\"";
constexpr char kHref[] = "\" preserveAspectRatio=\"none\" xlink:href=\"data:image/png;base64,";
constexpr char kClose[] = "\"/></svg>";

QByteArray Number(double v) { return QByteArray::number(v, 'g', 12); }

// The most characters of an attribute's value in its written form: a form
// holds at most four numbers of twelve digits.
constexpr int kMostValue = 160;

// A number of the drawing's place, as Number writes it.
const char kNumber[] = "[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?";

// Whether value is a whole number as Number writes it (compiled once: a
// wrapper holds four).
bool IsNumber(const QByteArray& value) {
  static const QRegularExpression number(QStringLiteral("^(?:%1)$").arg(QLatin1String(kNumber)));
  return number.match(QString::fromLatin1(value)).hasMatch();
}

// Reads the value of the attribute name at *at (` name="value"`), when it
// is there and in the form the one grammar of the root's attributes writes
// (form: SvgRoot's).
bool Attribute(const QByteArray& svg, int* at, const char* name, QByteArray (*form)(const QByteArray&)) {
  const QByteArray opening = QByteArray(" ") + name + "=\"";
  if (svg.mid(*at, opening.size()) != opening) return true;
  const int start = *at + opening.size();
  // Longer than any form a value is written in: no value the helper writes.
  const int end = svg.indexOf('"', start);
  if (end < 0 || end - start > kMostValue) return false;
  const QByteArray value = svg.mid(start, end - start);
  const QByteArray written = form(value);
  if (written.isNull() || written != value) return false;
  *at = end + 1;
  return true;
}

bool Literal(const QByteArray& svg, int* at, const char* text) {
  const int size = static_cast<int>(qstrlen(text));
  if (svg.mid(*at, size) != QByteArray::fromRawData(text, size)) return false;
  *at += size;
  return true;
}

bool NumberAt(const QByteArray& svg, int* at) {
  int end = *at;
  while (end < svg.size() && end - *at < 40 && svg[end] != '"') ++end;
  if (end >= svg.size() || svg[end] != '"' || !IsNumber(svg.mid(*at, end - *at))) return false;
  *at = end;
  return true;
}

}  // namespace

QByteArray Write(const Sizing& sizing, const QByteArray& png) {
  QByteArray svg = kOpen;
  // Each value in its one written form; one of none is left out.
  const auto attribute = [&svg](const char* name, const QByteArray& written) {
    if (!written.isNull()) svg += QByteArray(" ") + name + "=\"" + written + "\"";
  };
  attribute("width", SvgRoot::LengthForm(sizing.width));
  attribute("height", SvgRoot::LengthForm(sizing.height));
  attribute("viewBox", SvgRoot::ViewBoxForm(sizing.viewBox));
  attribute("preserveAspectRatio", SvgRoot::AspectForm(sizing.aspect));
  svg += kImage + Number(sizing.area.x()) + "\" y=\"" + Number(sizing.area.y()) + "\" width=\"" +
         Number(sizing.area.width()) + "\" height=\"" + Number(sizing.area.height()) + kHref + png.toBase64() +
         kClose;
  return svg;
}

QByteArray DrawingOf(const QByteArray& svg) {
  int at = 0;
  if (!Literal(svg, &at, kOpen)) return QByteArray();
  const auto length = [](const QByteArray& value) { return SvgRoot::LengthForm(value); };
  const auto box = [](const QByteArray& value) { return SvgRoot::ViewBoxForm(value); };
  if (!Attribute(svg, &at, "width", length) || !Attribute(svg, &at, "height", length) ||
      !Attribute(svg, &at, "viewBox", box) || !Attribute(svg, &at, "preserveAspectRatio", SvgRoot::AspectForm))
    return QByteArray();
  if (!Literal(svg, &at, kImage) || !NumberAt(svg, &at) || !Literal(svg, &at, "\" y=\"") || !NumberAt(svg, &at) ||
      !Literal(svg, &at, "\" width=\"") || !NumberAt(svg, &at) || !Literal(svg, &at, "\" height=\"") ||
      !NumberAt(svg, &at) || !Literal(svg, &at, kHref))
    return QByteArray();
  const int closeSize = static_cast<int>(sizeof kClose - 1);
  if (svg.size() - at < closeSize || !svg.endsWith(kClose)) return QByteArray();
  const QByteArray encoded = svg.mid(at, svg.size() - closeSize - at);
  for (const char c : encoded)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
          c == '='))
      return QByteArray();
  const QByteArray::FromBase64Result png =
      QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
  if (!png || ImageInfo::KindOf(png.decoded.constData(), static_cast<size_t>(png.decoded.size())) != "png")
    return QByteArray();
  return png.decoded;
}

}  // namespace copywrapper
