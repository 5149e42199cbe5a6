/*
 * Keeps this application's row of TApplications in step with the database. Load reads it through
 * SharedSettsDB's single query cursor, keeping the first row for AppName and deleting any others.
 * SetAppVersion then inserts or updates that row from what Load found.
 */
#include "ApplicationRow.h"

#include "SharedSettsDB.h"
#include "SqlFormatBuffer.h"

#include <vector>

namespace dbsettings {

namespace {
const char* const kTable = "TApplications";
}

ApplicationRow::~ApplicationRow() {
  if (m_db && m_ownsDatabase) delete m_db;
}

void ApplicationRow::Load() {
  if (m_loaded || !m_db) return;
  SqlFormatBuffer sql;
  sql.Format("SELECT * FROM %s WHERE %s=%Q", kTable, "AppName", m_appName.c_str());
  // A failed query leaves m_loaded false, so a later Load tries again.
  if (!m_db->Query(sql.Text(), kTable)) return;
  std::vector<int> duplicates;
  if (!m_db->EndOfQuery()) {
    m_idApp = m_db->GetIntFieldQuery("IDApp");
    m_appVersion = m_db->GetStringFieldQuery("AppVersion", "");
    m_db->NextRowQuery();
  }
  while (!m_db->EndOfQuery()) {
    duplicates.push_back(m_db->GetIntFieldQuery("IDApp"));
    m_db->NextRowQuery();
  }
  m_db->FinalizeQuery();
  // Deleted after the read: a table is not written while a query on it steps.
  for (int id : duplicates) {
    sql.Format("DELETE FROM %s WHERE %s=%d", kTable, "IDApp", id);
    m_db->ExecDML(sql.Text());
  }
  m_loaded = true;
}

bool ApplicationRow::SetAppVersion(const std::string& version) {
  if (!m_db) return false;
  // There is nothing to write when the version is already stored in an existing row; a missing row
  // still needs the insert below.
  if (m_appVersion == version && m_idApp != -1) return true;
  Load();
  bool ok;
  // An IDApp of -1 means Load found no row, so insert one and take its new row id as IDApp.
  if (m_idApp == -1) {
    const std::vector<std::string> columns = {"AppName",           "UsesCommonEditor",    "UsesCommonServers",
                                              "UsesCommonProxies", "UsesCommonTemplates", "AppVersion"};
    const std::vector<std::string> values = {m_appName, "1", "1", "1", "1", version};
    ok = m_db->InsertRow(kTable, columns, values);
    if (ok) m_idApp = m_db->GetLastInsertRowId();
  } else {
    SqlFormatBuffer where;
    where.Format("%s=%d", "IDApp", m_idApp);
    ok = m_db->UpdateRow(kTable, where.Text(), {"AppVersion"}, {version});
  }
  m_appVersion = version;
  return ok;
}

}  // namespace dbsettings
