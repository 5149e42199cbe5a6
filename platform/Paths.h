// The program's well-known folders and files on Linux. Every result is a
// UTF-8 path with "/" separators and no trailing separator.
//
//   library folder    "library" beside the executable; LOOMSTEAD_LIBRARY_DIR wins
//   working folder    $XDG_CACHE_HOME/LoomsteadPro (default ~/.cache), private,
//                     emptied at every start
//   documents folder  <XDG documents>/Marrowby Software/Loomstead Pro (log, user
//                     libraries, start folder of the file dialogs)
//   settings          $XDG_CONFIG_HOME/Marrowby Software/Common/SharedSettings.qzs
//   known hosts       $XDG_CONFIG_HOME/Marrowby Software/Loomstead Pro/known_hosts
//
// The functions only build paths; the Ensure... functions create folders.
#pragma once

#include "buscodes/IFileSystemCodes.h"

#include <string>

namespace platform {

// Ids of the well-known folders and files, as the file-system receiver's
// "path_id" accepts them.
enum WellKnownPathId {
  PATH_LIBRARY_FOLDER = filesystem::kLibraryFolder,
  PATH_WORKING_FOLDER = filesystem::kWorkingFolder,
  PATH_COMPRESS_FOLDER = filesystem::kCompressFolder,
  PATH_DECOMPRESS_FOLDER = filesystem::kDecompressFolder,
  PATH_DOCUMENTS_FOLDER = filesystem::kDocumentsFolder,
  PATH_LOG_FILE = filesystem::kLogFile,
  PATH_SEED_SETTINGS_DB = filesystem::kSeedSettingsDatabase,
  PATH_SHARED_SETTINGS_DB = filesystem::kSharedSettingsDatabase
};

// The path of one of the ids above; any other id gives "".
std::string PathTo(int pathId);

// Base folders by kind: 0 working folder, 1 XDG documents folder, 2 user
// configuration folder, 3 the executable's folder; any other kind "".
// addCompany appends "/Marrowby Software", then addProduct "/Loomstead Pro".
std::string GetFolder(unsigned kind, bool addCompany, bool addProduct);

std::string HomeFolder();          // $HOME, else the password database
std::string ConfigHome();          // $XDG_CONFIG_HOME, else ~/.config
std::string CacheHome();           // $XDG_CACHE_HOME, else ~/.cache
std::string ExecutableFolder();    // folder of the running program
std::string XdgDocumentsFolder();  // QStandardPaths::DocumentsLocation

std::string LibraryFolder();           // 13200
std::string WorkingFolder();           // 13201
std::string CompressFolder();          // 13202
std::string DecompressFolder();        // 13203
std::string DocumentsFolder();         // 13204, also the log folder
std::string LogFile();                 // 13205
std::string SeedSettingsDatabase();    // 13206
std::string SharedSettingsDatabase();  // 13207
std::string KnownHostsFile();

// Creates the working folder (mode 0700) when missing and checks it: a real
// folder (not a symlink) owned by this user; a wider mode is narrowed to 0700.
// false with a reason in error when it cannot be used.
bool EnsureWorkingFolder(std::string* error = nullptr);

// True when path may be removed recursively as the working folder: absolute,
// ending in "/LoomsteadPro", without "." or ".." parts, and not a symlink.
bool IsSafeToDeleteWorkingFolder(const std::string& path);

// Create the folder of the shared settings database / of the known-hosts
// file with mode 0700 (parents as needed). false with a reason on failure.
bool EnsureSharedSettingsFolder(std::string* error = nullptr);
bool EnsureKnownHostsFolder(std::string* error = nullptr);

// Lexical test (no file-system access): true when path, with "." and ".."
// resolved, lies strictly below folder.
bool IsStrictlyInside(const std::string& folder, const std::string& path);
// True when path lies strictly below folder as written or as the system
// reads both ("..", links followed as far as they exist).
bool IsInsideAsResolved(const std::string& folder, const std::string& path);
// path with "." and ".." resolved, "/" separators and no trailing one.
std::string LexicallyNormal(const std::string& path);

// Creates folder and its missing parents with mode; the folder itself, when
// it is ours, is narrowed to mode. A symlink or a non-folder there is refused.
bool CreatePrivateFolder(const std::string& folder, unsigned mode, std::string* error);

}  // namespace platform
