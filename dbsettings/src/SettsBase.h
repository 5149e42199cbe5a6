// SettsBase: what every per-application settings table shares: the database
// object, whether it owns it, this application's IDApp and the loaded flag.
//
// Threads: none inside; used under the preferences receiver's mutex.
#pragma once

namespace dbsettings {

class SharedSettsDB;

class SettsBase {
 public:
  SettsBase() = default;
  virtual ~SettsBase();
  SettsBase(const SettsBase&) = delete;
  SettsBase& operator=(const SettsBase&) = delete;

  void SetDatabase(SharedSettsDB* db, bool ownsDatabase) {
    m_db = db;
    m_ownsDatabase = ownsDatabase;
  }
  void SetIDApp(int idApp) { m_idApp = idApp; }
  int GetIDApp() const { return m_idApp; }
  bool IsLoaded() const { return m_loaded; }

 protected:
  SharedSettsDB* m_db = nullptr;
  bool m_ownsDatabase = false;
  int m_idApp = -1;
  bool m_loaded = false;
};

}  // namespace dbsettings
