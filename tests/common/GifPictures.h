// GIFs for the tests of what a picture is: honest ones of every build a
// browser draws (animated, interlaced, transparent, cut short), and those
// whose frames hold no image data, of which browsers draw nothing: a
// received file's 4000 x 3000 frame with an empty LZW stream followed by
// zeros where the trailer should be went out of the export whole, as Qt's
// reader gives such a frame as a blank picture of its size.
// Each case says whether headless Chromium draws anything of it; the
// end-to-end test checks that against Chromium itself.
#pragma once

#include "HeavyPictures.h"
#include "PictureBytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gifpictures {

// Four colours: red, blue, green, white.
inline std::string Palette() { return std::string("\xff\x00\x00\x00\x00\xff\x00\x80\x00\xff\xff\xff", 12); }

// The header and logical screen, with the four colours as its global table
// when table.
inline std::string Screen(uint32_t width, uint32_t height, bool table = true) {
  return "GIF89a" + picturetest::Le16(width) + picturetest::Le16(height) +
         (table ? std::string("\x81\x00\x00", 3) + Palette() : std::string(3, '\0'));
}

inline std::string Looping() { return std::string("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19); }

// A frame over the whole screen: its control block (a delay in hundredths,
// the transparent index or -1), its descriptor and data (the minimum code
// size and the sub-blocks).
inline std::string Frame(uint32_t width, uint32_t height, const std::string& data, bool interlaced = false,
                         int transparent = -1, int delay = 0) {
  const std::string control = std::string("\x21\xf9\x04", 3) + static_cast<char>(transparent >= 0 ? 1 : 0) +
                              picturetest::Le16(static_cast<uint32_t>(delay)) +
                              static_cast<char>(transparent >= 0 ? transparent : 0) + '\0';
  return control + "," + picturetest::Le16(0) + picturetest::Le16(0) + picturetest::Le16(width) +
         picturetest::Le16(height) + static_cast<char>(interlaced ? 0x40 : 0) + data;
}

// Image data of four bands of the four colours, from shift on.
inline std::string Bands(uint32_t width, uint32_t height, int shift = 0) {
  const uint32_t band = height >= 4 ? height / 4 : 1;
  return heavy::GifLzw(
      uint64_t(width) * height,
      [=](uint64_t i) { return static_cast<int>((i / width / band + static_cast<unsigned>(shift)) % 4); }, 2);
}

// Image data whose codes stop at once: an empty stream (minimum code size 2,
// no sub-block) or a clear code then the end code.
inline std::string NoData() { return std::string("\x02\x00", 2); }
inline std::string ClearThenEnd() { return std::string("\x02\x01\x2c\x00", 4); }  // codes 4, 5 of 3 bits

struct Case {
  const char* name;
  std::string bytes;
  bool browsersDraw;
  // Drawn once its first frame's time has passed: a browser's first
  // drawing may come before.
  bool drawnLater = false;
};

// The received file's GIF: a 4000 x 3000 screen and frame, no colour
// table, then zeros to size (the first of them the frame's minimum code
// size, the next its empty data's end).
inline std::string FrameOfZeros(size_t size) {
  std::string gif = Screen(4000, 3000, false) + "," + picturetest::Le16(0) + picturetest::Le16(0) +
                    picturetest::Le16(4000) + picturetest::Le16(3000) + std::string(1, '\0');
  gif.resize(size, '\0');
  return gif;
}

inline std::vector<Case> Cases() {
  const uint32_t w = 40, h = 30;
  const std::string whole = Screen(w, h) + Frame(w, h, Bands(w, h)) + ";";
  const std::string cut = Bands(w, h);
  return {
      {"a small GIF", whole, true},
      {"a GIF of one pixel",
       Screen(1, 1) +
           Frame(1, 1,
                 heavy::GifLzw(
                     1, [](uint64_t) { return 1; }, 2)) +
           ";",
       true},
      {"an animated GIF",
       Screen(w, h) + Looping() + Frame(w, h, Bands(w, h), false, -1, 10) + Frame(w, h, Bands(w, h, 1), false, -1, 10) +
           ";",
       true},
      {"an interlaced GIF", Screen(w, h) + Frame(w, h, Bands(w, h), true) + ";", true},
      {"a transparent GIF", Screen(w, h) + Frame(w, h, Bands(w, h), false, 3) + ";", true},
      {"a GIF cut short in its frame's data", Screen(w, h) + Frame(w, h, cut.substr(0, cut.size() / 2)), true},
      {"a GIF whose frame holds codes of zeros",
       Screen(w, h) + Frame(w, h, "\x08" + std::string("\x40", 1) + std::string(64, '\0') + '\0') + ";", true},
      {"an animated GIF whose first frame is empty",
       Screen(w, h) + Looping() + Frame(w, h, NoData(), false, -1, 10) + Frame(w, h, Bands(w, h), false, -1, 10) + ";",
       true, true},
      {"a GIF frame of zeros", FrameOfZeros(64 << 10), false},
      {"a GIF frame of no data", Screen(w, h) + Frame(w, h, NoData()) + ";", false},
      {"a GIF frame whose codes end at once", Screen(w, h) + Frame(w, h, ClearThenEnd()) + ";", false},
      {"an animated GIF of empty frames",
       Screen(w, h) + Looping() + Frame(w, h, NoData(), false, -1, 10) + Frame(w, h, ClearThenEnd(), false, -1, 10) +
           ";",
       false},
      {"a GIF of no frame", Screen(w, h) + ";", false},
  };
}

}  // namespace gifpictures
