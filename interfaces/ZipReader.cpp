/*
 * Reads the central directory of a zip file and streams any one entry's data out. Open finds the
 * end record in the file's tail, follows a zip64 locator when one sits before it, checks that the
 * directory fills exactly the span before that record, and parses each directory header into
 * m_entries, taking saturated fields from the zip64 extra field. Read then takes one of those
 * entries, finds its data past its local header and hands it, stored or inflated, to the caller's
 * callback in pieces, checking its size and CRC at the end. Read relies on m_fd and
 * m_directoryOffset as a successful Open leaves them.
 */
#include "ZipReader.h"

#include "ZipRecords.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace ziprecords;

// The id of the zip64 extended information block; every other block of the extra field is stepped
// over.
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint32_t kMax32 = 0xffffffffU;
constexpr uint16_t kMax16 = 0xffff;
// Entry data is streamed: read in pieces of kInputChunk, handed on in pieces
// of at most kOutputChunk.
constexpr size_t kInputChunk = 64 * 1024;
// Read never asks inflate for more than this many bytes at once, so each piece given to the
// callback is at most this size.
constexpr size_t kOutputChunk = 8192;

// Takes the real values of the fields that hold 0xFFFFFFFF from the zip64
// extra field, in the order the format gives them.
bool ApplyZip64Extra(const char* extra, size_t size, ZipReader::Entry* e, bool offsetInExtra) {
  // Only fields saturated at 0xFFFFFFFF have a slot in the zip64 block, in the order size,
  // compressed size, offset. With the size and the offset saturated, the first 8 bytes are the
  // size and the next 8 the offset.
  const bool needSize = e->size == kMax32;
  const bool needCompressed = e->compressedSize == kMax32;
  // Nothing is saturated, so the extra field is not searched at all.
  if (!needSize && !needCompressed && !offsetInExtra) return true;
  size_t at = 0;
  while (at + 4 <= size) {
    const uint16_t id = Get16(extra + at);
    const uint16_t length = Get16(extra + at + 2);
    // A block that runs past the extra field ends the search, which then fails.
    if (at + 4 + length > size) break;
    if (id == kZip64ExtraId) {
      const char* field = extra + at + 4;
      size_t used = 0;
      auto take = [&](uint64_t* value) {
        // A zip64 block too short for the slots it must hold fails the entry.
        if (used + 8 > length) return false;
        *value = Get64(field + used);
        used += 8;
        return true;
      };
      if (needSize && !take(&e->size)) return false;
      if (needCompressed && !take(&e->compressedSize)) return false;
      if (offsetInExtra && !take(&e->localHeaderOffset)) return false;
      return true;
    }
    at += 4 + length;
  }
  // A saturated field with no zip64 block to resolve it is damage.
  return false;
}

}  // namespace

ZipReader::~ZipReader() {
  if (m_fd >= 0) ::close(m_fd);
}

bool ZipReader::Fail(const std::string& text) {
  m_error = text;
  return false;
}

bool ZipReader::ReadAt(uint64_t offset, char* data, size_t size) {
  // Reads only inside the file; the subtraction form cannot overflow as offset + size could.
  if (offset > m_fileSize || size > m_fileSize - offset) return false;
  while (size > 0) {
    const ssize_t n = ::pread(m_fd, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    // A zero return (end of file) fails rather than looping; short reads continue from where they
    // stopped.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

bool ZipReader::Open(const std::string& path) {
  m_error.clear();
  m_entries.clear();
  // Opening again drops the previous file and its entries.
  if (m_fd >= 0) ::close(m_fd);
  m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (m_fd < 0) return Fail("Cannot open the archive " + path + ": " + std::strerror(errno));
  struct stat st;
  if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) return Fail("Not an archive file: " + path);
  m_fileSize = static_cast<uint64_t>(st.st_size);
  // Too small to hold even the fixed end record.
  if (m_fileSize < kEndSize) return Fail("Not a zip archive: " + path);

  // The end record sits in the last 22 bytes plus an archive comment of at
  // most 65,535 bytes; the last record whose comment reaches the end wins.
  const size_t tailSize = static_cast<size_t>(std::min<uint64_t>(m_fileSize, kEndSize + kMax16));
  const uint64_t tailStart = m_fileSize - tailSize;
  std::string tail(tailSize, '\0');
  if (!ReadAt(tailStart, &tail[0], tailSize)) return Fail("Cannot read the archive " + path);
  size_t end = std::string::npos;
  // Walks backward from the last place a fixed end record fits, down to 0 without wrapping. A
  // candidate counts only if its comment length (offset 20) reaches the tail's end exactly: a
  // 30-byte tail with an 8-byte comment matches at 0, since 0 + 22 + 8 = 30.
  for (size_t at = tailSize - kEndSize + 1; at-- > 0;) {
    if (Get32(&tail[at]) == kEndSignature && at + kEndSize + Get16(&tail[at + 20]) == tailSize) {
      end = at;
      break;
    }
  }
  if (end == std::string::npos) return Fail("Not a zip archive (no end record): " + path);
  const char* record = &tail[end];
  const uint64_t endOffset = tailStart + end;
  // The two disk number fields must both be 0.
  if (Get16(record + 4) != 0 || Get16(record + 6) != 0) return Fail("Archives split over several disks are not supported");
  uint64_t count = Get16(record + 10);
  uint64_t directorySize = Get32(record + 12);
  uint64_t directoryOffset = Get32(record + 16);
  // The directory must end where the end record (or, below, the zip64 end record) begins.
  uint64_t directoryEnd = endOffset;

  // A zip64 locator right before the end record points to the zip64 end
  // record, which holds the real count, size and offset.
  char locator[kZip64LocatorSize];
  // When the locator cannot be read or lacks its signature, the 32-bit values stand.
  if (endOffset >= kZip64LocatorSize && ReadAt(endOffset - kZip64LocatorSize, locator, sizeof(locator)) &&
      Get32(locator) == kZip64LocatorSignature) {
    const uint64_t zip64End = Get64(locator + 8);
    char record64[kZip64EndSize];
    // The zip64 end record must lie before the locator that points to it.
    if (zip64End > endOffset - kZip64LocatorSize || !ReadAt(zip64End, record64, sizeof(record64)) ||
        Get32(record64) != kZip64EndSignature)
      return Fail("Damaged zip64 end record");
    if (Get32(record64 + 16) != 0 || Get32(record64 + 20) != 0)
      return Fail("Archives split over several disks are not supported");
    count = Get64(record64 + 32);
    directorySize = Get64(record64 + 40);
    directoryOffset = Get64(record64 + 48);
    directoryEnd = zip64End;
  }
  // With the directory at 1000 and its end at 1500, only a size of 500 is taken.
  if (directoryOffset > directoryEnd || directorySize != directoryEnd - directoryOffset)
    return Fail("Damaged archive directory");
  // Every entry takes 46 bytes of the directory at least.
  if (count > directorySize / kCentralSize) return Fail("Damaged archive directory");
  m_directoryOffset = directoryOffset;

  std::string directory(static_cast<size_t>(directorySize), '\0');
  if (directorySize > 0 && !ReadAt(directoryOffset, &directory[0], directory.size()))
    return Fail("Cannot read the archive directory");
  m_entries.reserve(static_cast<size_t>(count));
  size_t at = 0;
  for (uint64_t i = 0; i < count; ++i) {
    if (at + kCentralSize > directory.size() || Get32(&directory[at]) != kCentralSignature)
      return Fail("Damaged archive directory");
    const char* h = &directory[at];
    Entry e;
    e.versionMadeBy = Get16(h + 4);
    e.flags = Get16(h + 8);
    e.method = Get16(h + 10);
    e.crc = Get32(h + 16);
    e.compressedSize = Get32(h + 20);
    e.size = Get32(h + 24);
    const size_t nameLength = Get16(h + 28);
    const size_t extraLength = Get16(h + 30);
    const size_t commentLength = Get16(h + 32);
    e.externalAttributes = Get32(h + 38);
    e.localHeaderOffset = Get32(h + 42);
    // The whole header with its variable parts must lie inside the directory before its name is
    // copied.
    const size_t total = kCentralSize + nameLength + extraLength + commentLength;
    if (at + total > directory.size()) return Fail("Damaged archive directory");
    e.name.assign(h + kCentralSize, nameLength);
    // The offset comes from the zip64 block only when its 32-bit field is saturated.
    if (!ApplyZip64Extra(h + kCentralSize + nameLength, extraLength, &e, e.localHeaderOffset == kMax32))
      return Fail("Damaged zip64 field in the entry " + e.name);
    at += total;
    m_entries.push_back(std::move(e));
  }
  return true;
}

bool ZipReader::Read(const Entry& entry, const std::function<bool(const char*, size_t)>& write) {
  m_error.clear();
  // Bit 0 of the general-purpose flags marks an encrypted entry.
  if (entry.flags & 1) return Fail("Encrypted entry: " + entry.name);
  if (entry.method != 0 && entry.method != Z_DEFLATED) return Fail("Unsupported compression method: " + entry.name);
  char local[kLocalSize];
  if (!ReadAt(entry.localHeaderOffset, local, sizeof(local)) || Get32(local) != kLocalSignature)
    return Fail("Damaged local header of the entry " + entry.name);
  // The name and extra lengths come from the local header itself, which may differ from the
  // directory's.
  const uint64_t dataStart = entry.localHeaderOffset + kLocalSize + Get16(local + 26) + Get16(local + 28);
  // The data must end before the directory begins.
  if (dataStart > m_directoryOffset || entry.compressedSize > m_directoryOffset - dataStart)
    return Fail("Damaged data in the entry " + entry.name);
  // Stored data is copied as it is, so both sizes must agree.
  if (entry.method == 0 && entry.compressedSize != entry.size) return Fail("Damaged data in the entry " + entry.name);

  std::vector<char> input(kInputChunk);
  std::vector<char> output(kOutputChunk);
  uint64_t offset = dataStart;
  uint64_t inputLeft = entry.compressedSize;
  uint64_t produced = 0;
  uLong crc = crc32(0L, Z_NULL, 0);
  // Every byte passed to write is counted and added to the CRC; write returning false stops the
  // read with a failure.
  auto deliver = [&](const char* data, size_t n) {
    produced += n;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(n));
    return write(data, n);
  };

  if (entry.method == 0) {
    while (inputLeft > 0) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(inputLeft, input.size()));
      if (!ReadAt(offset, input.data(), n)) return Fail("Damaged data in the entry " + entry.name);
      offset += n;
      inputLeft -= n;
      if (!deliver(input.data(), n)) return Fail("Cannot write the entry " + entry.name);
    }
  } else {
    z_stream zs;
    std::memset(&zs, 0, sizeof(zs));
    // Negative window bits select raw deflate with no zlib header, as zip stores it.
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return Fail("Cannot inflate the entry " + entry.name);
    // Ends the inflate stream on every return path.
    struct Ender {
      z_stream* zs;
      ~Ender() { inflateEnd(zs); }
    } ender{&zs};
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
      if (zs.avail_in == 0) {
        // The compressed data ran out before the stream ended.
        if (inputLeft == 0) return Fail("Damaged data in the entry " + entry.name);
        const size_t n = static_cast<size_t>(std::min<uint64_t>(inputLeft, input.size()));
        if (!ReadAt(offset, input.data(), n)) return Fail("Damaged data in the entry " + entry.name);
        offset += n;
        inputLeft -= n;
        zs.next_in = reinterpret_cast<Bytef*>(input.data());
        zs.avail_in = static_cast<uInt>(n);
      }
      // Room for one byte past the declared size shows data that runs over.
      const uint64_t room = entry.size - produced + 1;
      zs.next_out = reinterpret_cast<Bytef*>(output.data());
      // With a size of 10 and 10 bytes produced, room is 1, so one extra byte from the stream
      // makes n 1 and fails below.
      const size_t limit = static_cast<size_t>(std::min<uint64_t>(room, output.size()));
      zs.avail_out = static_cast<uInt>(limit);
      rc = inflate(&zs, Z_NO_FLUSH);
      // Z_BUF_ERROR only means no progress this call; the test below decides whether that is
      // damage.
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return Fail("Damaged data in the entry " + entry.name);
      const size_t n = limit - zs.avail_out;
      if (produced + n > entry.size) return Fail("The entry " + entry.name + " holds more data than its header says");
      if (n > 0 && !deliver(output.data(), n)) return Fail("Cannot write the entry " + entry.name);
      // Output room and input both remained, yet nothing came out: the stream cannot go on, and
      // looping would never end.
      if (rc == Z_BUF_ERROR && n == 0 && zs.avail_in != 0) return Fail("Damaged data in the entry " + entry.name);
    }
  }
  // Catches a stream, or stored data, that ended short of the declared size.
  if (produced != entry.size) return Fail("Damaged data in the entry " + entry.name);
  // The CRC covers the unpacked bytes exactly as they were handed to write.
  if (crc != entry.crc) return Fail("Checksum error in the entry " + entry.name);
  return true;
}
