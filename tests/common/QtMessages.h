// Catches the messages Qt prints (qWarning and friends) while it lives, for
// tests that check Qt had nothing to warn about; each is still printed.
//
// Threads: made and destroyed on the GUI thread; messages from any thread
// are recorded under a mutex.
#pragma once

#include <QString>
#include <QtGlobal>

#include <mutex>
#include <string>
#include <vector>

namespace qttest {

class QtMessages {
 public:
  QtMessages() {
    Instance() = this;
    m_previous = qInstallMessageHandler(&QtMessages::Handle);
  }
  ~QtMessages() {
    qInstallMessageHandler(m_previous);
    Instance() = nullptr;
  }
  QtMessages(const QtMessages&) = delete;
  QtMessages& operator=(const QtMessages&) = delete;

  // The messages caught that hold part.
  std::vector<std::string> containing(const std::string& part) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> found;
    for (const std::string& m : m_messages)
      if (m.find(part) != std::string::npos) found.push_back(m);
    return found;
  }

 private:
  static QtMessages*& Instance() {
    static QtMessages* instance = nullptr;
    return instance;
  }
  static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    QtMessages* self = Instance();
    if (!self) return;
    {
      std::lock_guard<std::mutex> lock(self->m_mutex);
      self->m_messages.push_back(text.toStdString());
    }
    if (self->m_previous) self->m_previous(type, context, text);
  }

  QtMessageHandler m_previous = nullptr;
  mutable std::mutex m_mutex;
  std::vector<std::string> m_messages;
};

}  // namespace qttest
