// The program's background threads run below the interface thread: only
// the thread that asks is lowered, once.
#include "platform/ThreadPriority.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The nice value of thread tid of this process, from the kernel; 99 when
// it cannot be read.
int NiceOf(long tid) {
  const std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
  FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return 99;
  char line[1024] = {};
  const bool read = std::fgets(line, sizeof line, file) != nullptr;
  std::fclose(file);
  const char* p = read ? std::strrchr(line, ')') : nullptr;
  int nice = 99;
  // state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt
  // utime stime cutime cstime priority nice
  if (!p || std::sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %d", &nice) != 1)
    return 99;
  return nice;
}

long Tid() { return ::syscall(SYS_gettid); }

}  // namespace

TEST(ThreadPriorityTest, OnlyTheThreadThatAsksIsLoweredAndOnlyOnce) {
  const long interface = Tid();
  const int before = NiceOf(interface);
  ASSERT_NE(before, 99);
  int first = 99, again = 99;
  std::thread background([&] {
    platform::RunBelowTheInterface();
    first = NiceOf(Tid());
    platform::RunBelowTheInterface();
    again = NiceOf(Tid());
  });
  background.join();
  EXPECT_EQ(first, std::min(19, before + platform::kBackgroundNice));
  EXPECT_EQ(again, first) << "a second call lowers it no further";
  EXPECT_EQ(NiceOf(interface), before) << "the thread that started it keeps its priority";
}
