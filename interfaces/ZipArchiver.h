// Turns a zip archive into a folder tree and a folder tree into a new zip
// archive (project files, layout templates and wireframes).
//
// Archive entry names are outside input: an entry that would land outside
// the destination folder ("..", an absolute name, a drive letter, "\" read
// as a separator), a symbolic link entry, a name with a NUL or one longer
// than 511 bytes makes the whole extraction fail before anything is written.
//
// Threads: no state; one object per call on the caller's thread. Zip
// compresses on a few worker threads of its own, all joined before it returns.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class ZipArchiver {
 public:
  // Extracts every entry of the archive below folder (created when missing).
  // True when every entry was written; false at the first failure.
  bool Unzip(const std::string& archivePath, const std::string& folder);

  // Zips every file below folder into a new archive at archivePath. The
  // archive is written under a temporary name in the same folder and renamed
  // over archivePath only when it is complete, so a failure leaves an
  // existing file untouched.
  bool Zip(const std::string& archivePath, const std::string& folder);

  // What went wrong in the last failed call, for the log (empty after success).
  const std::string& LastError() const { return m_error; }

  // The entry name turned into a relative path with "/" separators, or an
  // empty text when the name is refused (it would leave the folder, holds a
  // NUL, or names nothing). A trailing "/" (a folder entry) is kept.
  static std::string SafeEntryPath(const std::string& entryName);

  // Bytes moved per read or write when streaming entry data.
  static constexpr int kChunkSize = 8192;

  // Zip compresses files in blocks of this size, on several threads, so one
  // large file (the project text) is spread over them too.
  static constexpr size_t kBlockSize = 128 * 1024;

 private:
  bool ExtractEntry(void* archive, const std::string& folder);
  bool CheckEntries(void* archive);
  struct FileToAdd {
    std::string path;
    std::string entryName;
  };
  bool ListFolder(const std::string& folder, const std::string& prefix, std::vector<FileToAdd>* files);
  bool AddFiles(void* archive, const std::vector<FileToAdd>& files);
  bool Fail(const std::string& text);

  std::string m_error;
};
