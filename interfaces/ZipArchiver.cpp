#include "ZipArchiver.h"

#include "ZipRecords.h"

#include <zip.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/DeflateWorkers.h"
#include "platform/SafeFile.h"
#include "platform/ScratchFile.h"

namespace fs = boost::filesystem;

namespace {

// Deflate settings of every entry.
constexpr int kLevel = Z_DEFAULT_COMPRESSION;
constexpr int kMemLevel = 8;

// How far reading may run ahead of writing, in bytes read (each block also
// counts kBlockOverhead): a zip holds about twice this at most, input and
// output, however large the folder.
constexpr size_t kReadAhead = 16 * 1024 * 1024;
constexpr size_t kBlockOverhead = 512;

// Entries are marked as made on Unix (the high byte), so that Debian's unzip
// takes their names as UTF-8 rather than as a DOS code page, with the zip
// format version 2.0, or 4.5 where zip64 fields are used.
constexpr unsigned long kMadeByUnix = 3UL << 8;
// A plain file readable by everyone, for tools that apply Unix modes.
constexpr unsigned long kFileAttributes = 0100644UL << 16;

std::string TooLargeText(unsigned long long limit) {
  return "The archive holds more than " + std::to_string(limit >> 20) + " MB of data";
}

class FdCloser {
 public:
  explicit FdCloser(int fd) : m_fd(fd) {}
  ~FdCloser() {
    if (m_fd >= 0) ::close(m_fd);
  }
  int get() const { return m_fd; }
  void reset(int fd) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
  }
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

// A link by the Unix mode in the high bits of the attributes, whatever
// system the archive says it was made on: some tools mark links of any
// origin this way, and other unzips make them links.
bool IsLinkEntry(const ZipReader::Entry& e) { return ((e.externalAttributes >> 16) & 0170000U) == 0120000U; }

// True when no part of a relative path is longer than a file name may be.
bool PartsFitFileNames(const std::string& relative) {
  size_t partStart = 0;
  for (size_t i = 0; i <= relative.size(); ++i) {
    if (i < relative.size() && relative[i] != '/') continue;
    if (i - partStart > NAME_MAX) return false;
    partStart = i + 1;
  }
  return true;
}

bool IsAscii(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Starts an entry whose data is written already deflated (raw), with the
// header minizip gives an entry it deflates itself: the time of writing, the
// text mark where deflate took the data for text, bit 11 for a non-ASCII
// (UTF-8) name; marked as made on Unix, as a plain file. An entry carried
// from another archive (from) keeps its name's bytes, its bit 11 and the
// system it was made on, which together say how other tools read the name:
// a name of another code page marked as UTF-8 is one they cannot read.
bool OpenEntry(zipFile zf, const std::string& entryName, bool zip64, bool text, int method = Z_DEFLATED,
               const ZipReader::Entry* from = nullptr) {
  zip_fileinfo info;
  std::memset(&info, 0, sizeof(info));
  info.internal_fa = text ? 1 : 0;
  unsigned long madeBy = kMadeByUnix;
  unsigned long flags = IsAscii(entryName) ? 0 : 0x800;
  if (from) {
    madeBy = from->versionMadeBy & 0xff00U;
    flags = from->flags & 0x800U;
  }
  // Other systems keep their own attributes in the low bits; none is needed.
  info.external_fa = madeBy == kMadeByUnix ? kFileAttributes : 0;
  std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  info.tmz_date.tm_sec = local.tm_sec;
  info.tmz_date.tm_min = local.tm_min;
  info.tmz_date.tm_hour = local.tm_hour;
  info.tmz_date.tm_mday = local.tm_mday;
  info.tmz_date.tm_mon = local.tm_mon;
  info.tmz_date.tm_year = local.tm_year + 1900;
  return zipOpenNewFileInZip4_64(zf, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, kLevel, 1,
                                 -MAX_WBITS, kMemLevel, Z_DEFAULT_STRATEGY, nullptr, 0,
                                 madeBy | (zip64 ? 45 : 20), flags, zip64 ? 1 : 0) == ZIP_OK;
}

// minizip writes zip64 end records only for a directory that starts past
// 4 GiB; with more than 65,534 entries its end record says 65,535 and other
// unzips fail. The end record (22 bytes, no comment) is then replaced by a
// zip64 end record, its locator and an end record that points to them.
bool AddZip64End(const std::string& path, size_t entries) {
  using namespace ziprecords;
  if (entries < 0xffff) return true;
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  FdCloser closer(fd);
  struct stat st;
  // The locator's place, then the end record.
  char end[kZip64LocatorSize + kEndSize];
  if (::fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(sizeof(end))) return false;
  const off_t endAt = st.st_size - static_cast<off_t>(kEndSize);
  if (::pread(fd, end, sizeof(end), endAt - static_cast<off_t>(kZip64LocatorSize)) != static_cast<ssize_t>(sizeof(end)))
    return false;
  const char* record = end + kZip64LocatorSize;
  if (Get32(record) != kEndSignature) return false;
  if (Get32(end) == kZip64LocatorSignature) return true;  // minizip wrote them already
  const uint64_t directorySize = Get32(record + 12);
  const uint64_t directoryOffset = Get32(record + 16);
  std::string out;
  Put32(&out, kZip64EndSignature);
  Put64(&out, 44);  // the record's size after this field
  Put16(&out, kMadeByUnix | 45);
  Put16(&out, 45);
  Put32(&out, 0);
  Put32(&out, 0);
  Put64(&out, entries);
  Put64(&out, entries);
  Put64(&out, directorySize);
  Put64(&out, directoryOffset);
  Put32(&out, kZip64LocatorSignature);
  Put32(&out, 0);
  Put64(&out, static_cast<uint64_t>(endAt));
  Put32(&out, 1);
  Put32(&out, kEndSignature);
  Put32(&out, 0);
  Put16(&out, 0xffff);
  Put16(&out, 0xffff);
  Put32(&out, directorySize);
  Put32(&out, directoryOffset);
  Put16(&out, 0);
  if (::pwrite(fd, out.data(), out.size(), endAt) != static_cast<ssize_t>(out.size())) return false;
  return ::close(closer.release()) == 0;
}

}  // namespace

bool ZipArchiver::NeedsZip64(unsigned long long fileSize, unsigned long long zip64Limit) {
  // Deflate's own bound for data that does not compress, plus the end of
  // each block the workers flush on their own.
  const unsigned long long s = fileSize;
  const unsigned long long bound = s + (s >> 12) + (s >> 14) + (s >> 25) + 32 * (s / kBlockSize + 1) + 64;
  return bound >= zip64Limit;
}

bool ZipArchiver::Fail(const std::string& text) {
  m_error = text;
  m_systemError = 0;
  return false;
}

bool ZipArchiver::FailWriting(const std::string& text) {
  const int err = errno;
  Fail(text);
  m_systemError = err;
  return false;
}

bool ZipArchiver::NamesTheFolderItself(const std::string& entryName) {
  if (entryName.empty() || entryName.back() != '/' || entryName[0] == '/') return false;
  return entryName.find_first_not_of("./") == std::string::npos && entryName.find("..") == std::string::npos;
}

// The shape of the tree the paths make (relative, "/" after a folder, empty
// for a skipped entry): every name given once, none both a file and a
// folder, depth and folders within the limits. The sets hold views of the
// paths, and a folder is added once however many entries lie below it, so
// the check costs memory in step with the directory's size, not with the
// depth times the entries.
bool ZipArchiver::CheckTreeShape(const std::vector<std::string>& paths) {
  std::unordered_set<std::string_view> names;    // every entry, folders without their "/"
  std::unordered_set<std::string_view> folders;  // folder entries and every folder above an entry
  std::vector<std::string_view> files;
  names.reserve(paths.size());
  const auto addFolder = [&](std::string_view folder) {
    // A folder already there has its parents there too.
    while (!folder.empty() && folders.insert(folder).second) {
      if (folders.size() > m_limits.maxFolders)
        return Fail("The archive makes more than " + std::to_string(m_limits.maxFolders) + " folders");
      const size_t slash = folder.rfind('/');
      if (slash == std::string_view::npos) break;
      folder = folder.substr(0, slash);
    }
    return true;
  };
  for (const std::string& relative : paths) {
    if (relative.empty()) continue;
    const bool isFolder = relative.back() == '/';
    const std::string_view path(relative.data(), relative.size() - (isFolder ? 1 : 0));
    if (static_cast<unsigned long long>(std::count(path.begin(), path.end(), '/')) > m_limits.maxDepth)
      return Fail("Entry more than " + std::to_string(m_limits.maxDepth) + " folders deep: " + relative);
    // Other tools show both entries of a name: taking either would hide the other.
    if (!names.insert(path).second) return Fail("Entry given twice: " + relative);
    if (isFolder) {
      if (!addFolder(path)) return false;
    } else {
      files.push_back(path);
      const size_t slash = path.rfind('/');
      if (slash != std::string_view::npos && !addFolder(path.substr(0, slash))) return false;
    }
  }
  for (const std::string_view& file : files)
    if (folders.count(file)) return Fail("Entry is both a file and a folder: " + std::string(file));
  return true;
}

// Checks the whole directory before anything is written, so a hostile
// archive fails without leaving a single file behind. paths gets each
// entry's relative path (empty for an entry that is skipped).
bool ZipArchiver::CheckEntries(const std::vector<ZipReader::Entry>& entries, const std::string& folder,
                               std::vector<std::string>* paths) {
  unsigned long long declared = 0;
  paths->clear();
  paths->reserve(entries.size());
  for (const ZipReader::Entry& e : entries) {
    if (NamesTheFolderItself(e.name) && !IsLinkEntry(e)) {
      paths->emplace_back();
      continue;
    }
    const std::string relative = SafeEntryPath(e.name);
    if (relative.empty()) return Fail("Refused entry name: " + e.name);
    if (IsLinkEntry(e)) return Fail("Refused link entry: " + e.name);
    if (e.flags & 1) return Fail("Encrypted entry: " + e.name);
    if (e.method != 0 && e.method != Z_DEFLATED) return Fail("Unsupported compression method in the entry " + e.name);
    if (folder.size() + 1 + relative.size() >= PATH_MAX) return Fail("Entry name too long: " + e.name);
    if (!PartsFitFileNames(relative)) return Fail("Entry name too long: " + e.name);
    const std::string& leaveOut = m_limits.leaveOutFolder;
    if (relative.back() != '/' && e.size > m_limits.leaveOutBytes && !leaveOut.empty() &&
        relative.size() > leaveOut.size() && relative.compare(0, leaveOut.size(), leaveOut) == 0 &&
        relative[leaveOut.size()] == '/') {
      m_leftOut.push_back(e.name);
      paths->emplace_back();
      continue;
    }
    if (relative.back() != '/' && e.size > m_limits.maxFileBytes) {
      m_fileTooLarge = true;
      return Fail("The entry " + e.name + " holds more than " + std::to_string(m_limits.maxFileBytes >> 20) +
                  " MB, more than may be opened");
    }
    if (e.size > m_limits.maxUnpackedBytes - declared) return Fail(TooLargeText(m_limits.maxUnpackedBytes));
    declared += e.size;
    paths->push_back(relative);
  }
  return CheckTreeShape(*paths);
}

namespace {
// True when the relative path lies below folder ("images/a.png" below
// "images"), or folder is empty.
bool IsBelow(const std::string& path, const std::string& folder) {
  return folder.empty() ||
         (path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}
}  // namespace

bool ZipArchiver::Unzip(const std::string& archivePath, const std::string& folder) {
  m_error.clear();
  m_written = 0;
  m_fileTooLarge = false;
  m_leftOut.clear();
  m_refused.clear();
  m_archiveBytes = 0;
  if (archivePath.empty() || folder.empty()) return Fail("Empty archive or folder path");
  ZipReader reader;
  if (!reader.Open(archivePath, m_limits.maxEntries)) return Fail(reader.LastError());
  std::vector<std::string> paths;
  if (!CheckEntries(reader.Entries(), folder, &paths)) return false;

  boost::system::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) return Fail("Cannot create the folder " + folder);
  }
  m_archiveBytes = reader.FileSize();
  m_picturesLeft = m_limits.picturesMostBytes ? m_limits.picturesMostBytes(m_archiveBytes) : ULLONG_MAX;
  for (size_t i = 0; i < paths.size(); ++i)
    if (!paths[i].empty() && paths[i] != m_limits.keepInArchive && IsBelow(paths[i], m_limits.writeOnlyBelow) &&
        (m_limits.writeOnly.empty() || m_limits.writeOnly.count(paths[i])) &&
        !ExtractEntry(reader, reader.Entries()[i], paths[i], folder))
      return false;
  return true;
}

bool ZipArchiver::ExtractEntry(ZipReader& reader, const ZipReader::Entry& entry, const std::string& relative,
                               const std::string& folder) {
  const std::string target = folder + "/" + relative;
  boost::system::error_code ec;

  if (relative.back() == '/') {
    if (!NoLinkBelow(folder, relative.substr(0, relative.size() - 1))) return Fail("Link in the way of " + relative);
    fs::create_directories(target, ec);  // a failure shows up with the files inside
    return true;
  }

  const size_t slash = relative.rfind('/');
  if (slash != std::string::npos) {
    if (!NoLinkBelow(folder, relative.substr(0, slash))) return Fail("Link in the way of " + relative);
    fs::create_directories(folder + "/" + relative.substr(0, slash), ec);
  }
  // A picture is judged on its first bytes before a byte of it is written,
  // and on its declared size against what the pictures folder may still
  // write; what it refuses is named, not failed.
  const bool picture = !m_limits.picturesFolder.empty() && IsBelow(relative, m_limits.picturesFolder) &&
                       (m_limits.judgePicture || m_limits.picturesMostBytes);
  std::string head;  // a picture's bytes read before it is judged
  size_t nextLook = kFirstLook;
  std::string refusal;
  bool pastBound = false;
  const auto judge = [&](bool whole) {
    std::string why;
    const Verdict verdict =
        m_limits.judgePicture ? m_limits.judgePicture(head.data(), head.size(), whole, entry.size, &why) : Verdict::Take;
    if (verdict == Verdict::Take) {
      // The data never exceeds the declared size: it is counted whole here.
      if (entry.size > m_picturesLeft) {
        refusal = why.empty() ? "It is past what an archive of this size may write." : why;
        pastBound = true;
        return Verdict::Refuse;
      }
      m_picturesLeft -= entry.size;
      return Verdict::Take;
    }
    if (verdict == Verdict::ReadOn && !whole) {
      nextLook *= 2;
      return Verdict::ReadOn;
    }
    // A judge that reads on past the end refuses.
    refusal = why.empty() ? "It is not a picture." : why;
    return Verdict::Refuse;
  };
  bool judged = !picture;

  // Extraction folders are scratch: an existing file is replaced, not
  // written into, so a link planted at the target is never written through.
  // Files the user keeps are written under a temporary name and renamed
  // over the target once whole (SafeFile.h). Either file is made once a
  // picture is taken, with what was read of it.
  std::string tempPath;  // the user's file's temporary name, while it is written
  const auto make = [&](std::string* error) {
    if (!m_limits.userFiles) return platform::CreateScratchFile(target, error);
    const int made = ::open(tempPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (made < 0 && error) *error = "Cannot write " + target + ": " + std::strerror(errno);
    return made;
  };
  FdCloser closer(-1);
  std::string writeError;
  const auto write = [&](const char* data, size_t size) {
    // The headers were checked against the limit; this counts what really
    // comes out, in case they lie.
    if (size > m_limits.maxUnpackedBytes - m_written) {
      writeError = TooLargeText(m_limits.maxUnpackedBytes);
      return false;
    }
    m_written += size;
    if (!platform::WriteAll(closer.get(), data, size)) {
      writeError = "Cannot write " + target + ": " + std::strerror(errno);
      return false;
    }
    return true;
  };
  const auto take = [&]() {
    judged = true;
    const int made = make(&writeError);
    if (made < 0) return false;
    closer.reset(made);
    std::string first;
    first.swap(head);
    return write(first.data(), first.size());
  };
  const auto extract = [&]() {
    if (judged) {
      judged = false;
      if (!take()) return false;
    }
    bool read = reader.Read(entry, [&](const char* data, size_t size) {
      if (judged) return write(data, size);
      head.append(data, size);
      if (head.size() < nextLook && head.size() < entry.size) return true;
      switch (judge(head.size() >= entry.size)) {
        case Verdict::ReadOn:
          return true;
        case Verdict::Take:
          return take();
        default:
          return false;
      }
    });
    // A picture shorter than the first look is judged whole.
    if (read && !judged) read = judge(true) == Verdict::Take && take();
    bool ok = read && ::close(closer.release()) == 0;
    if (read && !ok) writeError = "Cannot write " + target + ": " + std::strerror(errno);
    return ok;
  };
  bool ok = false;
  if (m_limits.userFiles) {
    std::string why;
    ok = platform::SafeReplaceFile(
        target,
        [&](const std::string& temp, std::string* error) {
          tempPath = temp;
          const bool done = extract();
          if (!done && error) *error = writeError;
          return done;
        },
        &why, platform::kKeepOrDefaultMode, platform::LinkAtTarget::Replace,
        m_limits.syncUserFiles ? platform::SafeFlush::Synced : platform::SafeFlush::Unsynced);
    if (!ok && writeError.empty() && refusal.empty()) writeError = why;
  } else {
    ok = extract();
    // A damaged, oversized or refused entry leaves nothing of itself behind.
    if (!ok && judged) platform::RemoveScratchFile(target);
  }
  if (!ok) {
    if (!refusal.empty() && writeError.empty()) {
      m_refused.push_back({entry.name, refusal, pastBound});
      return true;
    }
    return Fail(writeError.empty() ? reader.LastError() : writeError);
  }
  return true;
}

bool ZipArchiver::Zip(const std::string& archivePath, const std::string& folder, const std::vector<Carried>& carried) {
  m_error.clear();
  m_systemError = 0;
  m_notCarried.clear();
  m_carriedRefused.clear();
  if (archivePath.empty() || folder.empty()) return Fail("Empty archive or folder path");
  boost::system::error_code ec;
  if (!fs::is_directory(folder, ec)) return Fail("Not a folder: " + folder);
  return Write(archivePath, folder, carried, false);
}

bool ZipArchiver::Carry(const std::string& archivePath, const std::vector<Carried>& carried) {
  m_error.clear();
  m_systemError = 0;
  m_notCarried.clear();
  m_carriedRefused.clear();
  if (archivePath.empty()) return Fail("Empty archive path");
  return Write(archivePath, std::string(), carried, true);
}

bool ZipArchiver::Write(const std::string& archivePath, const std::string& folder, const std::vector<Carried>& carried,
                        bool leaveOutDamaged) {
  // Built under a temporary name beside the target and renamed over it only
  // when complete. The working folder is scratch: no flush there.
  const bool scratch = platform::IsScratchPath(archivePath);
  std::string error;
  const bool written = platform::SafeReplaceFile(
      archivePath,
      [this, &folder, &carried, leaveOutDamaged](const std::string& tempPath, std::string* why) {
        std::vector<Carried> left = carried;
        // A carried entry found damaged only at its end is in the archive
        // already: the archive is written once more without it. The second
        // time every entry has been read whole once.
        for (int pass = 0; pass < 2; ++pass) {
          zipFile zf = zipOpen64(tempPath.c_str(), APPEND_STATUS_CREATE);
          if (!zf) {
            *why = "Cannot create the archive";
            return false;
          }
          std::vector<FileToAdd> files;
          CarryOutcome carry;
          m_carriedRefused.clear();
          const bool added = (folder.empty() || (ListFolder(folder, std::string(), &files) &&
                                                 CheckZippedShape(files) && AddFiles(zf, files))) &&
                             AddCarried(zf, left, files, &carry);
          errno = 0;
          const bool closed =
              zipClose(zf, nullptr) == ZIP_OK && (!added || AddZip64End(tempPath, files.size() + carry.added));
          // A write the system refused (a full disk) tells its errno; a
          // refusal of the archiver's own has none.
          if (added && !closed) *why = "Cannot finish the archive";
          if (!added) {
            *why = m_error;
            errno = m_systemError;
          }
          if (!added || !closed) return false;
          m_notCarried.insert(m_notCarried.end(), carry.failed.begin(), carry.failed.end());
          if (carry.failed.empty()) return true;
          if (!leaveOutDamaged) {
            *why = "Entries to carry are missing or damaged in their archive";
            errno = 0;
            return false;
          }
          if (!carry.damagedWritten) return true;
          const std::set<std::string> failed(carry.failed.begin(), carry.failed.end());
          left.erase(std::remove_if(left.begin(), left.end(), [&](const Carried& c) { return failed.count(c.path); }),
                     left.end());
        }
        *why = "An entry to carry changed while it was read";
        errno = 0;
        return false;
      },
      &error, platform::kKeepOrDefaultMode, scratch ? platform::LinkAtTarget::Replace : platform::LinkAtTarget::Follow,
      scratch ? platform::SafeFlush::Unsynced : platform::SafeFlush::Synced);
  return written || FailWriting(error);
}

// What could not be unzipped again is not zipped.
bool ZipArchiver::CheckZippedShape(const std::vector<FileToAdd>& files) {
  if (files.size() > m_limits.maxEntries)
    return Fail("The folder holds more than " + std::to_string(m_limits.maxEntries) +
                " files, more than an archive may unpack to");
  std::vector<std::string> names;
  names.reserve(files.size());
  for (const FileToAdd& f : files) names.push_back(f.entryName);
  return CheckTreeShape(names);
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
    errno = 0;
    if (!b.output.empty() && zipWriteInFileInZip(zf, b.output.data(), static_cast<unsigned>(b.output.size())) != ZIP_OK)
      return FailWriting("Cannot write the entry " + entryName);
    if (b.last) {
      openFile = files.size();
      if (zipCloseFileInZipRaw64(zf, size, crc) != ZIP_OK) return FailWriting("Cannot finish the entry " + entryName);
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

  unsigned long long total = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& path = files[i].path;
    if (files[i].entryName.size() > 0xffff) return Fail("Name too long for an archive: " + path);
    FdCloser in(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (in.get() < 0) return Fail("Cannot read " + path + ": " + std::strerror(errno));
    struct stat st;
    if (::fstat(in.get(), &st) != 0) return Fail("Cannot read " + path);
    const unsigned long long fileSize = static_cast<unsigned long long>(st.st_size);
    // What could not be unzipped again is not zipped.
    if (fileSize > m_limits.maxUnpackedBytes - total)
      return Fail("The folder holds more than " + std::to_string(m_limits.maxUnpackedBytes >> 20) +
                  " MB, more than an archive may unpack to");
    total += fileSize;
    zip64[i] = NeedsZip64(fileSize, m_limits.zip64Limit) ? 1 : 0;
    // A full block is held back until the next read tells whether it ends
    // the file, so a file of whole blocks needs no empty block at its end.
    std::shared_ptr<Block> held;
    unsigned long long consumed = 0;
    for (;;) {
      // Read straight into the block's own input, no larger than what the
      // file has left (and one byte to see its end): a small file does not
      // pay for a whole block.
      const unsigned long long left = fileSize > consumed ? fileSize - consumed : 0;
      const size_t want = static_cast<size_t>(std::min<unsigned long long>(kBlockSize, left + 1));
      auto block = std::make_shared<Block>();
      block->input.resize(want);
      const long n = platform::ReadFull(in.get(), &block->input[0], want);
      if (n < 0) return Fail("Cannot read " + path + ": " + std::strerror(errno));
      if (held && n == 0) {
        held->last = true;
        if (!dispatch(i, held)) return false;
        break;
      }
      consumed += static_cast<unsigned long long>(n);
      block->input.resize(static_cast<size_t>(n));
      // A file's short last block gives back the room it did not use: the
      // read-ahead limit counts bytes read.
      if (static_cast<size_t>(n) < want) block->input.shrink_to_fit();
      if (held) {
        const size_t keep = std::min(held->input.size(), platform::DeflateWorkers::kDictionarySize);
        block->dictionary.assign(held->input, held->input.size() - keep, keep);
        if (!dispatch(i, held)) return false;
      }
      if (static_cast<size_t>(n) < want) {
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

// The source archive is read once and indexed by path, so a save costs the
// same for each carried entry however many its archive holds.
bool ZipArchiver::AddCarried(void* archive, const std::vector<Carried>& carried, const std::vector<FileToAdd>& files,
                             CarryOutcome* outcome) {
  zipFile zf = static_cast<zipFile>(archive);
  std::unordered_set<std::string> written;
  for (const FileToAdd& f : files) written.insert(f.entryName);
  struct Source {
    ZipReader reader;
    std::unordered_map<std::string, const ZipReader::Entry*> byPath;
  };
  // An archive that cannot be read holds nothing to carry.
  std::map<std::string, std::unique_ptr<Source>> sources;
  for (const Carried& c : carried) {
    if (written.count(c.path)) continue;
    std::unique_ptr<Source>& source = sources[c.archive];
    if (!source) {
      source.reset(new Source);
      if (source->reader.Open(c.archive, m_limits.maxEntries)) {
        for (const ZipReader::Entry& e : source->reader.Entries()) {
          const std::string path = SafeEntryPath(e.name);
          if (!path.empty()) source->byPath.emplace(path, &e);
        }
      }
    }
    const auto found = source->byPath.find(c.path);
    const ZipReader::Entry* e = found == source->byPath.end() ? nullptr : found->second;
    // Its name as Unzip checks names: the carried one is the path it gives,
    // so it must be a file's, each part within a file name's length.
    const bool nameFits =
        !c.path.empty() && c.path.back() != '/' && c.path.size() <= 0xffff && PartsFitFileNames(c.path);
    if (!e || !nameFits || IsLinkEntry(*e) || (e->flags & 1) || (e->method != 0 && e->method != Z_DEFLATED)) {
      outcome->failed.push_back(c.path);
      continue;
    }
    const bool zip64 = e->size >= m_limits.zip64Limit || e->compressedSize >= m_limits.zip64Limit;
    // The entry is opened with its first bytes, so that one whose place in
    // its archive is damaged is left out before anything of it is written.
    bool opened = false;
    const auto open = [&] { return opened || (opened = OpenEntry(zf, c.path, zip64, false, e->method, e)); };
    bool writeFailed = false;
    int writeError = 0;
    CarriedData check;
    if (c.check && m_limits.checkCarried) check = m_limits.checkCarried(c.path);
    const std::function<bool(const char*, size_t)> inflated = [&check](const char* data, size_t size) {
      check.add(data, size);
      return true;
    };
    const bool copied = source->reader.ReadStored(
        *e,
        [&](const char* data, size_t size) {
          errno = 0;
          writeFailed = !open() || zipWriteInFileInZip(zf, data, static_cast<unsigned>(size)) != ZIP_OK;
          writeError = errno;
          return !writeFailed;
        },
        check.add ? &inflated : nullptr);
    std::string why;
    if (copied && check.passes && !check.passes(&why)) m_carriedRefused.push_back({c.path, why, false});
    if (writeFailed) {
      errno = writeError;
      return FailWriting("Cannot carry the entry " + c.path);
    }
    // An empty entry has no bytes to open it with.
    if (copied && !open()) return Fail("Cannot carry the entry " + c.path);
    if (opened) {
      errno = 0;
      if (zipCloseFileInZipRaw64(zf, e->size, e->crc) != ZIP_OK) return FailWriting("Cannot finish the entry " + c.path);
      ++outcome->added;
    }
    if (!copied) {
      outcome->failed.push_back(c.path);
      if (opened) outcome->damagedWritten = true;
      continue;
    }
    written.insert(c.path);
  }
  return true;
}
