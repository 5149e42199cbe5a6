#include "CopyWrapper.h"

#include "core/ImageInfo.h"

#include <QRegularExpression>

namespace copywrapper {

namespace {

constexpr char kOpen[] = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"";
constexpr char kImage[] = "><image x=\"";
constexpr char kHref[] = "\" preserveAspectRatio=\"none\" xlink:href=\"data:image/png;base64,";
constexpr char kClose[] = "\"/></svg>";

QByteArray Number(double v) { return QByteArray::number(v, 'g', 12); }

// What each value may be, as the helper writes it: a number as Number
// writes it, a length as the engine reads one, a view box of four numbers,
// an aspect keyword.
const char kNumber[] = "[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?";

bool Matches(const QByteArray& value, const QString& pattern) {
  const QRegularExpression re(QStringLiteral("^(?:%1)$").arg(pattern));
  return re.match(QString::fromLatin1(value)).hasMatch();
}

// Reads the value of the attribute name at *at (` name="value"`), when it
// is there and of pattern's form.
bool Attribute(const QByteArray& svg, int* at, const char* name, const QString& pattern, bool* present) {
  const QByteArray opening = QByteArray(" ") + name + "=\"";
  *present = false;
  if (svg.mid(*at, opening.size()) != opening) return true;
  const int start = *at + opening.size();
  const int end = svg.indexOf('"', start);
  // Values are short; a long one is no value the helper writes.
  if (end < 0 || end - start > 200) return false;
  if (!Matches(svg.mid(start, end - start), pattern)) return false;
  *present = true;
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
  if (end >= svg.size() || svg[end] != '"' || !Matches(svg.mid(*at, end - *at), QLatin1String(kNumber))) return false;
  *at = end;
  return true;
}

}  // namespace

QByteArray Write(const Sizing& sizing, const QByteArray& png) {
  QByteArray svg = kOpen;
  const auto attribute = [&svg](const char* name, const QByteArray& value) {
    if (!value.isNull()) svg += QByteArray(" ") + name + "=\"" + value + "\"";
  };
  attribute("width", sizing.width);
  attribute("height", sizing.height);
  attribute("viewBox", sizing.viewBox);
  attribute("preserveAspectRatio", sizing.aspect);
  svg += kImage + Number(sizing.area.x()) + "\" y=\"" + Number(sizing.area.y()) + "\" width=\"" +
         Number(sizing.area.width()) + "\" height=\"" + Number(sizing.area.height()) + kHref + png.toBase64() +
         kClose;
  return svg;
}

QByteArray DrawingOf(const QByteArray& svg) {
  int at = 0;
  if (!Literal(svg, &at, kOpen)) return QByteArray();
  const QString number = QLatin1String(kNumber);
  const QString length = number + QStringLiteral("(?:px|pt|pc|mm|cm|in|em|ex|%)?");
  const QString box = QStringLiteral("%1 %1 %1 %1").arg(number);
  const QString aspect = QStringLiteral("(?:none|x(?:Min|Mid|Max)Y(?:Min|Mid|Max))(?: +(?:meet|slice))?");
  bool present = false;
  if (!Attribute(svg, &at, "width", length, &present) || !Attribute(svg, &at, "height", length, &present) ||
      !Attribute(svg, &at, "viewBox", box, &present) ||
      !Attribute(svg, &at, "preserveAspectRatio", aspect, &present))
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
