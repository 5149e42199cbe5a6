#include "SafeFile.h"

#include "ErrorText.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// The process umask, read without changing it (umask() would race other threads).
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "Umask:") == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// A file name has at most this many bytes (ext4, btrfs, xfs, tmpfs).
constexpr size_t kMaxNameBytes = NAME_MAX;
constexpr size_t kTemporaryExtraBytes = 8;  // the leading "." and ".XXXXXX"

// The part of name the temporary name keeps: all of it, or as much as fits
// with the 8 added bytes in a file name, so that every name that can be the
// final name can be written (never cut inside a UTF-8 character).
std::string TemporaryStem(const std::string& name) {
  if (name.size() + kTemporaryExtraBytes <= kMaxNameBytes) return name;
  size_t keep = kMaxNameBytes - kTemporaryExtraBytes;
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xc0) == 0x80) --keep;
  return name.substr(0, keep);
}

// The temporary stem of a write's temporary name ".<stem>.XXXXXX", where
// XXXXXX are the six letters and digits that mkostemp puts in; empty for
// any other name.
std::string TemporaryStemOf(const std::string& entry) {
  if (entry.size() < 9 || entry[0] != '.' || entry[entry.size() - 7] != '.') return std::string();
  for (size_t i = entry.size() - 6; i < entry.size(); ++i) {
    const char c = entry[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return std::string();
  }
  return entry.substr(1, entry.size() - 8);
}

// A write that was killed before its rename leaves its temporary file (as
// big as the file itself); the next successful write of the same file
// removes such leftovers. One reading of the folder serves every name
// written into it. Only regular files of that exact pattern go.
void RemoveStaleTemporaries(const std::string& folder, const std::set<std::string>& stems) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> stale;
  while (dirent* entry = ::readdir(dir)) {
    const std::string stem = TemporaryStemOf(entry->d_name);
    if (!stem.empty() && stems.count(stem)) stale.push_back(folder + "/" + entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& path : stale) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
  }
}

thread_local StaleTemporarySweep* tSweep = nullptr;

}  // namespace

StaleTemporarySweep::StaleTemporarySweep() {
  if (tSweep) return;
  tSweep = this;
  m_outermost = true;
}

StaleTemporarySweep::~StaleTemporarySweep() {
  if (!m_outermost) return;
  tSweep = nullptr;
  for (const auto& written : m_written) RemoveStaleTemporaries(written.first, written.second);
}

bool StaleTemporarySweep::Note(const std::string& folder, const std::string& name) {
  if (!tSweep) return false;
  tSweep->m_written[folder].insert(TemporaryStem(name));
  return true;
}

bool IsReadOnlyFile(const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EROFS);
}

bool SafeReplaceFile(const std::string& path, const SafeFileWriter& writer, std::string* error, int mode,
                     LinkAtTarget links, SafeFlush flush) {
  // Every failure leaves its reason in error and the system's in errno.
  const auto refuse = [error](const std::string& text, int err) {
    SetError(error, text);
    errno = err;
    return false;
  };
  if (path.empty() || path.back() == '/') return refuse("Refusing to write \"" + path + "\": no file name", 0);
  std::string target = path;
  struct stat st;
  const bool isLink = lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  // A link that is replaced is no file of its own: what it leads to is
  // neither looked at nor written.
  const bool replacesLink = isLink && links == LinkAtTarget::Replace;
  if (isLink && !replacesLink) {
    char resolved[PATH_MAX];
    if (!realpath(target.c_str(), resolved)) {
      const int err = errno;
      return refuse(ErrnoText("Cannot follow the link", target, err), err);
    }
    target = resolved;
  }
  const std::string::size_type slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (folder == "/") return refuse("Refusing to write \"" + path + "\" in the file-system root", 0);
  if (!replacesLink && IsReadOnlyFile(target))
    return refuse("Refusing to replace \"" + path + "\": the file is read-only", EACCES);

  mode_t finalMode;
  if (mode >= 0) {
    finalMode = static_cast<mode_t>(mode);
  } else if (!replacesLink && stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode))
      return refuse("Refusing to replace \"" + path + "\": not a regular file", S_ISDIR(st.st_mode) ? EISDIR : 0);
    finalMode = st.st_mode & 07777;
  } else {
    finalMode = 0666 & ~CurrentUmask();
  }

  std::string temp = folder + "/." + TemporaryStem(name) + ".XXXXXX";
  std::vector<char> tmpl(temp.begin(), temp.end());
  tmpl.push_back('\0');
  int fd = mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    return refuse(ErrnoText("Cannot create a temporary file beside", path, err), err);
  }
  temp = tmpl.data();
  ::close(fd);

  auto fail = [&](const std::string& text, int err) {
    ::unlink(temp.c_str());
    return refuse(text, err);
  };
  // A step the system refused, with its reason (err, read before the call).
  auto failErrno = [&](const char* what, int err) { return fail(ErrnoText(what, path, err), err); };

  std::string writerError;
  if (!writer(temp, &writerError)) {
    const int err = errno;
    return fail(writerError.empty() ? "Cannot write \"" + path + "\"" : writerError, err);
  }

  // Make the bytes durable before the rename publishes them.
  if (flush == SafeFlush::Synced) {
    fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failErrno("Cannot reopen the temporary file for", errno);
    if (::fsync(fd) != 0) {
      const int err = errno;
      ::close(fd);
      return failErrno("Cannot flush", err);
    }
    ::close(fd);
  }
  if (chmod(temp.c_str(), finalMode) != 0) return failErrno("Cannot set the mode of", errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) return failErrno("Cannot replace", errno);
  if (!StaleTemporarySweep::Note(folder, name)) RemoveStaleTemporaries(folder, {TemporaryStem(name)});
  if (flush == SafeFlush::Synced) SyncFolder(folder);
  return true;
}

bool SafeWriteFile(const std::string& path, const std::string& data, std::string* error, int mode,
                   LinkAtTarget links) {
  return SafeReplaceFile(
      path,
      [&](const std::string& temp, std::string* err) {
        int fd = ::open(temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) {
          *err = ErrnoText("Cannot open the temporary file for", path, errno);
          return false;
        }
        const bool ok = WriteAll(fd, data.data(), data.size());
        const int writeErr = errno;
        if (::close(fd) != 0 || !ok) {
          *err = ErrnoText("Cannot write", path, ok ? errno : writeErr);
          return false;
        }
        return true;
      },
      error, mode, links);
}

SyncAtEnd::SyncAtEnd(const std::string& folder) : m_folder(folder) {
  m_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (m_fd < 0) m_openErrno = errno;
}

SyncAtEnd::~SyncAtEnd() {
  if (m_fd >= 0) ::close(m_fd);
}

bool SyncAtEnd::finish(std::string* error) {
  if (m_fd < 0) {
    SetError(error, ErrnoText("Cannot open", m_folder, m_openErrno));
    return false;
  }
  // syncfs reports the write-back errors of the file system since this
  // descriptor was opened (Linux 5.8 on), as fsync does for one file.
  if (::syncfs(m_fd) != 0) {
    SetError(error, ErrnoText("Cannot write to the disk", m_folder, errno));
    return false;
  }
  return true;
}

bool SafeCopyFile(const std::string& source, const std::string& target, std::string* error, int mode,
                  LinkAtTarget links, SafeFlush flush) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    SetError(error, ErrnoText("Cannot read", source, errno));
    return false;
  }
  const bool ok = SafeCopyFrom(in, source, target, error, mode, links, flush);
  ::close(in);
  return ok;
}

bool SafeCopyFrom(int in, const std::string& source, const std::string& target, std::string* error, int mode,
                  LinkAtTarget links, SafeFlush flush) {
  return SafeReplaceFile(
      target,
      [&](const std::string& temp, std::string* err) {
        int out = ::open(temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (out < 0) {
          *err = ErrnoText("Cannot open the temporary file for", target, errno);
          return false;
        }
        std::vector<char> buf(1 << 16);
        for (;;) {
          const long n = ReadFull(in, buf.data(), buf.size());
          if (n < 0) {
            *err = ErrnoText("Cannot read", source, errno);
            ::close(out);
            return false;
          }
          if (n == 0) break;
          if (!WriteAll(out, buf.data(), static_cast<size_t>(n))) {
            *err = ErrnoText("Cannot write", target, errno);
            ::close(out);
            return false;
          }
        }
        if (::close(out) != 0) {
          *err = ErrnoText("Cannot write", target, errno);
          return false;
        }
        return true;
      },
      error, mode, links, flush);
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

long ReadFull(int fd, char* data, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, data + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<long>(got);
}

bool ReadWholeFile(const std::string& path, std::string& content, size_t maxBytes, bool* tooLarge) {
  content.clear();
  if (tooLarge) *tooLarge = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const auto refuse = [&](bool large) {
    ::close(fd);
    content.clear();
    content.shrink_to_fit();
    if (tooLarge) *tooLarge = large;
    return false;
  };
  // One read into room of the file's size (a project.json is a megabyte),
  // then on in blocks for whatever the size did not tell. The size is checked
  // before the room is taken and again as the bytes come: a file that grows
  // while it is read, or one whose size the system does not tell (a pipe,
  // a file of /proc), is cut off one byte past the cap.
  struct stat st;
  const bool sized = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (sized && static_cast<uint64_t>(st.st_size) > maxBytes) return refuse(true);
  size_t room = sized ? static_cast<size_t>(st.st_size) + 1 : 0;
  room = std::max<size_t>(room, 1 << 16);
  for (;;) {
    const size_t used = content.size();
    if (maxBytes != SIZE_MAX) room = std::min(room, maxBytes + 1 - used);
    content.resize(used + room);
    const long n = ReadFull(fd, &content[used], room);
    if (n < 0) return refuse(false);
    content.resize(used + static_cast<size_t>(n));
    if (content.size() > maxBytes) return refuse(true);
    if (static_cast<size_t>(n) < room) break;
    room = 1 << 16;
  }
  ::close(fd);
  return true;
}

}  // namespace platform
