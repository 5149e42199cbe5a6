/*
 * Loads the server rows this application may see into m_servers, and keeps in m_stored each row's
 * column values as BuildValues renders them. An edited list is written back as a difference
 * against that snapshot. Columns and BuildValues must keep the same order, because the pair serves
 * every update and insert as well as the comparison that decides whether a row changed. Save works
 * inside one immediate transaction and replaces the snapshot only after the commit.
 */
#include "ServersInfo.h"

#include "SharedSettsDB.h"
#include "SqlFormatBuffer.h"

#include <set>

namespace dbsettings {

namespace {
const char* const kTable = "TServers";
}

ServersInfo::~ServersInfo() { m_servers.clear(); }

const std::vector<std::string>& ServersInfo::Columns() {
  static const std::vector<std::string> columns = {
      "IDServer", "IDApp",       "ServerName", "Url",        "ServerUser",  "ServerPass",
      "Protocol", "localDir",    "remoteDir",  "port",       "connections", "comment",
      "IDProxy",  "PassiveMode", "ModDateSet", "ModDateGet", "CurlSwitches"};
  return columns;
}

std::vector<std::string> ServersInfo::BuildValues(const ServerRecord& r) const {
  // An IDApp of -1 is stored as this application's id, and the password column takes Password(),
  // so an empty ServerPass is written as SparePass.
  return {IntToString(r.IDServer),
          IntToString(r.IDApp == -1 ? m_idApp : r.IDApp),
          r.ServerName,
          r.Url,
          r.ServerUser,
          r.Password(),
          IntToString(r.Protocol),
          r.localDir,
          r.remoteDir,
          IntToString(r.port),
          IntToString(r.connections),
          r.comment,
          IntToString(r.IDProxy),
          r.PassiveMode ? "1" : "0",
          r.ModDateSet ? "1" : "0",
          r.ModDateGet ? "1" : "0",
          IntToString(r.CurlSwitches)};
}

std::vector<ServerRecord> ServersInfo::GetServers(bool reload) {
  // Clearing the flag makes Load read the table again; a failed read leaves m_servers empty,
  // because Load clears it before the query.
  if (reload) m_loaded = false;
  Load();
  return m_servers;
}

bool ServersInfo::SetServers(const std::vector<ServerRecord>& servers) {
  // The list stands for the rows of a load that succeeded before it was
  // made. Rows loaded only here (no load yet, or the last one failed) were
  // never seen by the caller: they may be updated, but never deleted.
  const bool listStandsForLoad = m_loaded;
  if (!m_loaded && !Load()) return false;
  if (&servers != &m_servers) m_servers = servers;
  return Save(listStandsForLoad);
}

bool ServersInfo::Load() {
  if (m_loaded || !m_db) return m_loaded;
  m_servers.clear();
  m_stored.clear();
  SqlFormatBuffer sql;
  // 68 is 0x44, the bits 0x04 and 0x40 of UsesCommonServers, so rows of every application sharing
  // its servers come along with this application's own rows.
  sql.Format("SELECT %s.*, %s FROM %s JOIN %s USING( %s ) WHERE %s = %d OR (%s & 68)", kTable, "UsesCommonServers",
             kTable, "TApplications", "IDApp", "IDApp", m_idApp, "UsesCommonServers");
  if (!m_db->Query(sql.Text(), kTable)) return false;
  while (!m_db->EndOfQuery()) {
    ServerRecord r;
    r.IDServer = m_db->GetIntFieldQuery("IDServer");
    r.port = m_db->GetIntFieldQuery("port");
    r.Protocol = m_db->GetIntFieldQuery("Protocol");
    r.connections = m_db->GetIntFieldQuery("connections");
    r.IDProxy = m_db->GetIntFieldQuery("IDProxy");
    r.IDApp = m_db->GetIntFieldQuery("IDApp");
    r.ServerName = m_db->GetStringFieldQuery("ServerName", "");
    r.Url = m_db->GetStringFieldQuery("Url", "");
    r.ServerUser = m_db->GetStringFieldQuery("ServerUser", "");
    r.ServerPass = m_db->GetStringFieldQuery("ServerPass", "");
    r.localDir = m_db->GetStringFieldQuery("localDir", "");
    r.remoteDir = m_db->GetStringFieldQuery("remoteDir", "");
    r.comment = m_db->GetStringFieldQuery("comment", "");
    r.PassiveMode = m_db->GetIntFieldQuery("PassiveMode") != 0;
    r.ModDateSet = m_db->GetIntFieldQuery("ModDateSet") != 0;
    r.ModDateGet = m_db->GetIntFieldQuery("ModDateGet") != 0;
    // Any non-zero value reads as 1; the snapshot is built from the record as read, so an
    // untouched record still compares equal and is not rewritten.
    r.CurlSwitches = m_db->GetIntFieldQuery("CurlSwitches") != 0 ? 1 : 0;
    m_servers.push_back(r);
    m_stored.emplace(r.IDServer, BuildValues(r));
    m_db->NextRowQuery();
  }
  m_db->FinalizeQuery();
  m_loaded = true;
  return true;
}

bool ServersInfo::Save(bool mayDelete) {
  if (!m_db) return false;
  // IMMEDIATE takes the write lock at once, so the highest IDServer read
  // below cannot be taken by another application before the insert.
  if (!m_db->ExecDML("BEGIN IMMEDIATE TRANSACTION")) return false;

  std::vector<size_t> inserted;
  auto fail = [&]() {
    m_db->ExecDML("ROLLBACK TRANSACTION");
    // Records inserted during this attempt get IDServer -1 back, so a retry inserts them again
    // instead of treating them as stored rows.
    for (size_t i : inserted) m_servers[i].IDServer = -1;
    m_db->ReportError("Failed to save the server list; the stored servers are unchanged.\n");
    return false;
  };

  SqlFormatBuffer where;
  std::set<int> listed;
  for (const ServerRecord& r : m_servers)
    if (r.IDServer != -1) listed.insert(r.IDServer);

  // With mayDelete, each snapshot row whose IDServer no record holds is deleted; rows missing from
  // the snapshot are never deleted here.
  for (const auto& entry : m_stored) {
    if (!mayDelete || listed.count(entry.first)) continue;
    where.Format("%s=%d", "IDServer", entry.first);
    SqlFormatBuffer sql;
    sql.Format("DELETE FROM %s WHERE %s", kTable, where.Text());
    if (!m_db->ExecDML(sql.Text())) return fail();
  }

  // This is the new snapshot: only rows compared, updated or inserted in this save enter it, and
  // deleted rows drop out.
  std::map<int, std::vector<std::string>> stored;
  for (size_t i = 0; i < m_servers.size(); ++i) {
    const ServerRecord& r = m_servers[i];
    if (r.IDServer == -1) continue;
    auto it = m_stored.find(r.IDServer);
    // Rows the load did not return are never touched; the first record of
    // an IDServer stands for the row.
    if (it == m_stored.end() || stored.count(r.IDServer)) continue;
    std::vector<std::string> values = BuildValues(r);
    // Rows that did not change are only compared, not written, so edits other applications made to
    // them are kept.
    if (values != it->second) {
      where.Format("%s=%d", "IDServer", r.IDServer);
      if (!m_db->UpdateRow(kTable, where.Text(), Columns(), values)) return fail();
    }
    stored.emplace(r.IDServer, values);
  }

  for (size_t i = 0; i < m_servers.size(); ++i) {
    ServerRecord& r = m_servers[i];
    if (r.IDServer != -1) continue;
    SqlFormatBuffer top;
    top.Format("SELECT COALESCE(MAX(%s),0) FROM %s", "IDServer", kTable);
    // MAX is read again for each insert, inside the write lock: with stored ids 3 and 7, two new
    // records get 8 and 9.
    r.IDServer = m_db->execScalar(top.Text()) + 1;
    inserted.push_back(i);
    std::vector<std::string> values = BuildValues(r);
    if (!m_db->InsertRow(kTable, Columns(), values)) return fail();
    stored.emplace(r.IDServer, values);
  }

  if (!m_db->ExecDML("COMMIT TRANSACTION")) return fail();
  // The snapshot is replaced only after the commit, so a failed save keeps the snapshot of the
  // last load.
  m_stored.swap(stored);
  return true;
}

}  // namespace dbsettings
