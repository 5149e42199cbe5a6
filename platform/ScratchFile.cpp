#include "ScratchFile.h"

#include "ErrorText.h"
#include "Paths.h"
#include "SafeFile.h"

#include <boost/filesystem/path.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// Closes fd; a failed write or close removes the half-written file.
bool Finish(int fd, bool written, const std::string& path, std::string* error) {
  const int writeErr = errno;
  if (::close(fd) != 0 || !written) {
    SetError(error, ErrnoText("Cannot write", path, written ? errno : writeErr));
    ::unlink(path.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool IsScratchPath(const std::string& path) {
  const std::string work = boost::filesystem::path(WorkingFolder()).lexically_normal().string();
  if (work.empty() || path.empty() || path[0] != '/') return false;
  boost::filesystem::path p = boost::filesystem::path(path).lexically_normal();
  if (p.filename_is_dot()) p = p.parent_path();  // "folder/" reads as "folder/."
  const std::string normal = p.string();
  return normal.size() > work.size() + 1 && normal.compare(0, work.size(), work) == 0 && normal[work.size()] == '/';
}

int CreateScratchFile(const std::string& path, std::string* error) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    SetError(error, ErrnoText("Cannot replace", path, errno));
    return -1;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) SetError(error, ErrnoText("Cannot write", path, errno));
  return fd;
}

bool WriteScratchFile(const std::string& path, const std::string& data, std::string* error) {
  const int fd = CreateScratchFile(path, error);
  if (fd < 0) return false;
  return Finish(fd, WriteAll(fd, data.data(), data.size()), path, error);
}

bool CopyScratchFile(const std::string& source, const std::string& target, std::string* error) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    SetError(error, ErrnoText("Cannot read", source, errno));
    return false;
  }
  const int out = CreateScratchFile(target, error);
  if (out < 0) {
    ::close(in);
    return false;
  }
  std::vector<char> buffer(1 << 16);
  bool written = true;
  for (;;) {
    const long n = ReadFull(in, buffer.data(), buffer.size());
    if (n < 0) {
      const int err = errno;
      ::close(in);
      ::close(out);
      ::unlink(target.c_str());
      SetError(error, ErrnoText("Cannot read", source, err));
      return false;
    }
    if (n == 0) break;
    if (!WriteAll(out, buffer.data(), static_cast<size_t>(n))) {
      written = false;
      break;
    }
  }
  ::close(in);
  return Finish(out, written, target, error);
}

}  // namespace platform
