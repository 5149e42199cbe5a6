// PreferencesController is receiver 20000, the only holder of the shared
// settings database: the log level, recent projects, the cloud account
// entries and the last account used, the alerts the user silenced, window
// geometry and the last grid configuration. It opens the settings store on
// 20100, which the main window sends right after attaching it.
//
// Before 20100, or when the store cannot be opened, the getters answer their
// documented defaults and the setters store nothing (and say so to the
// logger); the user is told once that settings will not be kept. Cloud
// account entries live in a working copy of the server list; every change is
// written back at once by reloading the stored list and merging this
// program's changed entries into it, so rows of other applications survive.
//
// Threads: made and destroyed on the GUI thread. 20107 and 20109 also arrive
// on transfer worker threads, so one mutex (m_mutex) serialises the body of
// every handler; it guards the settings objects and the working server list
// and is never held while dispatching.
#pragma once

#include "MessageReceiver.h"
#include "dbsettings/src/ServerRecord.h"

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace dbsettings {
class ExtraSettings;
class MySettingsHelper;
class RecentProjects;
class ServersInfo;
class WindowsInfo;
}  // namespace dbsettings

class PreferencesController : public MessageReceiver {
 public:
  static const char* const kAppName;     // "LoomsteadPro"
  static const char* const kAppVersion;  // "1.1"

  explicit PreferencesController(DispatcherManager* dispatcher);
  // Writes unsaved account changes back, then closes the settings store.
  ~PreferencesController();

  bool IsStoreOpen() const;
  // Why the store could not be opened ("" when it is open or not tried).
  std::string StoreError() const;
  // Runs fn with the application's extra settings (null while no store is
  // open) under the settings lock, from any thread. fn must be short and
  // must not dispatch or call back into this receiver.
  void WithExtraSettings(const std::function<void(dbsettings::ExtraSettings*)>& fn);

 private:
  std::string InitSettings(const std::string& params);
  std::string SetLogLevelPreference(const std::string& params);
  std::string GetLogLevelPreference(const std::string& params);
  std::string AddRecentProject(const std::string& params);
  std::string GetRecentProjects(const std::string& params);
  std::string RemoveRecentProject(const std::string& params);
  std::string GetRecentProject(const std::string& params);
  std::string SetQvaultServerInfo(const std::string& params);
  std::string GetQvaultServerInfo(const std::string& params);
  std::string SetQvaultLastUserInfo(const std::string& params);
  std::string GetQvaultLastUserInfo(const std::string& params);
  std::string SetRememberQvaultLastUserInfo(const std::string& params);
  std::string GetRememberQvaultLastUserInfo(const std::string& params);
  std::string SetShowPublishSaveAlert(const std::string& params);
  std::string GetShowPublishSaveAlert(const std::string& params);
  std::string GetDontShowAlert(const std::string& params);
  std::string SetDontShowAlert(const std::string& params);
  std::string GetWindowInfo(const std::string& params);
  std::string SetWindowInfo(const std::string& params);
  std::string SetLastGridConfig(const std::string& params);
  std::string GetLastGridConfig(const std::string& params);
  std::string SetShowGetStarted(const std::string& params);
  std::string GetShowGetStarted(const std::string& params);

  // Callers hold m_mutex for all of these.
  dbsettings::ExtraSettings* Extra();
  int GetIntSetting(const char* name, int fallback);
  std::string GetTextSetting(const char* name);
  // false (and nothing stored) without a store or when the write failed.
  bool SetIntSetting(const std::string& name, int value);
  bool SetTextSetting(const std::string& name, const std::string& value);
  // false, with why in error, when the stored list could not be read or
  // saved; the changes are then kept for the next write-back.
  bool WriteBackAccounts(std::string* error = nullptr);

  // Reports a setting that was not stored (outside the lock).
  void ReportNotStored(const std::string& handler);
  std::string WellKnownPath(int pathId);

  mutable std::mutex m_mutex;
  std::unique_ptr<dbsettings::MySettingsHelper> m_helper;
  bool m_open = false;
  bool m_userTold = false;
  std::string m_storeError;
  std::vector<dbsettings::ServerRecord> m_servers;
  std::set<std::string> m_changedAccounts;  // ServerName of entries not yet written back
  dbsettings::ServersInfo* m_serversTable = nullptr;
  dbsettings::WindowsInfo* m_windows = nullptr;
  dbsettings::RecentProjects* m_recent = nullptr;
};
