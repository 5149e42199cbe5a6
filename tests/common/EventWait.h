// How long a test waits for an event it needs before it gives up. Generous
// on purpose: the suite runs on busy machines (CI with two cores, builds
// beside it), and a test that fails because the machine is slow tells
// nothing about the program. A passing test never waits this long.
#pragma once

#include <chrono>
#include <thread>

namespace testwait {

constexpr int kEventWaitMs = 60000;

// Polls pred until it holds or ms have passed; returns pred().
template <class Pred>
bool Until(Pred pred, int ms = kEventWaitMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= end) return pred();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace testwait
