// Whether a GIF holds a pixel: one of its frames gives one before its
// codes end. Qt's reader gives a frame whose codes end at once (an empty
// stream, or the end code first) as a blank picture of its size, and
// browsers draw nothing of it.
#pragma once

#include <QByteArray>

class GifFrames {
 public:
  // True only when bytes are a GIF whose every frame, as far as the blocks
  // go, ends its codes before its first pixel; false for a GIF with a
  // pixel, and for anything else (what it is is its reader's word).
  static bool HoldNoPixel(const QByteArray& bytes);
};
