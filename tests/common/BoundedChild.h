// Runs a piece of a test in a child process whose address space is capped,
// so that code which regresses into gigabytes of memory fails the test with
// an allocation failure instead of taking the machine down with it.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testenv {

enum class ChildResult { True, False, OutOfMemory, Crashed };

inline const char* ToText(ChildResult r) {
  switch (r) {
    case ChildResult::True:
      return "true";
    case ChildResult::False:
      return "false";
    case ChildResult::OutOfMemory:
      return "out of memory";
    default:
      return "crashed or timed out";
  }
}

// The process's virtual size now, in bytes (0 when unknown).
inline unsigned long long VirtualSize() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 7, "VmSize:") == 0) return std::strtoull(line.c_str() + 7, nullptr, 10) * 1024;
  return 0;
}

// Runs work in a child whose address space may grow by at most extraBytes
// beyond what the test program already maps, for at most a minute.
inline ChildResult RunBounded(const std::function<bool()>& work, unsigned long long extraBytes) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return ChildResult::Crashed;
  if (pid == 0) {
    ::alarm(60);
    const rlimit limit{VirtualSize() + extraBytes, VirtualSize() + extraBytes};
    ::setrlimit(RLIMIT_AS, &limit);
    int code = 1;
    try {
      code = work() ? 0 : 1;
    } catch (const std::bad_alloc&) {
      code = 3;
    } catch (...) {
      code = 4;
    }
    std::fflush(nullptr);
    ::_exit(code);
  }
  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited != pid || !WIFEXITED(status)) return ChildResult::Crashed;
  switch (WEXITSTATUS(status)) {
    case 0:
      return ChildResult::True;
    case 1:
      return ChildResult::False;
    case 3:
      return ChildResult::OutOfMemory;
    default:
      return ChildResult::Crashed;
  }
}

}  // namespace testenv
