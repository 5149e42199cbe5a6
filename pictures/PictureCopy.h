// The program's own copy of one picture for the web engine, so that the
// engine never decodes a picture's own bytes (a received file may lie to
// its decoder, or claim a size that takes the program past its memory):
// Qt's image reader decodes the picture's first frame, under a memory
// bound shared by every decode of the process, at the size it will be
// shown, and the copy is written as a plain PNG or JPEG. When no copy can
// be made (a kind no reader here takes, a damaged file, a size past the
// bound), the engine gets an empty box of the picture's size with its name
// instead (a small SVG the program writes).
//
// Threads: every function may be called from any thread; the decode bound
// is one budget for the process, guarded by its own mutex, and a decode
// waits for its share without holding any other lock.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class PictureCopy {
 public:
  // What the engine gets for one picture: a copy or a box, with its type.
  struct Result {
    QByteArray bytes;
    QByteArray contentType;  // "image/png", "image/jpeg" or "image/svg+xml" (a box)
    QSize size;              // the picture's own size; invalid when its header is unreadable
    bool isCopy = false;
  };

  // The most memory all decodes of the process hold at once, estimated
  // from each picture's header before it is decoded: a 100-megapixel
  // picture of 32 bits a pixel fits, one at a time; a decode that would
  // need more than all of it is refused.
  static constexpr qint64 kDecodeBudget = 400ll * 1000 * 1000 + 64ll * 1024 * 1024;

  // Whether bytes that start with head (the first kilobyte or so) are a
  // picture the engine would decode: a signature of a kind the engine or
  // Qt's readers know, or an SVG (by its text, its name or its type).
  static bool IsPicture(const QByteArray& head, const QString& name, const QByteArray& contentType = QByteArray());

  // Decodes the first frame of bytes at scaled (its own size fitted to
  // bound, Fit, when scaled is not valid), within the decode budget; own
  // gets the picture's size from its header. A null image when it cannot
  // be decoded.
  static QImage Decode(const QByteArray& bytes, QSize scaled, int bound, QSize* own);
  // The image written as format ("PNG" or "JPG"); empty when it cannot be.
  static QByteArray Encode(const QImage& image, const char* format);

  // The engine's answer for a picture of these bytes: its copy fitted to
  // bound (a JPEG when it has no transparency and came as one, else a PNG),
  // or the box named name.
  static Result ForEngine(const QByteArray& bytes, int bound, const QString& name);
  // An empty box of size (fitted within bound x bound; 300 x 150 when not
  // valid) showing name.
  static Result Box(QSize size, int bound, const QString& name);

  // The size a copy of a picture of size has: its own, scaled down to hold
  // at most bound x bound pixels (bound: the widest screen, so that a copy
  // costs the engine at most what a screenful does).
  static QSize Fit(QSize size, int bound);

  // The bytes a data: address carries: address is what follows "data:"
  // ("<type>[;base64],<payload>"); type gets its media type. Empty when it
  // carries none, or more than a picture may be.
  static QByteArray DataAddressBytes(const QByteArray& address, QByteArray* type = nullptr);
};
