// Photos for the benchmarks: 4000 x 3000 JPEGs of noise near 3.3 MB each (a
// camera photo's size; noise does not compress), each differing by a comment
// segment after the start of the image so that every one is its own file.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <random>
#include <string>
#include <vector>

namespace noisephotos {

inline std::vector<std::string> Make(int count) {
  QImage noise(4000, 3000, QImage::Format_RGB32);
  std::mt19937 gen(7);
  for (int y = 0; y < noise.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
    for (int x = 0; x < noise.width(); ++x) line[x] = gen();
  }
  QByteArray jpeg;
  for (int quality = 60; quality > 0; quality -= 5) {
    jpeg.clear();
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "JPG", quality);
    if (jpeg.size() <= 3500 * 1024) break;
  }
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    const std::string comment = "photo " + std::to_string(i);
    std::string photo(jpeg.constData(), static_cast<size_t>(jpeg.size()));
    photo.insert(2, std::string("\xff\xfe", 2) + char(0) + char(comment.size() + 2) + comment);
    out.push_back(photo);
  }
  return out;
}

}  // namespace noisephotos
