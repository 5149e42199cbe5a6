#include "MessageBox.h"

#include <cstdio>
#include <mutex>

namespace platform {

namespace {
std::mutex& HookMutex() {
  static std::mutex m;
  return m;
}
MessageBoxHook& Hook() {
  static MessageBoxHook hook;
  return hook;
}
}  // namespace

void SetMessageBoxHook(MessageBoxHook hook) {
  std::lock_guard<std::mutex> lock(HookMutex());
  Hook() = std::move(hook);
}

MessageBoxAnswer ShowMessageBox(const std::string& title, const std::string& text, MessageBoxIcon icon,
                                MessageBoxButtons buttons) {
  MessageBoxHook hook;
  {
    // Copied out so the box runs without our lock: it may wait for the GUI thread.
    std::lock_guard<std::mutex> lock(HookMutex());
    hook = Hook();
  }
  if (hook) return hook(title, text, icon, buttons);
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  std::fflush(stderr);
  return buttons == MessageBoxButtons::YesNo ? MessageBoxAnswer::No : MessageBoxAnswer::Ok;
}

}  // namespace platform
