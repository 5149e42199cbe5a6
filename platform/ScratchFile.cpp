#include "ScratchFile.h"

#include "ErrorText.h"
#include "Paths.h"
#include "SafeFile.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// The working folder lexically normalised, and path the same way with "."
// and ".." resolved as text.
std::string NormalWorkingFolder() { return boost::filesystem::path(WorkingFolder()).lexically_normal().string(); }

// The names below the working folder that lead to path ("a", "b", "t" for
// <working folder>/a/b/t); false when path is not the working folder or
// inside it.
bool PartsBelowWorkingFolder(const std::string& path, std::vector<std::string>* parts) {
  const std::string work = NormalWorkingFolder();
  if (work.empty() || path.empty() || path[0] != '/') return false;
  boost::filesystem::path p = boost::filesystem::path(path).lexically_normal();
  if (p.filename_is_dot()) p = p.parent_path();
  const std::string normal = p.string();
  if (normal == work) return true;
  if (!(normal.size() > work.size() + 1 && normal.compare(0, work.size(), work) == 0 && normal[work.size()] == '/'))
    return false;
  std::string::size_type pos = work.size() + 1;
  while (pos <= normal.size()) {
    std::string::size_type next = normal.find('/', pos);
    if (next == std::string::npos) next = normal.size();
    if (next > pos) parts->push_back(normal.substr(pos, next - pos));
    pos = next + 1;
  }
  return true;
}

// Opens the folder made of the first count parts below the working folder,
// one step at a time and never through a link (the working folder itself
// included); with create, missing folders are made on the way. The
// descriptor, or -1 with a reason in error.
int OpenScratchFolder(const std::vector<std::string>& parts, size_t count, bool create, std::string* error) {
  std::string path = NormalWorkingFolder();
  const auto refuse = [&](int err) {
    SetError(error, err == ELOOP || err == ENOTDIR ? "Refusing to write through \"" + path + "\": not a real folder"
                                                   : ErrnoText("Cannot open the folder", path, err));
    return -1;
  };
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT && create) {
    // A working folder that is not there yet is made as at start-up.
    if (!EnsureWorkingFolder(error)) return -1;
    fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }
  if (fd < 0) return refuse(errno);
  for (size_t i = 0; i < count; ++i) {
    path += "/" + parts[i];
    if (create && ::mkdirat(fd, parts[i].c_str(), 0777) != 0 && errno != EEXIST) {
      const int err = errno;
      ::close(fd);
      SetError(error, ErrnoText("Cannot create the folder", path, err));
      return -1;
    }
    const int next = ::openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int err = errno;
    ::close(fd);
    if (next < 0) return refuse(err);
    fd = next;
  }
  return fd;
}

// Closes fd; a failed write or close removes the half-written file.
bool Finish(int fd, bool written, const std::string& path, std::string* error) {
  const int writeErr = errno;
  if (::close(fd) != 0 || !written) {
    SetError(error, ErrnoText("Cannot write", path, written ? errno : writeErr));
    RemoveScratchFile(path);
    return false;
  }
  return true;
}

// Opens the folder of a path inside the working folder, one real folder at a
// time, and gives the file's name in it; -1 when path is not inside (or is
// the working folder itself) or a folder on the way is not a real one.
int OpenScratchParent(const std::string& path, std::string* name, std::string* error) {
  std::vector<std::string> parts;
  if (!PartsBelowWorkingFolder(path, &parts) || parts.empty()) return -1;
  *name = parts.back();
  return OpenScratchFolder(parts, parts.size() - 1, false, error);
}

// Opens source for a copy. The program makes no symbolic links in the
// working folder, so one there was planted and leads outside: inside it the
// file is reached along its checked path, one real folder at a time, and
// must not be a link itself. Only a regular file is copied (a pipe would
// block the copy for ever).
int OpenCopySource(const std::string& source, std::string* error) {
  std::vector<std::string> parts;
  int fd = -1;
  if (PartsBelowWorkingFolder(source, &parts)) {
    std::string name;
    const int folder = OpenScratchParent(source, &name, error);
    if (folder < 0) {
      if (parts.empty()) SetError(error, "Refusing to copy \"" + source + "\": it is the working folder");
      return -1;
    }
    fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int err = errno;
    ::close(folder);
    errno = err;
  } else {
    fd = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  if (fd < 0) {
    SetError(error, errno == ELOOP ? "Refusing to copy \"" + source + "\": it is a link"
                                   : ErrnoText("Cannot read", source, errno));
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    SetError(error, "Refusing to copy \"" + source + "\": not a regular file");
    return -1;
  }
  ::fcntl(fd, F_SETFL, 0);
  return fd;
}

// Copies what is left to read of the open file in to target, written as
// scratch.
bool CopyIntoScratch(int in, const std::string& source, const std::string& target, std::string* error) {
  const int out = CreateScratchFile(target, error);
  if (out < 0) return false;
  std::vector<char> buffer(1 << 16);
  bool written = true;
  for (;;) {
    const long n = ReadFull(in, buffer.data(), buffer.size());
    if (n < 0) {
      const int err = errno;
      ::close(out);
      RemoveScratchFile(target);
      SetError(error, ErrnoText("Cannot read", source, err));
      return false;
    }
    if (n == 0) break;
    if (!WriteAll(out, buffer.data(), static_cast<size_t>(n))) {
      written = false;
      break;
    }
  }
  return Finish(out, written, target, error);
}

}  // namespace

std::string CheckedScratchPath(const std::string& path) {
  std::vector<std::string> parts;
  if (!PartsBelowWorkingFolder(path, &parts)) return path;
  std::string out = NormalWorkingFolder();
  for (const std::string& part : parts) out += "/" + part;
  return out;
}

bool RemoveScratchFile(const std::string& path) {
  // "<working folder>/lnk/../x" is <working folder>/x to the checks, and
  // the file was made there; the kernel would follow lnk first.
  std::vector<std::string> parts;
  if (!PartsBelowWorkingFolder(path, &parts)) return ::unlink(path.c_str()) == 0;
  if (parts.empty()) return false;
  const int folder = OpenScratchFolder(parts, parts.size() - 1, false, nullptr);
  if (folder < 0) return false;
  const bool removed = ::unlinkat(folder, parts.back().c_str(), 0) == 0;
  ::close(folder);
  return removed;
}

bool HasNoLinkedScratchFolder(const std::string& path, std::string* error) {
  std::vector<std::string> parts;
  if (!PartsBelowWorkingFolder(path, &parts)) return true;
  std::string folder = NormalWorkingFolder();
  for (size_t i = 0;; ++i) {
    struct stat st;
    // What does not exist leads nowhere.
    if (::lstat(folder.c_str(), &st) != 0) return true;
    if (S_ISLNK(st.st_mode)) {
      SetError(error, "Refusing to write through \"" + folder + "\": not a real folder");
      return false;
    }
    if (i + 1 >= parts.size()) return true;
    folder += "/" + parts[i];
  }
}

bool CreateScratchFolder(const std::string& folder, std::string* error) {
  std::vector<std::string> parts;
  if (!PartsBelowWorkingFolder(folder, &parts)) {
    SetError(error, "Refusing to create \"" + folder + "\": not inside the working folder");
    return false;
  }
  const int fd = OpenScratchFolder(parts, parts.size(), true, error);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool IsScratchPath(const std::string& path) {
  // "folder/" reads as "folder/." and so is the folder itself.
  std::vector<std::string> parts;
  return PartsBelowWorkingFolder(path, &parts) && !parts.empty();
}

int CreateScratchFile(const std::string& path, std::string* error) {
  // Elsewhere (an extraction folder the caller chose and checked) the path
  // is used as it stands; inside the working folder the file is reached
  // from the working folder down, one real folder at a time.
  int folder = AT_FDCWD;
  std::string name = path;
  std::vector<std::string> parts;
  if (PartsBelowWorkingFolder(path, &parts)) {
    if (parts.empty()) {
      SetError(error, "Refusing to write \"" + path + "\": it is the working folder");
      return -1;
    }
    folder = OpenScratchFolder(parts, parts.size() - 1, false, error);
    if (folder < 0) return -1;
    name = parts.back();
  }
  int fd = -1;
  if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
    SetError(error, ErrnoText("Cannot replace", path, errno));
  } else {
    fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) SetError(error, ErrnoText("Cannot write", path, errno));
  }
  if (folder != AT_FDCWD) ::close(folder);
  return fd;
}

bool WriteScratchFile(const std::string& path, const std::string& data, std::string* error) {
  const int fd = CreateScratchFile(path, error);
  if (fd < 0) return false;
  return Finish(fd, WriteAll(fd, data.data(), data.size()), path, error);
}

bool CopyScratchFile(const std::string& source, const std::string& target, std::string* error) {
  const int in = OpenCopySource(source, error);
  if (in < 0) return false;
  const bool copied = CopyIntoScratch(in, source, target, error);
  ::close(in);
  return copied;
}

bool WriteOwnedFile(const std::string& path, const std::string& data, std::string* error) {
  return IsScratchPath(path) ? WriteScratchFile(path, data, error)
                             : SafeWriteFile(path, data, error, kKeepOrDefaultMode, LinkAtTarget::Replace);
}

bool CopyOwnedFile(const std::string& source, const std::string& target, std::string* error, SafeFlush flush) {
  const int in = OpenCopySource(source, error);
  if (in < 0) return false;
  const bool copied = IsScratchPath(target) ? CopyIntoScratch(in, source, target, error)
                                            : SafeCopyFrom(in, source, target, error, kKeepOrDefaultMode,
                                                           LinkAtTarget::Replace, flush);
  ::close(in);
  return copied;
}

bool CopySeededFile(const std::string& source, const std::string& target, std::string* error) {
  const int in = OpenCopySource(source, error);
  if (in < 0) return false;
  const bool copied = IsScratchPath(target) ? CopyIntoScratch(in, source, target, error)
                                            : SafeCopyFrom(in, source, target, error, kKeepOrDefaultMode,
                                                           LinkAtTarget::Follow, SafeFlush::Unsynced);
  ::close(in);
  return copied;
}

bool CreateOwnedFolder(const std::string& folder, std::string* error) {
  if (IsScratchPath(folder)) return CreateScratchFolder(folder, error);
  boost::system::error_code ec;
  if (boost::filesystem::is_directory(folder, ec)) return true;
  boost::filesystem::create_directories(folder, ec);
  if (!ec && boost::filesystem::is_directory(folder, ec)) return true;
  SetError(error, "Cannot create the folder \"" + folder + "\"");
  return false;
}

bool CreateFilledFolder(const std::string& root, const std::string& folder, std::string* error) {
  const std::string base = LexicallyNormal(root);
  const std::string target = LexicallyNormal(folder);
  if (base.empty() || !(target == base || IsStrictlyInside(base, target))) {
    SetError(error, "Refusing to create \"" + folder + "\": not inside \"" + root + "\"");
    return false;
  }
  if (!CreateOwnedFolder(base, error)) return false;
  std::string path = base;
  int fd = -1;
  std::vector<std::string> parts;
  if (PartsBelowWorkingFolder(base, &parts)) {
    fd = OpenScratchFolder(parts, parts.size(), false, error);
    if (fd < 0) return false;
  } else {
    fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      SetError(error, ErrnoText("Cannot open the folder", base, errno));
      return false;
    }
  }
  const std::string below = target.substr(base.size());
  std::string::size_type pos = 0;
  while (pos < below.size()) {
    std::string::size_type next = below.find('/', pos);
    if (next == std::string::npos) next = below.size();
    const std::string name = below.substr(pos, next - pos);
    pos = next + 1;
    if (name.empty()) continue;
    path += "/" + name;
    struct stat st;
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) &&
        ::unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) {
      const int err = errno;
      ::close(fd);
      SetError(error, ErrnoText("Cannot replace the link", path, err));
      return false;
    }
    if (::mkdirat(fd, name.c_str(), 0777) != 0 && errno != EEXIST) {
      const int err = errno;
      ::close(fd);
      SetError(error, ErrnoText("Cannot create the folder", path, err));
      return false;
    }
    const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int err = errno;
    ::close(fd);
    if (sub < 0) {
      SetError(error, err == ELOOP || err == ENOTDIR ? "Refusing to write through \"" + path + "\": not a real folder"
                                                     : ErrnoText("Cannot open the folder", path, err));
      return false;
    }
    fd = sub;
  }
  ::close(fd);
  return true;
}

bool LinkOrCopyOwnedFile(const std::string& source, const std::string& target, std::string* error) {
  // Both names are taken as the checks read them, each folder reached one
  // real folder at a time: "<working folder>/lnk/../x" is the working
  // folder's x, never the x beside where lnk leads.
  std::string name;
  const int folder = OpenScratchParent(target, &name, nullptr);
  if (folder >= 0) {
    std::string sourceName = source;
    int sourceFolder = AT_FDCWD;
    if (IsScratchPath(source)) sourceFolder = OpenScratchParent(source, &sourceName, nullptr);
    // Only a regular file gets a second name: link() would name a planted
    // link itself, which every later copy follows.
    const auto isPlainFile = [](int at, const std::string& file) {
      struct stat st;
      return ::fstatat(at, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    };
    bool linked = false;
    if (sourceFolder != -1 && isPlainFile(sourceFolder, sourceName) &&
        (::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT) &&
        ::linkat(sourceFolder, sourceName.c_str(), folder, name.c_str(), 0) == 0) {
      // What was linked may have been swapped for a link meanwhile.
      linked = isPlainFile(folder, name);
      if (!linked) ::unlinkat(folder, name.c_str(), 0);
    }
    if (sourceFolder >= 0) ::close(sourceFolder);
    ::close(folder);
    if (linked) return true;
  }
  return CopyOwnedFile(source, target, error);
}

}  // namespace platform
