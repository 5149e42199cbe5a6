/*
 * Holds one listing entry's fields and derives the folder and link marks from a Unix mode text.
 * BaseName strips a link's target from the name, and IsSafeEntryName screens names that come from
 * a server.
 */
#include "FolderEntry.h"

// The date starts at the epoch, zero milliseconds.
FolderEntry::FolderEntry() : date(wxLongLong(0)) {}

void FolderEntry::SetPermissions(const wxString& text) {
  permissions = text;
  if (text.StartsWith("d")) {
    isFolder = true;
  } else if (text.StartsWith("l")) {
    isFolder = true;
    isLink = true;
  }
}

void FolderEntry::Set(const wxString& nameIn, uint64_t sizeIn, const wxDateTime& dateIn, bool isFolderIn, bool isLinkIn,
                      int accountIn, bool flagIn) {
  name = nameIn;
  size = sizeIn;
  date = dateIn;
  isFolder = isFolderIn;
  isLink = isLinkIn;
  account = accountIn;
  flag = flagIn;
}

wxString FolderEntry::BaseName() const {
  if (!isLink) return name;
  // For example, "docs -> /var/www" gives "docs"; a link name without the arrow stays whole.
  int arrow = name.Find(" -> ");
  return arrow == wxNOT_FOUND ? name : name.Left(static_cast<size_t>(arrow));
}

bool IsSafeEntryName(const wxString& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (wxUniChar c : name) {
    if (c == '/' || c == '\\' || c == '\0' || c == '\r' || c == '\n') return false;
  }
  return true;
}
