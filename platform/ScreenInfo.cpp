/*
 * Keeps one installable screen-info provider behind a mutex; GetScreenInfo returns all zeros when
 * none is installed.
 */
#include "ScreenInfo.h"

#include <mutex>

namespace platform {

namespace {
std::mutex g_mutex;
std::function<ScreenInfo()> g_provider;
}  // namespace

void SetScreenInfoProvider(std::function<ScreenInfo()> provider) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_provider = std::move(provider);
}

ScreenInfo GetScreenInfo() {
  std::function<ScreenInfo()> provider;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // The provider is copied under the lock and called outside it, so SetScreenInfoProvider never
    // waits on a slow provider.
    provider = g_provider;
  }
  return provider ? provider() : ScreenInfo{};
}

}  // namespace platform
