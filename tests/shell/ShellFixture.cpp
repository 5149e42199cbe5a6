/*
 * Builds throwaway library folders for the shell tests and swaps in a desktop launcher that
 * records instead of opening. BuiltLibrary caches the library variable on its first call, so both
 * folder makers call it before MakeLibrary overwrites that variable. RecordDesktop clears one
 * shared record on each call.
 */
#include "ShellFixture.h"

#include "TestEnv.h"
#include "platform/DesktopOpen.h"

#include <boost/filesystem.hpp>

#include <cstdlib>

namespace shelltest {

// The build's library folder, as the test main named it before any test
// pointed the variable elsewhere.
const std::string& BuiltLibrary() {
  // Read once, on the first call; an unset variable gives an empty path.
  static const std::string built = std::getenv("LOOMSTEAD_LIBRARY_DIR") ? std::getenv("LOOMSTEAD_LIBRARY_DIR") : "";
  return built;
}

std::string MakeLibraryWithSettings() {
  const std::string built = BuiltLibrary();
  const std::string library = MakeLibrary();
  for (const char* file : {"/SharedSettings.qzs", "/SharedSettings.key"})
    boost::filesystem::copy_file(built + file, library + file);
  return library;
}

std::string MakeLibrary() {
  // Pins the build's folder in the cache before the setenv below replaces the variable.
  BuiltLibrary();
  const std::string library = testenv::MakeTempDir("library");
  boost::filesystem::create_directories(library + "/editor");
  boost::filesystem::copy_file(std::string(LP_SHELL_FIXTURES) + "/editor/index.html", library + "/editor/index.html");
  setenv("LOOMSTEAD_LIBRARY_DIR", library.c_str(), 1);
  return library;
}

DesktopCalls& RecordDesktop() {
  static DesktopCalls calls;
  // Clearing here lets each test count only its own calls.
  calls = DesktopCalls();
  platform::DesktopLauncher launcher;
  // The lambdas capture nothing; they reach the function's static record directly.
  launcher.openUrl = [](const std::string& url) {
    calls.urls.push_back(url);
    return true;
  };
  launcher.startProgram = [](const std::string& program, const std::vector<std::string>& args) {
    calls.programs.push_back(program);
    calls.arguments.push_back(args);
    return true;
  };
  platform::SetDesktopLauncher(launcher);
  return calls;
}

}  // namespace shelltest
