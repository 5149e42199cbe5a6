// Decides between ASCII (0) and binary (1) transfers for jobs in automatic
// mode (2). No mask list is ever loaded, so every answer is binary.
//
// Threads: Instance() and Release() are serialised by a static mutex; the
// engine releases the object only after its workers have stopped.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

class CAutoTransferModeManager {
 public:
  static CAutoTransferModeManager* Instance();
  // Deletes the shared object; the next Instance() makes a fresh one.
  static void Release();

  // 0 ASCII or 1 binary for the file at path.
  int GetTransferMode(const wxString& path, bool sniffContent) const;

 private:
  CAutoTransferModeManager() = default;
  wxArrayString m_masks;
  bool m_loaded = false;
};
