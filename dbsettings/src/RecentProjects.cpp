/*
 * Keeps this application's recent-project rows in memory. The first call to any accessor loads
 * them in IDProject order, and later calls use the cache. Saves and deletes write to the table
 * first and change the cache only when that write succeeded, so the cache follows this object's
 * own writes.
 */
#include "RecentProjects.h"

#include "SharedSettsDB.h"
#include "SqlFormatBuffer.h"

namespace dbsettings {

namespace {
const char* const kTable = "TRecentProjects";
}

RecentProjects::~RecentProjects() { m_projects.clear(); }

void RecentProjects::Load() {
  // A failed query leaves m_loaded false, so the next call tries again; once the rows are loaded,
  // the table is not read again.
  if (m_loaded || !m_db) return;
  m_projects.clear();
  SqlFormatBuffer sql;
  sql.Format("SELECT * FROM %s WHERE %s=%d ORDER BY %s", kTable, "IDApp", m_idApp, "IDProject");
  if (!m_db->Query(sql.Text(), kTable)) return;
  while (!m_db->EndOfQuery()) {
    RecentProjectRecord r;
    r.IDProject = m_db->GetIntFieldQuery("IDProject");
    r.ProjectName = m_db->GetStringFieldQuery("ProjectName", "");
    r.ProjectPath = m_db->GetStringFieldQuery("ProjectPath", "");
    m_projects.push_back(r);
    m_db->NextRowQuery();
  }
  m_db->FinalizeQuery();
  m_loaded = true;
}

const std::vector<RecentProjectRecord>& RecentProjects::GetProjects() {
  Load();
  return m_projects;
}

int RecentProjects::GetCount() {
  Load();
  return static_cast<int>(m_projects.size());
}

RecentProjectRecord RecentProjects::FindProject(int idProject) {
  Load();
  for (const RecentProjectRecord& r : m_projects)
    if (r.IDProject == idProject) return r;
  return RecentProjectRecord();
}

// Matching is by path against the cache: saving a path twice updates the first cached record with
// that path and keeps its IDProject.
int RecentProjects::SaveProject(RecentProjectRecord& record) {
  if (!m_db) return -1;
  Load();
  const std::vector<std::string> columns = {"IDApp", "ProjectName", "ProjectPath"};
  const std::vector<std::string> values = {IntToString(m_idApp), record.ProjectName, record.ProjectPath};
  for (RecentProjectRecord& cached : m_projects) {
    if (cached.ProjectPath != record.ProjectPath) continue;
    SqlFormatBuffer where;
    where.Format("%s=%d", "IDProject", cached.IDProject);
    if (!m_db->UpdateRow(kTable, where.Text(), columns, values)) return -1;
    cached.Set(record.ProjectName, record.ProjectPath);
    record.IDProject = cached.IDProject;
    return cached.IDProject;
  }
  if (!m_db->InsertRow(kTable, columns, values)) return -1;
  // The new row's id comes from the database and is also written back into the caller's record.
  record.IDProject = m_db->GetLastInsertRowId();
  m_projects.push_back(record);
  return record.IDProject;
}

bool RecentProjects::DeleteProject(int idProject) {
  if (!m_db) return false;
  Load();
  // Only ids present in the cache are deleted; an unknown id returns false without touching the
  // table.
  for (auto it = m_projects.begin(); it != m_projects.end(); ++it) {
    if (it->IDProject != idProject) continue;
    SqlFormatBuffer sql;
    sql.Format("DELETE FROM %s WHERE %s=%d", kTable, "IDProject", idProject);
    if (!m_db->ExecDML(sql.Text())) return false;
    m_projects.erase(it);
    return true;
  }
  return false;
}

bool RecentProjects::RemoveOldest() {
  Load();
  if (m_projects.empty()) return false;
  // This is the first cached record, which after a load is the lowest IDProject; records saved
  // since then are appended behind it.
  return DeleteProject(m_projects.front().IDProject);
}

}  // namespace dbsettings
