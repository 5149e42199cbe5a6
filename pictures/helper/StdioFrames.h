// Whole reads from stdin and whole writes to stdout, as the picture helper
// (and its test stand-in) speak the decoder protocol: a short read or write
// is carried on, an interrupted one retried, an end or error is false.
#pragma once

#include <cerrno>
#include <cstddef>

#include <unistd.h>

namespace stdioframes {

inline bool ReadAll(void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::read(0, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

inline bool WriteAll(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(1, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace stdioframes
