// The zip target of downloads: download jobs write what they fetch into it
// instead of into files (a single file into a zip, a folder into a zip).
// Entry names are made by the target from the remote paths it is given.
//
// Threads: PutFile and PutDir are called from transfer worker threads,
// several at once for one target; implementations serialise them.
#pragma once

#include <wx/string.h>

#include <cstddef>

class StreamObject {
 public:
  virtual ~StreamObject() = default;
  // Adds one file entry with count bytes at data. false when the entry was
  // refused (its name would leave the archive's folder) or not written.
  virtual bool PutFile(const wxString& path, const void* data, size_t count) = 0;
  // Adds one folder entry. false when refused or not written.
  virtual bool PutDir(const wxString& path) = 0;
};
