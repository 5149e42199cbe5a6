// Runs part of a test as a user whose file modes count. Root may write every
// file whatever its mode, and CI runs as root: there the part runs in a
// forked child that has become "nobody" for good.
#pragma once

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace testenv {

// Calls body(dir) with dir a new empty folder of the user it runs as, who is
// not root. As root the call happens in a child process: its failures are
// printed there and count as one failure here. Returns "" when body ran,
// else why it could not run (for GTEST_SKIP).
inline std::string RunUnprivileged(const std::function<void(const std::string& dir)>& body) {
  if (::geteuid() != 0) {
    char tmpl[] = "/tmp/lp-user-XXXXXX";
    if (!::mkdtemp(tmpl)) return "cannot make a temporary folder";
    body(tmpl);
    boost::system::error_code ec;
    boost::filesystem::remove_all(tmpl, ec);
    return std::string();
  }
  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody || nobody->pw_uid == 0) return "running as root and there is no user \"nobody\" to become";
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  // Below /tmp, which every user may pass through.
  char tmpl[] = "/tmp/lp-nobody-XXXXXX";
  if (!::mkdtemp(tmpl) || ::chown(tmpl, uid, gid) != 0) return "cannot make a folder for \"nobody\"";
  const std::string dir = tmpl;

  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return "cannot start a child process";
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 || ::geteuid() == 0) ::_exit(3);
    ::setenv("HOME", dir.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir + "/.config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (dir + "/.cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir + "/.local/share").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
    body(dir);
    const bool failed = ::testing::Test::HasFailure();
    std::fflush(nullptr);
    ::_exit(failed ? 1 : 0);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  boost::system::error_code ec;
  boost::filesystem::remove_all(dir, ec);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the part run as \"nobody\" failed (see its messages above), status " << status;
  return std::string();
}

}  // namespace testenv
