// Receiver 35000, widget side: whether the machine is online, and the
// sharing dialog opened on an address.
//
// Threads: GUI thread only.
#pragma once

#include "interfaces/ISocialize.h"

#include <vector>

class SocialNotificationsDelegate;

class Socialize : public ISocialize {
 public:
  Socialize(DispatcherManager* dispatcher, SocialNotificationsDelegate* dialog);

  std::string IsInternetAvailable(const std::string& params) override;  // 35100
  void OpenSocializePage(const std::string& address) override;

  // What the online test looks at in one network interface.
  struct Interface {
    bool up;
    bool loopback;
    int addresses;
  };
  // True when some interface is up, is not a loopback and has an address.
  static bool AnyUsableInterface(const std::vector<Interface>& interfaces);

 private:
  SocialNotificationsDelegate* m_dialog;
};
