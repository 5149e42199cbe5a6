/*
 * Every 50 ms a Qt timer runs one round on the GUI thread: wx events pending for the application
 * are processed, then buffered wx log entries are flushed.
 */
#include "WxEventPump.h"

#include <QTimer>
#include <wx/app.h>
#include <wx/log.h>

WxEventPump::WxEventPump(QObject* parent) : QObject(parent), m_timer(new QTimer(this)) {
  connect(m_timer, &QTimer::timeout, this, &WxEventPump::pumpOnce);
  m_timer->start(50);
}

WxEventPump::~WxEventPump() = default;

void WxEventPump::pumpOnce() {
  if (wxTheApp) wxTheApp->ProcessPendingEvents();
  wxLog::FlushActive();
}
