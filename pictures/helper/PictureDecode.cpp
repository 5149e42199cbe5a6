#include "PictureDecode.h"

#include "core/ImageInfo.h"
#include "pictures/DecodeLimits.h"

#include <QColorSpace>
#include <QImage>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// The bytes a pixel of a JPEG costs in coefficients that libjpeg holds for
// the whole picture, whatever size it decodes at, when the frame is
// progressive (two bytes a coefficient, each component by its sampling);
// 0 for any other frame. The frame header is the one the header reader
// finds, past stray bytes as libjpeg passes them.
double ProgressiveCoefficientBytes(const QByteArray& bytes) {
  ImageInfo info;
  if (!ImageInfo::Read(bytes.constData(), static_cast<size_t>(bytes.size()), info) || info.extension != "jpg" ||
      !info.progressive)
    return 0;
  if (info.sampling.empty()) return 6;  // as for three full components
  int hMax = 1, vMax = 1;
  for (const uint8_t s : info.sampling) {
    hMax = std::max(hMax, s >> 4);
    vMax = std::max(vMax, s & 15);
  }
  double share = 0;
  for (const uint8_t s : info.sampling) share += double(std::max(1, s >> 4)) * std::max(1, s & 15) / (hMax * vMax);
  return 2 * share;
}

bool CameAsJpeg(const QByteArray& bytes) {
  return ImageInfo::KindOf(bytes.constData(), static_cast<size_t>(bytes.size())) == "jpg";
}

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

// image turned as an EXIF orientation turns it: mirrored and flipped as it
// says, then turned a quarter clockwise.
QImage Oriented(QImage image, QImageIOHandler::Transformations orientation) {
  if (image.isNull()) return image;
  const bool mirror = orientation & QImageIOHandler::TransformationMirror;
  const bool flip = orientation & QImageIOHandler::TransformationFlip;
  if (mirror || flip) image = image.mirrored(mirror, flip);
  if (orientation & QImageIOHandler::TransformationRotate90) image = image.transformed(QTransform().rotate(90));
  return image;
}

}  // namespace

PictureDecode::PictureDecode(const QByteArray& bytes) : m_bytes(bytes) {
  m_buffer.setData(bytes);
  m_buffer.open(QIODevice::ReadOnly);
  m_reader.setDevice(&m_buffer);
  m_reader.setDecideFormatFromContent(true);
  // Read as stored: copy() turns it, past its colour conversion.
  m_reader.setAutoTransform(false);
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

// A picture whose decode would take more than the whole budget is one no
// reader here takes: the program never hears a cost it cannot grant (it
// ends a helper that tells one) and boxes it at the size told.
decoderprotocol::Header PictureDecode::Bounded(decoderprotocol::Header header) {
  if (header.cost > decodelimits::kBudget || header.cost < 0) {
    header.readable = 0;
    header.cost = 0;
  }
  return header;
}

decoderprotocol::Header PictureDecode::header(QSize scaled, int bound, double scale) {
  decoderprotocol::Header header;
  m_svg.emplace(m_bytes);
  if (m_svg->isSvg()) {
    // Drawn at the view's scale. librsvg holds its tree of the text (counted
    // as 48 bytes a byte of it) and, past
    // the drawing and its PNG, a layer of the drawing's size for each group
    // with opacity, mask or filter being drawn (filters a few at once:
    // eight drawings' worth covers the fidelity set's heaviest).
    m_own = m_svg->size();
    header.width = m_own.width();
    header.height = m_own.height();
    // Asked at a size, its own size is shown that large: drawn at the
    // scale that covers it, as the program reckons what it asked.
    m_scaled = m_svg->drawingSize(scaled, scale, bound);
    header.readable = 1;
    header.cost = qint64(m_scaled.width()) * m_scaled.height() * 4 * 8 + 48ll * m_svg->textSize();
    return Bounded(header);
  }
  m_svg.reset();
  if (PngPicture::IsPng(m_bytes)) {
    m_png.emplace(m_bytes);
    if (!m_png->readHeader()) {
      // Damaged, or past libpng's limits: a box of the size its header gives.
      m_png.reset();
      const QSize own = decodelimits::HeaderSize(m_bytes.constData(), static_cast<size_t>(m_bytes.size()));
      if (own.isValid()) {
        header.width = own.width();
        header.height = own.height();
      }
      return header;
    }
    m_own = m_png->size();
    header.width = m_own.width();
    header.height = m_own.height();
    m_scaled = decodelimits::CopySize(m_own, scaled, bound);
    header.readable = 1;
    header.cost = m_png->cost(m_scaled);
    return Bounded(header);
  }
  m_own = m_reader.size();
  // The reader's size is the one stored; a quarter turn shows it the other
  // way round.
  m_orientation = m_reader.transformation();
  if (m_orientation & QImageIOHandler::TransformationRotate90) m_own.transpose();
  if (!m_own.isValid() || m_own.isEmpty()) {
    // No reader here takes it: the box still gets the size its header
    // gives, as the program's own header reader reads it.
    const QSize own = decodelimits::HeaderSize(m_bytes.constData(), static_cast<size_t>(m_bytes.size()));
    if (own.isValid()) {
      header.width = own.width();
      header.height = own.height();
    }
    return header;
  }
  header.width = m_own.width();
  header.height = m_own.height();
  m_scaled = decodelimits::CopySize(m_own, scaled, bound);
  header.readable = 1;
  header.cost = Cost(m_bytes, m_reader.format(), m_own, m_reader.imageFormat(), m_scaled);
  return Bounded(header);
}

QByteArray PictureDecode::copy(decoderprotocol::Output output, bool* jpeg, bool* svg) {
  *jpeg = false;
  if (svg) *svg = false;
  if (!m_scaled.isValid() || m_scaled.isEmpty()) return QByteArray();
  if (m_svg) {
    // The engine gets the drawing inside an SVG of the picture's own
    // sizing, so that it lays it out as it did the picture.
    const QByteArray png = Encode(m_svg->draw(m_scaled), "PNG");
    if (png.isEmpty()) return QByteArray();
    if (svg) *svg = true;
    return m_svg->wrapping(png);
  }
  QImage image;
  if (m_png) {
    // Decoded whole and scaled; premultiplied in place first, as the
    // scaling needs it, so that it makes no copy of the whole.
    image = m_png->read();
    if (!image.isNull() && image.size() != m_scaled) {
      if (image.hasAlphaChannel()) image.convertTo(QImage::Format_ARGB32_Premultiplied);
      image = image.scaled(m_scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
  } else {
    // Asked for the copy's size before it reads, the JPEG reader decodes at
    // the nearest eighth of the picture's size at or above it inside the
    // DCT; the other kinds decode whole (their first frame only) and scale.
    // The picture is read as stored, scaled and its colours converted,
    // then turned as its EXIF orientation says, as browsers show it.
    const bool turned = (m_orientation & QImageIOHandler::TransformationRotate90) != 0;
    const QSize stored = turned ? m_scaled.transposed() : m_scaled;
    if (m_scaled != m_own) m_reader.setScaledSize(stored);
    image = m_reader.read();
    const QColorSpace space = image.colorSpace();
    if (!image.isNull() && image.size() != stored)
      image = image.scaled(stored, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The colour profile the picture carries (a JPEG's ICC segments) is
    // converted to sRGB, as browsers convert it, on the copy.
    if (!image.isNull() && space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
      image.setColorSpace(space);
      image.convertToColorSpace(QColorSpace::SRgb);
      image.setColorSpace(QColorSpace());
    }
    image = Oriented(std::move(image), m_orientation);
  }
  if (image.isNull()) return QByteArray();
  *jpeg = output == decoderprotocol::kJpeg ||
          (output == decoderprotocol::kForEngine && CameAsJpeg(m_bytes) && !image.hasAlphaChannel());
  const QByteArray bytes = Encode(image, *jpeg ? "JPG" : "PNG");
  if (bytes.isEmpty()) *jpeg = false;
  return bytes;
}
