// What the canvas gets for an SVG, seen as the picture it shows: the PNG
// drawing inside the program's SVG copy, drawn by a picture helper.
#pragma once

#include "PictureDecoder.h"

#include <QByteArray>
#include <QImage>

namespace svgdrawing {

// The drawing inside an SVG copy; null when copy holds none.
inline QImage Unwrapped(const QByteArray& copy) {
  const QByteArray marker = "data:image/png;base64,";
  const int start = copy.indexOf(marker);
  if (start < 0) return QImage();
  const int from = start + marker.size();
  const int end = copy.indexOf('"', from);
  if (end < 0) return QImage();
  return QImage::fromData(QByteArray::fromBase64(copy.mid(from, end - from)), "PNG");
}

// svg drawn by a helper of decoder as the canvas asks for it at scale
// device pixels a CSS pixel (at pixels, when the canvas shows it at that
// size); null when no drawing was made.
inline QImage Drawn(PictureDecoder& decoder, const QByteArray& svg, double scale, QSize pixels = QSize()) {
  const PictureDecoder::Answer answer = decoder.decode(svg, pixels, 1920, decoderprotocol::kForEngine, scale);
  if (!answer.svg) return QImage();
  return Unwrapped(answer.bytes);
}

}  // namespace svgdrawing
