// The small SVG that stands in for a received SVG picture in the engine: the
// root's own sizing around a PNG drawing of its area. The helper writes it
// (SvgPicture); the program reads it back before the engine sees it, and
// takes nothing but this exact form, since a helper is the process a
// hostile picture may have taken over.
//
// Threads: any thread.
#pragma once

#include <QByteArray>
#include <QRectF>

namespace copywrapper {

// The root's attributes as the engine sizes it by (null: left out; each is
// written in its one form, SvgRoot's, and one of no such form is left out
// too), and the area the drawing covers, in the picture's own units.
struct Sizing {
  QByteArray width, height, viewBox, aspect;
  QRectF area;
};

// The wrapper of png for sizing.
QByteArray Write(const Sizing& sizing, const QByteArray& png);

// The PNG a wrapper holds; empty when svg is anything but a wrapper Write
// could have written (attribute values of another form than SvgRoot's, anything before,
// between or after its parts, a drawing that is not base64 of a PNG).
QByteArray DrawingOf(const QByteArray& svg);

}  // namespace copywrapper
