// Runs a piece of a test in a child process whose address space is capped,
// so that code which regresses into gigabytes of memory fails the test with
// an allocation failure instead of taking the machine down with it.
// RunWatched also watches the child from outside: what it writes and how
// far its resident memory grows, stopping it once it writes more than the
// test allows.
#pragma once

#include "PeakMeter.h"

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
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
inline unsigned long long VirtualSize() { return std::max(0L, PeakMeter::StatusKb("VmSize")) * 1024ULL; }

// The resident size of this process now, in bytes (0 when unknown).
inline unsigned long long ResidentSize() { return std::max(0L, PeakMeter::StatusKb("VmRSS")) * 1024ULL; }

// The bytes a process has handed to write calls (files, pipes), from its
// /proc entry; also readable while it is a zombie not yet waited for.
inline unsigned long long WrittenBytes(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string line;
  while (std::getline(io, line))
    if (line.compare(0, 6, "wchar:") == 0) return std::strtoull(line.c_str() + 6, nullptr, 10);
  return 0;
}

// Starts work in a child whose address space may grow by at most extraBytes
// beyond what the test program already maps. Its alarm ends only a child
// that hangs: a busy machine (three times its cores' work) never meets it.
inline pid_t StartBounded(const std::function<bool()>& work, unsigned long long extraBytes) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::alarm(240);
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

inline ChildResult ResultOf(int status) {
  if (!WIFEXITED(status)) return ChildResult::Crashed;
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

// Runs work in a child whose address space may grow by at most extraBytes
// beyond what the test program already maps (and ended if it hangs).
inline ChildResult RunBounded(const std::function<bool()>& work, unsigned long long extraBytes) {
  const pid_t pid = StartBounded(work, extraBytes);
  if (pid < 0) return ChildResult::Crashed;
  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  return waited == pid ? ResultOf(status) : ChildResult::Crashed;
}

// Calls look(false) every 20 ms (and at once when the child pid ends) until
// it has ended, then look(true), then reaps it: not reaped before, so that
// what it wrote can be read to the end. Answers whether it was reaped, with
// its status and usage.
inline bool WatchToItsEnd(pid_t pid, const std::function<void(bool ended)>& look, int& status, rusage& usage) {
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  siginfo_t info{};
  for (;;) {
    info.si_pid = 0;
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) break;
    look(false);
    pollfd ends{pidfd, POLLIN, 0};
    if (pidfd < 0 || ::poll(&ends, 1, 20) < 0) ::usleep(20000);
  }
  look(true);
  pid_t waited;
  do {
    waited = ::wait4(pid, &status, 0, &usage);
  } while (waited < 0 && errno == EINTR);
  if (pidfd >= 0) ::close(pidfd);
  return waited == pid;
}

struct Watched {
  ChildResult result = ChildResult::Crashed;
  unsigned long long writtenBytes = 0;  // handed to write calls
  unsigned long long grownBytes = 0;    // peak resident size above the parent's at the start
  double seconds = 0;
  bool stopped = false;  // killed for writing more than allowed
};

// RunBounded, watched from this process: the child is killed as soon as it
// has written more than maxWrittenBytes (the test fails without filling the
// disk), and the figures are read from outside once it ends.
inline Watched RunWatched(const std::function<bool()>& work, unsigned long long extraBytes,
                          unsigned long long maxWrittenBytes = ULLONG_MAX) {
  Watched out;
  const unsigned long long resident = ResidentSize();
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = StartBounded(work, extraBytes);
  if (pid < 0) return out;
  int status = 0;
  rusage usage{};
  const bool reaped = WatchToItsEnd(
      pid,
      [&](bool ended) {
        if (ended) {
          out.writtenBytes = std::max(out.writtenBytes, WrittenBytes(pid));
          out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
          return;
        }
        out.writtenBytes = WrittenBytes(pid);
        if (out.writtenBytes > maxWrittenBytes && !out.stopped) {
          out.stopped = true;
          ::kill(pid, SIGKILL);
        }
      },
      status, usage);
  const unsigned long long peak = static_cast<unsigned long long>(usage.ru_maxrss) * 1024;
  out.grownBytes = peak > resident ? peak - resident : 0;
  out.result = reaped ? ResultOf(status) : ChildResult::Crashed;
  return out;
}

}  // namespace testenv
