/*
 * Describes one transfer entry, a file or folder on disk or a text in memory, and derives what an
 * upload manifest entry needs from it: the name, size, modification time, extension and an MD5 hex
 * digest cached in LocalHash. Kind decides where each value comes from. Ids come from a
 * process-wide atomic counter. SetState enforces the one-step state rule, and SetRemoteFolder
 * keeps RemoteFolder framed by slashes.
 */
#include "FileItem.h"

#include "text/Utf8Text.h"
#include "Md5.h"

#include <wx/log.h>

#include <atomic>
#include <sys/stat.h>

namespace {
// NextFileItemId pre-increments this counter, so ids start at 1.
std::atomic<int> g_lastItemId{0};
}

int NextFileItemId() { return ++g_lastItemId; }

FileItem::FileItem() = default;

FileItem::FileItem(const int& id, const wxFileName& name, const int& kind, const std::string& permissions)
    : FileName(name), Kind(kind), Permissions(permissions), Id(id) {}

FileItem::~FileItem() = default;

wxString FileItem::GetName() const {
  if (Kind == ITEM_FOLDER) {
    const wxArrayString& dirs = FileName.GetDirs();
    // A folder given as a directory path has an empty full name, so its last directory is used:
    // "/a/b/" gives "b", and a path with no directories gives an empty name.
    if (FileName.GetFullName().empty()) return dirs.empty() ? wxString() : dirs.Last();
  }
  return FileName.GetFullName();
}

int64_t FileItem::GetSize() const {
  switch (Kind) {
    case ITEM_FILE: {
      struct stat st;
      // A path that cannot be stat'ed, or is not a regular file, reports -1 rather than 0.
      if (::stat(FileName.GetFullPath().utf8_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
      return static_cast<int64_t>(st.st_size);
    }
    case ITEM_BUFFER:
      return static_cast<int64_t>(Text.length());
    default:
      return 0;
  }
}

int64_t FileItem::GetModificationTime() const {
  switch (Kind) {
    case ITEM_FILE:
    case ITEM_FOLDER: {
      struct stat st;
      wxString path = Kind == ITEM_FOLDER ? FileName.GetPath() : FileName.GetFullPath();
      if (path.empty() || ::stat(path.utf8_str(), &st) != 0) return 0;
      return static_cast<int64_t>(st.st_mtime);
    }
    case ITEM_BUFFER:
      // A buffer has no stored time, so each call reports the current time.
      return static_cast<int64_t>(wxDateTime::Now().GetTicks());
    default:
      return 0;
  }
}

wxString FileItem::GetExtension(bool lower) const {
  wxString ext = FileName.GetExt();
  return lower ? ext.Lower() : ext;
}

const std::string& FileItem::GetHash(bool utf8Text) {
  switch (Kind) {
    case ITEM_FILE:
      // The digest is computed once and then reused. A file that cannot be hashed marks the item
      // with ErrorCode -1 and returns an empty digest.
      if (LocalHash.empty() && !ComputeFileHash()) ErrorCode = -1;
      break;
    case ITEM_BUFFER:
      if (LocalHash.empty()) ComputeTextHash(utf8Text);
      break;
    // A resource keeps whatever LocalHash already holds. Folders and unknown kinds report an empty
    // digest.
    case ITEM_RESOURCE:
      break;
    default:
      LocalHash.clear();
      break;
  }
  return LocalHash;
}

bool FileItem::ComputeFileHash() {
  if (Kind != ITEM_FILE || !FileName.FileExists()) return false;
  LocalHash = Md5OfFile(FileName.GetFullPath());
  return !LocalHash.empty();
}

void FileItem::ComputeTextHash(bool utf8Text) {
  if (Kind != ITEM_BUFFER) return;
  // Texts are UTF-8 on this system either way; the flag only mattered
  // where the local code page differed.
  (void)utf8Text;
  std::string data = Utf8(Text);
  // A non-empty text whose conversion yields no bytes leaves the digest unset. An empty text is
  // hashed as zero bytes.
  if (!data.empty() || Text.empty()) LocalHash = Md5OfBytes(data);
}

void FileItem::SetState(int state, int errorCode) {
  // The skip is only logged, and the new state is set anyway. An errorCode of 0 keeps the error
  // already stored.
  if (state - State > 1) wxLogError("Attempt to skip a state.");
  State = state;
  if (errorCode != 0) ErrorCode = errorCode;
}

void FileItem::SetRemoteFolder(const wxString& base, const wxString& relative) {
  if (base.empty() && relative.empty()) {
    RemoteFolder = "/";
    return;
  }
  // Example: base "docs" with relative "a\\b" gives "/docs/a/b/".
  RemoteFolder = base;
  if (!RemoteFolder.StartsWith("/")) RemoteFolder.Prepend("/");
  if (!RemoteFolder.EndsWith("/")) RemoteFolder += "/";
  if (!relative.empty()) {
    wxString rel = relative;
    rel.Replace("\\", "/");
    if (rel.StartsWith("/")) rel.Remove(0, 1);
    RemoteFolder += rel;
    if (!RemoteFolder.EndsWith("/")) RemoteFolder += "/";
  }
}

wxString FileItem::GetFullPath(wxPathFormat format) const { return FileName.GetFullPath(format); }

wxString FileItem::GetPath(int flags, wxPathFormat format) const { return FileName.GetPath(flags, format); }
