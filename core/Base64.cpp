#include "Base64.h"

#include <array>

namespace {

// -1: not in the alphabet.
const std::array<signed char, 256>& Table() {
  static const std::array<signed char, 256> table = [] {
    std::array<signed char, 256> t{};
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
  size_t size = static_cast<size_t>(end - begin);
  if (size % 4 != 0) return false;
  size_t padding = 0;
  while (padding < 2 && size > padding && begin[size - 1 - padding] == '=') ++padding;
  const size_t digits = size - padding;
  const auto& table = Table();
  out.resize(size / 4 * 3 - padding);
  size_t at = 0;
  unsigned bits = 0;
  int held = 0;
  for (size_t i = 0; i < digits; ++i) {
    const int v = table[static_cast<unsigned char>(begin[i])];
    if (v < 0) {
      out.clear();
      return false;
    }
    bits = (bits << 6) | static_cast<unsigned>(v);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out[at++] = static_cast<char>((bits >> held) & 0xff);
    }
  }
  return true;
}
