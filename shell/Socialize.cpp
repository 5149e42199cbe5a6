/*
 * Answers the bus's online query from the network interfaces' flags and address counts, as a JSON
 * object, and opens the sharing dialog on an address through the dialog source given at
 * construction.
 */
#include "Socialize.h"

#include "text/JsonText.h"
#include "SocialNotificationsDelegate.h"

#include <QNetworkInterface>

#include <json/value.h>

#include <utility>

Socialize::Socialize(DispatcherManager* dispatcher, DialogSource dialog)
    : ISocialize(dispatcher), m_dialog(std::move(dialog)) {}

// A machine with only a loopback up, or with an interface that is up but has no address, gives
// false.
bool Socialize::AnyUsableInterface(const std::vector<Interface>& interfaces) {
  for (const Interface& i : interfaces)
    if (i.up && !i.loopback && i.addresses > 0) return true;
  return false;
}

std::string Socialize::IsInternetAvailable(const std::string&) {
  // Only the interfaces are looked at; no connection is attempted.
  std::vector<Interface> interfaces;
  for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
    const QNetworkInterface::InterfaceFlags flags = i.flags();
    interfaces.push_back({flags.testFlag(QNetworkInterface::IsUp), flags.testFlag(QNetworkInterface::IsLoopBack),
                          static_cast<int>(i.addressEntries().size())});
  }
  Json::Value answer(Json::objectValue);
  answer["is_internet"] = AnyUsableInterface(interfaces);
  return WriteJson(answer);
}

void Socialize::OpenSocializePage(const std::string& address) {
  // The source is asked on every call; an empty source or a null dialog is reported as an error
  // and nothing opens.
  SocialNotificationsDelegate* dialog = m_dialog ? m_dialog() : nullptr;
  if (!dialog) {
    ReportError("The share dialog is not available");
    return;
  }
  dialog->showDialog(address);
}
