// An SVG picture as the picture helper sees it (the program never draws
// one): the sizing its root element gives (SvgRoot, the reader the program
// reads it with too), its drawing by librsvg (from its own bytes only: no
// file, no address but its data: ones), and the small SVG the engine gets
// in its place, which carries the root's own sizing and holds that drawing
// as a PNG. The engine so lays out and places the copy exactly as it did
// the picture (a view box alone takes the width it is given, a size in
// points is 4/3 of as many pixels), and a drawing made at device pixels
// stays sharp on a dense screen.
//
// Threads: any thread; an object is used by one thread at a time.
#pragma once

#include "pictures/SvgRoot.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

class SvgPicture {
 public:
  // Reads the root element of bytes (their text, when they are compressed
  // as a .svgz is); isSvg() is false when it is none.
  explicit SvgPicture(const QByteArray& bytes);

  bool isSvg() const { return m_root.isSvg(); }
  int textSize() const { return m_bytes.size(); }
  // Its size in CSS pixels where nothing else sizes it.
  QSize size() const { return m_root.size(); }
  // The size in pixels of its drawing asked at scaled, or for a view of
  // scale device pixels a CSS pixel, within bound (SvgRoot::drawingSize).
  QSize drawingSize(QSize scaled, double scale, int bound) const {
    return m_root.drawingSize(scaled, scale, bound);
  }
  // Its drawing at pixels; null when it cannot be read or drawn.
  QImage draw(QSize pixels) const;
  // Sets up the renderer, its fonts and the threads its libraries keep,
  // so that the first drawing does not pay for them and they count as the
  // process's own; once a process.
  static void Prepare();
  // The SVG the engine gets: the root's sizing around png, a drawing of
  // the area.
  QByteArray wrapping(const QByteArray& png) const;

 private:
  SvgRoot m_root;
  QByteArray m_bytes;  // the text
  bool m_whole = true;  // all of the text was read
};
