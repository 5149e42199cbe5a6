// Receiver 35000: opens the maker's sharing and feedback page inside a
// dialog (the shell's Socialize), after checking that the machine is
// online. The main window's share, feature-request and grid-framework
// commands send 35101 with an anchor of that page ("#share", "#feature",
// "#Bootstrap3Grids", "#FoundationGrids").
//
// Threads: GUI thread.
#pragma once

#include "MessageReceiver.h"

#include <string>

class ISocialize : public MessageReceiver {
 public:
  explicit ISocialize(DispatcherManager* dispatcher);

  // 35100: {"is_internet": bool}.
  virtual std::string IsInternetAvailable(const std::string& params) = 0;
  // 35101: {"request": anchor} -> {"success": bool}.
  virtual std::string ShowSocializeDialog(const std::string& params);

  // Widget side: shows the sharing dialog on the address.
  virtual void OpenSocializePage(const std::string& address) = 0;

  // The sharing page (https, on the maker's site) with its query:
  // "?product=Loomstead&request=" + the percent-encoded anchor.
  static std::string SharePageAddress(const std::string& request);
};
