// A receiver attached under any id that records every message it gets
// ("id:code payload") and answers from a table or a function.
#pragma once

#include "MessageReceiver.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace shelltest {

class RecordingPeer : public MessageReceiver {
 public:
  RecordingPeer(DispatcherManager* d, int id, std::vector<std::string>* log)
      : MessageReceiver(d), m_id(id), m_log(log) {}
  void Receive(int code, std::string& payload) override {
    if (code == 19102) return;  // dispatch traces
    m_log->push_back(std::to_string(m_id) + ":" + std::to_string(code) + " " + payload);
    if (answer) {
      payload = answer(code, payload);
      return;
    }
    auto it = replies.find(code);
    payload = it == replies.end() ? std::string() : it->second;
  }

  std::map<int, std::string> replies;
  std::function<std::string(int code, const std::string& payload)> answer;

 private:
  int m_id;
  std::vector<std::string>* m_log;
};

}  // namespace shelltest
