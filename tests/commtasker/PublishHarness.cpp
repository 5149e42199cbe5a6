/*
 * Stands up a test bus: fake receivers under each id in kReceivers record every message and reply
 * per code, and a NetworkController under id 12000 has its GUI posts queued here. The test's own
 * thread plays the GUI thread, and queued work runs only while PumpUntil or PumpFor drains it.
 * Recorded messages, answers and the queue share one mutex and condition variable.
 */
#include "PublishHarness.h"

namespace {

// Every receiver id the network receiver's steps reach, with its codes.
const std::map<int, std::vector<int>> kReceivers = {
    {19000, {19102, 19103, 19105}},
    {20000, {20107, 20108, 20109}},
    {23000, {23102, 23103, 23104}},
    {16000, {16100}},
    {17000, {17100}},
    {11000, {11109}},
    {10000, {10100, 10111}},
    {13000, {13116}},
    {32000, {32111}},
};

}  // namespace

class PublishHarness::Fake : public MessageReceiver {
 public:
  Fake(DispatcherManager* d, PublishHarness* owner, const std::vector<int>& codes) : MessageReceiver(d) {
    for (int code : codes)
      Register(code, [owner, code](const std::string& params) { return owner->Receive(code, params); });
  }
};

// The constructing thread becomes the GUI thread, so the harness must be built on the test's
// thread.
PublishHarness::PublishHarness() : m_gui(std::this_thread::get_id()) {
  for (const auto& entry : kReceivers) {
    m_fakes.emplace_back(new Fake(&m_dispatcher, this, entry.second));
    m_dispatcher.Attach(entry.first, m_fakes.back().get());
  }
  m_dispatcher.SetTracing(false);
  Restart();
}

PublishHarness::~PublishHarness() {
  // The controller goes first, while the fakes it may still message remain attached.
  DropController();
  for (const auto& entry : kReceivers) m_dispatcher.Detach(entry.first);
}

void PublishHarness::DropController() {
  if (!m_controller) return;
  m_dispatcher.Detach(12000);
  m_controller.reset();
}

void PublishHarness::Restart() {
  DropController();
  m_controller.reset(new NetworkController(&m_dispatcher));
  m_dispatcher.Attach(12000, m_controller.get());
  // A copy of the id, so the thread check does not read through this.
  std::thread::id gui = m_gui;
  m_controller->Gui().Install(
      [this](std::function<void()> fn) {
        Post(std::move(fn));
        // Every post is accepted; it waits in m_queue until the test pumps.
        return true;
      },
      [gui] { return std::this_thread::get_id() == gui; });
}

void PublishHarness::Answer(int code, std::function<std::string(const std::string&)> answer) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_answers[code] = std::move(answer);
}

void PublishHarness::AnswerText(int code, const std::string& text) {
  Answer(code, [text](const std::string&) { return text; });
}

std::string PublishHarness::Receive(int code, const std::string& params) {
  std::function<std::string(const std::string&)> answer;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // onGuiThread lets a test check which thread a receiver call arrived on.
    m_messages.push_back({code, params, std::this_thread::get_id() == m_gui});
    auto it = m_answers.find(code);
    if (it != m_answers.end()) answer = it->second;
    m_cv.notify_all();
  }
  // The answer runs after the lock is released, so it may call Answer or Post without locking the
  // non-recursive mutex twice. With no answer set, the reply is "{}".
  return answer ? answer(params) : std::string("{}");
}

std::string PublishHarness::Dispatch(int receiverId, int code, const std::string& params) {
  std::string payload = params;
  // The dispatcher writes the reply into payload in place.
  m_dispatcher.Dispatch(receiverId, code, payload);
  return payload;
}

void PublishHarness::Post(std::function<void()> fn) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_queue.push_back(std::move(fn));
  m_cv.notify_all();
}

bool PublishHarness::PumpUntil(const std::function<bool()>& pred, int timeoutMs) {
  // The system clock: its timed wait is the one every thread checker knows.
  auto end = std::chrono::system_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (pred()) return true;
    std::function<void()> fn;
    {
      std::unique_lock<std::mutex> lock(m_lock);
      // Each wait is capped at 20 ms so pred is rechecked at least that often even when nothing is
      // posted.
      m_cv.wait_until(lock, std::min(end, std::chrono::system_clock::now() + std::chrono::milliseconds(20)),
                      [&] { return !m_queue.empty(); });
      if (!m_queue.empty()) {
        fn = std::move(m_queue.front());
        m_queue.pop_front();
      }
    }
    if (fn) fn();
    // Past the deadline, the result is pred's final value.
    if (std::chrono::system_clock::now() >= end) return pred();
  }
}

void PublishHarness::PumpFor(int ms) {
  // The predicate never holds, so the queue is pumped for the whole ms.
  PumpUntil([] { return false; }, ms);
}

std::vector<BusMessage> PublishHarness::Messages(int code) {
  std::lock_guard<std::mutex> guard(m_lock);
  std::vector<BusMessage> out;
  for (const BusMessage& m : m_messages)
    if (m.code == code) out.push_back(m);
  return out;
}

std::vector<BusMessage> PublishHarness::All() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_messages;
}

void PublishHarness::Clear() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_messages.clear();
}
