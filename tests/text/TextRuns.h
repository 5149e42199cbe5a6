// Long texts for the linear-time checks of the maskers: runs of one kind of
// byte, cut to an exact size.
#pragma once

#include <string>

namespace textruns {

// Bytes from first to last, in order.
inline std::string ByteRange(int first, int last) {
  std::string bytes;
  for (int b = first; b <= last; ++b) bytes += static_cast<char>(b);
  return bytes;
}

// unit repeated, then cut to size bytes.
inline std::string RunOf(const std::string& unit, size_t size) {
  std::string run;
  while (run.size() < size) run += unit;
  run.resize(size);
  return run;
}

}  // namespace textruns
