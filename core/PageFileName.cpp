#include "PageFileName.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// File names have at most 255 bytes.
constexpr size_t kMaxNameBytes = 255;
// A stem cut short ends in "-" and 16 hex digits of a hash of the whole
// stem, so names that differ only past the cut keep apart.
constexpr size_t kHashTextBytes = 17;

uint64_t Fnv1a(const std::string& text) {
  uint64_t hash = 14695981039346656037ULL;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  return hash;
}

}  // namespace

std::string FitFileStem(const std::string& stem, size_t suffixBytes) {
  const size_t maxStemBytes = kMaxNameBytes - suffixBytes;
  if (stem.size() <= maxStemBytes) return stem;
  size_t keep = maxStemBytes - kHashTextBytes;
  // Never in the middle of a UTF-8 character.
  while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xc0) == 0x80) --keep;
  char hash[kHashTextBytes + 1];
  std::snprintf(hash, sizeof(hash), "-%016llx", static_cast<unsigned long long>(Fnv1a(stem)));
  return stem.substr(0, keep) + hash;
}

std::string PageFileStem(const std::string& pageName) {
  static const char kForbidden[] = "\\/:*?\"<>|";
  std::string out;
  out.reserve(pageName.size());
  for (char c : pageName) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) continue;
    if (std::strchr(kForbidden, c) != nullptr) continue;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (out.empty()) out = "page";
  return FitFileStem(out, sizeof(".html") - 1);
}

std::string PageFileName(const std::string& pageName) { return PageFileStem(pageName) + ".html"; }

bool PageFileNamesCollide(const std::string& a, const std::string& b) { return PageFileStem(a) == PageFileStem(b); }
