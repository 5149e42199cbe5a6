// A bus for the network receiver's tests: recording stand-ins for every
// receiver the publish steps reach, and the test's own thread as the "GUI
// thread", whose queue is run while the test waits (as an event loop would
// run it).
#pragma once

#include "EventWait.h"

#include "commtasker/NetworkController.h"

#include "core/DispatcherManager.h"
#include "text/JsonText.h"
#include "core/MessageReceiver.h"

#include <json/value.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct BusMessage {
  int code;
  std::string params;
  bool onGuiThread;
};

class PublishHarness {
 public:
  PublishHarness();
  ~PublishHarness();

  // The answer of a receiver code (default: "{}").
  void Answer(int code, std::function<std::string(const std::string&)> answer);
  void AnswerText(int code, const std::string& text);

  // Dispatches on the GUI thread (the test's thread).
  std::string Dispatch(int receiverId, int code, const std::string& params);
  // Runs the GUI queue until pred holds or the time is up.
  bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = testwait::kEventWaitMs);
  // Runs the GUI queue for a while.
  void PumpFor(int ms);

  std::vector<BusMessage> Messages(int code);
  std::vector<BusMessage> All();
  int Count(int code) { return static_cast<int>(Messages(code).size()); }
  void Clear();

  NetworkController* Controller() { return m_controller.get(); }
  DispatcherManager* Dispatcher() { return &m_dispatcher; }
  // Makes the controller anew (a fresh session); the old one is shut down.
  void Restart();
  // Deletes the controller (as the main window does at exit).
  void DropController();

 private:
  class Fake;
  std::string Receive(int code, const std::string& params);
  void Post(std::function<void()> fn);

  DispatcherManager m_dispatcher;
  std::vector<std::unique_ptr<MessageReceiver>> m_fakes;
  std::unique_ptr<NetworkController> m_controller;
  std::thread::id m_gui;

  std::mutex m_lock;
  std::condition_variable m_cv;
  std::deque<std::function<void()>> m_queue;
  std::vector<BusMessage> m_messages;
  std::map<int, std::function<std::string(const std::string&)>> m_answers;
};
