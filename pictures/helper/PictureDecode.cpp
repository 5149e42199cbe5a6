#include "PictureDecode.h"

#include "GifFrames.h"
#include "core/ImageInfo.h"
#include "pictures/DecodeLimits.h"

#include <QColorSpace>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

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

// The reduction (1, 2, 4 or 8) at which the JPEG reader decodes a picture of
// own size inside the DCT for a copy of scaled: the largest whose decode
// (libjpeg rounds its sides up) still leaves one and a half times the
// copy's pixels across and down, which are then scaled smoothly to the
// copy, as the engine scales the picture it decodes whole. A reduced
// inverse DCT shown as it is (a decode at the copy's size itself) rings at
// text and thin lines; with room above the copy, its blocks are averaged
// as the engine's scaling averages them, at a quarter of the samples (and
// of Qt's conversion of its rows to 32 bits) of a decode twice as large.
// An eighth is each block's mean alone, which rings nowhere: it serves
// whenever it is at least the copy's size (1000 x 750 for a copy 466
// wide of a photo 4000 wide took four times its samples).
int DctReduction(QSize own, QSize scaled) {
  const auto side = [](int length, int d) { return (length + d - 1) / d; };
  if (side(own.width(), 8) >= scaled.width() && side(own.height(), 8) >= scaled.height()) return 8;
  int denominator = 1;
  const auto leaves = [&](int d) {
    return 2 * side(own.width(), d) >= 3 * scaled.width() && 2 * side(own.height(), d) >= 3 * scaled.height();
  };
  while (denominator < 8 && leaves(2 * denominator)) denominator *= 2;
  return denominator;
}

// image in a box of size, as browsers draw a picture in a box of another
// size: first averaged over blocks of 2 x 2, 4 x 4, ... pixels (the largest
// that leave at least the box's size across and down), then sampled between
// its pixels (bilinear) to the box. An average over each box pixel's whole
// area instead blurs thin lines and text shown between their size and half.
QImage Scaled(const QImage& image, QSize size) {
  if (image.isNull() || image.size() == size) return image;
  int width = image.width(), height = image.height();
  while (width / 2 >= size.width() && height / 2 >= size.height()) {
    width /= 2;
    height /= 2;
  }
  const QImage level = width == image.width() && height == image.height()
                           ? image
                           : image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (level.size() == size || level.isNull()) return level;
  QImage out(size, level.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  if (out.isNull()) return out;
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(QPoint(0, 0), size), level);
  return out;
}

bool CameAsJpeg(const QByteArray& bytes) {
  return ImageInfo::KindOf(bytes.constData(), static_cast<size_t>(bytes.size())) == "jpg";
}

// libjpeg's errors end the encode or decode, never the helper.
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf back;
};

[[noreturn]] void JpegFailed(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->back, 1); }

// A damaged picture's warnings (data cut off: the rest grey, as Qt's
// reader leaves it) are no one's to read.
void JpegQuiet(j_common_ptr, int) {}

// A colour JPEG (YCbCr or RGB) decoded by libjpeg at an eighth, a quarter,
// a half (reduction) or whole, straight into 32-bit pixels (Qt's reader
// decodes 24-bit rows and converts each). When the decode is at least
// twice the copy (of size) across and down, each two rows are averaged
// into one of half the width as they come, as Scaled's first halving
// would: the whole decode is never held. space gets its colour profile.
// Taken: false for a kind left to Qt's reader (grey, CMYK); a picture
// libjpeg fails on is a null image.
QImage JpegScaledRead(const QByteArray& bytes, int reduction, QSize size, QColorSpace* space, bool* taken) {
  *taken = false;
  jpeg_decompress_struct info{};
  JpegErrors errors{};
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JpegFailed;
  errors.manager.emit_message = JpegQuiet;
  QImage image;
  QByteArray rows;
  JOCTET* profile = nullptr;
  if (setjmp(errors.back)) {
    jpeg_destroy_decompress(&info);
    std::free(profile);
    return QImage();
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
  jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  if (info.num_components != 3 || (info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_RGB)) {
    jpeg_destroy_decompress(&info);
    return QImage();
  }
  *taken = true;
  unsigned profileSize = 0;
  if (jpeg_read_icc_profile(&info, &profile, &profileSize) && profile)
    *space = QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char*>(profile), static_cast<int>(profileSize)));
  std::free(profile);
  profile = nullptr;
  info.scale_num = 1;
  info.scale_denom = static_cast<unsigned>(reduction);
  info.out_color_space = JCS_EXT_BGRA;  // QImage's RGB32 in memory, its alpha 0xff
  jpeg_start_decompress(&info);
  const int width = static_cast<int>(info.output_width), height = static_cast<int>(info.output_height);
  const bool halve = width / 2 >= size.width() && height / 2 >= size.height() && width / 2 > 0 && height / 2 > 0;
  image = halve ? QImage(width / 2, height / 2, QImage::Format_RGB32) : QImage(width, height, QImage::Format_RGB32);
  if (image.isNull()) {
    jpeg_destroy_decompress(&info);
    return QImage();
  }
  if (!halve) {
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
      if (jpeg_read_scanlines(&info, &row, 1) != 1) JpegFailed(reinterpret_cast<j_common_ptr>(&info));
    }
  } else {
    rows.resize(width * 8);
    JSAMPROW pair[2] = {reinterpret_cast<JSAMPROW>(rows.data()), reinterpret_cast<JSAMPROW>(rows.data() + width * 4)};
    for (int y = 0; y < image.height(); ++y) {
      for (int got = 0; got < 2;) {
        const int read = static_cast<int>(jpeg_read_scanlines(&info, pair + got, 2 - got));
        if (read <= 0) JpegFailed(reinterpret_cast<j_common_ptr>(&info));
        got += read;
      }
      const uchar* top = pair[0];
      const uchar* bottom = pair[1];
      uchar* out = image.scanLine(y);
      for (int x = 0; x < image.width(); ++x, top += 8, bottom += 8, out += 4)
        for (int c = 0; c < 4; ++c) out[c] = static_cast<uchar>((top[c] + top[c + 4] + bottom[c] + bottom[c + 4] + 2) >> 2);
    }
  }
  // What follows the last row (markers, a row an odd height leaves) is
  // not read.
  jpeg_destroy_decompress(&info);
  return image;
}

// The JPEG of image: at quality 92 with every colour channel at full
// resolution (no chroma subsampling), so that text and line art keep their
// edges and colours as the engine's own decode of the picture shows them.
// Its rows are converted one at a time.
QByteArray Jpeg(const QImage& picture) {
  const QImage image = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
                           ? picture
                           : picture.convertToFormat(QImage::Format_RGB32);
  if (image.isNull()) return QByteArray();
  QByteArray row(image.width() * 3, '\0');
  jpeg_compress_struct info{};
  JpegErrors errors{};
  unsigned char* out = nullptr;
  unsigned long size = 0;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JpegFailed;
  if (setjmp(errors.back)) {
    jpeg_destroy_compress(&info);
    std::free(out);
    return QByteArray();
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(image.width());
  info.image_height = static_cast<JDIMENSION>(image.height());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 92, TRUE);
  for (int c = 0; c < info.num_components; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  jpeg_start_compress(&info, TRUE);
  auto* line = reinterpret_cast<JSAMPLE*>(row.data());
  while (info.next_scanline < info.image_height) {
    const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(static_cast<int>(info.next_scanline)));
    for (int x = 0; x < image.width(); ++x) {
      line[3 * x] = static_cast<JSAMPLE>(qRed(pixels[x]));
      line[3 * x + 1] = static_cast<JSAMPLE>(qGreen(pixels[x]));
      line[3 * x + 2] = static_cast<JSAMPLE>(qBlue(pixels[x]));
    }
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  QByteArray bytes(reinterpret_cast<const char*>(out), static_cast<int>(size));
  std::free(out);
  return bytes;
}

QByteArray Encode(const QImage& image, const char* format) {
  if (image.isNull()) return QByteArray();
  if (qstrcmp(format, "JPG") == 0) return Jpeg(image);
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  // A copy is only shown: a PNG with a quick, light compression.
  if (!image.save(&buffer, format, 80)) return QByteArray();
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

void PictureDecode::Prepare() {
  static const bool prepared = [] {
    // Bytes no reader takes: each is asked, and so loaded.
    QByteArray none(16, '\0');
    QBuffer buffer(&none);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    return reader.canRead();
  }();
  (void)prepared;
}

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
  // A decode at least twice the copy across and down is averaged over
  // blocks first (Scaled): a quarter of it at most beside it.
  const auto averaged = [scaled](QSize decoded, qint64 bytes) {
    return decoded.width() >= 2 * scaled.width() && decoded.height() >= 2 * scaled.height() ? bytes / 4 : 0;
  };
  if (kind == "jpeg" || kind == "jpg") {
    const int denominator = DctReduction(own, scaled);
    const QSize reduced((own.width() + denominator - 1) / denominator, (own.height() + denominator - 1) / denominator);
    const qint64 decoded = qint64(reduced.width()) * reduced.height() * 4;
    return decoded + averaged(reduced, decoded) + static_cast<qint64>(pixels * ProgressiveCoefficientBytes(bytes)) +
           copy;
  }
  const int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
  const qint64 decoded = pixels * std::max(4, bits / 8);
  return decoded + averaged(own, pixels * 4) + copy;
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
    const qint64 text = 48ll * m_svg->textSize();
    const auto cost = [text](QSize drawing) { return qint64(drawing.width()) * drawing.height() * 4 * 8 + text; };
    if (cost(m_scaled) > decodelimits::kBudget && text < decodelimits::kBudget && !m_scaled.isEmpty()) {
      // A drawing whose layers would pass the whole budget (a screenful of
      // a dense screen) is drawn as large as the budget holds, its shape
      // kept: the engine scales it to the box it lays the picture out in.
      const double fit =
          std::sqrt(double(decodelimits::kBudget - text) / 32 / (double(m_scaled.width()) * m_scaled.height()));
      m_scaled = QSize(std::max(1, static_cast<int>(std::floor(m_scaled.width() * fit))),
                       std::max(1, static_cast<int>(std::floor(m_scaled.height() * fit))));
    }
    header.readable = 1;
    header.cost = cost(m_scaled);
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
  // A GIF none of whose frames gives a pixel is no picture: Qt's reader
  // gives it as a blank frame of its size, browsers draw nothing of it.
  m_own = GifFrames::HoldNoPixel(m_bytes) ? QSize() : m_reader.size();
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
    const QImage drawing = m_svg->draw(m_scaled);
    const QByteArray png = drawing.isNull() ? QByteArray() : PngPicture::WriteDrawing(drawing);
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
      image = Scaled(image, m_scaled);
    }
  } else {
    // Asked for the size of a reduction inside the DCT before it reads, the
    // JPEG reader decodes at it (DctReduction); the other kinds decode whole
    // (their first frame only). Both are then scaled to the copy. The
    // picture is read as stored, scaled and its colours converted, then
    // turned as its EXIF orientation says, as browsers show it.
    const bool turned = (m_orientation & QImageIOHandler::TransformationRotate90) != 0;
    const QSize stored = turned ? m_scaled.transposed() : m_scaled;
    const QSize storedOwn = turned ? m_own.transposed() : m_own;
    const int reduction = CameAsJpeg(m_bytes) ? DctReduction(storedOwn, stored) : 1;
    QColorSpace space;
    bool taken = false;
    if (CameAsJpeg(m_bytes)) image = JpegScaledRead(m_bytes, reduction, stored, &space, &taken);
    if (!taken) {
      if (reduction > 1)
        m_reader.setScaledSize(QSize((storedOwn.width() + reduction - 1) / reduction,
                                     (storedOwn.height() + reduction - 1) / reduction));
      image = m_reader.read();
      space = image.colorSpace();
    }
    if (!image.isNull() && image.size() != stored) image = Scaled(image, stored);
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
