// What the canvas gets for an SVG, seen as the picture it shows: the PNG
// drawing inside the program's SVG copy, drawn by a picture helper.
#pragma once

#include "PictureDecoder.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <string>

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

// Logos of their own size shown width CSS pixels wide, mostly wider than
// they are, at widths whose heights are not whole pixels.
struct ShownLogo {
  QSize own;
  int width;
  std::string name() const {
    return std::to_string(own.width()) + " x " + std::to_string(own.height()) + " at " + std::to_string(width);
  }
};
inline const ShownLogo kShownLogos[] = {
    {QSize(200, 57), 1024}, {QSize(200, 57), 1280}, {QSize(200, 57), 1536}, {QSize(200, 57), 1792},
    {QSize(468, 60), 256},  {QSize(468, 60), 512},  {QSize(468, 60), 1536}, {QSize(468, 60), 1792},
    {QSize(88, 31), 768},   {QSize(88, 31), 1024},
};

}  // namespace svgdrawing
