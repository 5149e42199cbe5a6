// A PNG read as a browser shows it, with libpng: its first frame (an
// animated PNG's default picture) in 8-bit sRGB with straight alpha, the
// file's gamma (gAMA, or sRGB) applied, cHRM primaries other than sRGB's
// converted (beside a gAMA), a colour profile (iCCP) of an RGB picture
// converted to sRGB in their place where Qt takes it, a tRNS colour turned
// to transparency at every depth. Only the chunks that change the pixels
// are read: text and private chunks are passed over unheld, and a profile
// is inflated to a few megabytes at most, so that a picture carrying
// megabytes of notes costs what its pixels cost.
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
  // A drawing of flat colours and transparency (an SVG's) as a PNG of 8
  // bits a channel, straight alpha (none when every pixel is opaque):
  // rows unfiltered and deflated at a middle level, which keeps such a
  // drawing about half the size of a quick deflate for about half the
  // time of filtering every row. image: premultiplied ARGB32 (another
  // format is converted first). Empty when its memory ran out.
  static QByteArray WriteDrawing(const QImage& image);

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
  QByteArray m_profile;  // the iCCP chunk's profile, inflated, once readHeader() read it
};
