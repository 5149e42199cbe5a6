#include "PageFileName.h"

#include <cstring>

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
  return out;
}

std::string PageFileName(const std::string& pageName) { return PageFileStem(pageName) + ".html"; }

bool PageFileNamesCollide(const std::string& a, const std::string& b) { return PageFileStem(a) == PageFileStem(b); }
