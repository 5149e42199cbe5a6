// Calls from workers into the GUI thread: a worker waits until its call has
// run there; a shutdown lets waiting workers go, and a call given up never
// runs later.
#include "EventWait.h"

#include "commtasker/GuiCall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// The test's thread plays the GUI thread; posted calls wait in a queue.
struct FakeLoop {
  std::mutex lock;
  std::deque<std::function<void()>> queue;
  std::thread::id gui = std::this_thread::get_id();

  void Install(GuiCall& call) {
    call.Install(
        [this](std::function<void()> fn) {
          std::lock_guard<std::mutex> g(lock);
          queue.push_back(std::move(fn));
          return true;
        },
        [this] { return std::this_thread::get_id() == gui; });
  }
  int RunPending() {
    std::deque<std::function<void()>> now;
    {
      std::lock_guard<std::mutex> g(lock);
      now.swap(queue);
    }
    for (auto& fn : now) fn();
    return static_cast<int>(now.size());
  }
  bool WaitForPosted() {
    return testwait::Until([&] {
      std::lock_guard<std::mutex> g(lock);
      return !queue.empty();
    });
  }
};

}  // namespace

TEST(GuiCall, AWorkerWaitsUntilItsCallRanOnTheGuiThread) {
  GuiCall call;
  FakeLoop loop;
  loop.Install(call);
  std::atomic<bool> returned{false};
  std::thread::id ranOn;
  bool result = false;
  std::thread worker([&] {
    result = call.Run([&] { ranOn = std::this_thread::get_id(); });
    returned = true;
  });
  ASSERT_TRUE(loop.WaitForPosted());
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(returned.load());
  EXPECT_EQ(loop.RunPending(), 1);
  worker.join();
  EXPECT_TRUE(result);
  EXPECT_EQ(ranOn, loop.gui);

  // On the GUI thread itself the call runs at once.
  bool direct = false;
  EXPECT_TRUE(call.Run([&] { direct = true; }));
  EXPECT_TRUE(direct);
}

TEST(GuiCall, CloseLetsWaitingWorkersGoAndNothingRunsAfterwards) {
  GuiCall call;
  FakeLoop loop;
  loop.Install(call);
  std::atomic<int> ran{0};
  bool result = true;
  std::thread worker([&] { result = call.Run([&] { ++ran; }); });
  ASSERT_TRUE(loop.WaitForPosted());
  call.Close();
  worker.join();
  EXPECT_FALSE(result);
  loop.RunPending();  // the loop gets to the call only now
  EXPECT_EQ(ran.load(), 0);
  // Later calls from workers run nothing and return at once.
  std::thread late([&] { result = call.Run([&] { ++ran; }); });
  late.join();
  EXPECT_FALSE(result);
  EXPECT_EQ(ran.load(), 0);
}
