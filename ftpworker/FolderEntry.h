// One entry of a parsed remote listing or of a task's item list: name, size,
// date, owner, group, permissions and the folder and link marks. The
// listing parsers (FolderHelper) make them; the publishing tasks build
// entries that come from no listing through Set().
#pragma once

#include <wx/datetime.h>
#include <wx/string.h>

#include <cstdint>
#include <vector>

class FolderEntry {
 public:
  FolderEntry();

  // Stores the mode text; "d..." makes a folder, "l..." a folder and a link.
  // Nothing is ever set back to false.
  void SetPermissions(const wxString& text);
  // Stores the seven values; permissions, owner and group stay.
  void Set(const wxString& name, uint64_t size, const wxDateTime& date, bool isFolder, bool isLink, int account,
           bool flag);
  bool IsFolder() const { return isFolder; }
  // The entry's own name: for a symbolic link ("name -> target") the part
  // before the arrow, else the whole name.
  wxString BaseName() const;

  wxString name;
  wxString extra;
  uint64_t size = 0;
  wxDateTime date;  // 1970-01-01 00:00 UTC until a parser sets it
  wxString owner;
  wxString group;
  wxString permissions;
  int account = -1;
  int reserved = -1;
  bool isFolder = false;
  bool flag = false;
  bool isLink = false;
  int spare = 0;
};

typedef std::vector<FolderEntry> FolderEntryList;

// A name from a server may become a local file or zip entry name only when
// it stays inside its folder: not empty, not "." or "..", and without "/",
// "\", NUL, CR or LF.
bool IsSafeEntryName(const wxString& name);
