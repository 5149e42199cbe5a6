#include "ZipArchiver.h"

#include <unzip.h>
#include <zip.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/DeflateWorkers.h"
#include "platform/SafeFile.h"
#include "platform/ScratchFile.h"

namespace fs = boost::filesystem;

namespace {

// Entry names are read into a buffer of this size; longer names are refused
// rather than extracted under a cut name.
constexpr unsigned kNameBufferSize = 512;

// Entries larger than this need zip64 headers.
constexpr unsigned long long kZip64Limit = 0xffffffffULL;

// Deflate settings of every entry.
constexpr int kLevel = Z_DEFAULT_COMPRESSION;
constexpr int kMemLevel = 8;

// How far reading may run ahead of writing, in bytes read (each block also
// counts kBlockOverhead): a zip holds about twice this at most, input and
// output, however large the folder.
constexpr size_t kReadAhead = 16 * 1024 * 1024;
constexpr size_t kBlockOverhead = 512;

class UnzipHandle {
 public:
  explicit UnzipHandle(unzFile f) : m_file(f) {}
  ~UnzipHandle() {
    if (m_file) unzClose(m_file);
  }
  unzFile get() const { return m_file; }

 private:
  unzFile m_file;
};

class FdCloser {
 public:
  explicit FdCloser(int fd) : m_fd(fd) {}
  ~FdCloser() {
    if (m_fd >= 0) ::close(m_fd);
  }
  int get() const { return m_fd; }
  int release() {
    int fd = m_fd;
    m_fd = -1;
    return fd;
  }

 private:
  int m_fd;
};

// True when no existing component of folder + "/" + relative (below folder)
// is a symbolic link, so a write there stays inside folder.
bool NoLinkBelow(const std::string& folder, const std::string& relative) {
  std::string path = folder;
  size_t start = 0;
  while (start < relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    path += "/" + relative.substr(start, end - start);
    boost::system::error_code ec;
    fs::file_status st = fs::symlink_status(path, ec);
    if (!ec && st.type() == fs::symlink_file) return false;
    start = end + 1;
  }
  return true;
}

bool IsSymlinkEntry(const unz_file_info64& info) {
  const unsigned long madeBy = info.version >> 8;
  const unsigned long mode = (info.external_fa >> 16) & 0170000UL;
  return madeBy == 3 && mode == 0120000UL;  // made on Unix, S_IFLNK
}

// An archive without entries is only its end record, which minizip will not
// open; it is still a valid (empty) archive.
bool IsEmptyArchive(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char record[23] = {};
  in.read(record, sizeof(record));
  if (in.gcount() != 22) return false;
  static const char kEmpty[22] = {'P', 'K', 5, 6};
  return std::memcmp(record, kEmpty, 4) == 0 && std::memcmp(record + 4, kEmpty + 4, 16) == 0;
}

bool IsAscii(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Starts an entry whose data is written already deflated (raw), with the
// header minizip gives an entry it deflates itself: the time of writing, no
// external attributes, the text mark where deflate took the data for text,
// bit 11 for a non-ASCII (UTF-8) name.
bool OpenEntry(zipFile zf, const std::string& entryName, bool zip64, bool text) {
  zip_fileinfo info;
  std::memset(&info, 0, sizeof(info));
  info.internal_fa = text ? 1 : 0;
  std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  info.tmz_date.tm_sec = local.tm_sec;
  info.tmz_date.tm_min = local.tm_min;
  info.tmz_date.tm_hour = local.tm_hour;
  info.tmz_date.tm_mday = local.tm_mday;
  info.tmz_date.tm_mon = local.tm_mon;
  info.tmz_date.tm_year = local.tm_year + 1900;
  const unsigned long flags = IsAscii(entryName) ? 0 : 0x800;
  return zipOpenNewFileInZip4_64(zf, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, kLevel, 1,
                                 -MAX_WBITS, kMemLevel, Z_DEFAULT_STRATEGY, nullptr, 0, 0, flags,
                                 zip64 ? 1 : 0) == ZIP_OK;
}

}  // namespace

bool ZipArchiver::Fail(const std::string& text) {
  m_error = text;
  return false;
}

std::string ZipArchiver::SafeEntryPath(const std::string& entryName) {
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

// Reads the whole central directory once before anything is written, so a
// hostile archive fails without leaving a single file behind.
bool ZipArchiver::CheckEntries(void* archive) {
  unzFile zf = static_cast<unzFile>(archive);
  int rc = unzGoToFirstFile(zf);
  while (rc == UNZ_OK) {
    unz_file_info64 info;
    char name[kNameBufferSize];
    if (unzGetCurrentFileInfo64(zf, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK)
      return Fail("Cannot read an entry of the archive");
    if (info.size_filename >= kNameBufferSize) return Fail("Entry name too long");
    const std::string entry(name, info.size_filename);
    if (SafeEntryPath(entry).empty()) return Fail("Refused entry name: " + entry);
    if (IsSymlinkEntry(info)) return Fail("Refused link entry: " + entry);
    rc = unzGoToNextFile(zf);
  }
  if (rc != UNZ_END_OF_LIST_OF_FILE) return Fail("Damaged archive directory");
  return true;
}

bool ZipArchiver::Unzip(const std::string& archivePath, const std::string& folder) {
  m_error.clear();
  if (archivePath.empty() || folder.empty()) return Fail("Empty archive or folder path");
  UnzipHandle archive(unzOpen64(archivePath.c_str()));
  boost::system::error_code ec;
  if (!archive.get() && IsEmptyArchive(archivePath)) {
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec) ? true : Fail("Cannot create the folder " + folder);
  }
  if (!archive.get()) return Fail("Cannot open the archive " + archivePath);
  unz_global_info64 global;
  if (unzGetGlobalInfo64(archive.get(), &global) != UNZ_OK) return Fail("Cannot read the archive directory");
  if (global.number_entry > 0 && !CheckEntries(archive.get())) return false;

  if (!fs::is_directory(folder, ec)) {
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) return Fail("Cannot create the folder " + folder);
  }
  if (global.number_entry == 0) return true;

  if (unzGoToFirstFile(archive.get()) != UNZ_OK) return Fail("Cannot read the first entry");
  for (;;) {
    if (!ExtractEntry(archive.get(), folder)) return false;
    int rc = unzGoToNextFile(archive.get());
    if (rc == UNZ_END_OF_LIST_OF_FILE) break;
    if (rc != UNZ_OK) return Fail("Cannot move to the next entry");
  }
  return true;
}

bool ZipArchiver::ExtractEntry(void* archive, const std::string& folder) {
  unzFile zf = static_cast<unzFile>(archive);
  unz_file_info64 info;
  char name[kNameBufferSize];
  if (unzGetCurrentFileInfo64(zf, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK)
    return Fail("Cannot read an entry of the archive");
  const std::string relative = SafeEntryPath(std::string(name, std::min<size_t>(info.size_filename, sizeof(name) - 1)));
  if (relative.empty()) return Fail("Refused entry name");
  const std::string target = folder + "/" + relative;
  boost::system::error_code ec;

  if (relative.back() == '/') {
    if (!NoLinkBelow(folder, relative.substr(0, relative.size() - 1))) return Fail("Link in the way of " + relative);
    fs::create_directories(target, ec);  // a failure shows up with the files inside
    return true;
  }

  if (unzOpenCurrentFile(zf) != UNZ_OK) return Fail("Cannot open the entry " + relative);
  const size_t slash = relative.rfind('/');
  if (slash != std::string::npos) {
    if (!NoLinkBelow(folder, relative.substr(0, slash))) {
      unzCloseCurrentFile(zf);
      return Fail("Link in the way of " + relative);
    }
    fs::create_directories(folder + "/" + relative.substr(0, slash), ec);
  }
  // Extraction folders are scratch: an existing file is replaced, not
  // written into, so a link planted at the target is never written through.
  std::string why;
  const int fd = platform::CreateScratchFile(target, &why);
  if (fd < 0) {
    unzCloseCurrentFile(zf);
    return Fail(why);
  }
  FdCloser closer(fd);
  std::vector<char> buffer(kChunkSize);
  for (;;) {
    int n = unzReadCurrentFile(zf, buffer.data(), kChunkSize);
    if (n == 0) break;
    if (n < 0) {
      unzCloseCurrentFile(zf);
      return Fail("Damaged data in the entry " + relative);
    }
    if (!platform::WriteAll(fd, buffer.data(), static_cast<size_t>(n))) {
      unzCloseCurrentFile(zf);
      return Fail("Cannot write " + target + ": " + std::strerror(errno));
    }
  }
  // Closing the entry checks its CRC.
  if (unzCloseCurrentFile(zf) != UNZ_OK) return Fail("Checksum error in the entry " + relative);
  if (::close(closer.release()) != 0) return Fail("Cannot write " + target + ": " + std::strerror(errno));
  return true;
}

bool ZipArchiver::Zip(const std::string& archivePath, const std::string& folder) {
  m_error.clear();
  if (archivePath.empty() || folder.empty()) return Fail("Empty archive or folder path");
  boost::system::error_code ec;
  if (!fs::is_directory(folder, ec)) return Fail("Not a folder: " + folder);

  // Built under a temporary name beside the target and renamed over it only
  // when complete.
  std::string error;
  const bool written = platform::SafeReplaceFile(
      archivePath,
      [this, &folder](const std::string& tempPath, std::string* why) {
        zipFile zf = zipOpen64(tempPath.c_str(), APPEND_STATUS_CREATE);
        if (!zf) {
          *why = "Cannot create the archive";
          return false;
        }
        std::vector<FileToAdd> files;
        const bool added = ListFolder(folder, std::string(), &files) && AddFiles(zf, files);
        const bool closed = zipClose(zf, nullptr) == ZIP_OK;
        if (added && !closed) *why = "Cannot finish the archive";
        if (!added) *why = m_error;
        return added && closed;
      },
      &error);
  if (!written) return Fail(error);
  return true;
}

bool ZipArchiver::ListFolder(const std::string& folder, const std::string& prefix, std::vector<FileToAdd>* files) {
  boost::system::error_code ec;
  std::vector<std::string> names;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  if (ec) return Fail("Cannot list the folder " + folder);
  // A fixed order makes the same folder give the same archive.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    const std::string entryName = prefix.empty() ? name : prefix + "/" + name;
    fs::file_status st = fs::symlink_status(path, ec);
    if (ec) return Fail("Cannot read " + path);
    // Links are neither followed nor stored: a folder link could loop, and
    // a file link could pull in a file from elsewhere.
    if (st.type() == fs::symlink_file) continue;
    if (st.type() == fs::directory_file) {
      if (!ListFolder(path, entryName, files)) return false;
    } else if (st.type() == fs::regular_file) {
      files->push_back({path, entryName});
    }
  }
  return true;
}

// Files are read block by block on this thread and the blocks deflated on
// the workers; each entry is written, in order, as its blocks come back, as
// raw (already deflated) data with its size and CRC given at the close.
bool ZipArchiver::AddFiles(void* archive, const std::vector<FileToAdd>& files) {
  using Block = platform::DeflateWorkers::Block;
  struct Queued {
    size_t file;
    std::shared_ptr<Block> block;
  };
  zipFile zf = static_cast<zipFile>(archive);
  platform::DeflateWorkers workers(kLevel, kMemLevel, Z_DEFAULT_STRATEGY);
  std::deque<Queued> queue;  // in archive order
  std::vector<char> zip64(files.size(), 0);
  size_t readAhead = 0;
  size_t openFile = files.size();  // the entry being written, if any
  uLong crc = 0;
  unsigned long long size = 0;

  auto writeFront = [&]() -> bool {
    const Queued q = std::move(queue.front());
    queue.pop_front();
    const std::string& entryName = files[q.file].entryName;
    workers.Wait(*q.block);
    const Block& b = *q.block;
    if (openFile != q.file) {
      if (!OpenEntry(zf, entryName, zip64[q.file] != 0, b.text)) return Fail("Cannot add the entry " + entryName);
      openFile = q.file;
      crc = crc32(0L, Z_NULL, 0);
      size = 0;
    }
    readAhead -= b.input.size() + kBlockOverhead;
    if (!b.ok) return Fail("Cannot write the entry " + entryName);
    crc = crc32_combine(crc, b.crc, static_cast<z_off_t>(b.input.size()));
    size += b.input.size();
    if (!b.output.empty() && zipWriteInFileInZip(zf, b.output.data(), static_cast<unsigned>(b.output.size())) != ZIP_OK)
      return Fail("Cannot write the entry " + entryName);
    if (b.last) {
      openFile = files.size();
      if (zipCloseFileInZipRaw64(zf, size, crc) != ZIP_OK) return Fail("Cannot finish the entry " + entryName);
    }
    return true;
  };
  // Hands a block to the workers and writes what is done, and more while
  // reading has run too far ahead.
  auto dispatch = [&](size_t file, const std::shared_ptr<Block>& block) -> bool {
    readAhead += block->input.size() + kBlockOverhead;
    workers.Add(block);
    queue.push_back({file, block});
    while (!queue.empty() && (readAhead > kReadAhead || workers.IsDone(*queue.front().block)))
      if (!writeFront()) return false;
    return true;
  };

  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& path = files[i].path;
    FdCloser in(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (in.get() < 0) return Fail("Cannot read " + path + ": " + std::strerror(errno));
    struct stat st;
    if (::fstat(in.get(), &st) != 0) return Fail("Cannot read " + path);
    zip64[i] = static_cast<unsigned long long>(st.st_size) >= kZip64Limit ? 1 : 0;
    // A full block is held back until the next read tells whether it ends
    // the file, so a file of whole blocks needs no empty block at its end.
    std::shared_ptr<Block> held;
    for (;;) {
      // Read straight into the block's own input.
      auto block = std::make_shared<Block>();
      block->input.resize(kBlockSize);
      const long n = platform::ReadFull(in.get(), &block->input[0], kBlockSize);
      if (n < 0) return Fail("Cannot read " + path + ": " + std::strerror(errno));
      if (held && n == 0) {
        held->last = true;
        if (!dispatch(i, held)) return false;
        break;
      }
      block->input.resize(static_cast<size_t>(n));
      // A file's short last block gives back the room it did not use: the
      // read-ahead limit counts bytes read.
      if (static_cast<size_t>(n) < kBlockSize) block->input.shrink_to_fit();
      if (held) {
        const size_t keep = std::min(held->input.size(), platform::DeflateWorkers::kDictionarySize);
        block->dictionary.assign(held->input, held->input.size() - keep, keep);
        if (!dispatch(i, held)) return false;
      }
      if (static_cast<size_t>(n) < kBlockSize) {
        block->last = true;
        if (!dispatch(i, block)) return false;
        break;
      }
      held = std::move(block);
    }
  }
  while (!queue.empty())
    if (!writeFront()) return false;
  return true;
}
