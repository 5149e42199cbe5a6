#include "SvgRoot.h"

#include <zlib.h>

#include <QList>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <set>

// Reading the root's start tag is XML's business, done here by hand so that
// it reads no further than the tag, allocates little and resolves nothing
// but character references: the prolog before the root is skipped piece by
// piece (each piece must be one XML allows there), and the tag's
// attributes are read with XML's own rules for their values. Anything else
// before the root, or a tag that does not end within the bound, is no SVG.
// The forms of the carried attributes follow the engine's reading of them:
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

// The start tag of the root element of text: its local name and its
// attributes, their values as XML reads them (null: a value with an entity
// no SVG reader here knows).
struct StartTag {
  QByteArray name;
  QByteArray width, height, viewBox, aspect;
  QByteArray namespaceName;  // of the element's prefix, declared on it; null when none is
};

// Appends code point c to out as UTF-8; false when XML allows no such
// character.
bool AppendCharacter(QByteArray* out, long c) {
  if (c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd) ||
      (c >= 0x10000 && c <= 0x10ffff)) {
    const uint code = static_cast<uint>(c);
    out->append(QString::fromUcs4(&code, 1).toUtf8());
    return true;
  }
  return false;
}

// An attribute's value (between its quotes) as XML reads it; false when
// it breaks XML's rules. known: it holds no entity but XML's own.
bool AttributeValue(const char* p, int size, QByteArray* value, bool* known) {
  value->clear();
  *known = true;
  for (int i = 0; i < size; ++i) {
    const char c = p[i];
    if (c == '<') return false;
    if (c == '\r') {
      if (i + 1 < size && p[i + 1] == '\n') ++i;
      value->append(' ');
    } else if (c == '\t' || c == '\n') {
      value->append(' ');
    } else if (c == '&') {
      const char* end = static_cast<const char*>(std::memchr(p + i, ';', static_cast<size_t>(size - i)));
      if (!end || end - (p + i) > 40) return false;
      const QByteArray ref(p + i + 1, static_cast<int>(end - (p + i) - 1));
      i = static_cast<int>(end - p);
      if (ref.startsWith('#')) {
        bool ok = false;
        const long code = ref.startsWith("#x") ? ref.mid(2).toLong(&ok, 16) : ref.mid(1).toLong(&ok, 10);
        const QByteArray digits = ref.mid(ref.startsWith("#x") ? 2 : 1);
        for (const char d : digits)
          if (!std::isxdigit(static_cast<unsigned char>(d))) ok = false;
        if (!ok || !AppendCharacter(value, code)) return false;
      } else if (ref == "lt") {
        value->append('<');
      } else if (ref == "gt") {
        value->append('>');
      } else if (ref == "amp") {
        value->append('&');
      } else if (ref == "quot") {
        value->append('"');
      } else if (ref == "apos") {
        value->append('\'');
      } else if (!ref.isEmpty()) {
        // Declared in the document type, perhaps: read by no one here.
        *known = false;
      } else {
        return false;
      }
    } else {
      value->append(c);
    }
  }
  return true;
}

// Reads the root's start tag from text; false when there is none (or it
// does not end within text).
bool ReadStartTag(const QByteArray& text, StartTag* tag) {
  const char* p = text.constData();
  const int n = text.size();
  int i = 0;
  if (text.startsWith("\xef\xbb\xbf")) i = 3;
  const auto startsAt = [&](int at, const char* s) {
    const int size = static_cast<int>(std::strlen(s));
    return at + size <= n && std::memcmp(p + at, s, static_cast<size_t>(size)) == 0;
  };
  const auto find = [&](int from, const char* s) {
    const int at = text.indexOf(s, from);
    return at < 0 ? -1 : at + static_cast<int>(std::strlen(s));
  };
  // The prolog.
  for (;;) {
    while (i < n && IsXmlBlank(p[i])) ++i;
    if (startsAt(i, "<?")) {
      i = find(i + 2, "?>");
    } else if (startsAt(i, "<!--")) {
      i = find(i + 4, "-->");
    } else if (startsAt(i, "<!DOCTYPE")) {
      // To its '>', past quoted text and an internal subset (with its
      // comments) in brackets.
      int j = i + 9, depth = 0;
      char quote = 0;
      for (; j < n; ++j) {
        const char c = p[j];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (depth > 0 && startsAt(j, "<!--")) {
          j = find(j + 4, "-->");
          if (j < 0) return false;
          --j;
        } else if (c == '[') {
          ++depth;
        } else if (c == ']') {
          --depth;
        } else if (c == '>' && depth <= 0) {
          break;
        }
      }
      if (j >= n) return false;
      i = j + 1;
    } else {
      break;
    }
    if (i < 0) return false;
  }
  if (i >= n || p[i] != '<') return false;
  ++i;
  const int nameStart = i;
  while (i < n && !IsXmlBlank(p[i]) && p[i] != '/' && p[i] != '>') ++i;
  QByteArray name(p + nameStart, i - nameStart);
  if (name.isEmpty() || name.startsWith('!') || name.startsWith('?')) return false;
  tag->name = name.mid(name.lastIndexOf(':') + 1);
  const int colon = name.lastIndexOf(':');
  // The attribute that declares the namespace of the element's prefix (or
  // the default one).
  const QByteArray declaration = colon < 0 ? QByteArray("xmlns") : "xmlns:" + name.left(colon);
  std::set<QByteArray> seen;
  for (;;) {
    const int blanks = i;
    while (i < n && IsXmlBlank(p[i])) ++i;
    if (i >= n) return false;
    if (p[i] == '>') return true;
    if (p[i] == '/') return i + 1 < n && p[i + 1] == '>';
    // Attributes stand apart by blanks.
    if (i == blanks) return false;
    const int attributeStart = i;
    while (i < n && !IsXmlBlank(p[i]) && p[i] != '=' && p[i] != '/' && p[i] != '>') ++i;
    const QByteArray attribute(p + attributeStart, i - attributeStart);
    while (i < n && IsXmlBlank(p[i])) ++i;
    if (attribute.isEmpty() || i >= n || p[i] != '=') return false;
    ++i;
    while (i < n && IsXmlBlank(p[i])) ++i;
    if (i >= n || (p[i] != '"' && p[i] != '\'')) return false;
    const char quote = p[i++];
    const char* end = static_cast<const char*>(std::memchr(p + i, quote, static_cast<size_t>(n - i)));
    if (!end) return false;
    QByteArray value;
    bool known = true;
    if (!AttributeValue(p + i, static_cast<int>(end - (p + i)), &value, &known)) return false;
    i = static_cast<int>(end - p) + 1;
    // XML allows an attribute once.
    if (!seen.insert(attribute).second) return false;
    if (!known) value = QByteArray();
    if (attribute == "width") tag->width = value;
    else if (attribute == "height") tag->height = value;
    else if (attribute == "viewBox") tag->viewBox = value;
    else if (attribute == "preserveAspectRatio") tag->aspect = value;
    else if (attribute == declaration) tag->namespaceName = value.isNull() ? QByteArray("") : value;
  }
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
  StartTag tag;
  if (!ReadStartTag(text, &tag) || tag.name != "svg") return;
  m_isSvg = true;
  m_inSvgNamespace = tag.namespaceName == "http://www.w3.org/2000/svg";
  double w = 0, h = 0;
  // Only what the engine reads is carried: the rest would mean nothing to
  // it either, and nothing but numbers and names reaches the wrapper.
  m_sizing.width = LengthForm(tag.width, &w);
  m_sizing.height = LengthForm(tag.height, &h);
  QRectF box;
  m_sizing.viewBox = ViewBoxForm(tag.viewBox, &box);
  m_hasViewBox = !m_sizing.viewBox.isNull() && box.width() > 0 && box.height() > 0;
  m_sizing.aspect = AspectForm(tag.aspect);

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
  width = std::min(width, double(kMostSide));
  height = std::min(height, double(kMostSide));
  m_size = QSize(Pixels(width), Pixels(height));
  m_area = m_hasViewBox ? box : QRectF(0, 0, width, height);
  m_sizing.area = m_area;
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
  // A view box is drawn as large as it fits the picture's size.
  double w = own.width(), h = own.height();
  const double aw = m_area.width(), ah = m_area.height();
  if (aw > 0 && ah > 0 && std::isfinite(aw) && std::isfinite(ah)) {
    const double fit = std::min(own.width() / aw, own.height() / ah);
    if (std::isfinite(fit) && fit > 0) {
      w = std::min(own.width(), aw * fit);
      h = std::min(own.height(), ah * fit);
    }
  }
  w *= s;
  h *= s;
  // A screenful of pixels at most: a strip wider than the screen keeps its
  // width, as it tiles.
  if (bound > 0 && w * h > double(bound) * bound) {
    const double fit = double(bound) / std::sqrt(w * h);
    w *= fit;
    h *= fit;
  }
  return QSize(Pixels(w), Pixels(h));
}
