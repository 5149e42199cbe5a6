#include "SvgPicture.h"

#include "pictures/CopyWrapper.h"
#include "pictures/DecodeLimits.h"

// GLib's headers name a member "signals", a word Qt defines.
#undef signals
#include <cairo.h>
#include <librsvg/rsvg.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>

namespace {

// The text of a compressed SVG: at most most bytes of it; whole: it ended
// as a gzip stream ends, within most.
QByteArray Inflated(const QByteArray& bytes, int most, bool* whole) {
  *whole = false;
  z_stream zs{};
  if (inflateInit2(&zs, 15 + 16) != Z_OK) return QByteArray();
  QByteArray text;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
  zs.avail_in = static_cast<uInt>(bytes.size());
  int rc = Z_OK;
  while (rc == Z_OK && text.size() < most) {
    // Grown a step at a time, never past most (resize alone would round
    // its room up to twice that).
    const int at = text.size();
    const int room = std::min(most, std::max(at * 2, 64 * 1024));
    text.reserve(room);
    text.resize(room);
    zs.next_out = reinterpret_cast<Bytef*>(text.data() + at);
    zs.avail_out = static_cast<uInt>(text.size() - at);
    rc = inflate(&zs, Z_NO_FLUSH);
    text.resize(static_cast<int>(zs.total_out));
  }
  *whole = rc == Z_STREAM_END;
  inflateEnd(&zs);
  return text;
}

}  // namespace

SvgPicture::SvgPicture(const QByteArray& bytes) : m_root(bytes), m_bytes(bytes) {
  // A compressed one (.svgz) is drawn from its text; one whose text breaks
  // off or passes the bound keeps the size its root gives, undrawn.
  if (m_root.isSvg() && bytes.startsWith("\x1f\x8b"))
    m_bytes = Inflated(bytes, int(decodelimits::kMostSvgText), &m_whole);
}

namespace {

// The renderer reading bytes: from them alone, with no base file or
// address, so that it loads nothing a picture names but its data:
// addresses, and within its own limits on elements and references. Null
// when they are no SVG it can read.
RsvgHandle* Loaded(const QByteArray& bytes) {
  GInputStream* stream = g_memory_input_stream_new_from_data(bytes.constData(), bytes.size(), nullptr);
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_stream_sync(stream, nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &error);
  g_object_unref(stream);
  if (error) g_error_free(error);
  if (handle) rsvg_handle_set_dpi(handle, 96);  // CSS units, as the engine reads them
  return handle;
}

// The family the web engine draws an SVG picture's text in when the
// picture names none: its last resort (the renderer's own is a serif).
const char kDefaultFamily[] = "helvetica";

// Text that names no family is drawn in the engine's: set on the root by a
// style sheet of the reader's, which any family the picture gives its
// elements or its style sheets wins over. The root's own attribute would
// not: a picture that names one there keeps it by having no such sheet.
void UseDefaultFamily(RsvgHandle* handle) {
  const QByteArray sheet = QByteArray(":root { font-family: ") + kDefaultFamily + "; }";
  GError* error = nullptr;
  rsvg_handle_set_stylesheet(handle, reinterpret_cast<const guint8*>(sheet.constData()),
                             static_cast<gsize>(sheet.size()), &error);
  if (error) g_error_free(error);
}

// Draws handle's document onto image, whole: its viewport of viewport CSS
// pixels when the root has a view box (placed in it as its
// preserveAspectRatio says, what lies outside the box shown too, as a
// browser shows it), else area, its user units being CSS pixels from the
// origin.
bool Render(RsvgHandle* handle, const SvgRoot& root, QImage* image) {
  // Qt's premultiplied ARGB32 is cairo's ARGB32: both a native 32-bit word
  // a pixel.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      image->bits(), CAIRO_FORMAT_ARGB32, image->width(), image->height(), image->bytesPerLine());
  cairo_t* cr = cairo_create(surface);
  // The document laid out in a viewport of its own size, stretched onto
  // the bitmap. Without a view box its user units are CSS pixels from the
  // origin, whatever size the renderer reads (it reads " 300 " as a length,
  // the engine does not): the viewport is the renderer's size, which it
  // then draws unscaled.
  const QSizeF laidOut = root.hasViewBox() ? root.viewport() : root.area().size();
  cairo_scale(cr, image->width() / laidOut.width(), image->height() / laidOut.height());
  RsvgRectangle viewport{0, 0, laidOut.width(), laidOut.height()};
  double width = 0, height = 0;
  if (!root.hasViewBox() && rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height) && width > 0 &&
      height > 0) {
    viewport.width = width;
    viewport.height = height;
  }
  GError* error = nullptr;
  const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &error) &&
                     cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  if (error) g_error_free(error);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  return drawn;
}

}  // namespace

void SvgPicture::Prepare() {
  // A small drawing of what pages hold sets up the renderer, its font map,
  // the fonts a page most often names and their cache, and the threads
  // the libraries keep (librsvg's pool for filters, the stacks pango's
  // font threads leave for the next), once. Text of several families,
  // styles and sizes, gradients, a clip path, a mask and a drop shadow
  // (its blur wide enough to be drawn on the pool: a narrow one is drawn
  // on the calling thread).
  static const bool prepared = [] {
    const SvgPicture page(QByteArrayLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"32\">"
        "<defs><linearGradient id=\"l\"><stop offset=\"0\" stop-color=\"#06c\"/>"
        "<stop offset=\"1\" stop-color=\"#fc0\" stop-opacity=\".5\"/></linearGradient>"
        "<radialGradient id=\"r\"><stop offset=\"0\" stop-color=\"#fff\"/><stop offset=\"1\" stop-color=\"#000\"/>"
        "</radialGradient><clipPath id=\"c\"><circle cx=\"8\" cy=\"8\" r=\"7\"/></clipPath>"
        "<mask id=\"m\"><rect width=\"64\" height=\"32\" fill=\"url(#r)\"/></mask>"
        "<filter id=\"f\"><feGaussianBlur in=\"SourceAlpha\" stdDeviation=\"3\"/><feOffset dx=\"1\" dy=\"1\"/>"
        "<feMerge><feMergeNode/><feMergeNode in=\"SourceGraphic\"/></feMerge></filter></defs>"
        "<rect width=\"16\" height=\"16\" fill=\"url(#l)\" clip-path=\"url(#c)\" filter=\"url(#f)\"/>"
        "<g mask=\"url(#m)\" opacity=\".8\"><rect x=\"16\" width=\"48\" height=\"16\" fill=\"url(#l)\"/></g>"
        "<text y=\"24\" font-size=\"8\" font-family=\"sans-serif\">x<tspan font-weight=\"bold\">x</tspan>"
        "<tspan font-size=\"12\">x</tspan></text>"
        "<text x=\"16\" y=\"24\" font-size=\"10\" font-family=\"serif\" font-style=\"italic\">x"
        "<tspan font-size=\"14\">x</tspan></text>"
        "<text x=\"40\" y=\"24\" font-size=\"9\" font-family=\"monospace\">x</text></svg>"));
    return !page.draw(QSize(64, 32)).isNull();
  }();
  (void)prepared;
}

QImage SvgPicture::draw(QSize pixels) const {
  if (!m_whole || !m_root.isSvg() || pixels.isEmpty() || m_root.area().isEmpty()) return QImage();
  RsvgHandle* handle = Loaded(m_bytes);
  if (!handle) return QImage();
  if (!m_root.namesFont()) UseDefaultFamily(handle);
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  if (!image.isNull()) {
    image.fill(Qt::transparent);
    if (!Render(handle, m_root, &image)) image = QImage();
  }
  g_object_unref(handle);
  return image;
}

QByteArray SvgPicture::wrapping(const QByteArray& png) const {
  return copywrapper::Write(m_root.sizing(), png);
}
