// The message box of the wx-side code, shown as a Qt box on the GUI thread.
// A call from another thread waits (blocking queued call) while the event
// loop runs; headless, or once the loop has ended, the text goes to stderr.
#pragma once

#include <QString>

namespace guibox {

// Installs the hook; Uninstall restores the stderr default.
void Install();
void Uninstall();

// The event loop has started / is about to end (set by the main window).
void SetEventLoopRunning(bool running);

// True when no box can be shown to a user (offscreen or minimal platform).
bool IsHeadless();

// A box for an error before the main window exists (or stderr when headless).
void ShowStartupError(const QString& text);

}  // namespace guibox
