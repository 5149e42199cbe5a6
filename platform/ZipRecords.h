// The zip format's record signatures and sizes, and its little-endian
// fields, for the code that reads an archive's directory and the code that
// completes the end records minizip writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ziprecords {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndSize = 22;
constexpr size_t kZip64EndSize = 56;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;

inline uint16_t Get16(const char* p) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint16_t>(u[0] | (u[1] << 8));
}

inline uint32_t Get32(const char* p) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint32_t>(u[0]) | (static_cast<uint32_t>(u[1]) << 8) | (static_cast<uint32_t>(u[2]) << 16) |
         (static_cast<uint32_t>(u[3]) << 24);
}

inline uint64_t Get64(const char* p) { return Get32(p) | (static_cast<uint64_t>(Get32(p + 4)) << 32); }

inline void Put16(std::string* s, uint64_t v) {
  s->push_back(static_cast<char>(v & 0xff));
  s->push_back(static_cast<char>((v >> 8) & 0xff));
}

inline void Put32(std::string* s, uint64_t v) {
  Put16(s, v & 0xffff);
  Put16(s, (v >> 16) & 0xffff);
}

inline void Put64(std::string* s, uint64_t v) {
  Put32(s, v & 0xffffffffU);
  Put32(s, v >> 32);
}

}  // namespace ziprecords
