// Base of every receiver on the bus: a table from method code to handler.
// A handler takes the params text and returns the complete result text.
//
// Threads: the table is filled in the constructor and never changes, so
// Receive() may run on any thread; handlers guard their own state.
#pragma once

#include <functional>
#include <map>
#include <string>

class DispatcherManager;

class MessageReceiver {
 public:
  using Handler = std::function<std::string(const std::string& params)>;

  explicit MessageReceiver(DispatcherManager* dispatcher);
  MessageReceiver(const MessageReceiver&) = delete;
  MessageReceiver& operator=(const MessageReceiver&) = delete;
  virtual ~MessageReceiver();

  // Runs the handler registered under the code and replaces the payload with
  // its result. An unknown code is reported (19102 never is). Nothing a
  // handler throws gets out: it is reported and the payload stays unchanged.
  virtual void Receive(int methodCode, std::string& payload);

  DispatcherManager* Dispatcher() const { return m_dispatcher; }

 protected:
  // Registering a code again replaces its handler.
  void Register(int methodCode, Handler handler);

  // Binds a member operation of the concrete receiver; a virtual one is
  // called through the object's table, so a subclass can supply the body.
  template <class T>
  void Register(int methodCode, std::string (T::*method)(const std::string&)) {
    T* self = static_cast<T*>(this);
    Register(methodCode, [self, method](const std::string& params) { return (self->*method)(params); });
  }

  // Sends {"message": text} to the logger's error method (19000, 19105).
  void ReportError(const std::string& text) const;
  // The usual error for a missing required member:
  // Missing "<key>" param on <handlerName>
  void ReportMissing(const std::string& key, const std::string& handlerName) const;

 private:
  DispatcherManager* m_dispatcher;
  std::map<int, Handler> m_handlers;
};
