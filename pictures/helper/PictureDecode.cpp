#include "PictureDecode.h"

#include "core/ImageInfo.h"

#include <QImage>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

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

bool CameAsJpeg(const QByteArray& bytes) { return bytes.startsWith("\xff\xd8\xff"); }

QByteArray Encode(const QImage& image, const char* format) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  // A copy is only shown: JPEG at 85 (quick for the engine to decode); PNG
  // with a quick, light compression.
  const int quality = qstrcmp(format, "PNG") == 0 ? 80 : 85;
  if (image.isNull() || !image.save(&buffer, format, quality)) return QByteArray();
  return out;
}

}  // namespace

PictureDecode::PictureDecode(const QByteArray& bytes) : m_bytes(bytes) {
  m_buffer.setData(bytes);
  m_buffer.open(QIODevice::ReadOnly);
  m_reader.setDevice(&m_buffer);
  m_reader.setDecideFormatFromContent(true);
}

QSize PictureDecode::Fit(QSize size, int bound) {
  if (!size.isValid() || size.isEmpty() || bound <= 0) return size;
  // Pixels are what a picture costs the engine: a strip of a pattern
  // wider than the screen keeps its size, as it tiles.
  const double pixels = double(size.width()) * size.height();
  if (pixels <= double(bound) * bound) return size;
  const double scale = double(bound) / std::sqrt(pixels);
  return QSize(std::max(1, static_cast<int>(std::lround(size.width() * scale))),
               std::max(1, static_cast<int>(std::lround(size.height() * scale))));
}

// The decoded frame (at the reduced size the JPEG reader decodes at inside
// the DCT, plus a progressive JPEG's coefficients) and the scaled copy with
// its encoding.
qint64 PictureDecode::Cost(const QByteArray& bytes, const QByteArray& kind, QSize own, QImage::Format format,
                           QSize scaled) {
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

decoderprotocol::Header PictureDecode::header(QSize scaled, int bound) {
  decoderprotocol::Header header;
  m_own = m_reader.size();
  if (!m_own.isValid() || m_own.isEmpty()) {
    // No reader here takes it: the box still gets the size its header
    // gives, as the program's own header reader reads it.
    ImageInfo info;
    if (ImageInfo::Read(m_bytes.constData(), static_cast<size_t>(m_bytes.size()), info) && info.width > 0 &&
        info.height > 0 && info.width <= INT_MAX && info.height <= INT_MAX) {
      header.width = static_cast<int32_t>(info.width);
      header.height = static_cast<int32_t>(info.height);
    }
    return header;
  }
  header.width = m_own.width();
  header.height = m_own.height();
  m_scaled = scaled.isValid() && !scaled.isEmpty() ? scaled : Fit(m_own, bound);
  header.readable = 1;
  header.cost = Cost(m_bytes, m_reader.format(), m_own, m_reader.imageFormat(), m_scaled);
  return header;
}

QByteArray PictureDecode::copy(decoderprotocol::Output output, bool* jpeg) {
  *jpeg = false;
  if (!m_scaled.isValid() || m_scaled.isEmpty()) return QByteArray();
  // Asked for the copy's size before it reads, the JPEG reader decodes at
  // the nearest eighth of the picture's size at or above it inside the
  // DCT; the other kinds decode whole (their first frame only) and scale.
  if (m_scaled != m_own) m_reader.setScaledSize(m_scaled);
  QImage image = m_reader.read();
  if (!image.isNull() && image.size() != m_scaled)
    image = image.scaled(m_scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (image.isNull()) return QByteArray();
  *jpeg = output == decoderprotocol::kJpeg ||
          (output == decoderprotocol::kForEngine && CameAsJpeg(m_bytes) && !image.hasAlphaChannel());
  const QByteArray bytes = Encode(image, *jpeg ? "JPG" : "PNG");
  if (bytes.isEmpty()) *jpeg = false;
  return bytes;
}
