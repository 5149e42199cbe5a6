// WindowsInfo: this application's saved window geometry (table tWindows),
// cached by window id.
//
// Threads: none inside; used under the preferences receiver's mutex.
#pragma once

#include "SettsBase.h"

#include <cstdint>
#include <map>

namespace dbsettings {

struct WindowRecord {
  int32_t wxID = 0;
  int32_t topPos = 0;
  int32_t leftPos = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t IDWin = -1;

  void Set(int32_t id, int32_t top, int32_t left, int32_t w, int32_t h) {
    wxID = id;
    topPos = top;
    leftPos = left;
    width = w;
    height = h;
  }
};

class WindowsInfo : public SettsBase {
 public:
  WindowsInfo() = default;
  ~WindowsInfo() override;

  // The cached record of the window, or null.
  const WindowRecord* GetWindow(int wxID);
  // Inserts or updates the window's row; an insert sets record.IDWin.
  bool SaveWindow(WindowRecord& record);

 private:
  void Load();

  std::map<int, WindowRecord> m_windows;
};

}  // namespace dbsettings
