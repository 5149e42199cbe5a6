// Turns a zip archive into a folder tree and a folder tree into a new zip
// archive (project files, layout templates and wireframes).
//
// Archives are outside input and are checked whole before anything is
// written: an entry that would land outside the destination folder ("..",
// an absolute name, a drive letter, "\" read as a separator), a symbolic
// link entry, a name with a NUL or a part longer than a file name may be,
// a name given twice or as both file and folder, an encrypted entry or one
// of another method than stored or deflate, more entries, folders or depth
// than the limits below, a file above the caller's cap, and sizes that add
// up above kMaxUnpackedBytes fail the whole extraction, as do entries whose
// data overlap or whose local header disagrees with the directory (refused
// by ZipReader::Open, so that one stream never unpacks as many files). The
// bytes really written are counted against the same limit, as a header can
// lie. A folder entry for the destination itself ("./") is skipped.
//
// A caller may name a folder of pictures (Limits::picturesFolder): a file
// there is written only when its first bytes show a picture the caller
// takes, and the folder as a whole writes no more than the caller allows
// for an archive of its size, so an archive of a few megabytes whose
// pictures are gigabytes of nothing writes little more than it holds.
// Such a file is refused, not failed: Refused() names it with the reason,
// and the rest of the archive is written.
//
// What Zip writes, Unzip reads back: zip64 fields wherever a size, an offset
// or the entry count needs them, and entries marked as made on Unix so that
// other tools take their names as UTF-8 (a carried entry keeps the marks of
// its name as it came).
//
// Threads: one object per call, used on the caller's thread. Zip
// compresses on a few worker threads of its own, all joined before it returns.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ZipReader.h"

class ZipArchiver {
 public:
  // No real project, layout or wireframe comes near this: a project file
  // holds one JSON text of a few megabytes. The limit stops an archive built
  // to fill the disk (a few MB that inflate to gigabytes) before it is
  // written; Zip refuses a folder above it, so what it saves opens again.
  static constexpr unsigned long long kMaxUnpackedBytes = 2ULL << 30;

  // The shape of the tree an archive may unpack to. A project holds its
  // project.json and its images, a layout or wireframe a few dozen files in
  // a few folders; the limits stop an archive of nothing but names (entries
  // need no data) from making a hundred thousand folders or from costing
  // memory and time far beyond its size while it is checked. The zip refuses
  // a folder beyond them, so what it saves opens again.
  static constexpr unsigned long long kMaxEntries = ZipReader::kMaxEntries;
  static constexpr unsigned long long kMaxFolders = 10000;
  static constexpr unsigned long long kMaxDepth = 64;  // folders above an entry

  // Sizes from this one on do not fit the 32-bit fields of a zip header.
  static constexpr unsigned long long kZip64Limit = 0xffffffffULL;

  // How a picture's first bytes are judged (Limits::judgePicture): bytes
  // and size are what has been read of it, whole when that is all of it,
  // declared its size as the archive gives it. Take may set why, the reason
  // should it not fit what the folder may still write; Refuse sets why;
  // ReadOn asks for more bytes (never when whole).
  enum class Verdict { Take, Refuse, ReadOn };
  using PictureJudge = std::function<Verdict(const char* bytes, size_t size, bool whole, unsigned long long declared,
                                             std::string* why)>;
  // The most bytes the pictures folder may write, for an archive of
  // archiveBytes bytes (Limits::picturesMostBytes).
  using PicturesBound = std::function<unsigned long long(unsigned long long archiveBytes)>;
  // A picture is judged first on this many bytes (or all of it, when
  // shorter), then on twice as many each time the judge reads on.
  static constexpr size_t kFirstLook = 64 * 1024;

  struct Refusal {
    std::string name;  // the entry's name, as the archive gives it
    std::string why;
    bool pastBound = false;  // it did not fit what the pictures folder may write
  };

  // A check of a carried entry's data as it passes (Limits::checkCarried):
  // made for the entry's path, fed the data, asked at the end. One that
  // fails is carried all the same, and named in CarriedRefused().
  struct CarriedData {
    std::function<void(const char* data, size_t size)> add;
    std::function<bool(std::string* why)> passes;
  };
  using CarriedCheck = std::function<CarriedData(const std::string& path)>;

  struct Limits {
    unsigned long long maxUnpackedBytes = kMaxUnpackedBytes;
    unsigned long long zip64Limit = kZip64Limit;
    unsigned long long maxEntries = kMaxEntries;
    unsigned long long maxFolders = kMaxFolders;
    unsigned long long maxDepth = kMaxDepth;
    // A caller that reads a file whole (the project's model) caps each one:
    // checked on the declared size before anything is written, and on the
    // bytes really written.
    unsigned long long maxFileBytes = kMaxUnpackedBytes;
    // Files below this folder (a relative path, as "images") above
    // leaveOutBytes are left out, not refused: known from the declared size
    // before anything is written, they are neither written nor counted, and
    // LeftOut() names them. An entry's data never exceeds its declared size.
    std::string leaveOutFolder;
    unsigned long long leaveOutBytes = kMaxUnpackedBytes;
    // A file the caller reads from the archive itself (a relative path, as
    // "project.json"): checked and counted like every other, never written.
    std::string keepInArchive;
    // When set (a relative path, as "images"), only entries below this
    // folder are written; the others are checked and counted like every
    // other, never written: a caller that uses one folder of the archive
    // pays nothing in disk for the rest.
    std::string writeOnlyBelow;
    // When set (a relative path, as "images"), files below this folder are
    // pictures: with a judge, each is judged on its first bytes before any
    // of it is written; with a bound, one whose declared size (its data
    // never exceeds it) does not fit what the folder may still write is
    // refused before any of it is written. A refused one is named in
    // Refused(); the rest are written.
    std::string picturesFolder;
    PictureJudge judgePicture;
    PicturesBound picturesMostBytes;
    // Files the user keeps (an export's): each is written under a temporary
    // name in its folder and renamed over its target once whole, never
    // half-written under its name (SafeFile.h); synced, unless the caller
    // syncs once when its operation ends (syncUserFiles false).
    bool userFiles = false;
    bool syncUserFiles = true;
    // The check of the carried entries marked for it (Carried::check).
    CarriedCheck checkCarried;
    // When not empty, only these files (relative paths, as SafeEntryPath
    // gives them) are written; the others are checked and counted like
    // every other, never written.
    std::set<std::string> writeOnly;
  };

  ZipArchiver() = default;
  // Tests lower the limits to reach them with small files.
  explicit ZipArchiver(const Limits& limits) : m_limits(limits) {}

  // True when a file of this size may deflate to zip64Limit bytes or more,
  // so its entry needs zip64 headers (data that does not compress grows a
  // little when deflated).
  static bool NeedsZip64(unsigned long long fileSize, unsigned long long zip64Limit = kZip64Limit);

  // Extracts every entry of the archive below folder (created when missing).
  // True when every entry was written; false at the first failure.
  bool Unzip(const std::string& archivePath, const std::string& folder);

  // An entry of another archive that a new archive takes as it is stored
  // there (its compressed bytes, size and CRC), never unpacked: a project's
  // picture that its open did not take in is kept this way from the
  // project's file at the open, and goes into each save of it. Each one is
  // checked as it is copied: its name as Unzip checks names, its data
  // against its sizes and CRC. Its name's bytes, its UTF-8 mark and the
  // system it was made on stay as they came.
  struct Carried {
    std::string archive;  // the archive that holds it
    std::string path;     // its path there, as SafeEntryPath gives it, and in the new archive
    bool check = false;   // its data goes through Limits::checkCarried as it passes
  };

  // Zips every file below folder into a new archive at archivePath, then
  // the carried entries (one of the same path as a file of the folder is
  // left to the file). The archive is written under a temporary name in the
  // same folder and renamed over archivePath only when it is complete, so a
  // failure leaves an existing file untouched. A carried entry missing from
  // its archive or failing its checks fails the zip: NotCarried names each
  // such one, and nothing is written.
  bool Zip(const std::string& archivePath, const std::string& folder, const std::vector<Carried>& carried = {});

  // Writes a new archive at archivePath of the carried entries alone,
  // leaving out those missing from their archive or failing their checks
  // (NotCarried names them).
  bool Carry(const std::string& archivePath, const std::vector<Carried>& carried);

  // The carried paths the last Zip or Carry did not find, or found damaged,
  // in their archive.
  const std::vector<std::string>& NotCarried() const { return m_notCarried; }
  // The carried entries of the last Zip or Carry that failed their check
  // (Limits::checkCarried), with its reason; they were carried.
  const std::vector<Refusal>& CarriedRefused() const { return m_carriedRefused; }

  // What went wrong in the last failed call, for the log (empty after success).
  const std::string& LastError() const { return m_error; }

  // The system's reason (an errno) when it refused to write the archive of
  // the last failed Zip or Carry (a folder that cannot be written, a full
  // disk); 0 otherwise.
  int LastSystemError() const { return m_systemError; }

  // True when the last failed Unzip was refused for a file above maxFileBytes.
  bool FileTooLarge() const { return m_fileTooLarge; }

  // The entries the last Unzip left out (Limits::leaveOutFolder).
  const std::vector<std::string>& LeftOut() const { return m_leftOut; }

  // The pictures the last Unzip refused (Limits::picturesFolder).
  const std::vector<Refusal>& Refused() const { return m_refused; }
  // The size of the archive the last Unzip opened.
  unsigned long long ArchiveBytes() const { return m_archiveBytes; }
  // What the pictures folder may still write after the last Unzip
  // (Limits::picturesMostBytes): pictures the archive holds elsewhere, as
  // inside a text, share it.
  unsigned long long PicturesLeft() const { return m_picturesLeft; }

  // The entry name turned into a relative path with "/" separators, or an
  // empty text when the name is refused (it would leave the folder, holds a
  // NUL, or names nothing). A trailing "/" (a folder entry) is kept.
  static std::string SafeEntryPath(const std::string& entryName) { return ZipReader::SafeEntryPath(entryName); }

  // True for a folder entry that names the destination itself ("./", which
  // bsdtar writes for "."): it is skipped, not refused.
  static bool NamesTheFolderItself(const std::string& entryName);

  // Zip compresses files in blocks of this size, on several threads, so one
  // large file (the project text) is spread over them too.
  static constexpr size_t kBlockSize = 128 * 1024;

 private:
  bool CheckEntries(const std::vector<ZipReader::Entry>& entries, const std::string& folder,
                    std::vector<std::string>* paths);
  bool ExtractEntry(ZipReader& reader, const ZipReader::Entry& entry, const std::string& relative,
                    const std::string& folder);
  struct FileToAdd {
    std::string path;
    std::string entryName;
  };
  bool ListFolder(const std::string& folder, const std::string& prefix, std::vector<FileToAdd>* files);
  bool AddFiles(void* archive, const std::vector<FileToAdd>& files);
  // Zip (folder given) and Carry (folder empty).
  bool Write(const std::string& archivePath, const std::string& folder, const std::vector<Carried>& carried,
             bool leaveOutDamaged);
  struct CarryOutcome {
    size_t added = 0;                 // entries written, damaged ones among them
    std::vector<std::string> failed;  // paths missing or damaged
    bool damagedWritten = false;      // one was found damaged after it was written
  };
  bool AddCarried(void* archive, const std::vector<Carried>& carried, const std::vector<FileToAdd>& files,
                  CarryOutcome* outcome);
  bool CheckTreeShape(const std::vector<std::string>& paths);
  bool CheckZippedShape(const std::vector<FileToAdd>& files);
  bool Fail(const std::string& text);
  // Fail for a write of the archive that failed, keeping errno as the
  // system's reason.
  bool FailWriting(const std::string& text);

  Limits m_limits;
  unsigned long long m_written = 0;  // bytes extracted by the running Unzip
  unsigned long long m_picturesLeft = 0;  // what the pictures folder may still write
  unsigned long long m_archiveBytes = 0;  // the size of the archive the running Unzip opened
  bool m_fileTooLarge = false;
  std::vector<std::string> m_leftOut;
  std::vector<Refusal> m_refused;
  std::vector<std::string> m_notCarried;
  std::vector<Refusal> m_carriedRefused;
  std::string m_error;
  int m_systemError = 0;
};
