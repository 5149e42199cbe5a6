// Size and colour depth of the primary screen, for the trace log's header.
// The wx base library cannot see the display; the shell installs a provider
// backed by QScreen. Without one every value is 0.
#pragma once

#include <functional>

namespace platform {

struct ScreenInfo {
  int width = 0;
  int height = 0;
  int depth = 0;
};

// Installs the provider; an empty one restores the all-zero default.
void SetScreenInfoProvider(std::function<ScreenInfo()> provider);
ScreenInfo GetScreenInfo();

}  // namespace platform
