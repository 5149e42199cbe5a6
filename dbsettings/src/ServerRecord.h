// ServerRecord: one server as held in memory (address, credentials, folders
// and transfer options), the unit in which server settings travel.
#pragma once

#include <cstdint>
#include <string>

namespace dbsettings {

struct ServerRecord {
  int32_t IDServer = -1;
  std::string ServerName = "Enter a nickname for this server";
  std::string Url;
  std::string ServerUser;
  std::string ServerPass;
  // No column of its own: written into ServerPass when ServerPass is empty.
  std::string SparePass;
  int32_t Protocol = 0;
  std::string localDir;
  std::string remoteDir;
  int32_t port = 21;
  int32_t connections = 1;
  std::string comment = "Insert a comment about the server here";
  int32_t IDProxy = -1;
  bool PassiveMode = false;
  bool ModDateSet = false;
  bool ModDateGet = false;
  int32_t IDApp = -1;
  int32_t CurlSwitches = 0;

  // The password in effect: the spare one stands in while ServerPass is empty.
  const std::string& Password() const { return ServerPass.empty() ? SparePass : ServerPass; }
};

}  // namespace dbsettings
