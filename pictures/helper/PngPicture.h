// A PNG read as a browser shows it, with libpng: its first frame (an
// animated PNG's default picture) in 8-bit sRGB with straight alpha, the
// file's gamma (gAMA, or sRGB) applied, cHRM primaries other than sRGB's
// converted (beside a gAMA), a tRNS colour turned to transparency at every depth. Only the
// chunks that change the pixels are read: text, profiles and private
// chunks are passed over unheld, so that a picture carrying megabytes of
// notes costs what its pixels cost.
// A damaged file, or one past libpng's limits, reads as nothing; libpng's
// memory comes from malloc, so a decode past its share fails as any other.
//
// Threads: one object per picture, used on one thread.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

class PngPicture {
 public:
  // Whether bytes start as a PNG.
  static bool IsPng(const QByteArray& bytes);

  // bytes must outlive the object.
  explicit PngPicture(const QByteArray& bytes) : m_bytes(bytes) {}

  // Reads the chunks before the pixels; false when libpng refuses them.
  bool readHeader();
  // The picture's own size, once readHeader() took it.
  QSize size() const { return m_size; }
  // What decoding it to a copy of scaled holds at its most, in bytes.
  qint64 cost(QSize scaled) const;
  // The first frame: ARGB32 (RGB32 when it has no transparency); null when
  // damaged, or when its memory ran out.
  QImage read() const;

 private:
  const QByteArray& m_bytes;
  QSize m_size;
};
