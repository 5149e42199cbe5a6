// An SVG picture as the picture helper sees it (the program never reads
// one): the sizing its root element gives (as the web engine sizes it), its
// drawing by librsvg (from its own bytes only: no file, no address but its
// data: ones), and the small SVG the engine gets in its place, which carries the root's own
// sizing and holds that drawing as a PNG. The engine so lays out and
// places the copy exactly as it did the picture (a view box alone takes the
// width it is given, a size in points is 4/3 of as many pixels), and a
// drawing made at device pixels stays sharp on a dense screen.
//
// What the engine does with a root's sizing (measured against it):
// - a width and a height in any absolute unit (px, pt, pc, mm, cm, in, em,
//   ex) are the picture's size; "em" is 16 pixels;
// - one of them with a view box: the other from the box's shape; without a
//   box, the missing one is 300 wide or 150 high;
// - a view box alone (or with percentages): the shape only, the size being
//   what the page gives it; drawn here at the box's own size;
// - nothing usable (percentages, blanks around a number, a word): 300 x 150.
//
// Threads: any thread; an object is used by one thread at a time.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>

class SvgPicture {
 public:
  // Reads the root element of bytes (their text, when they are compressed
  // as a .svgz is); isSvg() is false when it is none.
  explicit SvgPicture(const QByteArray& bytes);

  bool isSvg() const { return m_isSvg; }
  int textSize() const { return m_bytes.size(); }
  // Its size in CSS pixels where nothing else sizes it.
  QSize size() const { return m_size; }
  // The size in pixels of its drawing for a view of scale device pixels a
  // CSS pixel: its area (the view box, or its size) at scale.
  QSize drawingSize(double scale) const;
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
  QByteArray m_bytes;  // the text
  bool m_whole = true;  // all of the text was read
  bool m_isSvg = false;
  QSize m_size;
  QRectF m_area;  // what the drawing shows, in the picture's own units
  bool m_hasViewBox = false;
  // The root's attributes the engine sizes it by, as they stand (those
  // that are not what the engine reads as lengths left out).
  QByteArray m_width, m_height, m_viewBox, m_aspect;
};
