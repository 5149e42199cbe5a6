/*
 * Works out the program's folders and files from the environment, the XDG variables, the password
 * database, Qt's documents location and the running executable's path, and creates and checks the
 * private ones. Every path is built afresh on each call, so a changed environment shows on the
 * next call. GetFolder picks a base by kind number and appends the company and product folders on
 * request, and the named getters and PathTo sit on top of it. The containment checks compare
 * normalized text, and IsInsideAsResolved also resolves symbolic links.
 */
#include "Paths.h"

#include "ErrorText.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// Folder names appended below the bases: the first two by GetFolder on request, the third under
// the cache home and as the tail IsSafeToDeleteWorkingFolder demands.
const char kCompany[] = "Marrowby Software";
const char kProduct[] = "Loomstead Pro";
const char kWorkingName[] = "LoomsteadPro";

// Keeps a lone root: "/a//" becomes "/a", while "/" stays "/".
std::string StripTrailingSlashes(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// An XDG variable counts only when set to an absolute path.
std::string XdgOr(const char* var, const char* fallbackBelowHome) {
  const char* v = std::getenv(var);
  if (v && v[0] == '/') return StripTrailingSlashes(v);
  return HomeFolder() + "/" + fallbackBelowHome;
}

}  // namespace

// HOME wins when set and not empty; otherwise the password entry of the real user id, read into a
// 16 kB buffer; "/" when both fail.
std::string HomeFolder() {
  const char* h = std::getenv("HOME");
  if (h && *h) return StripTrailingSlashes(h);
  struct passwd pw;
  struct passwd* result = nullptr;
  std::vector<char> buf(16384);
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir)
    return StripTrailingSlashes(result->pw_dir);
  return "/";
}

std::string ConfigHome() { return XdgOr("XDG_CONFIG_HOME", ".config"); }
std::string CacheHome() { return XdgOr("XDG_CACHE_HOME", ".cache"); }

// /proc/self/exe links to the running binary, with one buffer byte kept spare. "/opt/x/bin/app"
// gives "/opt/x/bin", a binary at the root gives "/", and a failed read gives "".
std::string ExecutableFolder() {
  std::vector<char> buf(4096);
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return "";
  std::string exe(buf.data(), static_cast<size_t>(n));
  std::string::size_type slash = exe.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : exe.substr(0, slash);
}

std::string XdgDocumentsFolder() {
  QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (docs.isEmpty()) return HomeFolder() + "/Documents";
  return StripTrailingSlashes(docs.toStdString());
}

// Kind 0 is the working folder below the cache home, 1 the documents folder, 2 the config home, 3
// the executable's folder; any other kind returns "" before the flags append anything.
std::string GetFolder(unsigned kind, bool addCompany, bool addProduct) {
  std::string base;
  switch (kind) {
    case 0:
      base = CacheHome() + "/" + kWorkingName;
      break;
    case 1:
      base = XdgDocumentsFolder();
      break;
    case 2:
      base = ConfigHome();
      break;
    case 3:
      base = ExecutableFolder();
      break;
    default:
      return "";
  }
  if (addCompany) base += std::string("/") + kCompany;
  if (addProduct) base += std::string("/") + kProduct;
  return base;
}

// The variable, when set and not empty, replaces library/ beside the executable.
std::string LibraryFolder() {
  const char* v = std::getenv("LOOMSTEAD_LIBRARY_DIR");
  if (v && *v) return StripTrailingSlashes(v);
  return GetFolder(3, false, false) + "/library";
}

std::string WorkingFolder() { return GetFolder(0, false, false); }
std::string CompressFolder() { return WorkingFolder() + "/compress_folder"; }
std::string DecompressFolder() { return WorkingFolder() + "/decompress_folder"; }
std::string DocumentsFolder() { return GetFolder(1, true, true); }
std::string LogFile() { return DocumentsFolder() + "/wvxlog.txt"; }
std::string SeedSettingsDatabase() { return LibraryFolder() + "/SharedSettings.qzs"; }
std::string SharedSettingsDatabase() { return GetFolder(2, true, false) + "/Common/SharedSettings.qzs"; }
std::string KnownHostsFile() { return GetFolder(2, true, true) + "/known_hosts"; }

std::string PathTo(int pathId) {
  switch (pathId) {
    case PATH_LIBRARY_FOLDER:
      return LibraryFolder();
    case PATH_WORKING_FOLDER:
      return WorkingFolder();
    case PATH_COMPRESS_FOLDER:
      return CompressFolder();
    case PATH_DECOMPRESS_FOLDER:
      return DecompressFolder();
    case PATH_DOCUMENTS_FOLDER:
      return DocumentsFolder();
    case PATH_LOG_FILE:
      return LogFile();
    case PATH_SEED_SETTINGS_DB:
      return SeedSettingsDatabase();
    case PATH_SHARED_SETTINGS_DB:
      return SharedSettingsDatabase();
    default:
      return "";
  }
}

// Creates each missing folder of the absolute path with mode, then requires the last one to be a
// real folder, not a symbolic link; false with the reason in error otherwise.
bool CreatePrivateFolder(const std::string& folder, unsigned mode, std::string* error) {
  if (folder.empty() || folder[0] != '/') {
    SetError(error, "Not an absolute folder: \"" + folder + "\"");
    return false;
  }
  // Walk down from the root, creating what is missing.
  std::string path;
  // Components are made in turn: "/a/b" tries "/a", then "/a/b". Empty parts from "//" or a
  // trailing "/" are skipped, and EEXIST is accepted so existing folders pass.
  std::string::size_type pos = 1;
  while (pos <= folder.size()) {
    std::string::size_type next = folder.find('/', pos);
    if (next == std::string::npos) next = folder.size();
    if (next > pos) {
      path = folder.substr(0, next);
      if (mkdir(path.c_str(), mode) != 0 && errno != EEXIST) {
        SetError(error, ErrnoText("Cannot create folder", path, errno));
        return false;
      }
    }
    pos = next + 1;
  }
  struct stat st;
  // lstat, not stat, so a link in the last place is seen rather than followed.
  if (lstat(folder.c_str(), &st) != 0) {
    SetError(error, ErrnoText("Cannot read folder", folder, errno));
    return false;
  }
  if (S_ISLNK(st.st_mode)) {
    SetError(error, "Refusing symbolic link \"" + folder + "\"");
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetError(error, "Not a folder: \"" + folder + "\"");
    return false;
  }
  // An existing folder of ours with a wider mode is narrowed; one of another
  // user is left to the caller's owner check.
  if (st.st_uid == geteuid() && (st.st_mode & 07777) != mode && chmod(folder.c_str(), mode) != 0) {
    SetError(error, ErrnoText("Cannot set the mode of folder", folder, errno));
    return false;
  }
  return true;
}

bool EnsureWorkingFolder(std::string* error) {
  const std::string folder = WorkingFolder();
  // The cache home itself may be shared with other programs: created 0700 when
  // missing, otherwise left as it is.
  if (!CreatePrivateFolder(folder, 0700, error)) return false;
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0) {
    SetError(error, ErrnoText("Cannot read folder", folder, errno));
    return false;
  }
  // CreatePrivateFolder leaves another user's folder as it is, so the owner is checked here.
  if (st.st_uid != geteuid()) {
    SetError(error, "The working folder \"" + folder + "\" belongs to another user");
    return false;
  }
  return true;
}

// True only for an absolute path ending in the working folder's name, with no "." or ".." part and
// not a symbolic link; a path that does not exist passes the link test.
bool IsSafeToDeleteWorkingFolder(const std::string& path) {
  static const std::string kTail = std::string("/") + kWorkingName;
  if (path.empty() || path[0] != '/') return false;
  if (path.size() < kTail.size() || path.compare(path.size() - kTail.size(), kTail.size(), kTail) != 0) return false;
  // "." and ".." parts could make the path name some other folder.
  std::string::size_type pos = 0;
  while (pos < path.size()) {
    std::string::size_type next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    const std::string part = path.substr(pos, next - pos);
    if (part == "." || part == "..") return false;
    pos = next + 1;
  }
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return false;
  return true;
}

bool EnsureSharedSettingsFolder(std::string* error) {
  const std::string db = SharedSettingsDatabase();
  return CreatePrivateFolder(db.substr(0, db.rfind('/')), 0700, error);
}

bool EnsureKnownHostsFolder(std::string* error) {
  const std::string file = KnownHostsFile();
  return CreatePrivateFolder(file.substr(0, file.rfind('/')), 0700, error);
}

// Resolves "." and ".." on the text alone: "a/./b/../c/" becomes "a/c", and "/a/b/" becomes
// "/a/b".
std::string LexicallyNormal(const std::string& path) {
  std::string out = boost::filesystem::path(path).lexically_normal().generic_string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  // lexically_normal leaves "/." for a trailing "/".
  if (out.size() > 2 && out.compare(out.size() - 2, 2, "/.") == 0) out.erase(out.size() - 2);
  return out;
}

// True when path lies below folder, not at it: folder "/a" holds "/a/b/../c" (as "/a/c") but
// neither "/a" itself nor "/abc", which fails the "/a/" prefix. A NUL byte or an empty argument
// gives false.
bool IsStrictlyInside(const std::string& folder, const std::string& path) {
  if (folder.empty() || path.empty() || path.find('\0') != std::string::npos) return false;
  const std::string base = LexicallyNormal(folder);
  const std::string target = LexicallyNormal(path);
  if (base.empty() || target.size() <= base.size() + 1) return false;
  // ".." left over at the start of a relative path escapes every base.
  if (target.compare(0, 2, "..") == 0) return false;
  const std::string prefix = base == "/" ? "/" : base + "/";
  return target.compare(0, prefix.size(), prefix) == 0;
}

// The lexical check decides first; only when it fails are both paths resolved with
// weakly_canonical, which follows links in the parts that exist, and an error in either gives
// false.
bool IsInsideAsResolved(const std::string& folder, const std::string& path) {
  if (IsStrictlyInside(folder, path)) return true;
  boost::system::error_code pathError, folderError;
  const boost::filesystem::path real = boost::filesystem::weakly_canonical(path, pathError);
  const boost::filesystem::path realFolder = boost::filesystem::weakly_canonical(folder, folderError);
  return !pathError && !folderError && IsStrictlyInside(realFolder.string(), real.string());
}

}  // namespace platform
