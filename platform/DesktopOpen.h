// Handing files, web addresses and programs to the desktop. Only three kinds
// of address leave the program: http and https (with a host) and mailto;
// local files go as file URLs made with QUrl::fromLocalFile, so "#", "?" and
// "%" in a name stay part of the name. Programs are started directly with an
// argument list, never through a shell.
//
// The launcher behind these calls can be replaced (tests record the calls
// instead of opening a browser). The default one hands addresses to xdg-open.
// xdg-open may run for as long as the program it starts (a browser that was
// not running yet), so on the GUI thread it is watched, not waited for: when
// it ends in failure ("no method available", the program failed), the
// caller's late-failure function is called there with the reason.
//
// Threads: any thread; the launcher is swapped only while nothing opens.
// Only calls made on the GUI thread are watched.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

struct DesktopLauncher {
  // Receives a fully encoded URL ("file:///a%20b", "https://...").
  std::function<bool(const std::string& encodedUrl)> openUrl;
  std::function<bool(const std::string& program, const std::vector<std::string>& arguments)> startProgram;
};

// Installs the launcher; members left empty use the default.
void SetDesktopLauncher(DesktopLauncher launcher);

// True for http and https addresses with a host, and for mailto.
bool IsAllowedWebAddress(const std::string& url);

// Receives the reason (a sentence) why the desktop's opener failed after it
// had been started.
using LateFailure = std::function<void(const std::string& reason)>;

// Opens the local file with its default application.
bool OpenLocalFile(const std::string& path, std::string* error = nullptr, LateFailure lateFailure = LateFailure());

// Opens an allowed address (see above) in the desktop's default handler.
bool OpenWebAddress(const std::string& url, std::string* error = nullptr, LateFailure lateFailure = LateFailure());

// Starts program (an absolute path to an executable file) without waiting.
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments, std::string* error = nullptr);

}  // namespace platform
