// How a drawing of the fidelity set is judged against its reference (the
// set's README): both composited over white and, apart, over black; a pixel
// differs when, in some channel, it is more than 10% of full scale from
// every pixel within one pixel of it in the other picture, either way
// round; a drawing is right when at most 3% of its pixels differ. And the
// fonts the references were drawn with, as a fontconfig file.
#pragma once

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace fidelityrule {

// The fontconfig file naming the set's fonts (fonts: their folder).
inline std::string FontsConf(const std::string& fonts) {
  const auto alias = [](const char* generic, const char* family) {
    return std::string("  <alias binding=\"same\"><family>") + generic + "</family><prefer><family>" + family +
           "</family></prefer></alias>\n";
  };
  return "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n  <dir>" + fonts +
         "</dir>\n  <cachedir prefix=\"xdg\">fontconfig</cachedir>\n" + alias("sans-serif", "Noto Sans") +
         alias("serif", "Noto Serif") + alias("monospace", "Noto Mono") + alias("cursive", "Yellowtail") +
         alias("fantasy", "Sedgwick Ave Display") +
         "  <match target=\"pattern\"><edit name=\"family\" mode=\"append_last\"><string>Noto Sans</string>"
         "</edit></match>\n</fontconfig>\n";
}

// image composited over a grey of level (0 or 255), as r, g, b a pixel.
inline std::vector<int> Over(const QImage& image, int level) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  std::vector<int> out(size_t(argb.width()) * argb.height() * 3);
  size_t at = 0;
  for (int y = 0; y < argb.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      const int a = qAlpha(line[x]);
      for (const int c : {qRed(line[x]), qGreen(line[x]), qBlue(line[x])})
        out[at++] = (c * a + level * (255 - a) + 127) / 255;
    }
  }
  return out;
}

// Marks in differs the pixels of a that are far from every pixel within
// one pixel of them in b (both width x height).
inline void MarkFar(const std::vector<int>& a, const std::vector<int>& b, int width, int height,
                    std::vector<char>* differs) {
  constexpr int kTolerance = 25;  // 10% of 255, 25.5: a whole level past it differs
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t p = (size_t(y) * width + x) * 3;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy)
        for (int dx = -1; dx <= 1 && !near; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
          const size_t q = (size_t(ny) * width + nx) * 3;
          near = std::abs(a[p] - b[q]) <= kTolerance && std::abs(a[p + 1] - b[q + 1]) <= kTolerance &&
                 std::abs(a[p + 2] - b[q + 2]) <= kTolerance;
        }
      if (!near) (*differs)[size_t(y) * width + x] = 1;
    }
}

// Whether drawing is right against reference; why says how it is not.
inline bool DrawnRight(const QImage& drawing, const QImage& reference, std::string* why = nullptr) {
  const auto say = [why](const std::string& s) {
    if (why) *why = s;
    return false;
  };
  if (reference.isNull()) return say("no reference");
  if (drawing.isNull()) return say("no drawing");
  if (drawing.size() != reference.size())
    return say("drawn at " + std::to_string(drawing.width()) + "x" + std::to_string(drawing.height()) + ", not " +
               std::to_string(reference.width()) + "x" + std::to_string(reference.height()));
  const int width = reference.width(), height = reference.height();
  std::vector<char> differs(size_t(width) * height, 0);
  for (const int level : {255, 0}) {
    const std::vector<int> a = Over(drawing, level), b = Over(reference, level);
    MarkFar(a, b, width, height, &differs);
    MarkFar(b, a, width, height, &differs);
  }
  const long count = std::count(differs.begin(), differs.end(), 1);
  if (why) *why = std::to_string(100.0 * count / differs.size()).substr(0, 5) + "% differ";
  return count * 100 <= long(differs.size()) * 3;
}

}  // namespace fidelityrule
