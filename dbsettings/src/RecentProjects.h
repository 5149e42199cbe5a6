// RecentProjects: this application's recently used project files (table
// TRecentProjects), cached in IDProject order.
//
// Threads: none inside; used under the preferences receiver's mutex.
#pragma once

#include "SettsBase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dbsettings {

struct RecentProjectRecord {
  std::string ProjectName;
  std::string ProjectPath;
  int32_t IDProject = -1;

  void Set(const std::string& name, const std::string& path) {
    ProjectName = name;
    ProjectPath = path;
  }
  std::string GetName() const { return ProjectName; }
  std::string GetPath() const { return ProjectPath; }
};

class RecentProjects : public SettsBase {
 public:
  RecentProjects() = default;
  ~RecentProjects() override;

  const std::vector<RecentProjectRecord>& GetProjects();
  int GetCount();
  // The first record with the id, else an empty record with IDProject -1.
  RecentProjectRecord FindProject(int idProject);
  // Inserts the record, or updates the one with the same path (byte for
  // byte); the IDProject, or -1 on failure.
  int SaveProject(RecentProjectRecord& record);
  bool DeleteProject(int idProject);
  bool RemoveOldest();

 private:
  void Load();

  std::vector<RecentProjectRecord> m_projects;
};

}  // namespace dbsettings
