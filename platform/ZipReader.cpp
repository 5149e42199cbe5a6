#include "ZipReader.h"

#include "JobControl.h"
#include "ZipRecords.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace ziprecords;

constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint32_t kMax32 = 0xffffffffU;
constexpr uint16_t kMax16 = 0xffff;
// Entry data is streamed: read in pieces of kInputChunk, handed on in pieces
// of at most kOutputChunk.
constexpr size_t kInputChunk = 64 * 1024;
constexpr size_t kOutputChunk = 8192;

// Takes the real values of the fields that hold 0xFFFFFFFF from the zip64
// extra field, in the order the format gives them.
bool ApplyZip64Extra(const char* extra, size_t size, ZipReader::Entry* e, bool offsetInExtra) {
  const bool needSize = e->size == kMax32;
  const bool needCompressed = e->compressedSize == kMax32;
  if (!needSize && !needCompressed && !offsetInExtra) return true;
  size_t at = 0;
  while (at + 4 <= size) {
    const uint16_t id = Get16(extra + at);
    const uint16_t length = Get16(extra + at + 2);
    if (at + 4 + length > size) break;
    if (id == kZip64ExtraId) {
      const char* field = extra + at + 4;
      size_t used = 0;
      auto take = [&](uint64_t* value) {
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
  if (offset > m_fileSize || size > m_fileSize - offset) return false;
  while (size > 0) {
    const ssize_t n = ::pread(m_fd, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

bool ZipReader::Open(const std::string& path, uint64_t maxEntries) {
  m_error.clear();
  m_entries.clear();
  if (m_fd >= 0) ::close(m_fd);
  m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (m_fd < 0) return Fail("Cannot open the archive " + path + ": " + std::strerror(errno));
  struct stat st;
  if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) return Fail("Not an archive file: " + path);
  m_fileSize = static_cast<uint64_t>(st.st_size);
  if (m_fileSize < kEndSize) return Fail("Not a zip archive: " + path);

  // The end record sits in the last 22 bytes plus an archive comment of at
  // most 65,535 bytes; the last record whose comment reaches the end wins.
  // An archive written to a pipe or a download may carry bytes after it: then
  // the last record that fits in the file is taken, as other unzips do.
  const size_t tailSize = static_cast<size_t>(std::min<uint64_t>(m_fileSize, 2 * kEndSize + kMax16));
  const uint64_t tailStart = m_fileSize - tailSize;
  std::string tail(tailSize, '\0');
  if (!ReadAt(tailStart, &tail[0], tailSize)) return Fail("Cannot read the archive " + path);
  size_t end = std::string::npos;
  size_t fitting = std::string::npos;
  for (size_t at = tailSize - kEndSize + 1; at-- > 0;) {
    if (Get32(&tail[at]) != kEndSignature) continue;
    const size_t recordEnd = at + kEndSize + Get16(&tail[at + 20]);
    if (recordEnd == tailSize) {
      end = at;
      break;
    }
    if (fitting == std::string::npos && recordEnd <= tailSize) fitting = at;
  }
  if (end == std::string::npos) end = fitting;
  if (end == std::string::npos) return Fail("Not a zip archive (no end record): " + path);
  const char* record = &tail[end];
  const uint64_t endOffset = tailStart + end;
  if (Get16(record + 4) != 0 || Get16(record + 6) != 0) return Fail("Archives split over several disks are not supported");
  uint64_t count = Get16(record + 10);
  uint64_t directorySize = Get32(record + 12);
  uint64_t directoryOffset = Get32(record + 16);
  uint64_t directoryEnd = endOffset;

  // A zip64 locator right before the end record points to the zip64 end
  // record, which holds the real count, size and offset. Behind a prefix the
  // pointer is off by the prefix: the record right before the locator is
  // taken then.
  char locator[kZip64LocatorSize];
  if (endOffset >= kZip64LocatorSize && ReadAt(endOffset - kZip64LocatorSize, locator, sizeof(locator)) &&
      Get32(locator) == kZip64LocatorSignature) {
    const uint64_t locatorAt = endOffset - kZip64LocatorSize;
    uint64_t zip64End = Get64(locator + 8);
    char record64[kZip64EndSize];
    auto readRecord = [&](uint64_t at) {
      return at <= locatorAt && locatorAt - at >= kZip64EndSize && ReadAt(at, record64, sizeof(record64)) &&
             Get32(record64) == kZip64EndSignature;
    };
    if (!readRecord(zip64End)) {
      zip64End = locatorAt >= kZip64EndSize ? locatorAt - kZip64EndSize : 0;
      if (!readRecord(zip64End)) return Fail("Damaged zip64 end record");
    }
    if (Get32(record64 + 16) != 0 || Get32(record64 + 20) != 0)
      return Fail("Archives split over several disks are not supported");
    count = Get64(record64 + 32);
    directorySize = Get64(record64 + 40);
    directoryOffset = Get64(record64 + 48);
    directoryEnd = zip64End;
  }
  if (directorySize > directoryEnd || directoryOffset > directoryEnd - directorySize)
    return Fail("Damaged archive directory");
  // The directory ends where the end records begin. When it lies further on
  // than its offset says, something was put in front of the archive without
  // adjusting the offsets (a self-extracting prefix): every offset is moved
  // by as much, as Info-ZIP's unzip does.
  const uint64_t prefix = directoryEnd - directorySize - directoryOffset;
  directoryOffset += prefix;
  m_directoryOffset = directoryOffset;

  // The directory is read by its size until it is used up, not by the count:
  // a count past 65,535 without a zip64 record wraps or sticks at 0xFFFF,
  // and no entry may go missing silently. It is read in pieces, so what it
  // costs grows with the entries kept, not with what the header claims.
  std::string window;
  uint64_t windowStart = 0;
  auto view = [&](uint64_t at, size_t size) -> const char* {
    if (at < windowStart || at - windowStart + size > window.size()) {
      const uint64_t left = directorySize - at;
      if (size > left) return nullptr;
      window.resize(static_cast<size_t>(std::min<uint64_t>(left, std::max<size_t>(size, kInputChunk))));
      if (!ReadAt(directoryOffset + at, &window[0], window.size())) return nullptr;
      windowStart = at;
    }
    return &window[static_cast<size_t>(at - windowStart)];
  };
  uint64_t at = 0;
  while (at < directorySize) {
    if (m_entries.size() >= maxEntries)
      return Fail("The archive holds more than " + std::to_string(maxEntries) + " entries");
    const char* h = view(at, kCentralSize);
    if (!h || Get32(h) != kCentralSignature) return Fail("Damaged archive directory");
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
    const size_t variable = nameLength + extraLength + commentLength;
    const char* v = view(at + kCentralSize, variable);
    if (!v && variable > 0) return Fail("Damaged archive directory");
    if (nameLength > 0) e.name.assign(v, nameLength);
    if (!ApplyZip64Extra(v + nameLength, extraLength, &e, e.localHeaderOffset == kMax32))
      return Fail("Damaged zip64 field in the entry " + e.name);
    if (e.localHeaderOffset > m_directoryOffset - prefix) return Fail("Damaged archive directory");
    e.localHeaderOffset += prefix;
    at += kCentralSize + variable;
    m_entries.push_back(std::move(e));
  }
  // More entries found than counted is an old writer's count; fewer means
  // the directory lost some.
  if (m_entries.size() < count) return Fail("Damaged archive directory (entries missing)");
  return CheckLocalHeaders();
}

// Every entry's local header must be there, name the entry and agree with
// its directory record, and no two entries' data may overlap: a directory
// that points many entries at one stream, or one entry into another's data,
// unpacks to many times the archive's size (Info-ZIP's unzip refuses it as a
// possible zip bomb). The sizes and CRC of a header count only where the
// header holds them (no data descriptor, no zip64 mark). Headers are read in
// file order through one window, so an archive of many small entries costs
// a few reads, not one per entry.
bool ZipReader::CheckLocalHeaders() {
  // Each entry's data offset is kept: a read of it needs no second look at
  // its header.
  std::vector<size_t> order(m_entries.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [this](size_t a, size_t b) { return m_entries[a].localHeaderOffset < m_entries[b].localHeaderOffset; });
  std::string window;
  uint64_t windowStart = 0;
  auto view = [&](uint64_t at, size_t size) -> const char* {
    if (at < windowStart || at - windowStart + size > window.size()) {
      if (at > m_directoryOffset || size > m_directoryOffset - at) return nullptr;
      window.resize(static_cast<size_t>(std::min<uint64_t>(m_directoryOffset - at, std::max<size_t>(size, kInputChunk))));
      if (!ReadAt(at, &window[0], window.size())) return nullptr;
      windowStart = at;
    }
    return &window[static_cast<size_t>(at - windowStart)];
  };
  uint64_t usedUpTo = 0;  // the end of the data of the entries before
  const Entry* previous = nullptr;
  for (size_t i : order) {
    Entry& e = m_entries[i];
    if (previous && e.localHeaderOffset < usedUpTo)
      return Fail("The entries " + previous->name + " and " + e.name + " share their data");
    const char* local = view(e.localHeaderOffset, kLocalSize);
    if (!local || Get32(local) != kLocalSignature) return Fail("Damaged local header of the entry " + e.name);
    const size_t nameLength = Get16(local + 26);
    const uint64_t dataStart = e.localHeaderOffset + kLocalSize + nameLength + Get16(local + 28);
    const uint16_t flags = Get16(local + 6);
    const uint16_t method = Get16(local + 8);
    const uint32_t crc = Get32(local + 14);
    const uint32_t compressedSize = Get32(local + 18);
    const char* name = view(e.localHeaderOffset + kLocalSize, nameLength);
    if (!name || nameLength != e.name.size() || e.name.compare(0, nameLength, name, nameLength) != 0)
      return Fail("The local header of the entry " + e.name + " names another entry");
    const bool sizesInHeader = (flags & 8) == 0 && compressedSize != kMax32;
    if (method != e.method || (flags & 1) != (e.flags & 1) ||
        (sizesInHeader && (crc != e.crc || compressedSize != e.compressedSize)))
      return Fail("The local header of the entry " + e.name + " disagrees with the archive directory");
    if (dataStart > m_directoryOffset || e.compressedSize > m_directoryOffset - dataStart)
      return Fail("Damaged data in the entry " + e.name);
    e.dataOffset = dataStart;
    usedUpTo = dataStart + e.compressedSize;
    previous = &e;
  }
  return true;
}

bool ZipReader::ReadStored(const Entry& entry, const std::function<bool(const char*, size_t)>& write,
                           const std::function<bool(const char*, size_t)>* inflated) {
  return Stream(entry, &write, inflated);
}

bool ZipReader::Read(const Entry& entry, const std::function<bool(const char*, size_t)>& write) {
  return Stream(entry, nullptr, &write);
}

// One pass over the stored bytes: each piece goes to stored as it is read,
// and is inflated (or taken as it is, for a stored entry) for the checks and
// for data.
bool ZipReader::Stream(const Entry& entry, const std::function<bool(const char*, size_t)>* stored,
                       const std::function<bool(const char*, size_t)>* data) {
  m_error.clear();
  if (entry.flags & 1) return Fail("Encrypted entry: " + entry.name);
  if (entry.method != 0 && entry.method != Z_DEFLATED) return Fail("Unsupported compression method: " + entry.name);
  if (entry.method == 0 && entry.compressedSize != entry.size) return Fail("Damaged data in the entry " + entry.name);

  std::vector<char> input(kInputChunk);
  std::vector<char> output(kOutputChunk);
  uint64_t offset = entry.dataOffset;
  uint64_t inputLeft = entry.compressedSize;
  uint64_t produced = 0;
  uLong crc = crc32(0L, Z_NULL, 0);
  auto readInput = [&](size_t n) {
    if (!ReadAt(offset, input.data(), n)) return Fail("Damaged data in the entry " + entry.name);
    offset += n;
    inputLeft -= n;
    if (stored && !(*stored)(input.data(), n)) return Fail("Cannot write the entry " + entry.name);
    return true;
  };
  auto deliver = [&](const char* bytes, size_t n) {
    // A job asked to stop (an open the user cancelled) ends here, between
    // two pieces, rather than inflating the rest.
    if (platform::JobStopped()) return false;
    platform::JobAdvance(n);
    produced += n;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes), static_cast<uInt>(n));
    return !data || (*data)(bytes, n);
  };

  if (entry.method == 0) {
    while (inputLeft > 0) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(inputLeft, input.size()));
      if (!readInput(n)) return false;
      if (!deliver(input.data(), n)) return Fail("Cannot write the entry " + entry.name);
    }
  } else {
    z_stream zs;
    std::memset(&zs, 0, sizeof(zs));
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return Fail("Cannot inflate the entry " + entry.name);
    struct Ender {
      z_stream* zs;
      ~Ender() { inflateEnd(zs); }
    } ender{&zs};
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
      if (zs.avail_in == 0) {
        if (inputLeft == 0) return Fail("Damaged data in the entry " + entry.name);
        const size_t n = static_cast<size_t>(std::min<uint64_t>(inputLeft, input.size()));
        if (!readInput(n)) return false;
        zs.next_in = reinterpret_cast<Bytef*>(input.data());
        zs.avail_in = static_cast<uInt>(n);
      }
      // Room for one byte past the declared size shows data that runs over.
      const uint64_t room = entry.size - produced + 1;
      zs.next_out = reinterpret_cast<Bytef*>(output.data());
      const size_t limit = static_cast<size_t>(std::min<uint64_t>(room, output.size()));
      zs.avail_out = static_cast<uInt>(limit);
      rc = inflate(&zs, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return Fail("Damaged data in the entry " + entry.name);
      const size_t n = limit - zs.avail_out;
      if (produced + n > entry.size) return Fail("The entry " + entry.name + " holds more data than its header says");
      if (n > 0 && !deliver(output.data(), n)) return Fail("Cannot write the entry " + entry.name);
      if (rc == Z_BUF_ERROR && n == 0 && zs.avail_in != 0) return Fail("Damaged data in the entry " + entry.name);
    }
    // What is copied as it is stored must be the stream and nothing after
    // it: other tools read the entry by its compressed size.
    if (stored && (zs.avail_in != 0 || inputLeft != 0))
      return Fail("The entry " + entry.name + " holds more data than its header says");
  }
  if (produced != entry.size) return Fail("Damaged data in the entry " + entry.name);
  if (crc != entry.crc) return Fail("Checksum error in the entry " + entry.name);
  return true;
}

std::string ZipReader::SafeEntryPath(const std::string& entryName) {
  if (entryName.empty() || entryName.find('\0') != std::string::npos) return std::string();
  std::string name = entryName;
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name[0] == '/') return std::string();
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) return std::string();
  const bool isFolder = name.back() == '/';
  std::string out;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::string();
    if (!out.empty()) out += '/';
    out += part;
  }
  if (out.empty()) return std::string();
  if (isFolder) out += '/';
  return out;
}
