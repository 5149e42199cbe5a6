#include "EngineMedia.h"

#include <dlfcn.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// The framework's own set-up, looked up in the process: the engine links
// the framework, the program does not (no build dependency for one call).
using InitCheck = int (*)(int*, char***, void**);

struct SetUp {
  std::mutex mutex;
  std::condition_variable ended;
  bool running = false;
  std::thread thread;
  // Joined when the process ends: a set-up still running then is waited
  // for rather than cut off inside the framework.
  ~SetUp() {
    if (thread.joinable()) thread.join();
  }
};

SetUp& TheSetUp() {
  static SetUp setUp;
  return setUp;
}

bool started = false;  // under TheSetUp().mutex

}  // namespace

void EngineMedia::startSetUp() {
  SetUp& setUp = TheSetUp();
  std::lock_guard<std::mutex> lock(setUp.mutex);
  if (started) return;
  started = true;
  const auto initCheck = reinterpret_cast<InitCheck>(dlsym(RTLD_DEFAULT, "gst_init_check"));
  if (!initCheck) return;
  setUp.running = true;
  setUp.thread = std::thread([initCheck, &setUp] {
    void* error = nullptr;
    // A failure is the engine's to meet as it would without this: it then
    // shows no media, as before. The error would need one more of the
    // framework's functions to free: a few bytes, once a process.
    initCheck(nullptr, nullptr, &error);
    std::lock_guard<std::mutex> done(setUp.mutex);
    setUp.running = false;
    setUp.ended.notify_all();
  });
}

bool EngineMedia::isSetUp() {
  SetUp& setUp = TheSetUp();
  std::lock_guard<std::mutex> lock(setUp.mutex);
  return started && !setUp.running && setUp.thread.joinable();
}

void EngineMedia::waitUntilSetUp() {
  SetUp& setUp = TheSetUp();
  std::unique_lock<std::mutex> lock(setUp.mutex);
  setUp.ended.wait(lock, [&] { return !setUp.running; });
}
