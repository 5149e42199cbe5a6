// Receiver 35000, widget side: whether the machine is online, and the
// sharing dialog opened on an address.
//
// Threads: GUI thread only.
#pragma once

#include "interfaces/ISocialize.h"

#include <functional>
#include <vector>

class SocialNotificationsDelegate;

class Socialize : public ISocialize {
 public:
  // The dialog is asked for when a page is first opened: it holds a web
  // view, not worth making at start for a menu entry seldom used.
  using DialogSource = std::function<SocialNotificationsDelegate*()>;
  Socialize(DispatcherManager* dispatcher, DialogSource dialog);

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
  DialogSource m_dialog;
};
