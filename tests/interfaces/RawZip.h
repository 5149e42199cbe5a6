// Writes zip archives byte by byte, headers as the test says, so that an
// archive can lie about its sizes, point two entries at the same data, or
// inflate to far more than it takes on disk.
#pragma once

#include "ZipRecords.h"

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace rawzip {

struct Entry {
  std::string name;
  std::string data;  // as stored in the archive (already deflated for method 8)
  uint16_t method = 8;
  uint32_t crc = 0;
  uint32_t size = 0;  // declared uncompressed size
  uint16_t flags = 0;
  uint16_t madeBy = 0x0314;  // Unix
  uint32_t external = 0100644u << 16;
  int sameDataAs = -1;  // >= 0: the central header points at that entry's local header
  // >= 0: no local header of its own; the central header points into that
  // (stored) entry's data, at its start, where the test put LocalHeader(this)
  // and this entry's data.
  int insideOf = -1;
  std::string localName;  // the name its local header gives, when not its own
};

using ziprecords::Put16;
using ziprecords::Put32;

// Raw deflate of in; with Z_FULL_FLUSH the stream is left open on a byte
// boundary, so that other deflated data may follow it.
inline std::string Deflate(const std::string& in, int flush = Z_FINISH) {
  z_stream zs{};
  deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&zs, in.size()) + 16, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, flush);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

inline uint32_t Crc(const std::string& in) {
  return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(in.data()), static_cast<uInt>(in.size())));
}

// A deflated entry with honest headers.
inline Entry File(const std::string& name, const std::string& content) {
  Entry e;
  e.name = name;
  e.data = Deflate(content);
  e.crc = Crc(content);
  e.size = static_cast<uint32_t>(content.size());
  return e;
}

// A stored entry without data (a folder when the name ends in "/"), cheap to
// make by the ten thousand.
inline Entry Empty(const std::string& name) {
  Entry e;
  e.name = name;
  e.method = 0;
  return e;
}

// A deflated entry of `mebibytes` MiB of zero bytes, a few KiB on disk: one
// fully flushed MiB repeated, then an empty final block. With first, those
// bytes come before the zeros (a picture's header, say).
inline Entry Zeros(const std::string& name, uint32_t mebibytes, const std::string& first = std::string()) {
  const std::string mib(1 << 20, '\0');
  z_stream zs{};
  deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string chunk(deflateBound(&zs, mib.size()) + 16, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(mib.data()));
  zs.avail_in = static_cast<uInt>(mib.size());
  zs.next_out = reinterpret_cast<Bytef*>(&chunk[0]);
  zs.avail_out = static_cast<uInt>(chunk.size());
  deflate(&zs, Z_FULL_FLUSH);
  chunk.resize(zs.total_out);
  std::string tail(64, '\0');
  zs.next_out = reinterpret_cast<Bytef*>(&tail[0]);
  zs.avail_out = static_cast<uInt>(tail.size());
  deflate(&zs, Z_FINISH);
  tail.resize(64 - zs.avail_out);
  deflateEnd(&zs);
  Entry e;
  e.name = name;
  if (!first.empty()) e.data = Deflate(first, Z_FULL_FLUSH);
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(first.data()), static_cast<uInt>(first.size()));
  const uLong mibCrc = crc32(0L, reinterpret_cast<const Bytef*>(mib.data()), static_cast<uInt>(mib.size()));
  for (uint32_t i = 0; i < mebibytes; ++i) {
    e.data += chunk;
    crc = crc32_combine(crc, mibCrc, static_cast<z_off_t>(mib.size()));
  }
  e.data += tail;
  e.crc = static_cast<uint32_t>(crc);
  e.size = static_cast<uint32_t>((static_cast<uint64_t>(mebibytes) << 20) + first.size());
  return e;
}

// A deflated entry of pieces, each a text repeated so many times, a few KiB
// on disk however long it inflates: each text is deflated once on its own,
// fully flushed (so that its data needs nothing before it), and repeated,
// then an empty final block.
inline Entry Repeats(const std::string& name, const std::vector<std::pair<std::string, uint32_t>>& pieces) {
  Entry e;
  e.name = name;
  uLong crc = crc32(0L, Z_NULL, 0);
  uint64_t size = 0;
  for (const auto& piece : pieces) {
    const std::string chunk = Deflate(piece.first, Z_FULL_FLUSH);
    const uLong pieceCrc = Crc(piece.first);
    for (uint32_t i = 0; i < piece.second; ++i) {
      e.data += chunk;
      crc = crc32_combine(crc, pieceCrc, static_cast<z_off_t>(piece.first.size()));
      size += piece.first.size();
    }
  }
  e.data += Deflate(std::string());
  e.crc = static_cast<uint32_t>(crc);
  e.size = static_cast<uint32_t>(size);
  return e;
}

// How the archive around the entries looks: the count the end record gives
// (-1: the real one, cut to 16 bits as old writers did), bytes in front that
// the offsets do not count (an unadjusted self-extracting prefix) and bytes
// after the end record.
struct Frame {
  long count = -1;
  std::string prefix;
  std::string trailer;
};

// The entry's local header and its data, as the archive holds them.
inline std::string LocalRecord(const Entry& e) {
  const std::string& name = e.localName.empty() ? e.name : e.localName;
  std::string out;
  Put32(&out, ziprecords::kLocalSignature);
  Put16(&out, 20);
  Put16(&out, e.flags);
  Put16(&out, e.method);
  Put32(&out, 0);  // time and date
  Put32(&out, e.crc);
  Put32(&out, static_cast<uint32_t>(e.data.size()));
  Put32(&out, e.size);
  Put16(&out, static_cast<uint32_t>(name.size()));
  Put16(&out, 0);
  return out + name + e.data;
}

inline void Write(const std::string& path, const std::vector<Entry>& entries, const Frame& frame = Frame()) {
  std::string out;
  std::vector<uint32_t> offsets;
  for (const Entry& e : entries) {
    offsets.push_back(static_cast<uint32_t>(out.size()));
    if (e.sameDataAs >= 0 || e.insideOf >= 0) continue;
    out += LocalRecord(e);
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (e.insideOf >= 0) {
      const Entry& outer = entries[e.insideOf];
      offsets[i] = offsets[e.insideOf] + ziprecords::kLocalSize +
                   static_cast<uint32_t>((outer.localName.empty() ? outer.name : outer.localName).size());
    }
  }
  const uint32_t directory = static_cast<uint32_t>(out.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const Entry& d = e.sameDataAs >= 0 ? entries[e.sameDataAs] : e;
    Put32(&out, ziprecords::kCentralSignature);
    Put16(&out, e.madeBy);
    Put16(&out, 20);
    Put16(&out, e.flags);
    Put16(&out, d.method);
    Put32(&out, 0);
    Put32(&out, e.crc);
    Put32(&out, static_cast<uint32_t>(d.data.size()));
    Put32(&out, e.size);
    Put16(&out, static_cast<uint32_t>(e.name.size()));
    Put16(&out, 0);
    Put16(&out, 0);
    Put16(&out, 0);
    Put16(&out, 0);
    Put32(&out, e.external);
    Put32(&out, offsets[e.sameDataAs >= 0 ? static_cast<size_t>(e.sameDataAs) : i]);
    out += e.name;
  }
  const uint32_t directorySize = static_cast<uint32_t>(out.size()) - directory;
  Put32(&out, ziprecords::kEndSignature);
  Put32(&out, 0);
  const uint32_t count = frame.count >= 0 ? static_cast<uint32_t>(frame.count) : static_cast<uint32_t>(entries.size());
  Put16(&out, count & 0xffff);
  Put16(&out, count & 0xffff);
  Put32(&out, directorySize);
  Put32(&out, directory);
  Put16(&out, 0);
  out = frame.prefix + out + frame.trailer;
  std::ofstream(path, std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
}

}  // namespace rawzip
