// Base64 (the standard alphabet, "=" padding, no line breaks): the one
// decoder of the program. Pictures arrive from the page and from old project
// files in this form; the enciphered scripts are stored in it.
#pragma once

#include <cstddef>
#include <string>

// Decodes [begin, end) into out. False, with out empty, when the text is not
// base64: a character outside the alphabet, padding anywhere but at the end,
// or a length that no encoding gives.
bool DecodeBase64Exact(const char* begin, const char* end, std::string& out);

// The same decoding for a text that comes in pieces (a picture inside a page
// that is read a block at a time), by the same rules: the text fed so far,
// as a whole, must be a start of what DecodeBase64Exact takes.
class Base64Decoder {
 public:
  // Appends the bytes of [begin, end) to out. False, from then on, at the
  // first character the rules refuse.
  bool Feed(const char* begin, const char* end, std::string& out);
  // True when everything fed is base64 as DecodeBase64Exact takes it.
  bool Finish() const { return !m_failed && m_count % 4 == 0; }
  // True for a character of the alphabet or the padding.
  static bool IsBase64Char(char c);
  // The end of the run of such characters that starts at begin.
  static const char* RunEnd(const char* begin, const char* end);

 private:
  unsigned m_bits = 0;
  int m_held = 0;
  int m_padding = 0;
  unsigned long long m_count = 0;
  bool m_failed = false;
};
