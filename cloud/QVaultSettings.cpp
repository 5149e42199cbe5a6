/*
 * Resolves the cloud client's base URL, extra CA file and watchdog time, taking each from its
 * environment variable first, then from the extra settings store, then from a built-in default.
 * The watchdog text is then parsed and range-checked.
 */
#include "QVaultSettings.h"

#include "dbsettings/src/ExtraSettings.h"

#include <cstdlib>
#include <string>

namespace {

const char kDefaultBaseUrl[] = "https://www.marrowby.com/api/qvault/";
const int kDefaultWatchdogMs = 15000;

std::string Resolve(const char* variable, dbsettings::ExtraSettings* extra, const char* name,
                    const std::string& fallback) {
  // A variable that is set wins even when it is empty. For the watchdog, an empty value then falls
  // back to the default through the parse below.
  if (const char* value = std::getenv(variable)) return value;
  if (extra) return extra->GetString(name, fallback);
  return fallback;
}

}  // namespace

QVaultSettings ResolveQVaultSettings(dbsettings::ExtraSettings* extra) {
  QVaultSettings settings;
  settings.baseUrl =
      wxString::FromUTF8(Resolve("LOOMSTEAD_QVAULT_URL", extra, "QVAULT_BASE_URL", kDefaultBaseUrl).c_str());
  settings.caFile = wxString::FromUTF8(Resolve("LOOMSTEAD_CA_FILE", extra, "CA_FILE", "").c_str());
  std::string ms =
      Resolve("LOOMSTEAD_QVAULT_WATCHDOG_MS", extra, "QVAULT_WATCHDOG_MS", std::to_string(kDefaultWatchdogMs));
  char* end = nullptr;
  // strtol stops at the first non-digit, so "20s" yields 20. An end pointer still at the start
  // means no digits were read. Values above 3600000 also keep the default.
  long value = std::strtol(ms.c_str(), &end, 10);
  // A value that is no positive number keeps the default.
  settings.watchdogMs =
      (end != ms.c_str() && value > 0 && value <= 3600000) ? static_cast<int>(value) : kDefaultWatchdogMs;
  return settings;
}
