// The bounds every decode of a received picture keeps, shared by the
// program and its picture helper.
#pragma once

#include "core/ImageInfo.h"
#include "core/ProjectImages.h"

#include <QSize>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace decodelimits {

// The most memory all decodes hold at once, estimated from each picture's
// header before it is decoded: a 100-megapixel picture of 32 bits a pixel
// fits, one at a time; a decode that would need more than all of it is
// refused. Each helper's decode is held to its share by the system.
constexpr int64_t kBudget = 400ll * 1000 * 1000 + 64ll * 1024 * 1024;
// The most bytes a picture sent to a helper may have: a project's picture
// at most.
constexpr int64_t kMostPictureBytes = static_cast<int64_t>(ProjectImages::kMaxBytes);
// What a decode may take beside its share and the picture's bytes: the
// stacks of the threads Qt converts and scales on (kThreads of
// kThreadStackBytes), of those pango sorts a text's fonts on (as many
// as a drawing starts at once, of kThreadStackBytes each) and their
// buffers' rounding. librsvg draws filters on a pool of its own of
// kThreads threads, started before any limit.
constexpr int kThreads = 4;
constexpr int kThreadStackBytes = 512 * 1024;
constexpr int64_t kDecodeAllowance = 16ll * 1024 * 1024;
// What a header read may take, and what the helper may grow by between
// its decodes (the reader's plugins, loaded once).
constexpr int64_t kHeaderBytes = 32ll * 1024 * 1024;
constexpr int64_t kHelperHeadroom = 64ll * 1024 * 1024 + kDecodeAllowance;
// The most text a compressed SVG (.svgz) is inflated to: it is inflated
// with its header read, and held while it is drawn.
constexpr int64_t kMostSvgText = 16ll * 1024 * 1024;
static_assert(kMostSvgText <= kHeaderBytes / 2, "a compressed SVG's text fits a header read");
// The CPU time of one decode, as a backstop behind the program's own
// clock (PictureDecoder's time limit).
constexpr int kCpuSeconds = 40;
// An SVG's drawing: a logo or an illustration is drawn in well under a
// second; one that takes librsvg minutes (deep groups under filters) is
// boxed once it has taken this much CPU time (its renderer's threads
// together) or kDrawMs of its own time since it was asked for: the wall
// time less what its threads waited for a CPU while other work held them
// all. The CPU time is the drawing's cost; a busy machine makes a helper
// below the interface's priority slow, not its drawing too long (a plain
// wall bound boxed honest drawings of a page of logos at 3x there).
constexpr int kDrawCpuSeconds = 8;
constexpr int kDrawMs = 60000;

// The size a copy of a picture of size has: its own, scaled down to hold
// at most bound x bound pixels (bound: the widest screen, so that a copy
// costs the engine at most what a screenful does).
inline QSize Fit(QSize size, int bound) {
  if (!size.isValid() || size.isEmpty() || bound <= 0) return size;
  // Pixels are what a picture costs the engine: a strip of a pattern
  // wider than the screen keeps its size, as it tiles.
  const double pixels = double(size.width()) * size.height();
  if (pixels <= double(bound) * bound) return size;
  const double scale = double(bound) / std::sqrt(pixels);
  return QSize(std::max(1, static_cast<int>(std::lround(size.width() * scale))),
               std::max(1, static_cast<int>(std::lround(size.height() * scale))));
}

// The size of the copy of a picture of own size asked at scaled (its own
// size when scaled is not valid), fitted to bound: the helper makes it
// that large and the program takes no larger copy back.
inline QSize CopySize(QSize own, QSize scaled, int bound) {
  return Fit(scaled.isValid() && !scaled.isEmpty() ? scaled : own, bound);
}

// The size the program's own header reader reads from bytes (a picture's
// first bytes may do), a JPEG's EXIF orientation applied as browsers apply
// it; invalid when it reads none. Boxes take it where no reader of Qt's
// may be asked.
inline QSize HeaderSize(const char* bytes, size_t size) {
  ImageInfo info;
  if (!ImageInfo::Read(bytes, size, info) || info.width > INT_MAX || info.height > INT_MAX) return QSize();
  return QSize(static_cast<int>(info.shownWidth()), static_cast<int>(info.shownHeight()));
}

}  // namespace decodelimits
