// JPEGs the tests write: a photo-like gradient (Qt's writer) and a CMYK
// JPEG as print programs write it (libjpeg, with Adobe's marker; link
// JPEG::JPEG).
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace testjpegs {

// A photo-like JPEG: a gradient, its own colours for each seed.
inline std::string Gradient(int width, int height, int seed) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, width, height);
  gradient.setColorAt(0, QColor::fromHsv(seed * 70 % 360, 200, 200));
  gradient.setColorAt(1, QColor::fromHsv((seed * 70 + 180) % 360, 200, 120));
  painter.fillRect(image.rect(), gradient);
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 90);
  return bytes.toStdString();
}

// The four inks (C, M, Y, K, stored inverted as Adobe's writers do) of the
// pixel at x, y.
using Inks = std::function<void(int x, int y, unsigned char* ink)>;

inline std::string Cmyk(int width, int height, const Inks& inkAt, int quality = 75) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> line(static_cast<size_t>(width) * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) inkAt(x, y, &line[static_cast<size_t>(x) * 4]);
    JSAMPROW row = line.data();
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(out), size);
  std::free(out);
  return bytes;
}

// A JPEG of image by Qt's writer, progressive or baseline (grey when image
// is).
inline std::string Written(const QImage& image, bool progressive) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "JPG");
  writer.setProgressiveScanWrite(progressive);
  writer.write(image);
  return bytes.toStdString();
}

// A progressive JPEG whose frame header says width x height over the
// scans of a 16 x 16 picture (empty if Qt's writer wrote no progressive
// frame).
inline std::string ProgressiveClaiming(int width, int height) {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(QColor(40, 90, 160));
  std::string jpeg = Written(image, true);
  const size_t sof = jpeg.find("\xff\xc2", 2);
  if (sof == std::string::npos) return std::string();
  // Height and width follow the segment's length and the precision.
  jpeg[sof + 5] = static_cast<char>(height >> 8);
  jpeg[sof + 6] = static_cast<char>(height);
  jpeg[sof + 7] = static_cast<char>(width >> 8);
  jpeg[sof + 8] = static_cast<char>(width);
  return jpeg;
}

// ProgressiveClaiming with one stray byte before its frame header (which
// libjpeg passes over): libjpeg holds the coefficients of the whole frame,
// about 300 MB at 10000 x 10000. tag: a comment that makes one file differ
// from another.
inline std::string ProgressiveWithStrayByte(int width, int height, const std::string& tag = "") {
  const std::string jpeg = ProgressiveClaiming(width, height);
  const size_t sof = jpeg.find("\xff\xc2", 2);
  if (sof == std::string::npos) return std::string();
  const std::string comment =
      tag.empty() ? "" : std::string("\xff\xfe", 2) + static_cast<char>((tag.size() + 2) >> 8) +
                             static_cast<char>(tag.size() + 2) + tag;
  return jpeg.substr(0, sof) + comment + std::string(1, '\x5a') + jpeg.substr(sof);
}

}  // namespace testjpegs
