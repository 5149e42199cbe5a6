#include "UrlMask.h"

namespace {

const char kMask[] = "***:***";

bool EndsAuthority(unsigned char c) {
  return c <= 0x20 || c == 0x7f || c == '/' || c == '?' || c == '#' || c == '"' || c == '\'' || c == '<' || c == '>';
}

}  // namespace

std::string MaskUrlCredentials(const std::string& text) {
  size_t scheme = text.find("://");
  if (scheme == std::string::npos || text.find('@', scheme) == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;
  while (scheme != std::string::npos) {
    const size_t start = scheme + 3;
    size_t end = start;
    size_t lastAt = std::string::npos;
    for (; end < text.size() && !EndsAuthority(static_cast<unsigned char>(text[end])); ++end) {
      if (text[end] == '@') lastAt = end;
    }
    if (lastAt != std::string::npos) {
      out.append(text, copied, start - copied);
      out += kMask;
      copied = lastAt;
    }
    // The next address starts after this authority, or at its last byte: a
    // ":" just before the "/" that ended it may open one ("a://b://c@d").
    // Every byte is looked at a bounded number of times.
    scheme = text.find("://", end > start ? end - 1 : end);
  }
  out.append(text, copied, std::string::npos);
  return out;
}
