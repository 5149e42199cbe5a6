// ServersInfo: the stored servers of this application plus those that other
// applications of the settings database share (UsesCommonServers bit 0x04 or
// 0x40), cached, and written back as a whole edited list.
//
// A save touches only rows that the last load returned: it deletes those no
// longer in the list, updates those that changed and inserts new records, all
// in one transaction, so rows that other applications added or edited in the
// meantime survive. A list given while nothing is loaded (a reload failed)
// deletes nothing.
//
// Threads: none inside; used under the preferences receiver's mutex.
#pragma once

#include "ServerRecord.h"
#include "SettsBase.h"

#include <map>
#include <string>
#include <vector>

namespace dbsettings {

class ServersInfo : public SettsBase {
 public:
  ServersInfo() = default;
  ~ServersInfo() override;

  // A copy of the cached list; reload forces a fresh read of the table. A
  // failed read gives an empty list and leaves IsLoaded() false.
  std::vector<ServerRecord> GetServers(bool reload);
  // Replaces the cached list and saves it; false when the save failed (the
  // table is then as it was).
  bool SetServers(const std::vector<ServerRecord>& servers);

  // The column list of every write, in order.
  static const std::vector<std::string>& Columns();
  std::vector<std::string> BuildValues(const ServerRecord& record) const;

 private:
  bool Load();
  // mayDelete: rows of the last load missing from the list are deleted.
  bool Save(bool mayDelete);

  std::vector<ServerRecord> m_servers;
  // The rows as the last load (or save) left them, by IDServer.
  std::map<int, std::vector<std::string>> m_stored;
};

}  // namespace dbsettings
