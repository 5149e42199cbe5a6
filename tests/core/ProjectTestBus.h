// Test stand-ins for the receivers around the project flows: each records
// what it was sent into one shared log and answers through a small function.
#pragma once

#include "core/DispatcherManager.h"
#include "text/JsonText.h"
#include "core/MessageReceiver.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace projecttest {

struct Sent {
  int receiver;
  int code;
  std::string params;
};

class MessageLog {
 public:
  void Add(int receiver, int code, const std::string& params) { m_sent.push_back({receiver, code, params}); }
  const std::vector<Sent>& All() const { return m_sent; }
  void Clear() { m_sent.clear(); }
  // The codes in order, optionally only those sent to one receiver.
  std::vector<int> Codes(int receiver = 0) const {
    std::vector<int> out;
    for (const Sent& s : m_sent)
      if (receiver == 0 || s.receiver == receiver) out.push_back(s.code);
    return out;
  }
  int Count(int code) const {
    int n = 0;
    for (const Sent& s : m_sent) n += s.code == code;
    return n;
  }
  // Params of the last message with that code ("" when none).
  std::string Last(int code) const {
    for (auto it = m_sent.rbegin(); it != m_sent.rend(); ++it)
      if (it->code == code) return it->params;
    return std::string();
  }

 private:
  std::vector<Sent> m_sent;
};

// Answers every code: the responder's result, or the params unchanged when
// the responder returns no answer for it.
class FakeReceiver : public MessageReceiver {
 public:
  using Responder = std::function<bool(int code, const std::string& params, std::string& reply)>;

  FakeReceiver(DispatcherManager* d, int id, MessageLog* log, Responder responder = Responder())
      : MessageReceiver(d), m_id(id), m_log(log), m_responder(std::move(responder)) {}

  void Receive(int code, std::string& payload) override {
    if (code == 19102) return;  // dispatch traces
    if (m_log) m_log->Add(m_id, code, payload);
    std::string reply;
    if (m_responder && m_responder(code, payload, reply)) payload = reply;
  }
  void SetResponder(Responder r) { m_responder = std::move(r); }

 private:
  int m_id;
  MessageLog* m_log;
  Responder m_responder;
};

// A fixed reply per code.
inline FakeReceiver::Responder Replies(std::map<int, std::string> replies) {
  return [replies](int code, const std::string&, std::string& reply) {
    auto it = replies.find(code);
    if (it == replies.end()) return false;
    reply = it->second;
    return true;
  };
}

// Owns a dispatcher and stand-ins attached under ids.
class TestBus {
 public:
  TestBus() : m_dispatcher(new DispatcherManager) {}
  ~TestBus() {
    for (auto& r : m_attached) m_dispatcher->Detach(r);
  }
  DispatcherManager* Dispatcher() { return m_dispatcher.get(); }
  MessageLog& Log() { return m_log; }

  FakeReceiver* Fake(int id, FakeReceiver::Responder responder = FakeReceiver::Responder()) {
    m_fakes.emplace_back(new FakeReceiver(m_dispatcher.get(), id, &m_log, std::move(responder)));
    Attach(id, m_fakes.back().get());
    return m_fakes.back().get();
  }
  void Attach(int id, MessageReceiver* r) {
    m_dispatcher->Attach(id, r);
    m_attached.push_back(id);
  }
  std::string Send(int id, int code, std::string params = std::string()) {
    m_dispatcher->Dispatch(id, code, params);
    return params;
  }

 private:
  std::unique_ptr<DispatcherManager> m_dispatcher;
  MessageLog m_log;
  std::vector<std::unique_ptr<FakeReceiver>> m_fakes;
  std::vector<int> m_attached;
};

}  // namespace projecttest
