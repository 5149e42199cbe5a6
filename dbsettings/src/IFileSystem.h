// dbsettings::IFileSystem: the settings store's only way to the file system,
// so that the bootstrap of the settings database does not depend on the
// operating system. Paths are UTF-8.
#pragma once

#include <string>

namespace dbsettings {

class IFileSystem {
 public:
  virtual ~IFileSystem() = default;
  // True for folders as well as files.
  virtual bool Exists(const std::string& path) = 0;
  // Bytes, or -1 when the file is missing or cannot be read.
  virtual int GetFileSize(const std::string& path) = 0;
  // Replaces target with a copy of source.
  virtual bool CopyFile(const std::string& source, const std::string& target) = 0;
  virtual bool PreparePath(std::string& path) = 0;
  virtual std::string GetParentFolder(const std::string& path) = 0;
  // Creates the folder and its missing parents; false when it exists.
  virtual bool CreateFolder(const std::string& path) = 0;
  // The file's text up to its first zero byte.
  virtual bool ReadFile(const std::string& path, std::string& text) = 0;
};

}  // namespace dbsettings
