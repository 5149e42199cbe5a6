// The one way to replace a file the user keeps (projects, exports, settings,
// downloads): write a temporary file in the same folder, then rename it over
// the target. A failure at any step leaves the old file whole, removes the
// temporary file and is reported as a failure. A successful write also
// removes what killed writes of the same file left behind (".<name>.XXXXXX").
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace platform {

// Mode -1: keep the mode of an existing target, else 0666 less the umask.
constexpr int kKeepOrDefaultMode = -1;

// What a symbolic link at the target stands for.
enum class LinkAtTarget {
  // The file the user chose (a project saved over a link to it, a download,
  // the settings): the link stays and the file it leads to is replaced.
  Follow,
  // A file in a folder the program fills (an export, the page files, a
  // staging folder), where a link came with whatever was there before: the
  // link itself is replaced by the file, and what it leads to is never
  // written.
  Replace,
};

// One operation that writes many files (an export, a folder copy). While it
// lives on its thread, the writes leave the removal of stale temporaries to
// it, and it reads each folder written into once, when it ends: a write that
// read its folder each time made the operation's cost grow with the square
// of its files. Sweeps nest; the outermost one sweeps.
class StaleTemporarySweep {
 public:
  StaleTemporarySweep();
  ~StaleTemporarySweep();
  StaleTemporarySweep(const StaleTemporarySweep&) = delete;
  StaleTemporarySweep& operator=(const StaleTemporarySweep&) = delete;

  // Notes a file written into folder under name; false when no sweep is
  // running on this thread (the write then sweeps for itself).
  static bool Note(const std::string& folder, const std::string& name);

 private:
  bool m_outermost = false;
  // Folder -> the temporary stems of the names written into it.
  std::map<std::string, std::set<std::string>> m_written;
};

// Synced: the bytes and the new name are on the disk before the call
// returns (every file the user keeps). Unsynced: the rename alone, for a
// copy the program makes again whenever it is lost (a library file seeded
// into the user's folders at every start): still never half-written under
// its name, but a power cut may take it back.
enum class SafeFlush { Synced, Unsynced };

// One sync for an operation that replaces many files the user keeps (an
// export): each is replaced unsynced (still never half-written under its
// name), and the file system that holds them is synced once when the
// operation ends, where a synced replace of each waited for the disk at
// every file. Made on the target folder before the first write, so that a
// failed write-back of any of them since then is reported by finish().
class SyncAtEnd {
 public:
  // folder: an existing folder on the file system written to.
  explicit SyncAtEnd(const std::string& folder);
  ~SyncAtEnd();
  SyncAtEnd(const SyncAtEnd&) = delete;
  SyncAtEnd& operator=(const SyncAtEnd&) = delete;

  // True when every file written there since is on the disk; false, with a
  // reason in error, when the folder could not be opened or the sync or a
  // write-back before it failed.
  bool finish(std::string* error = nullptr);

 private:
  std::string m_folder;
  int m_fd = -1;
  int m_openErrno = 0;
};

// Fills the temporary file at tempPath (it exists, empty, in the target's
// folder); returns false with a reason in error to abandon the write.
using SafeFileWriter = std::function<bool(const std::string& tempPath, std::string* error)>;

// Replaces path with what writer produces. Refused with an error: an empty
// path, a path ending in "/", a file directly in the file-system root (the
// sign of an empty folder joined with a name), and an existing file this
// user may not write (the rename alone would replace it all the same). A
// symlink at path is followed or replaced as links says; a hard link is
// always replaced, never written through. After a failure errno holds the
// system's reason for it (a folder that cannot be written, a full disk, a
// folder standing at path), or 0 when the refusal has none; after a failed
// writer, errno as the writer left it (0 for a refusal of its own).
bool SafeReplaceFile(const std::string& path, const SafeFileWriter& writer, std::string* error = nullptr,
                     int mode = kKeepOrDefaultMode, LinkAtTarget links = LinkAtTarget::Follow,
                     SafeFlush flush = SafeFlush::Synced);

// True when path names an existing file that this user may not write (its
// mode, or a read-only file system). Root may write every file.
bool IsReadOnlyFile(const std::string& path);

// Replaces path with data (raw bytes).
bool SafeWriteFile(const std::string& path, const std::string& data, std::string* error = nullptr,
                   int mode = kKeepOrDefaultMode, LinkAtTarget links = LinkAtTarget::Follow);

// Writes all of data to the open file fd, going on after interruptions by a
// signal; false on a write error (errno tells which).
bool WriteAll(int fd, const char* data, size_t size);

// Reads from the open file fd until size bytes or the end of the file, going
// on after interruptions by a signal: the bytes read, or -1 on a read error
// (errno tells which).
long ReadFull(int fd, char* data, size_t size);

// The whole content of the file at path into content; false when it cannot
// be opened or read (content is then empty). A file of more than maxBytes is
// not read whole: false, with *tooLarge set when given.
bool ReadWholeFile(const std::string& path, std::string& content, size_t maxBytes = SIZE_MAX,
                   bool* tooLarge = nullptr);

// Replaces target with a copy of source.
bool SafeCopyFile(const std::string& source, const std::string& target, std::string* error = nullptr,
                  int mode = kKeepOrDefaultMode, LinkAtTarget links = LinkAtTarget::Follow,
                  SafeFlush flush = SafeFlush::Synced);

// Replaces target with what is left to read of the open file in (source
// names it in errors); in stays open.
bool SafeCopyFrom(int in, const std::string& source, const std::string& target, std::string* error = nullptr,
                  int mode = kKeepOrDefaultMode, LinkAtTarget links = LinkAtTarget::Follow,
                  SafeFlush flush = SafeFlush::Synced);

}  // namespace platform
