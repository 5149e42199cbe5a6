// No wx event loop runs in this program: this timer on the GUI thread
// delivers the wx events queued for it and flushes the wx log entries that
// worker threads buffered.
//
// Threads: GUI thread only.
#pragma once

#include <QObject>

class QTimer;

class WxEventPump : public QObject {
  Q_OBJECT

 public:
  explicit WxEventPump(QObject* parent = nullptr);
  ~WxEventPump() override;

  // One round: pending events, then the log.
  static void pumpOnce();

 private:
  QTimer* m_timer;
};
