// FSWin: the settings store's file access on this platform (the class keeps
// the name it has in the other applications of the settings database).
//
// The copy of the seed is atomic (temporary file in the target's folder,
// then rename) and leaves the database private to the user: file mode 0600,
// new folders mode 0700.
//
// Threads: no state; any thread.
#pragma once

#include "IFileSystem.h"

namespace dbsettings {

class FSWin : public IFileSystem {
 public:
  bool Exists(const std::string& path) override;
  int GetFileSize(const std::string& path) override;
  bool CopyFile(const std::string& source, const std::string& target) override;
  bool PreparePath(std::string& path) override;
  std::string GetParentFolder(const std::string& path) override;
  bool CreateFolder(const std::string& path) override;
  bool ReadFile(const std::string& path, std::string& text) override;
};

}  // namespace dbsettings
