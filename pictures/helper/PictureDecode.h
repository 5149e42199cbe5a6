// The picture helper's work on one picture: its header read (its own size,
// and the most memory its decode holds, estimated from that header), then
// its first frame decoded at the copy's size (a JPEG turned as its EXIF
// orientation says, as browsers show it) and written as a PNG or JPEG
// (a PNG by libpng, as a browser converts it: PngPicture);
// an SVG is drawn by librsvg (SvgPicture) at the view's scale and
// held in an SVG of its own sizing.
// Runs in the helper (loomstead-picture), under the memory share the
// program gave the decode: a header that understates what the reader
// allocates makes the decode fail there, never in the program.
//
// Threads: one object per picture, used on one thread.
#pragma once

#include "PngPicture.h"
#include "SvgPicture.h"
#include "pictures/DecoderProtocol.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QSize>

#include <optional>

class PictureDecode {
 public:
  // bytes must outlive the object.
  explicit PictureDecode(const QByteArray& bytes);

  // The picture's own size (from the program's own header reader when no
  // reader here takes it) and its decode's cost at scaled (its own size
  // fitted to bound when scaled is not valid, else scaled fitted to bound:
  // decodelimits::CopySize; an SVG's drawing at scale device pixels a CSS
  // pixel, or, with scaled, at the scale at which its own size covers it:
  // SvgRoot::drawingSize, as the program reckons what it asked).
  decoderprotocol::Header header(QSize scaled, int bound, double scale = 1.0);
  // The copy at the size header() chose, as output asks; empty when none
  // can be made. jpeg and svg tell which it is.
  QByteArray copy(decoderprotocol::Output output, bool* jpeg, bool* svg = nullptr);
  // Whether header() found an SVG, whose drawing may need fonts.
  bool isSvg() const { return m_svg.has_value(); }
  // What decoding a picture of own size, read as kind in pixel format, to
  // scaled holds at its most, in bytes.
  static qint64 Cost(const QByteArray& bytes, const QByteArray& kind, QSize own, QImage::Format format, QSize scaled);
  // Loads the readers a first picture would (Qt asks every reader
  // installed whether it takes bytes it does not know), so that a helper
  // kept at rest has them before its first picture and they count as its
  // own; once a process.
  static void Prepare();

 private:
  static decoderprotocol::Header Bounded(decoderprotocol::Header header);

  const QByteArray& m_bytes;
  QBuffer m_buffer;
  QImageReader m_reader;
  QSize m_own;     // as shown, its orientation applied
  QSize m_scaled;  // as shown
  // How a JPEG's EXIF orientation turns it from the way it is stored.
  QImageIOHandler::Transformations m_orientation = QImageIOHandler::TransformationNone;
  std::optional<SvgPicture> m_svg;  // when the picture is an SVG
  std::optional<PngPicture> m_png;  // when the picture is a PNG
};
