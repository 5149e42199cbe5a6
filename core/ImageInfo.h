// What a picture file is, read from its headers: its kind (PNG, JPEG, GIF,
// WebP, BMP, the kinds a page may hold) and its size in pixels. The content
// decides, never a file name or a type the engine guessed. The size is read
// without decoding anything, so a file is judged before anything decodes it:
// a small PNG can declare 30,000 x 30,000 pixels.
//
// The size is the one the web engine decodes, read from the blocks as the
// engine reads them, not what a header says first: the canvas of an
// animated PNG or WebP, the frame header of a JPEG (not a thumbnail in its
// EXIF segment, and after any stray bytes a decoder passes over), the
// height of a BMP stored either way up, and for a GIF its screen or its
// first frame where that is larger (a 1 x 1 screen may carry a frame of
// 20,000 x 20,000, which the web engine draws). The tests hold each kind's
// edge cases against the engine's own decode.
//
// Headers are outside input: every offset is checked against the bytes
// there are, every step moves forward (a GIF of millions of blocks is read
// once, holding nothing), and a header that breaks off before its size or
// gives a size of 0 reads as no image.
//
// An animated PNG says in its acTL chunk how many frames it holds; a
// decoder sets aside room for each one it is told of, so the count is read
// too (frames), and judged against the bytes there are by those who take
// pictures in (ProjectImages).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ImageInfo {
  std::string extension;  // "png", "jpg", "gif", "webp", "bmp"
  uint32_t width = 0;
  uint32_t height = 0;
  // The frames an animated PNG's acTL chunk claims (as written, 0 too),
  // where it comes before the image data as decoders read it; 1 for every
  // other picture, and for a PNG whose bytes given end before the chunk.
  uint32_t frames = 1;
  // A JPEG's frame header, by which its decode is costed: whether it is
  // progressive (the decoder then holds every coefficient of the picture),
  // and each component's sampling factors (horizontal << 4 | vertical);
  // empty when the header breaks off before the last of them.
  bool progressive = false;
  std::vector<uint8_t> sampling;
  // A PNG's: whether it may have transparent pixels (its colour type has
  // alpha, or a tRNS chunk comes before its image data; true when its bytes
  // end before that data). False for the other kinds.
  bool transparency = false;

  // A JPEG's EXIF orientation (1 to 8, as the camera wrote it), which
  // browsers apply: 5 to 8 turn the picture a quarter, so that it is shown
  // height x width. 1 for every other picture, and where none is given.
  uint8_t orientation = 1;

  // The size the picture is shown at, its orientation applied.
  uint32_t shownWidth() const { return orientation >= 5 ? height : width; }
  uint32_t shownHeight() const { return orientation >= 5 ? width : height; }

  // The extension of the kind the bytes start like, or "" (the size is not
  // read).
  static std::string KindOf(const char* bytes, size_t size);
  // Whether the bytes start like a picture of any kind the web engine or
  // Qt's readers know by its first bytes: the kinds above, and icons,
  // TIFF, MNG, JNG, icns, XPM, XBM and the portable bitmaps.
  static bool StartsLikePicture(const char* bytes, size_t size);

  // Fills info from the header; false when the bytes are not one of the
  // kinds or their size cannot be read.
  static bool Read(const char* bytes, size_t size, ImageInfo& info);

  // The names files of a project's pictures go by (the kinds above and
  // SVG), as a file dialog's filter takes them: "*.png", "*.jpg", "*.jpeg",
  // ..., "*.svg".
  static std::vector<std::string> NamePatterns();
};
