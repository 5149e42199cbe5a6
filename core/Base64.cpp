/*
 * Decodes standard base64 through a 256-entry table built once, mapping each alphabet character to
 * its six-bit value and all else to -1. Feed keeps its state (held bits, padding, count, failure)
 * across calls, so a text cut anywhere decodes as the joined text would. DecodeBase64Exact is one
 * Feed followed by Finish.
 */
#include "Base64.h"

#include <array>

namespace {

// -1: not in the alphabet.
const std::array<signed char, 256>& Table() {
  static const std::array<signed char, 256> table = [] {
    std::array<signed char, 256> t{};
    // All bytes start refused, '=' included.
    t.fill(-1);
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    return t;
  }();
  return table;
}

}  // namespace

bool DecodeBase64Exact(const char* begin, const char* end, std::string& out) {
  out.clear();
  out.reserve(static_cast<size_t>(end - begin) / 4 * 3);
  Base64Decoder decoder;
  if (decoder.Feed(begin, end, out) && decoder.Finish()) return true;
  out.clear();
  return false;
}

bool Base64Decoder::IsBase64Char(char c) { return c == '=' || Table()[static_cast<unsigned char>(c)] >= 0; }

const char* Base64Decoder::RunEnd(const char* begin, const char* end) {
  const auto& table = Table();
  while (begin != end && (table[static_cast<unsigned char>(*begin)] >= 0 || *begin == '=')) ++begin;
  return begin;
}

bool Base64Decoder::Feed(const char* begin, const char* end, std::string& out) {
  if (m_failed) return false;
  const size_t used = out.size();
  // Three bytes per whole group of four, plus three for bytes completed from bits held over from
  // an earlier piece; the resize at the end trims this back to what was written.
  out.resize(used + static_cast<size_t>(end - begin) / 4 * 3 + 3);
  char* to = &out[used];
  const auto& table = Table();
  for (const char* p = begin; p != end; ++p) {
    // Whole groups of four letters at a group's start, three bytes each;
    // anything else (padding, a refused character, a group cut by the end)
    // goes one character at a time below.
    if (m_held == 0 && m_padding == 0) {
      while (end - p >= 4) {
        const int a = table[static_cast<unsigned char>(p[0])];
        const int b = table[static_cast<unsigned char>(p[1])];
        const int c = table[static_cast<unsigned char>(p[2])];
        const int d = table[static_cast<unsigned char>(p[3])];
        // A padding or refused character anywhere in the four sends the group to the slow path
        // below.
        if ((a | b | c | d) < 0) break;
        const unsigned group = static_cast<unsigned>(a) << 18 | static_cast<unsigned>(b) << 12 |
                               static_cast<unsigned>(c) << 6 | static_cast<unsigned>(d);
        to[0] = static_cast<char>(group >> 16);
        to[1] = static_cast<char>((group >> 8) & 0xff);
        to[2] = static_cast<char>(group & 0xff);
        to += 3;
        p += 4;
      }
      if (p == end) break;
    }
    const int v = table[static_cast<unsigned char>(*p)];
    // Padding only at the end, two at most: nothing but padding after it.
    if (v < 0 || m_padding > 0) {
      if (*p != '=' || ++m_padding > 2) {
        m_failed = true;
        break;
      }
      continue;
    }
    // For "TWE=" the fast path stops at "=". Then T, W and E add 18 bits, completing a byte at W
    // and at E with two bits left over, and "=" counts as padding. Bits shifted off the top of
    // m_bits are never read again.
    m_bits = (m_bits << 6) | static_cast<unsigned>(v);
    m_held += 6;
    if (m_held >= 8) {
      m_held -= 8;
      *to++ = static_cast<char>((m_bits >> m_held) & 0xff);
    }
  }
  // Padding and refused characters count too, so Finish checks the length of the whole text fed.
  m_count += static_cast<unsigned long long>(end - begin);
  out.resize(static_cast<size_t>(to - out.data()));
  return !m_failed;
}
