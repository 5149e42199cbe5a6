/*
 * Runs a caller's function on the GUI thread through an installed poster and blocks the caller
 * until it has run, or until Close lets it go. A shared State holds the poster, the thread test,
 * the closed flag and the condition variable. Each posted call carries its own Pending flags. Both
 * the waiting caller and the posted lambda hold shared pointers to the state and the flags, so
 * either side can outlive the other.
 */
#include "GuiCall.h"

struct GuiCall::State {
  std::mutex lock;
  std::condition_variable cv;
  bool closed = false;
  Poster poster;
  ThreadTest isGuiThread;
};

namespace {

// One call on its way: given up (by a closing shutdown) before it starts,
// it never runs; once it runs, its caller waits for its end.
struct Pending {
  bool started = false;
  bool done = false;
  bool abandoned = false;
};

}  // namespace

GuiCall::GuiCall() : m_state(std::make_shared<State>()) {}

GuiCall::~GuiCall() { Close(); }

void GuiCall::Install(Poster poster, ThreadTest isGuiThread) {
  std::lock_guard<std::mutex> guard(m_state->lock);
  m_state->poster = std::move(poster);
  m_state->isGuiThread = std::move(isGuiThread);
}

bool GuiCall::IsClosed() const {
  std::lock_guard<std::mutex> guard(m_state->lock);
  return m_state->closed;
}

void GuiCall::Close() {
  std::lock_guard<std::mutex> guard(m_state->lock);
  m_state->closed = true;
  m_state->cv.notify_all();
}

bool GuiCall::Run(const std::function<void()>& fn) {
  // A local copy keeps the state alive for the wait even if this object is destroyed meanwhile.
  std::shared_ptr<State> state = m_state;
  Poster poster;
  ThreadTest isGui;
  {
    std::lock_guard<std::mutex> guard(state->lock);
    poster = state->poster;
    isGui = state->isGuiThread;
  }
  // On the GUI thread a posted call would wait for the loop that is waiting on it, so it runs
  // directly.
  if (!poster || !isGui || isGui()) {
    fn();
    return true;
  }
  auto pending = std::make_shared<Pending>();
  {
    std::lock_guard<std::mutex> guard(state->lock);
    if (state->closed) return false;
  }
  // The lambda keeps only the address of fn, which is called only after it has started, and Run
  // does not return before a started call is done.
  const std::function<void()>* target = &fn;
  auto call = [state, pending, target] {
    {
      std::lock_guard<std::mutex> guard(state->lock);
      if (state->closed || pending->abandoned) return;
      pending->started = true;
    }
    (*target)();
    std::lock_guard<std::mutex> guard(state->lock);
    pending->done = true;
    state->cv.notify_all();
  };
  if (!poster(call)) return false;
  std::unique_lock<std::mutex> lock(state->lock);
  // Close wakes a waiter only if its call has not started; a started call is always waited for to
  // its end.
  state->cv.wait(lock, [&] { return pending->done || (state->closed && !pending->started); });
  // A call that runs after this point sees abandoned and does nothing.
  if (!pending->done) pending->abandoned = true;
  return pending->done;
}
