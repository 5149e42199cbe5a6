#include "FSWin.h"

#include "platform/Paths.h"
#include "platform/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace dbsettings {

bool FSWin::Exists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

int FSWin::GetFileSize(const std::string& path) {
  if (!Exists(path)) return -1;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  int size = -1;
  if (fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode)) size = st.st_size > INT_MAX ? INT_MAX : static_cast<int>(st.st_size);
  close(fd);
  return size;
}

bool FSWin::CopyFile(const std::string& source, const std::string& target) {
  // An interrupted copy must never leave a broken database under the final
  // name: a non-empty file there is never replaced again. The copy is the
  // seed alone, made again whenever it is missing or empty, and the first
  // transaction that follows it on every first start (the application's
  // registration) syncs the file and its folder before anything of the
  // user's is in it: the copy itself is not synced.
  return platform::SafeCopyFile(source, target, nullptr, 0600, platform::LinkAtTarget::Follow,
                                platform::SafeFlush::Unsynced);
}

bool FSWin::PreparePath(std::string& path) { return true; }

std::string FSWin::GetParentFolder(const std::string& path) {
  std::string p = path;
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  std::string::size_type slash = p.rfind('/');
  if (slash == std::string::npos) return std::string();
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

bool FSWin::CreateFolder(const std::string& path) {
  if (path.empty() || Exists(path)) return false;
  return platform::CreatePrivateFolder(path, 0700, nullptr);
}

bool FSWin::ReadFile(const std::string& path, std::string& text) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string data;
  char buffer[8192];
  bool ok = true;
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  if (!ok) return false;
  std::string::size_type zero = data.find('\0');
  text = zero == std::string::npos ? data : data.substr(0, zero);
  return true;
}

}  // namespace dbsettings
