// Whether a file's first bytes are an SVG picture as a browser shows one:
// an XML text whose root element is "svg" in the SVG namespace. Before the
// root an XML text may hold a byte order mark (UTF-8, or UTF-16 either way),
// an XML declaration, comments, processing instructions, a document type
// (with an internal subset whose general entities the root's namespace may
// name, as drawing programs write it: xmlns="&ns_svg;") and blanks; the
// root may carry a prefix ("svg:svg") bound to the namespace. A root of
// another name or namespace, or none at all, is no SVG: a browser shows a
// broken picture in its place.
//
// Only the start is read, up to the root's start tag: what follows is the
// drawing, which the picture helper reads. The text is outside input:
// every step moves forward, and entity values are expanded to a bound.
// Cases: SvgTextTest.
//
// Threads: plain functions.
#pragma once

#include <cstddef>

class SvgText {
 public:
  enum class Start {
    Svg,          // an SVG picture
    NotSvg,       // no XML text with a root element
    NoNamespace,  // a root "svg" (or another root) outside the SVG namespace
    NeedsMore,    // the bytes end before the root's start tag does
  };
  // whole: the bytes are the whole file, so the answer is never NeedsMore.
  static Start Judge(const char* bytes, size_t size, bool whole);

  // Whether the bytes are compressed (gzip), as an .svgz is.
  static bool IsCompressed(const char* bytes, size_t size);
};
