// Real pictures that deflate well, as users add them: screenshots and flat
// BMPs, made at test time (megabytes each). Each seed gives other bytes.
#pragma once

#include "PictureBytes.h"

#include <cstdint>
#include <random>
#include <string>

namespace zippingpictures {

// A 24-bit BMP of width x height (stored bottom up) whose row y, from the
// top, pixel x is pixel(x, y, out) writing three bytes (blue, green, red).
template <class Pixel>
std::string Bmp(int32_t width, int32_t height, Pixel pixel) {
  const uint32_t row = (static_cast<uint32_t>(width) * 3 + 3) / 4 * 4;
  const uint32_t pixels = row * static_cast<uint32_t>(height);
  std::string out = "BM" + picturetest::Le32(54 + pixels) + picturetest::Le32(0) + picturetest::Le32(54) +
                    picturetest::Le32(40) + picturetest::Le32(static_cast<uint32_t>(width)) +
                    picturetest::Le32(static_cast<uint32_t>(height)) + picturetest::Le16(1) + picturetest::Le16(24) +
                    picturetest::Le32(0) + picturetest::Le32(pixels) + picturetest::Le32(2835) +
                    picturetest::Le32(2835) + picturetest::Le32(0) + picturetest::Le32(0);
  out.resize(54 + pixels, '\0');
  for (int32_t y = 0; y < height; ++y) {
    char* line = &out[54 + row * static_cast<uint32_t>(height - 1 - y)];
    for (int32_t x = 0; x < width; ++x) pixel(x, y, line + 3 * x);
  }
  return out;
}

// One colour, the seed's.
inline std::string FlatBmp(int32_t width, int32_t height, unsigned seed) {
  return Bmp(width, height, [seed](int32_t, int32_t, char* p) {
    p[0] = static_cast<char>(seed * 37);
    p[1] = static_cast<char>(seed * 11 + 64);
    p[2] = static_cast<char>(seed * 5 + 128);
  });
}

// A desktop as a screenshot shows it: flat panels and windows, and a few
// dozen rows of noise where text and icons would be (about 4% of it), so it
// deflates some twenty fold.
inline std::string ScreenshotBmp(int32_t width, int32_t height, unsigned seed) {
  std::mt19937 random(seed);
  std::string noise(static_cast<size_t>(width) * 3 * 44, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  const int32_t windowTop = height / 8 + static_cast<int32_t>(seed % 50);
  return Bmp(width, height, [&](int32_t x, int32_t y, char* p) {
    // Rows of "text" in the window.
    const int32_t textRow = y - windowTop - 40;
    if (textRow >= 0 && textRow % 12 == 0 && textRow / 12 < 44) {
      const size_t at = (static_cast<size_t>(textRow / 12) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
      p[0] = noise[at];
      p[1] = noise[at + 1];
      p[2] = noise[at + 2];
      return;
    }
    const bool panel = y >= height - 40;
    const bool window = !panel && y >= windowTop && x >= width / 10 && x < width * 9 / 10;
    const unsigned char shade = panel ? 40 : window ? 240 : static_cast<unsigned char>(seed * 13);
    p[0] = static_cast<char>(shade);
    p[1] = static_cast<char>(shade);
    p[2] = static_cast<char>(panel || window ? shade : 90);
  });
}

}  // namespace zippingpictures
