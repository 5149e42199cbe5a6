// The program's own copy of one picture for the web engine, so that the
// engine never decodes a picture's own bytes (a received file may lie to
// its decoder, or claim a size that takes the program past its memory):
// a picture helper (PictureDecoder) decodes the picture's first frame,
// under a memory bound shared by every decode of the program, at the size
// it will be shown, and the copy is written as a plain PNG or JPEG (an SVG
// is drawn there by librsvg and held in an SVG of its own
// sizing). When no copy can be made (a kind no reader here takes, a damaged
// file, a decode past the bound), the engine gets an empty box of the
// picture's size with its name instead (a small SVG the program writes).
//
// Threads: every function may be called from any thread; ForEngine waits
// for a helper, so not on the interface's.
#pragma once

#include "DecodeLimits.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <string>

class PictureCopy {
 public:
  // What the engine gets for one picture: a copy or a box, with its type.
  struct Result {
    QByteArray bytes;
    QByteArray contentType;  // "image/png", "image/jpeg" or "image/svg+xml" (an SVG's copy, or a box)
    QSize size;              // the picture's own size; invalid when its header is unreadable
    bool isCopy = false;
    bool drawnWidth = false;  // a copy at the width drawn, inside an SVG of the picture's size
    int drawing = 0;          // an SVG's: the width of its drawing, device pixels
  };

  // The most memory all decodes hold at once (DecodeLimits.h).
  static constexpr qint64 kDecodeBudget = decodelimits::kBudget;

  // Whether bytes that start with head (the first kilobyte or so) are a
  // picture the engine would decode: a signature of a kind the engine or
  // Qt's readers know, or an SVG (by its text, its name or its type).
  static bool IsPicture(const QByteArray& head, const QString& name, const QByteArray& contentType = QByteArray());

  // The engine's answer for a picture of these bytes: its copy fitted to
  // bound (a JPEG when it has no transparency and came as one, else a PNG),
  // or the box named name. scale: the view's device pixels a CSS pixel.
  // drawnWidth, when above 0: the device pixels the canvas draws it across;
  // a picture whose copy would be wider is copied that wide instead, as a
  // PNG inside an SVG of the picture's own size (the page's layout stays
  // as the picture's own size makes it), which costs the engine what the
  // picture takes on the screen. An SVG is drawn as wide as drawnWidth
  // when that is narrower than its own size at scale (a logo shown in a
  // narrow column), else at its own size at scale. sha256: the SHA-256 of bytes when known
  // for certain (PictureDecoder::decode).
  static Result ForEngine(const QByteArray& bytes, int bound, const QString& name, double scale = 1.0,
                          int drawnWidth = 0, const std::string& sha256 = std::string());
  // An empty box of size (fitted within bound x bound; 300 x 150 when not
  // valid) showing name, and under it why when given, else its size.
  static Result Box(QSize size, int bound, const QString& name, const QString& why = QString());
  // Why a browser shows no picture of these bytes where the engine would
  // draw one, "" when it shows it: an <svg> root outside the SVG
  // namespace, or, read from a file (fromFile: a file address or a
  // project's file), a compressed SVG (.svgz), which a browser inflates
  // only when a server says it is compressed. size gets the SVG's own size.
  static QString Refusal(const QByteArray& bytes, bool fromFile, QSize* size = nullptr);

  // The size a copy of a picture of size has: its own, scaled down to hold
  // at most bound x bound pixels (bound: the widest screen, so that a copy
  // costs the engine at most what a screenful does).
  static QSize Fit(QSize size, int bound);

  // The bytes a data: address carries: address is what follows "data:"
  // ("<type>[;base64],<payload>"); type gets its media type. Empty when it
  // carries none, or more than a picture may be.
  static QByteArray DataAddressBytes(const QByteArray& address, QByteArray* type = nullptr);
};
