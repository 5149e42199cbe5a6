// Reads a zip archive's central directory and streams the data of its
// entries, zip64 included: sizes and offsets of 4 GiB and more, and more
// than 65,535 entries.
//
// Debian's minizip reads the zip64 fields only where "unsigned long" is 32
// bits wide, so on 64-bit Linux it takes 0xFFFFFFFF for an entry's real size
// and offset; the directory is therefore read here, and the data inflated
// with zlib. Every entry's data is checked against its declared size and CRC
// and never yields more bytes than declared.
//
// Archives of other tools are read as Info-ZIP's unzip and Python's zipfile
// read them: the directory by its size (a count of 65,536 entries or more
// wraps, or stays at 0xFFFF without a zip64 record), the end record also
// with bytes after it, and the offsets moved by a prefix that was put in
// front of the archive without adjusting them.
//
// Threads: one object per archive, used on one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ZipReader {
 public:
  struct Entry {
    std::string name;
    uint16_t versionMadeBy = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint32_t externalAttributes = 0;
    uint64_t compressedSize = 0;
    uint64_t size = 0;
    uint64_t localHeaderOffset = 0;
    uint64_t dataOffset = 0;  // where the stored data starts, from the local header
  };

  // The most entries an archive the program opens may hold: the unzip's
  // limit on an archive (ZipArchiver), and the limit on the files an open
  // writes in all, so that pictures an older project holds inline count
  // like the entries they stand for.
  static constexpr uint64_t kMaxEntries = 100000;

  ZipReader() = default;
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;
  ~ZipReader();

  // Opens the archive and reads its whole directory. False, with LastError(),
  // when the file cannot be read, is no (whole) zip archive, holds more
  // than maxEntries entries (refused before they are all read), or when
  // entries' data overlap or a local header disagrees with the directory.
  bool Open(const std::string& path, uint64_t maxEntries = UINT64_MAX);

  const std::vector<Entry>& Entries() const { return m_entries; }
  // The size of the archive's file as it was opened.
  uint64_t FileSize() const { return m_fileSize; }

  // Hands the entry's uncompressed data to write piece by piece. False when
  // the data is damaged (inflate error, size or CRC not as declared, an
  // encrypted entry or another method than stored or deflate) or when write
  // answers false.
  bool Read(const Entry& entry, const std::function<bool(const char* data, size_t size)>& write);

  // Hands the entry's data to write as it is stored (compressed), for an
  // entry carried into another archive as it came, and checks it as Read
  // does while it passes: false when it is damaged or write answers false.
  // A check that fails at the end (CRC, size, data past the stream) fails
  // after write has had the pieces. inflated, when given, gets the
  // entry's uncompressed data as it passes too (a check of its bytes).
  bool ReadStored(const Entry& entry, const std::function<bool(const char* data, size_t size)>& write,
                  const std::function<bool(const char* data, size_t size)>* inflated = nullptr);

  const std::string& LastError() const { return m_error; }

  // The entry name turned into a relative path with "/" separators, or an
  // empty text when the name is refused (it would leave the folder, holds a
  // NUL, or names nothing). A trailing "/" (a folder entry) is kept.
  static std::string SafeEntryPath(const std::string& entryName);

 private:
  bool ReadAt(uint64_t offset, char* data, size_t size);
  // Read and ReadStored: the stored bytes to stored, the data to data
  // (either may be null), checked as Read says.
  bool Stream(const Entry& entry, const std::function<bool(const char*, size_t)>* stored,
              const std::function<bool(const char*, size_t)>* data);
  bool CheckLocalHeaders();
  bool Fail(const std::string& text);

  int m_fd = -1;
  uint64_t m_fileSize = 0;
  uint64_t m_directoryOffset = 0;  // entry data ends before this
  std::vector<Entry> m_entries;
  std::string m_error;
};
