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
// This is the program's one reader of an SVG's start: the add and the
// export judge a picture of the project by it, and the canvas and the
// picture helper read the root's sizing from its attributes (SvgRoot), so
// that no two of them disagree on what a file is.
//
// Only the start is read, up to the root's start tag, within the first
// kMostHeadBytes: what follows is the drawing, which the picture helper
// reads. The text is outside input: every step moves forward, and entity
// values are expanded to a bound. Cases: SvgTextTest.
//
// Threads: plain functions.
#pragma once

#include <cstddef>
#include <map>
#include <string>

class SvgText {
 public:
  enum class Start {
    Svg,          // an SVG picture
    NotSvg,       // no XML text with a root element
    NoNamespace,  // a root "svg" (or another root) outside the SVG namespace
    NeedsMore,    // the bytes end before the root's start tag does
  };
  // The most bytes read for the root's start tag: one that ends later is
  // no SVG.
  static constexpr size_t kMostHeadBytes = 1 << 20;

  // The root's start tag as XML reads it.
  struct Root {
    Start start = Start::NotSvg;
    // Svg or NoNamespace: its attributes by name as written ("xlink:href"
    // keeps its prefix), each value as XML gives it: references replaced
    // (character, predefined and the document type's own entities), each
    // blank or line end a space. A character past ASCII reads as 0x80: only
    // names and numbers are read from them. A value whose references cannot
    // be replaced here (an entity the document type does not declare, or
    // one that expands past the bound) is left out.
    std::map<std::string, std::string> attributes;
  };
  // whole: the bytes are the whole file, so the answer is never NeedsMore.
  static Root Read(const char* bytes, size_t size, bool whole);
  static Start Judge(const char* bytes, size_t size, bool whole) { return Read(bytes, size, whole).start; }

  // Whether the bytes are compressed (gzip), as an .svgz is.
  static bool IsCompressed(const char* bytes, size_t size);
};
