#include "PngPicture.h"

#include "pictures/DecodeLimits.h"

#include <QColorSpace>
#include <QPointF>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <cstring>
#include <vector>

namespace {

// libpng's limits: as many pixels a side as it takes by default, no chunk
// larger than a picture may be, and few chunks kept (none are: see below).
constexpr png_uint_32 kMostSide = 1000000;
constexpr png_uint_32 kMostKeptChunks = 32;

// The only chunks read besides the critical ones: what a browser applies
// to the pixels.
constexpr png_byte kApplied[] = {'c', 'H', 'R', 'M', '\0', 'g', 'A', 'M', 'A', '\0', 's', 'R', 'G', 'B', '\0'};

struct Source {
  const png_byte* data;
  size_t size;
  size_t at;
};

void ReadBytes(png_structp png, png_bytep out, size_t count) {
  Source* source = static_cast<Source*>(png_get_io_ptr(png));
  if (count > source->size - source->at) png_error(png, "cut short");
  std::memcpy(out, source->data + source->at, count);
  source->at += count;
}

// Errors end the read (libpng's longjmp back to its setjmp); neither they
// nor warnings are printed.
void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void Warn(png_structp, png_const_charp) {}

// One libpng read of a picture's bytes, freed when it goes.
class Reading {
 public:
  explicit Reading(const QByteArray& bytes)
      : m_source{reinterpret_cast<const png_byte*>(bytes.constData()), static_cast<size_t>(bytes.size()), 0} {
    m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Warn);
    if (m_png) m_info = png_create_info_struct(m_png);
  }
  ~Reading() { png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, nullptr); }
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;

  png_structp png() const { return m_png; }
  png_infop info() const { return m_info; }
  Source* source() { return &m_source; }

 private:
  Source m_source;
  png_structp m_png = nullptr;
  png_infop m_info = nullptr;
};

struct Header {
  png_uint_32 width;
  png_uint_32 height;
  int colourType;
  int bits;
  int interlace;
  bool transparent;  // an alpha channel or a tRNS chunk
  bool srgb;         // an sRGB chunk
  bool primaries;    // a cHRM chunk
  double chromaticities[8];  // white, red, green, blue: x and y each
};

// The calls that may end in libpng's longjmp run in these two functions,
// which hold nothing that needs its destructor.
bool ReadInfo(Reading& reading, Header* header) {
  png_structp png = reading.png();
  png_infop info = reading.info();
  if (!png || !info) return false;
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, reading.source(), ReadBytes);
  png_set_user_limits(png, kMostSide, kMostSide);
  png_set_chunk_cache_max(png, kMostKeptChunks);
  png_set_chunk_malloc_max(png, static_cast<png_alloc_size_t>(decodelimits::kMostPictureBytes));
  // Every ancillary chunk is passed over unheld but those applied.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kApplied, 3);
  png_read_info(png, info);
  header->width = png_get_image_width(png, info);
  header->height = png_get_image_height(png, info);
  header->colourType = png_get_color_type(png, info);
  header->bits = png_get_bit_depth(png, info);
  header->interlace = png_get_interlace_type(png, info);
  header->transparent =
      (header->colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  header->srgb = png_get_valid(png, info, PNG_INFO_sRGB) != 0;
  // Primaries count with a gamma beside them, as browsers take them.
  header->primaries = !header->srgb && png_get_valid(png, info, PNG_INFO_gAMA) != 0 &&
                      png_get_valid(png, info, PNG_INFO_cHRM) != 0 &&
                      png_get_cHRM(png, info, &header->chromaticities[0], &header->chromaticities[1],
                                   &header->chromaticities[2], &header->chromaticities[3], &header->chromaticities[4],
                                   &header->chromaticities[5], &header->chromaticities[6],
                                   &header->chromaticities[7]) != 0;
  return true;
}

// Sets the conversion to 8-bit sRGB, four bytes a pixel in QImage's ARGB32
// order, and reads the rows.
// With a colour profile that is applied (profiled), the values are read as
// they are stored, the profile's curve theirs, whatever gamma the file
// gives.
bool ReadPixels(Reading& reading, const Header& header, bool profiled, png_bytepp rows) {
  png_structp png = reading.png();
  png_infop info = reading.info();
  if (setjmp(png_jmpbuf(png))) return false;
  // Colours to the sRGB curve from the file's gamma (none: already sRGB),
  // alpha as it is.
  if (profiled)
    png_set_gamma(png, PNG_DEFAULT_sRGB, PNG_DEFAULT_sRGB);
  else
    png_set_alpha_mode(png, PNG_ALPHA_PNG, PNG_GAMMA_sRGB);
  if (header.colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (header.colourType == PNG_COLOR_TYPE_GRAY && header.bits < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (header.bits == 16) png_set_scale_16(png);
  if ((header.colourType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  if (!header.transparent) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
  png_set_bgr(png);  // B, G, R, A in memory
#else
  png_set_swap_alpha(png);  // A, R, G, B in memory
#endif
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(header.width) * 4) return false;
  png_read_image(png, rows);
  return true;
}

// The most an embedded colour profile is inflated to: real ones are a few
// kilobytes (a megabyte with large tables); a larger one is not applied.
constexpr int kMostProfileBytes = 4 << 20;

uint32_t Be32(const QByteArray& bytes, int at) {
  const auto byte = [&](int i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])); };
  return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

// The colour profile of the iCCP chunk before the image data, inflated;
// empty when there is none, or it is damaged or past kMostProfileBytes.
// The chunks are walked by their lengths, each checked against the bytes.
QByteArray Profile(const QByteArray& bytes) {
  int at = 8;
  while (at <= bytes.size() - 8) {
    const uint32_t length = Be32(bytes, at);
    const QByteArray type = bytes.mid(at + 4, 4);
    if (type == "IDAT" || type == "IEND" || length > uint32_t(bytes.size() - at - 8)) return QByteArray();
    if (type == "iCCP") {
      // A name of 1 to 79 bytes and its end, the compression method (0:
      // zlib), then the zlib stream.
      const QByteArray data = bytes.mid(at + 8, static_cast<int>(length));
      const int end = data.indexOf('\0');
      if (end < 1 || end > 79 || end + 2 > data.size() || data[end + 1] != 0) return QByteArray();
      z_stream stream{};
      if (inflateInit(&stream) != Z_OK) return QByteArray();
      QByteArray profile(kMostProfileBytes, Qt::Uninitialized);
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData() + end + 2));
      stream.avail_in = static_cast<uInt>(data.size() - end - 2);
      stream.next_out = reinterpret_cast<Bytef*>(profile.data());
      stream.avail_out = static_cast<uInt>(profile.size());
      const int inflated = inflate(&stream, Z_FINISH);
      const uLong size = stream.total_out;
      inflateEnd(&stream);
      if (inflated != Z_STREAM_END) return QByteArray();
      profile.truncate(static_cast<int>(size));
      profile.squeeze();
      return profile;
    }
    at += 12 + static_cast<int>(length);
  }
  return QByteArray();
}

// sRGB's primaries and white, as cHRM gives them.
constexpr double kSrgb[8] = {0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06};

}  // namespace

bool PngPicture::IsPng(const QByteArray& bytes) {
  return bytes.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.constData()), 0, 8) == 0;
}

bool PngPicture::readHeader() {
  Reading reading(m_bytes);
  Header header{};
  if (!ReadInfo(reading, &header) || header.width == 0 || header.height == 0) return false;
  m_size = QSize(static_cast<int>(header.width), static_cast<int>(header.height));
  m_profile = Profile(m_bytes);
  return true;
}

// The decoded picture and libpng's rows (a few, of 16-bit RGBA at most),
// and the scaled copy with its encoding.
qint64 PngPicture::cost(QSize scaled) const {
  const qint64 decoded = qint64(m_size.width()) * m_size.height() * 4;
  const qint64 rows = qint64(m_size.width()) * 8 * 4;
  const qint64 copy = qint64(scaled.width()) * scaled.height() * 4 * 2;
  return decoded + rows + copy + m_profile.size();
}

QImage PngPicture::read() const {
  Reading reading(m_bytes);
  Header header{};
  if (!ReadInfo(reading, &header) || header.width == 0 || header.height == 0) return QImage();
  QImage image(static_cast<int>(header.width), static_cast<int>(header.height),
               header.transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) return QImage();
  std::vector<png_bytep> rows;
  try {
    rows.resize(header.height);
  } catch (const std::bad_alloc&) {
    return QImage();
  }
  for (png_uint_32 y = 0; y < header.height; ++y) rows[y] = image.scanLine(static_cast<int>(y));
  // An embedded profile Qt takes (of RGB: a matrix and curves) is applied
  // as browsers apply it, before any gamma or primaries the file gives.
  const QColorSpace profile =
      m_profile.isEmpty() || (header.colourType & PNG_COLOR_MASK_COLOR) == 0 ? QColorSpace()
                                                                            : QColorSpace::fromIccProfile(m_profile);
  const bool profiled = profile.isValid();
  if (!ReadPixels(reading, header, profiled, rows.data())) return QImage();
  if (profiled) {
    if (profile != QColorSpace(QColorSpace::SRgb)) {
      image.setColorSpace(profile);
      image.convertToColorSpace(QColorSpace::SRgb);
      image.setColorSpace(QColorSpace());
    }
  } else if (header.primaries) {
    // Primaries of their own, as a browser takes them: the colours in
    // sRGB's (the curve is sRGB's already).
    const double* c = header.chromaticities;
    bool own = false;
    for (int i = 0; i < 8; ++i) own = own || std::fabs(c[i] - kSrgb[i]) > 0.0005;
    const QColorSpace space(QPointF(c[0], c[1]), QPointF(c[2], c[3]), QPointF(c[4], c[5]), QPointF(c[6], c[7]),
                            QColorSpace::TransferFunction::SRgb);
    if (own && space.isValid()) {
      image.setColorSpace(space);
      image.convertToColorSpace(QColorSpace::SRgb);
      image.setColorSpace(QColorSpace());
    }
  }
  return image;
}

namespace {

void AppendBytes(png_structp png, png_bytep data, size_t count) {
  static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), static_cast<int>(count));
}
void Flush(png_structp) {}

// The deflate level of a drawing's rows: past it a drawing of flat colours
// gets little smaller and its time grows.
constexpr int kDrawingLevel = 4;

}  // namespace

QByteArray PngPicture::WriteDrawing(const QImage& picture) {
  const QImage image = picture.format() == QImage::Format_ARGB32_Premultiplied
                           ? picture
                           : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return QByteArray();
  const int width = image.width(), height = image.height();
  const bool opaque = [&image, width, height] {
    for (int y = 0; y < height; ++y) {
      const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < width; ++x)
        if (qAlpha(pixels[x]) != 255) return false;
    }
    return true;
  }();
  QByteArray out;
  std::vector<png_byte> row;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Warn);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return QByteArray();
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return QByteArray();
  }
  try {
    row.resize(static_cast<size_t>(width) * 4);
    // Flat colours deflate to a small share of their pixels.
    out.reserve(static_cast<int>(std::min<qint64>(qint64(width) * height, 64ll * 1024 * 1024)));
  } catch (const std::bad_alloc&) {
    png_destroy_write_struct(&png, &info);
    return QByteArray();
  }
  png_set_write_fn(png, &out, AppendBytes, Flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, kDrawingLevel);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    png_byte* to = row.data();
    for (int x = 0; x < width; ++x) {
      const QRgb p = pixels[x];
      const unsigned a = qAlpha(p);
      unsigned r = qRed(p), g = qGreen(p), b = qBlue(p);
      if (a != 255 && a != 0) {
        // Straight again, rounded to the nearest level.
        r = std::min(255u, (r * 255 + a / 2) / a);
        g = std::min(255u, (g * 255 + a / 2) / a);
        b = std::min(255u, (b * 255 + a / 2) / a);
      }
      *to++ = static_cast<png_byte>(r);
      *to++ = static_cast<png_byte>(g);
      *to++ = static_cast<png_byte>(b);
      if (!opaque) *to++ = static_cast<png_byte>(a);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}
