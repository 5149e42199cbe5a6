/*
 * Keeps the program's preferences in a settings database and answers the preferences receiver's
 * get and set handlers with JSON text. InitSettings opens the store through a settings helper and
 * takes the server, window and recent-project tables from it. Every handler then reads or writes
 * under m_mutex. While the store is closed, reads give defaults and most writes report that
 * nothing was stored. Cloud account entries are edited in the in-memory copy m_servers, and their
 * names are collected in m_changedAccounts. WriteBackAccounts merges them into a freshly read
 * server list; it runs on each account change, before the store is replaced, and in the
 * destructor.
 */
#include "PreferencesController.h"

#include "BusCall.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/LoggerControllerCodes.h"
#include "buscodes/PreferencesControllerCodes.h"
#include "dbsettings/src/ExtraSettings.h"
#include "dbsettings/src/RecentProjects.h"
#include "dbsettings/src/ServersInfo.h"
#include "dbsettings/src/SettingsHelper.h"
#include "dbsettings/src/WindowsInfo.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

using dbsettings::ServerRecord;

// Passed to the helper's Init together with the two database paths in InitSettings.
const char* const PreferencesController::kAppName = "LoomsteadPro";
const char* const PreferencesController::kAppVersion = "1.1";

namespace {

// Names of the stored extra settings. The don't-show alerts instead use the caller's code text as
// the setting name.
const char* const kLogLevel = "LOG_LEVEL";
const char* const kLastQvaultUser = "LAST_QVAULT_VALID_USER";
const char* const kRememberQvault = "REMEMBER_LAST_QVAULT_CREDENTIALS";
const char* const kShowPublishSaveAlert = "SHOW_PUBLISH_SAVE_ALERT";
const char* const kLastGridConfig = "LAST_GRID_CONFIG";
const char* const kShowGetStarted = "SHOW_GET_STARTED";

// Appended to every server_name the cloud-account handlers receive, so the stored ServerName is
// the given name plus this suffix. The answers echo server_name as it was sent.
const char* const kAccountSuffix = " (WVX)";
const int kCloudProtocol = 7;
// AddRecentProject trims the list once it holds more than this many entries.
const int kMaxRecentProjects = 10;
// Answered for all four geometry members when no window record is found or the store is closed.
const int kUnknownGeometry = 9999;

// Wraps one value as a one-member object and writes it as JSON text; for example, Written("level",
// 3) gives the text of {"level": 3}.
std::string Written(const char* key, const Json::Value& value) {
  Json::Value out(Json::objectValue);
  out[key] = value;
  return WriteJson(out);
}

// The params object a handler adds members to; anything else starts empty.
Json::Value ParamsObject(const std::string& params) {
  // Anything ParseJson gives that is not an object is replaced by an empty object, so the members
  // handlers add always go into an object.
  Json::Value v = ParseJson(params);
  return v.isObject() ? v : Json::Value(Json::objectValue);
}

}  // namespace

// Only registers the handlers. The store is opened by the InitSettings handler, not here.
PreferencesController::PreferencesController(DispatcherManager* dispatcher) : MessageReceiver(dispatcher) {
  Register(prefs::kInitSettings, &PreferencesController::InitSettings);
  Register(prefs::kSetLogLevelPreference, &PreferencesController::SetLogLevelPreference);
  Register(prefs::kGetLogLevelPreference, &PreferencesController::GetLogLevelPreference);
  Register(prefs::kAddRecentProject, &PreferencesController::AddRecentProject);
  Register(prefs::kGetRecentProjects, &PreferencesController::GetRecentProjects);
  Register(prefs::kRemoveRecentProject, &PreferencesController::RemoveRecentProject);
  Register(prefs::kGetRecentProject, &PreferencesController::GetRecentProject);
  Register(prefs::kSetQvaultServerInfo, &PreferencesController::SetQvaultServerInfo);
  Register(prefs::kGetQvaultServerInfo, &PreferencesController::GetQvaultServerInfo);
  Register(prefs::kSetQvaultLastUserInfo, &PreferencesController::SetQvaultLastUserInfo);
  Register(prefs::kGetQvaultLastUserInfo, &PreferencesController::GetQvaultLastUserInfo);
  Register(prefs::kSetRememberQvaultLastUserInfo, &PreferencesController::SetRememberQvaultLastUserInfo);
  Register(prefs::kGetRememberQvaultLastUserInfo, &PreferencesController::GetRememberQvaultLastUserInfo);
  Register(prefs::kSetShowPublishSaveAlert, &PreferencesController::SetShowPublishSaveAlert);
  Register(prefs::kGetShowPublishSaveAlert, &PreferencesController::GetShowPublishSaveAlert);
  Register(prefs::kGetDontShowAlert, &PreferencesController::GetDontShowAlert);
  Register(prefs::kSetDontShowAlert, &PreferencesController::SetDontShowAlert);
  Register(prefs::kGetWindowInfo, &PreferencesController::GetWindowInfo);
  Register(prefs::kSetWindowInfo, &PreferencesController::SetWindowInfo);
  Register(prefs::kSetLastGridConfig, &PreferencesController::SetLastGridConfig);
  Register(prefs::kGetLastGridConfig, &PreferencesController::GetLastGridConfig);
  Register(prefs::kSetShowGetStarted, &PreferencesController::SetShowGetStarted);
  Register(prefs::kGetShowGetStarted, &PreferencesController::GetShowGetStarted);
}

PreferencesController::~PreferencesController() {
  // Pending account changes are written back while the tables are still reachable. The table
  // pointers come from the helper, so they are cleared before the helper is destroyed.
  std::lock_guard<std::mutex> lock(m_mutex);
  WriteBackAccounts();
  m_serversTable = nullptr;
  m_windows = nullptr;
  m_recent = nullptr;
  m_helper.reset();
}

bool PreferencesController::IsStoreOpen() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_open;
}

std::string PreferencesController::StoreError() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_storeError;
}

// Gives outside code the extra settings under the lock the handlers hold. fn receives null when no
// store is open. InitSettings may later replace the helper that owns the pointer.
void PreferencesController::WithExtraSettings(const std::function<void(dbsettings::ExtraSettings*)>& fn) {
  std::lock_guard<std::mutex> lock(m_mutex);
  fn(Extra());
}

std::string PreferencesController::WellKnownPath(int pathId) {
  // The file-system receiver names the paths; without it (tests, tools)
  // the platform layer gives the same ones.
  const std::string path = ::WellKnownPath(Dispatcher(), pathId);
  return path.empty() ? platform::PathTo(pathId) : path;
}

void PreferencesController::ReportNotStored(const std::string& handler) {
  ReportError("Settings are not available: " + handler + " stored nothing");
}

// --- helpers (m_mutex held) -------------------------------------------------

dbsettings::ExtraSettings* PreferencesController::Extra() {
  dbsettings::ExtraSettings* extra = nullptr;
  // Null unless the store opened and the helper hands out its extra settings. Each Get/Set helper
  // below treats null as nothing stored.
  if (!m_open || !m_helper || !m_helper->GetExtraSettings(extra)) return nullptr;
  return extra;
}

int PreferencesController::GetIntSetting(const char* name, int fallback) {
  dbsettings::ExtraSettings* extra = Extra();
  // With no store, the fallback is answered. For example, GetIntSetting(kShowGetStarted, 1) gives
  // 1.
  return extra ? extra->GetInt(name, fallback) : fallback;
}

std::string PreferencesController::GetTextSetting(const char* name) {
  dbsettings::ExtraSettings* extra = Extra();
  return extra ? extra->GetString(name, "") : std::string();
}

bool PreferencesController::SetIntSetting(const std::string& name, int value) {
  dbsettings::ExtraSettings* extra = Extra();
  // False both when no store is open and when the write fails. Callers report either case through
  // ReportNotStored.
  return extra && extra->SetInt(name, value);
}

bool PreferencesController::SetTextSetting(const std::string& name, const std::string& value) {
  dbsettings::ExtraSettings* extra = Extra();
  return extra && extra->SetString(name, value, dbsettings::ExtraSettings::TextFormat);
}

// The stored list is read afresh and only this program's changed account
// entries are merged into it, so servers that other applications added or
// edited meanwhile are kept as they are.
bool PreferencesController::WriteBackAccounts(std::string* error) {
  // With nothing changed, this succeeds without touching the store, even when the store is closed.
  if (m_changedAccounts.empty()) return true;
  if (!m_open || !m_serversTable) {
    if (error) *error = "no settings store is open";
    return false;
  }
  std::vector<ServerRecord> fresh = m_serversTable->GetServers(true);
  if (!m_serversTable->IsLoaded()) {
    // An empty list from a failed read is not "no servers stored": merged
    // and saved, it would stand for deleting them. The changes wait for
    // the next write-back.
    if (error) *error = "the stored servers could not be read";
    return false;
  }
  // Each changed name is matched first by the IDServer of this program's copy. Failing that (an
  // entry never saved, with IDServer -1, or an id no longer stored), it is matched by name among
  // this application's servers only, so a same-named server of another application is not
  // overwritten.
  const int myApp = m_helper->GetIDApp();
  for (const std::string& name : m_changedAccounts) {
    const ServerRecord* mine = nullptr;
    for (const ServerRecord& r : m_servers)
      if (r.ServerName == name) {
        mine = &r;
        break;
      }
    // A name with no entry in m_servers is skipped, and it is dropped from the set once the list
    // saves.
    if (!mine) continue;
    ServerRecord* target = nullptr;
    for (ServerRecord& r : fresh)
      if (mine->IDServer != -1 && r.IDServer == mine->IDServer) {
        target = &r;
        break;
      }
    if (!target)
      for (ServerRecord& r : fresh)
        if (r.ServerName == name && r.IDApp == myApp) {
          target = &r;
          break;
        }
    // Only the credentials, comment and protocol are copied, so the matched record keeps its id,
    // its name and anything else other applications set on it.
    if (target) {
      target->ServerUser = mine->ServerUser;
      target->ServerPass = mine->ServerPass;
      target->SparePass = mine->SparePass;
      target->comment = mine->comment;
      target->Protocol = mine->Protocol;
    } else {
      ServerRecord added = *mine;
      // -1 is the id that the id match above skips, as it does for this program's records not yet
      // stored.
      added.IDServer = -1;
      fresh.push_back(added);
    }
  }
  // On a failed save m_changedAccounts is kept, so the same merge is tried again at the next
  // write-back.
  if (!m_serversTable->SetServers(fresh)) {
    if (error) *error = "the server list could not be saved";
    return false;
  }
  m_changedAccounts.clear();
  // m_servers is reloaded from the store, so later matches by IDServer use the stored records
  // rather than the -1 copies.
  m_servers = m_serversTable->GetServers(false);
  return true;
}

// --- handlers ----------------------------------------------------------------

std::string PreferencesController::InitSettings(const std::string&) {
  // Both paths are fetched before the lock is taken, since WellKnownPath may call another receiver
  // over the bus.
  const std::string work = WellKnownPath(platform::PATH_SHARED_SETTINGS_DB);
  const std::string seed = WellKnownPath(platform::PATH_SEED_SETTINGS_DB);

  bool tell = false;
  std::string reason;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Account changes of the store being replaced are not dropped.
    if (m_helper) WriteBackAccounts();
    // These pointers belong to the old helper, so they are cleared before reset destroys it. After
    // a failed Init they stay null, and each handler's m_open check keeps them unused.
    m_serversTable = nullptr;
    m_windows = nullptr;
    m_recent = nullptr;
    m_helper.reset(new dbsettings::MySettingsHelper());
    m_open = m_helper->Init(kAppName, kAppVersion, work, seed);
    // Changes still pending after a failed write-back are dropped together with the old store.
    m_changedAccounts.clear();
    if (m_open) {
      m_helper->GetServersInfo(m_serversTable);
      m_helper->GetWindowsInfo(m_windows);
      m_servers = m_serversTable->GetServers(false);
      m_helper->GetRecentProjects(m_recent);
      m_storeError.clear();
    } else {
      m_servers.clear();
      m_storeError = m_helper->GetLastError();
      // A helper that fails without saying why still yields a message, because StoreError() and
      // the warning below show this text.
      if (m_storeError.empty()) m_storeError = "The settings database could not be opened.";
      reason = m_storeError;
      // Only the first failed open is reported. m_userTold stays set, so a later InitSettings that
      // fails again only updates m_storeError; it neither logs nor shows a box.
      tell = !m_userTold;
      m_userTold = true;
    }
  }
  // The report and the message box run after the lock is released, since ReportError dispatches to
  // the logger and the box waits for the user.
  if (tell) {
    ReportError("Settings store not available (" + work + "): " + reason);
    platform::ShowMessageBox("Loomstead Pro",
                             "Your settings could not be opened, so Loomstead Pro starts with its default "
                             "settings and will not keep changes to them in this session.\n\n" +
                                 reason,
                             platform::MessageBoxIcon::Warning);
  }
  // Answers {} whether or not the store opened; IsStoreOpen and StoreError tell the two cases
  // apart.
  return "{}";
}

std::string PreferencesController::SetLogLevelPreference(const std::string& params) {
  const int level = json::GetInt(ParseJson(params), "level");
  bool stored;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    stored = SetIntSetting(kLogLevel, level);
  }
  if (!stored) ReportNotStored("SetLogLevelPreference");
  return "{}";
}

std::string PreferencesController::GetLogLevelPreference(const std::string&) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // With no store, the level reads as logger::kLevelNone.
  return Written("level", GetIntSetting(kLogLevel, logger::kLevelNone));
}

std::string PreferencesController::AddRecentProject(const std::string& params) {
  const Json::Value v = ParseJson(params);
  const std::string path = json::GetString(v, "path");
  const std::string filename = json::GetString(v, "filename");
  bool stored = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_open && m_recent) {
      // A copy is walked because DeleteProject changes the list m_recent holds. Every entry with
      // the same path is removed, so the path is listed only once after the save.
      const std::vector<dbsettings::RecentProjectRecord> copy = m_recent->GetProjects();
      for (auto it = copy.rbegin(); it != copy.rend(); ++it)
        if (it->ProjectPath == path) m_recent->DeleteProject(it->IDProject);
      dbsettings::RecentProjectRecord record;
      record.Set(filename, path);
      // SaveProject answers -1 on failure.
      stored = m_recent->SaveProject(record) != -1;
      // At most one entry goes per call. With 10 stored and a new path, the count reaches 11 and
      // the oldest goes, leaving 10. Re-adding a listed path first deletes it, so the count stays
      // at 10.
      if (m_recent->GetCount() > kMaxRecentProjects) m_recent->RemoveOldest();
    }
  }
  if (!stored) ReportNotStored("AddRecentProject");
  return "{}";
}

std::string PreferencesController::GetRecentProjects(const std::string&) {
  Json::Value list(Json::arrayValue);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_open && m_recent) {
      const std::vector<dbsettings::RecentProjectRecord>& projects = m_recent->GetProjects();
      // Walked from the back, so the last stored project comes first in the answer.
      for (auto it = projects.rbegin(); it != projects.rend(); ++it) {
        Json::Value entry(Json::objectValue);
        entry["id"] = it->IDProject;
        entry["filename"] = it->ProjectName;
        entry["path"] = it->ProjectPath;
        list.append(entry);
      }
    }
  }
  return Written("recent_projects", list);
}

std::string PreferencesController::RemoveRecentProject(const std::string& params) {
  const int id = json::GetInt(ParseJson(params), "id");
  std::lock_guard<std::mutex> lock(m_mutex);
  // Nothing is reported here, whether the id is unknown or no store is open.
  if (m_open && m_recent) m_recent->DeleteProject(id);
  return "{}";
}

std::string PreferencesController::GetRecentProject(const std::string& params) {
  // The params object is echoed back with filename and path added. With no store, those two
  // members come from a default-made record.
  Json::Value out = ParamsObject(params);
  const int id = json::GetInt(out, "id");
  dbsettings::RecentProjectRecord record;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_open && m_recent) record = m_recent->FindProject(id);
  }
  out["filename"] = record.ProjectName;
  out["path"] = record.ProjectPath;
  return WriteJson(out);
}

std::string PreferencesController::SetQvaultServerInfo(const std::string& params) {
  const Json::Value v = ParseJson(params);
  // All four members must be strings. If any is missing, the handler answers empty text rather
  // than {} and changes nothing.
  if (!json::HasString(v, "server_name") || !json::HasString(v, "user_name") || !json::HasString(v, "password") ||
      !json::HasString(v, "slugs")) {
    ReportError("Missing \"server_name\" or \"user_name\" or other param on SetQvaultServerInfo");
    return "";
  }
  const std::string name = json::GetString(v, "server_name") + kAccountSuffix;
  const std::string user = json::GetString(v, "user_name");
  const std::string password = json::GetString(v, "password");
  const std::string slugs = json::GetString(v, "slugs");
  bool kept;
  bool open;
  std::string why;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    open = m_open;
    // Entries are matched by the full name including the suffix. Here the first match in m_servers
    // is edited, while GetQvaultServerInfo answers the last one.
    ServerRecord* entry = nullptr;
    for (ServerRecord& r : m_servers)
      if (r.ServerName == name) {
        entry = &r;
        break;
      }
    bool changed = false;
    // An existing entry counts as changed only when a value differs. Resending the same
    // credentials with nothing pending therefore writes nothing.
    if (entry) {
      if (entry->ServerUser != user) {
        entry->ServerUser = user;
        changed = true;
      }
      if (entry->Password() != password) {
        entry->ServerPass = password;
        changed = true;
      }
      if (entry->comment != slugs) {
        entry->comment = slugs;
        changed = true;
      }
    } else {
      ServerRecord added;
      added.ServerName = name;
      added.ServerUser = user;
      added.ServerPass = password;
      added.comment = slugs;
      // A new entry gets kCloudProtocol, and an existing entry's protocol is left as it stands.
      added.Protocol = kCloudProtocol;
      m_servers.push_back(added);
      changed = true;
    }
    if (changed) m_changedAccounts.insert(name);
    // Write-back runs on every call, so changes left pending by earlier calls are retried here
    // too.
    kept = WriteBackAccounts(&why);
  }
  if (kept) return "{}";
  // Without a store the entry serves this session only.
  if (!open) {
    ReportNotStored("SetQvaultServerInfo");
    return "{}";
  }
  // The entry is kept in this session and written at the next write-back.
  ReportError("SetQvaultServerInfo: the cloud account " + name + " was not stored: " + why);
  // This failure answers empty text, unlike the closed-store case above, which answers {}.
  return "";
}

std::string PreferencesController::GetQvaultServerInfo(const std::string& params) {
  Json::Value out = ParamsObject(params);
  if (!json::HasString(out, "server_name")) {
    ReportError("Missing \"server_name\" param on GetQvaultServerInfo");
    return "";
  }
  const std::string name = json::GetString(out, "server_name") + kAccountSuffix;
  ServerRecord found;
  // A name with no entry answers the default record's user, password and id, with an empty slugs
  // text.
  found.comment.clear();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const ServerRecord& r : m_servers)
      if (r.ServerName == name) found = r;  // the last match wins
  }
  out["user_name"] = found.ServerUser;
  out["password"] = found.Password();
  out["slugs"] = found.comment;
  out["server_id"] = found.IDServer;
  return WriteJson(out);
}

std::string PreferencesController::SetQvaultLastUserInfo(const std::string& params) {
  const Json::Value v = ParseJson(params);
  if (!json::HasString(v, "server_name")) {
    ReportError("Missing \"server_name\" param on SetQvaultLastUserInfo");
    return "";
  }
  bool stored;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // server_name is stored as given, without kAccountSuffix.
    stored = SetTextSetting(kLastQvaultUser, json::GetString(v, "server_name"));
  }
  if (!stored) ReportNotStored("SetQvaultLastUserInfo");
  return "{}";
}

std::string PreferencesController::GetQvaultLastUserInfo(const std::string&) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return Written("server_name", GetTextSetting(kLastQvaultUser));
}

std::string PreferencesController::SetRememberQvaultLastUserInfo(const std::string& params) {
  const Json::Value v = ParseJson(params);
  if (!json::HasBool(v, "remember_qvault")) {
    ReportMissing("remember_qvault", "SetRememberQvaultLastUserInfo");
    return "";
  }
  bool stored;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    stored = SetIntSetting(kRememberQvault, json::GetBool(v, "remember_qvault") ? 1 : 0);
  }
  if (!stored) ReportNotStored("SetRememberQvaultLastUserInfo");
  return "{}";
}

std::string PreferencesController::GetRememberQvaultLastUserInfo(const std::string&) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Defaults to true when the setting is unset or no store is open; any nonzero stored value reads
  // as true.
  return Written("remember_qvault", GetIntSetting(kRememberQvault, 1) != 0);
}

std::string PreferencesController::SetShowPublishSaveAlert(const std::string& params) {
  const Json::Value v = ParseJson(params);
  if (!json::HasBool(v, "show_save_alert")) {
    ReportMissing("show_save_alert", "SetShowPublishSaveAlert");
    return "";
  }
  bool stored;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    stored = SetIntSetting(kShowPublishSaveAlert, json::GetBool(v, "show_save_alert") ? 1 : 0);
  }
  if (!stored) ReportNotStored("SetShowPublishSaveAlert");
  return "{}";
}

std::string PreferencesController::GetShowPublishSaveAlert(const std::string&) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return Written("show_save_alert", GetIntSetting(kShowPublishSaveAlert, 1) != 0);
}

std::string PreferencesController::GetDontShowAlert(const std::string& params) {
  const Json::Value v = ParseJson(params);
  if (!json::HasString(v, "dontShowCode")) {
    ReportMissing("dontShowCode", "GetDontShowAlert");
    return "";
  }
  const std::string code = json::GetString(v, "dontShowCode");
  std::lock_guard<std::mutex> lock(m_mutex);
  // The alert code itself is the setting's name, so each code keeps its own flag, which is shown
  // (1) by default.
  return Written("show", GetIntSetting(code.c_str(), 1) != 0);
}

std::string PreferencesController::SetDontShowAlert(const std::string& params) {
  const Json::Value v = ParseJson(params);
  if (!json::HasBool(v, "show") || !json::HasString(v, "dontShowCode")) {
    ReportError("Missing \"show\" or \"dontShowCode\" param on SetDontShowAlert");
    return "";
  }
  bool stored;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    stored = SetIntSetting(json::GetString(v, "dontShowCode"), json::GetBool(v, "show") ? 1 : 0);
  }
  if (!stored) ReportNotStored("SetDontShowAlert");
  return "{}";
}

std::string PreferencesController::GetWindowInfo(const std::string& params) {
  const Json::Value v = ParseJson(params);
  if (!json::HasInt(v, "winId")) {
    ReportMissing("winId", "GetWindowInfo");
    return "";
  }
  const int id = json::GetInt(v, "winId");
  Json::Value out(Json::objectValue);
  out["topPos"] = out["leftPos"] = out["width"] = out["height"] = kUnknownGeometry;
  // The lock is held to the end, since r points into the window table.
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_open && m_windows) {
    if (const dbsettings::WindowRecord* r = m_windows->GetWindow(id)) {
      out["topPos"] = r->topPos;
      out["leftPos"] = r->leftPos;
      out["width"] = r->width;
      out["height"] = r->height;
    }
  }
  return WriteJson(out);
}

std::string PreferencesController::SetWindowInfo(const std::string& params) {
  const Json::Value v = ParseJson(params);
  if (!json::HasInt(v, "winId")) {
    ReportMissing("winId", "SetWindowInfo");
    return "";
  }
  const int id = json::GetInt(v, "winId");
  bool stored = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_open && m_windows) {
      dbsettings::WindowRecord record;
      // The record starts from 0, 0, 1175 by 725 for a window never stored, then takes the stored
      // record if there is one, then each integer member present in params. So params holding only
      // width change only the width.
      record.Set(id, 0, 0, 1175, 725);
      if (const dbsettings::WindowRecord* r = m_windows->GetWindow(id))
        record.Set(id, r->topPos, r->leftPos, r->width, r->height);
      if (json::HasInt(v, "topPos")) record.topPos = json::GetInt(v, "topPos");
      if (json::HasInt(v, "leftPos")) record.leftPos = json::GetInt(v, "leftPos");
      if (json::HasInt(v, "width")) record.width = json::GetInt(v, "width");
      if (json::HasInt(v, "height")) record.height = json::GetInt(v, "height");
      stored = m_windows->SaveWindow(record);
    }
  }
  if (!stored) ReportNotStored("SetWindowInfo");
  return "{}";
}

std::string PreferencesController::SetLastGridConfig(const std::string& params) {
  bool stored;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The params text is stored as it came, without parsing. GetLastGridConfig answers it back the
    // same way, and this handler answers empty text.
    stored = SetTextSetting(kLastGridConfig, params);
  }
  if (!stored) ReportNotStored("SetLastGridConfig");
  return "";
}

std::string PreferencesController::GetLastGridConfig(const std::string&) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return GetTextSetting(kLastGridConfig);
}

std::string PreferencesController::SetShowGetStarted(const std::string& params) {
  const Json::Value v = ParseJson(params);
  if (!json::HasBool(v, "show")) {
    ReportMissing("show", "SetShowGetStarted");
    return "";
  }
  bool stored;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    stored = SetIntSetting(kShowGetStarted, json::GetBool(v, "show") ? 1 : 0);
  }
  if (!stored) ReportNotStored("SetShowGetStarted");
  return "{}";
}

std::string PreferencesController::GetShowGetStarted(const std::string&) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Like the other flags, this reads as true when unset or when no store is open.
  return Written("show", GetIntSetting(kShowGetStarted, 1) != 0);
}
