// Files in the folders the program empties itself (the working folder's
// copies of the editor and library, the archive staging, unpack and
// extraction folders) are written in place: no temporary name and no fsync,
// since the next start throws them away. What the user keeps goes through
// SafeFile.h instead.
//
// An existing file at the target is unlinked first and the new one created
// exclusively without following links, so a link or hard link planted there
// is replaced, never written through. Below the working folder no folder on
// the way may be a link either (nor the working folder itself): a link to a
// folder outside would carry the write out of the folders the program owns.
#pragma once

#include "SafeFile.h"

#include <string>

namespace platform {

// True when path lies strictly inside the working folder (after "." and
// ".." are resolved as text).
bool IsScratchPath(const std::string& path);

// path as the checks here read it: inside the working folder with "." and
// ".." resolved as text, elsewhere as it stands. The kernel resolves
// "lnk/.." after following lnk, so what acts on a checked path must act on
// this one.
std::string CheckedScratchPath(const std::string& path);

// Removes the file at path; inside the working folder the one
// CreateScratchFile made (reached one real folder at a time), never one a
// ".." after a link leads to.
bool RemoveScratchFile(const std::string& path);

// Creates path anew for writing (mode 0666 less the umask) and returns the
// descriptor, or -1 with a reason in error. The folder must exist.
int CreateScratchFile(const std::string& path, std::string* error = nullptr);

// True when path is not inside the working folder, or when none of the
// folders from the working folder down to path's own folder is a link.
bool HasNoLinkedScratchFolder(const std::string& path, std::string* error = nullptr);

// Creates folder and its missing parents inside the working folder, refusing
// a link on the way. A folder outside the working folder is refused.
bool CreateScratchFolder(const std::string& folder, std::string* error = nullptr);

// Writes data (raw bytes) as the whole file at path.
bool WriteScratchFile(const std::string& path, const std::string& data, std::string* error = nullptr);

// Copies source to target. Only a regular file is copied, and in the
// working folder (where the program makes no symbolic links) not a link nor
// one reached through a linked folder: one there leads outside.
bool CopyScratchFile(const std::string& source, const std::string& target, std::string* error = nullptr);

// The one choice between the two kinds of file, for the file-system receiver
// and the project's pictures: a path inside the working folder is scratch
// and written plainly, any other may be a file the user keeps and is
// replaced through SafeFile.h. Both write into folders the program fills
// (an export, the user's template library), so a link at the target is
// replaced by the file on either side, never written through.
// A copy takes only a regular file, as CopyScratchFile does.
// A kept file is synced unless flush says the caller syncs once for many
// (SyncAtEnd).
bool WriteOwnedFile(const std::string& path, const std::string& data, std::string* error = nullptr);
bool CopyOwnedFile(const std::string& source, const std::string& target, std::string* error = nullptr,
                   SafeFlush flush = SafeFlush::Synced);
// A library file seeded into the user's folders, which the program copies
// again at every start: replaced through a temporary name as a kept file is
// (never half-written under its name, a link at the target followed), but
// without waiting for the disk, since a copy a crash loses is made again.
// Inside the working folder it is a scratch copy.
bool CopySeededFile(const std::string& source, const std::string& target, std::string* error = nullptr);
// Creates folder and its missing parents (true when it exists already).
bool CreateOwnedFolder(const std::string& folder, std::string* error = nullptr);
// Creates folder, root or a folder below it, for the program to fill. root
// is the folder the user chose and is taken as it stands (created when
// missing, a link there followed; in the working folder as a scratch
// folder). Below it a link in the place of a folder came with whatever was
// there before: the link itself is removed, never what it leads to, and a
// real folder made in its place. Refused when folder is not root or inside
// it, or when a file stands where a folder goes.
bool CreateFilledFolder(const std::string& root, const std::string& folder, std::string* error = nullptr);

// A second name for source at target when target is scratch (a hard link:
// instant, and no second copy of a large picture on the disk); a copy where
// no link can be made. The file must never be written through either name:
// scratch writes unlink first, so a link is never written through. Both
// paths are acted on as the checks read them (CheckedScratchPath), and only
// a regular file gets a second name.
bool LinkOrCopyOwnedFile(const std::string& source, const std::string& target, std::string* error = nullptr);

}  // namespace platform
