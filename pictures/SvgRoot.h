// The sizing an SVG's root element gives, read as the web engine sizes the
// picture by it. The program and its picture helper both read an SVG with
// this one reader, from the same bytes: the helper to draw it and to write
// the wrapper the engine gets (CopyWrapper), the program to know its size
// and what drawing it may take back. A helper's word on an SVG's size is
// so never needed, and the two sides never disagree on what was asked.
//
// The root's start tag is read by the program's one reader of an SVG's
// start (core/SvgText: the add and the export judge a file by it too),
// within the first kMostHeadBytes of the text (a compressed .svgz is
// inflated that far and no further). Attribute values are read as XML
// reads them, the document type's own entities replaced.
//
// What the engine does with the root's sizing (measured against it):
// - a width and a height in any absolute unit (px, pt, pc, mm, cm, in, em,
//   ex) are the picture's size; "em" is 16 pixels, "ex" 9;
// - one of them with a view box: the other from the box's shape; without a
//   box, the missing one is 300 wide or 150 high;
// - a view box alone (or with percentages): the shape only, the size being
//   what the page gives it; drawn here at the box's own size;
// - nothing usable (percentages, blanks around a number, a word): 300 x 150.
// A side is held to kMostSide pixels, however large the text says it is.
// Its drawing shows the whole viewport, as a browser shows it: the view box
// placed in it as preserveAspectRatio says, and what lies outside the box.
//
// Threads: any thread; an object is used by one thread at a time.
#pragma once

#include "CopyWrapper.h"
#include "core/SvgText.h"

#include <QByteArray>
#include <QRectF>
#include <QSize>
#include <QSizeF>

class SvgRoot {
 public:
  // The most text read for the root's start tag.
  static constexpr int kMostHeadBytes = static_cast<int>(SvgText::kMostHeadBytes);
  // The most pixels a side of an SVG's own size has.
  static constexpr int kMostSide = 1 << 24;
  // The most pixels a side of a drawing has: the renderer's surface holds
  // no more.
  static constexpr int kMostDrawnSide = 32767;

  // Reads the root's start tag of bytes (their text, when they are
  // compressed as a .svgz is); isSvg() is false when they hold none, or it
  // is no <svg>.
  explicit SvgRoot(const QByteArray& bytes);

  bool isSvg() const { return m_isSvg; }
  // Whether the root is in the SVG namespace, declared on it (no document
  // type is read for one): a browser shows no other <svg> as a picture.
  bool inSvgNamespace() const { return m_inSvgNamespace; }
  // Its size in CSS pixels where nothing else sizes it.
  QSize size() const { return m_size; }
  // The same, as the text gives it: not rounded, nor held to a bound.
  QSizeF viewport() const { return m_viewport; }
  // What its drawing shows, in the picture's own units: the whole
  // viewport, or its size from the origin when it has no view box.
  QRectF area() const { return m_area; }
  bool hasViewBox() const { return m_hasViewBox; }
  // Whether the root names the font of the whole drawing itself.
  bool namesFont() const { return m_namesFont; }
  // The root's attributes the engine sizes it by, in the forms the wrapper
  // carries (null: left out), and the area.
  copywrapper::Sizing sizing() const { return m_sizing; }

  // The size in pixels of its drawing: asked at scaled (valid, not empty),
  // its own size drawn at the scale that covers scaled (CoveringScale);
  // else at scale device pixels a CSS pixel (at least its own size). Held
  // to a screenful of bound pixels (bound > 0) and to kMostDrawnSide a
  // side, its shape kept as far as whole pixels allow. The helper draws at
  // this size and the program takes no larger drawing back.
  QSize drawingSize(QSize scaled, double scale, int bound) const;

  // The viewport of that size in the units of box, where box is placed as
  // aspect (AspectForm's; null: the default) places it.
  static QRectF ViewportArea(QSizeF viewport, const QRectF& box, const QByteArray& aspect);

  // The scale at which own covers box: the smaller of the scales of the
  // two sides when, rounded as a drawing's sides are (Pixels), it covers
  // both (a box of own's shape, its sides rounded to whole pixels, is
  // covered exactly at its width's); else the larger.
  static double CoveringScale(QSizeF own, QSize box);
  // A drawing's side of pixels: rounded to the nearest, 1 to kMostSide.
  static int Pixels(double pixels);

  // The one grammar of the attributes the wrapper carries: the form a
  // value is written in (null when it is none the engine reads), so that
  // the writing and the reading of the wrapper agree. pixels gets a
  // length's CSS pixels (0 for a percentage or a length not above 0), box
  // a view box's numbers.
  static QByteArray LengthForm(const QByteArray& value, double* pixels = nullptr);
  static QByteArray ViewBoxForm(const QByteArray& value, QRectF* box = nullptr);
  static QByteArray AspectForm(const QByteArray& value);

 private:
  bool m_isSvg = false;
  bool m_inSvgNamespace = false;
  QSize m_size;
  QSizeF m_viewport;
  QRectF m_area;
  bool m_hasViewBox = false;
  bool m_namesFont = false;
  copywrapper::Sizing m_sizing;
};
