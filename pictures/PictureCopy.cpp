#include "PictureCopy.h"

#include "core/ImageInfo.h"
#include "core/ProjectImages.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace {

// The decode budget: a decode takes its estimated share before it starts
// and gives it back when it ends; one that would need more than the whole
// budget is refused at once, the others wait for their turn.
class DecodeBudget {
 public:
  static DecodeBudget& Instance() {
    static DecodeBudget budget;
    return budget;
  }
  bool take(qint64 bytes) {
    if (bytes > PictureCopy::kDecodeBudget) return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_free.wait(lock, [&] { return m_left >= bytes; });
    m_left -= bytes;
    return true;
  }
  void give(qint64 bytes) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_left += bytes;
    }
    m_free.notify_all();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_free;
  qint64 m_left = PictureCopy::kDecodeBudget;
};

// A share of the budget, given back when it goes.
class Share {
 public:
  explicit Share(qint64 bytes) : m_bytes(DecodeBudget::Instance().take(bytes) ? bytes : -1) {}
  ~Share() {
    if (m_bytes >= 0) DecodeBudget::Instance().give(m_bytes);
  }
  explicit operator bool() const { return m_bytes >= 0; }

 private:
  qint64 m_bytes;
};

bool StartsWith(const QByteArray& head, const char* signature, int size, int at = 0) {
  return head.size() >= at + size && std::equal(signature, signature + size, head.constData() + at);
}

// The bytes a pixel of a JPEG costs in coefficients that libjpeg holds for
// the whole picture, whatever size it decodes at, when the frame is
// progressive (two bytes a coefficient, each component by its sampling);
// 0 for any other frame. Markers are walked up to the first frame header
// or scan.
double ProgressiveCoefficientBytes(const QByteArray& bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  const int size = bytes.size();
  int at = 2;
  while (at + 1 < size) {
    if (p[at] != 0xff) return 0;
    while (at + 1 < size && p[at + 1] == 0xff) ++at;
    if (at + 1 >= size) return 0;
    const unsigned char marker = p[at + 1];
    if (marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce) {
      // Length, precision, height, width, components, then three bytes each.
      const int count = at + 9 < size ? p[at + 9] : 0;
      if (count <= 0 || at + 10 + 3 * count > size) return 6;  // as for three full components
      int hMax = 1, vMax = 1;
      for (int c = 0; c < count; ++c) {
        hMax = std::max(hMax, p[at + 11 + 3 * c] >> 4);
        vMax = std::max(vMax, p[at + 11 + 3 * c] & 15);
      }
      double share = 0;
      for (int c = 0; c < count; ++c)
        share += double(std::max(1, p[at + 11 + 3 * c] >> 4)) * std::max(1, p[at + 11 + 3 * c] & 15) / (hMax * vMax);
      return 2 * share;
    }
    if ((marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) || marker == 0xda)
      return 0;
    if ((marker >= 0xd0 && marker <= 0xd9) || marker == 0x01) {
      at += 2;
      continue;
    }
    if (at + 3 >= size) return 0;
    at += 2 + ((p[at + 2] << 8) | p[at + 3]);
  }
  return 0;
}

// What a decode of a picture of own size, read as kind in pixel format, to
// scaled holds at its most, in bytes: the decoded frame (at the reduced
// size the JPEG reader decodes at inside the DCT, plus a progressive
// JPEG's coefficients) and the scaled copy with its encoding.
qint64 DecodeCost(const QByteArray& bytes, const QByteArray& kind, QSize own, QImage::Format format, QSize scaled) {
  const qint64 pixels = qint64(own.width()) * own.height();
  const qint64 copy = qint64(scaled.width()) * scaled.height() * 4 * 2;
  if (kind == "jpeg" || kind == "jpg") {
    int denominator = 1;
    while (denominator < 8 && own.width() / (2 * denominator) >= scaled.width() &&
           own.height() / (2 * denominator) >= scaled.height())
      denominator *= 2;
    const qint64 decoded = qint64((own.width() + denominator - 1) / denominator) *
                           ((own.height() + denominator - 1) / denominator) * 4;
    return decoded + static_cast<qint64>(pixels * ProgressiveCoefficientBytes(bytes)) + copy;
  }
  const int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
  return pixels * std::max(4, bits / 8) + copy;
}

}  // namespace

bool PictureCopy::IsPicture(const QByteArray& head, const QString& name, const QByteArray& contentType) {
  static const struct {
    const char* bytes;
    int size;
    int at;
  } kSignatures[] = {
      {"\x89PNG\r\n\x1a\n", 8, 0}, {"\xff\xd8\xff", 3, 0}, {"GIF87a", 6, 0},  {"GIF89a", 6, 0},
      {"BM", 2, 0},                {"\0\0\1\0", 4, 0},     {"\0\0\2\0", 4, 0}, {"WEBP", 4, 8},
      {"II*\0", 4, 0},             {"MM\0*", 4, 0},        {"\x8aMNG", 4, 0}, {"\x8bJNG", 4, 0},
      {"icns", 4, 0},              {"/* XPM */", 9, 0},    {"#define", 7, 0},
  };
  for (const auto& s : kSignatures)
    if (StartsWith(head, s.bytes, s.size, s.at)) return true;
  // The portable bitmaps: "P1" to "P7", then a blank.
  if (head.size() >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7' && QChar(head[2]).isSpace()) return true;
  // Any other kind one of Qt's readers knows by its first bytes (kinds
  // with no signature of their own are left to the checks above).
  QBuffer buffer;
  buffer.setData(head);
  buffer.open(QIODevice::ReadOnly);
  const QByteArray kind = QImageReader::imageFormat(&buffer);
  if (!kind.isEmpty() && kind != "tga" && kind != "wbmp") return true;
  // SVG: the engine draws it as a picture by its type, or its name.
  const QString lower = name.toLower();
  if (contentType.toLower().startsWith("image/") || lower.endsWith(QLatin1String(".svg")) ||
      lower.endsWith(QLatin1String(".svgz")))
    return true;
  const QByteArray text = head.trimmed().toLower();
  return (text.startsWith("<svg") || text.startsWith("<?xml") || text.startsWith("\xef\xbb\xbf")) &&
         text.contains("<svg");
}

QSize PictureCopy::Fit(QSize size, int bound) {
  if (!size.isValid() || size.isEmpty() || bound <= 0) return size;
  // Pixels are what a picture costs the engine: a strip of a pattern
  // wider than the screen keeps its size, as it tiles.
  const double pixels = double(size.width()) * size.height();
  if (pixels <= double(bound) * bound) return size;
  const double scale = double(bound) / std::sqrt(pixels);
  return QSize(std::max(1, static_cast<int>(std::lround(size.width() * scale))),
               std::max(1, static_cast<int>(std::lround(size.height() * scale))));
}

QImage PictureCopy::Decode(const QByteArray& bytes, QSize scaled, int bound, QSize* own) {
  if (own) *own = QSize();
  QBuffer in;
  in.setData(bytes);
  if (!in.open(QIODevice::ReadOnly)) return QImage();
  QImageReader reader(&in);
  reader.setDecideFormatFromContent(true);
  const QSize size = reader.size();
  if (own) *own = size;
  if (!size.isValid() || size.isEmpty()) {
    // No reader here takes it: the box still gets the size its header
    // gives, as the program's own header reader reads it.
    ImageInfo info;
    if (own && ImageInfo::Read(bytes.constData(), static_cast<size_t>(bytes.size()), info) && info.width > 0 &&
        info.height > 0 && info.width <= INT_MAX && info.height <= INT_MAX)
      *own = QSize(static_cast<int>(info.width), static_cast<int>(info.height));
    return QImage();
  }
  if (!scaled.isValid() || scaled.isEmpty()) scaled = Fit(size, bound);
  const Share share(DecodeCost(bytes, reader.format(), size, reader.imageFormat(), scaled));
  if (!share) return QImage();
  // Asked for the copy's size before it reads, the JPEG reader decodes at
  // the nearest eighth of the picture's size at or above it inside the
  // DCT; the other kinds decode whole (their first frame only) and scale.
  if (scaled != size) reader.setScaledSize(scaled);
  QImage image = reader.read();
  if (!image.isNull() && image.size() != scaled)
    image = image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return image;
}

QByteArray PictureCopy::Encode(const QImage& image, const char* format) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  // A copy is only shown: JPEG at 85 (quick for the engine to decode); PNG
  // with a quick, light compression.
  const int quality = qstrcmp(format, "PNG") == 0 ? 80 : 85;
  if (image.isNull() || !image.save(&buffer, format, quality)) return QByteArray();
  return out;
}

PictureCopy::Result PictureCopy::ForEngine(const QByteArray& bytes, int bound, const QString& name) {
  QSize own;
  const QImage image = Decode(bytes, QSize(), bound, &own);
  const bool jpeg = StartsWith(bytes, "\xff\xd8\xff", 3) && !image.hasAlphaChannel();
  Result result;
  result.bytes = Encode(image, jpeg ? "JPG" : "PNG");
  if (result.bytes.isEmpty()) return Box(own, bound, name);
  result.contentType = jpeg ? QByteArrayLiteral("image/jpeg") : QByteArrayLiteral("image/png");
  result.size = own;
  result.isCopy = true;
  return result;
}

PictureCopy::Result PictureCopy::Box(QSize size, int bound, const QString& name) {
  const bool known = size.isValid() && !size.isEmpty();
  const QSize shown = known ? Fit(size, bound) : QSize(300, 150);
  const QString label = name.left(120);
  const QString note = known ? QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()) : QString();
  // The name is read at whatever size the box is drawn: its text is a
  // share of the box (the engine scales the whole box), short of its height.
  const double font = std::max(1.0, std::min(std::max(shown.width(), shown.height()) / 28.0, shown.height() / 3.5));
  const QString svg =
      QStringLiteral(
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\">"
          "<rect x=\"0.5\" y=\"0.5\" width=\"%3\" height=\"%4\" fill=\"#f4f4f4\" stroke=\"#a0a0a0\"/>"
          "<text x=\"%5\" y=\"%6\" font-family=\"sans-serif\" font-size=\"%7\" fill=\"#555\">%8</text>"
          "<text x=\"%5\" y=\"%9\" font-family=\"sans-serif\" font-size=\"%10\" fill=\"#888\">%11</text></svg>")
          .arg(shown.width())
          .arg(shown.height())
          .arg(std::max(0, shown.width() - 1))
          .arg(std::max(0, shown.height() - 1))
          .arg(font * 0.6, 0, 'f', 1)
          .arg(font * 1.4, 0, 'f', 1)
          .arg(font, 0, 'f', 1)
          .arg(label.toHtmlEscaped())
          .arg(font * 2.7, 0, 'f', 1)
          .arg(font * 0.85, 0, 'f', 1)
          .arg(note.toHtmlEscaped());
  Result result;
  result.bytes = svg.toUtf8();
  result.contentType = QByteArrayLiteral("image/svg+xml");
  result.size = known ? size : QSize();
  return result;
}

QByteArray PictureCopy::DataAddressBytes(const QByteArray& address, QByteArray* type) {
  const int comma = address.indexOf(',');
  if (comma < 0) return QByteArray();
  const QByteArray meta = address.left(comma).trimmed();
  if (type) *type = meta.split(';').value(0).trimmed().toLower();
  const QByteArray payload = address.mid(comma + 1);
  // Base64 is four characters for three bytes; a percent escape three for one.
  if (static_cast<quint64>(payload.size()) > 3 * static_cast<quint64>(ProjectImages::kMaxBytes)) return QByteArray();
  const QByteArray bytes = QByteArray::fromPercentEncoding(payload);
  const QByteArray decoded = meta.toLower().endsWith(";base64") ? QByteArray::fromBase64(bytes) : bytes;
  if (static_cast<quint64>(decoded.size()) > ProjectImages::kMaxBytes) return QByteArray();
  return decoded;
}
