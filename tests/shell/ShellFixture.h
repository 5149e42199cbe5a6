// What the shell tests share: a library folder holding the test editor page,
// a recording logger, and a desktop launcher that records instead of opening.
#pragma once

#include "ErrorLog.h"

#include <string>
#include <vector>

namespace shelltest {

// Records the messages sent to the logger's error method.
using ErrorLog = testbus::ErrorLog;

// The build's library folder (layouts, wireframes, the seed settings).
const std::string& BuiltLibrary();
// A fresh library folder with the test editor page; LOOMSTEAD_LIBRARY_DIR
// points at it until the next call.
std::string MakeLibrary();
// The same with the build's seed settings, so that the settings store opens
// and keeps what is written to it.
std::string MakeLibraryWithSettings();

// Every address and program the desktop was asked to open, since the last
// call of RecordDesktop().
struct DesktopCalls {
  std::vector<std::string> urls;
  std::vector<std::string> programs;
  std::vector<std::vector<std::string>> arguments;
};
DesktopCalls& RecordDesktop();

}  // namespace shelltest
