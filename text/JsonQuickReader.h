// A fast path for reading the plain JSON that the program and its page
// write: a megabyte project model is read into a Json::Value several times
// faster than the library's readers, which decode every text byte by byte.
//
// It reads only what it reads exactly as the library does (objects, arrays,
// texts with the usual escapes, numbers in the standard form, true, false,
// null, white space) and gives up on anything else: comments, a byte order
// mark, escaped surrogates, numbers the library reads its own way, text after
// the value, nesting deeper than a few hundred levels, any syntax error. The
// caller then reads the text with the library, so results, partial values and
// error messages stay the library's.
//
// Threads: no shared state.
#pragma once

#include <json/value.h>

#include <string>

class JsonQuickReader {
 public:
  // The library's two readers type integers apart: the classic one makes a
  // number above the 32-bit range unsigned, the strict one keeps it signed
  // up to the 64-bit limit. The fast path follows the reader it stands for.
  enum class Integers { AsClassicReader, AsStrictReader };

  // True when [begin, end) is one whole JSON value with only white space
  // around it; out then holds the value. On false, out is left unchanged.
  static bool Read(const char* begin, const char* end, Json::Value& out, Integers integers);

  // Whether the inside of a JSON text, [begin, end) between its quotes, holds
  // only escapes Read decodes itself (no escaped surrogates, no unknown
  // escapes) and no quote.
  static bool TextIsQuick(const char* begin, const char* end);

  // Decodes such an inside a part at a time, without a buffer for the
  // whole: the next part into out, and p moved past what was decoded; empty
  // at the end. A part holds at most most bytes and ends between two
  // characters, cut before the one that does not fit (a character longer
  // than most goes whole; a run of bytes that is no UTF-8 is cut where it
  // falls). The text must have passed TextIsQuick.
  static void ReadTextPart(const char*& p, const char* end, std::string& out, size_t most);
};
