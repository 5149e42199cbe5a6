// Where the cloud client finds its service, which extra CA file it trusts
// and how long its watchdog waits: each value comes from the environment
// variable when set, else from the application's extra setting, else from
// the built-in default.
//   LOOMSTEAD_QVAULT_URL          / QVAULT_BASE_URL     / https://www.marrowby.com/api/qvault/
//   LOOMSTEAD_CA_FILE             / CA_FILE             / "" (system store only)
//   LOOMSTEAD_QVAULT_WATCHDOG_MS  / QVAULT_WATCHDOG_MS  / 15000
#pragma once

#include <wx/string.h>

namespace dbsettings {
class ExtraSettings;
}

struct QVaultSettings {
  wxString baseUrl;
  wxString caFile;
  int watchdogMs = 15000;
};

// extra may be null (then only the environment and the defaults count).
// Threads: ExtraSettings is not thread-safe; call this where the settings
// store may be used (the preferences receiver's thread and lock).
QVaultSettings ResolveQVaultSettings(dbsettings::ExtraSettings* extra);
