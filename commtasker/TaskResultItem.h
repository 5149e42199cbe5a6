// One finished item of a task (an uploaded file, a listing, a deleted or
// renamed entry, a warning): the entry itself plus where it came from and
// how it ended. A task keeps them in the order they finished.
#pragma once

#include "ftpworker/FolderEntry.h"

#include <wx/string.h>

#include <string>

class TaskResultItem : public FolderEntry {
 public:
  explicit TaskResultItem(int taskId = -1) { reserved = taskId; }

  // Reads a cloud reply item ({"action", "path", "name", "size", "date",
  // "hosting_account", "folder", "uploaded_name", "source_path",
  // "error_code", "error_description"}). A text that is no JSON object
  // leaves the record as it was, with parsed false.
  bool FromJson(const wxString& text);
  // The warning or error text ("" when unset).
  wxString GetText() const { return errorText; }

  unsigned jobNumber = 0;
  std::string action;
  wxString path;
  wxString affectedName;
  wxString uploadedName;
  wxString sourcePath;
  int errorCode = 0;
  wxString errorText;
  bool parsed = false;
};
