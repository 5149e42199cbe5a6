// The message bus: routes (receiver id, method code, payload) to the receiver
// attached under that id, and traces every dispatch to the logger receiver.
//
// Threads: made and destroyed on the GUI thread. Attach() and Detach() run on
// the GUI thread while no other thread dispatches (start-up and shutdown).
// Dispatch() may be called from any thread; it takes no lock and keeps no
// state between calls, so it is re-entrant. Close() may be called from any
// thread: dispatches that start afterwards do nothing.
#pragma once

#include <atomic>
#include <map>
#include <string>

class MessageReceiver;

class DispatcherManager {
 public:
  DispatcherManager();
  DispatcherManager(const DispatcherManager&) = delete;
  DispatcherManager& operator=(const DispatcherManager&) = delete;

  // False, and nothing changes, when the id is taken.
  bool Attach(int receiverId, MessageReceiver* receiver);
  // False when the id is not attached.
  bool Detach(int receiverId);
  // On return the payload holds the receiver's result; when nobody answers
  // it keeps the params text. brief: the caller reads no more of the result
  // than whether it is empty (see BriefReplyAsked).
  void Dispatch(int receiverId, int methodCode, std::string& payload, bool brief = false);

  // True inside a handler whose caller dispatched with brief: a handler
  // whose result is a whole project model may then answer "{}" plus a line
  // feed for success (an empty text still means failure) and skip writing
  // megabytes nobody reads. Per thread; nested dispatches ask their own.
  static bool BriefReplyAsked();
  // Sets the thread's brief-reply flag for one receiver call and puts the
  // caller's back afterwards, also when the handler throws. A receiver that
  // hands its work to another thread carries its caller's flag there.
  class BriefReplyScope {
   public:
    explicit BriefReplyScope(bool brief);
    ~BriefReplyScope();
    BriefReplyScope(const BriefReplyScope&) = delete;
    BriefReplyScope& operator=(const BriefReplyScope&) = delete;

   private:
    bool m_outer;
  };

  // Shutdown: every later Dispatch() is a no-op that leaves the payload as
  // it is. Worker callbacks that outlive the receivers then do no harm.
  void Close();
  bool IsClosed() const;

  // The logger receiver turns this off while its level drops debug lines:
  // the two trace texts of every dispatch (a whole project model at times)
  // are then not built at all. The log comes out the same. On by default.
  void SetTracing(bool enabled);
  bool IsTracing() const;

 private:
  MessageReceiver* Find(int receiverId) const;
  // "DispatcherManager <verb> message eTypeMessage <code> to Controller <id>
  // with <what> <text>" to the logger's debug method.
  void Trace(const char* verb, int methodCode, int receiverId, const char* what, const std::string& text);

  // Not owned. Calls go through MessageReceiver::Receive, which is virtual.
  std::map<int, MessageReceiver*> m_receivers;
  std::atomic<bool> m_closed{false};
  std::atomic<bool> m_tracing{true};
};
