// What a view's downloads hold at once, together: a download's bytes grow
// within it, and one that finds no room waits until another gives some
// back. The oldest holder may always grow to what one download may hold,
// the others together only to the rest of the budget, so that one of them
// can always go on to its end. A holder whose server stops sending is
// ended by its download's watch for stalls (EditorNetworkAccess), which
// gives its room back: none waits for ever on the others, whatever the
// servers send. A holder takes its place at its first ask, which a
// download makes once its server has sent something: it is being served.
// Holders ask for what has come to them, never for what their servers
// declare they will send.
//
// Threads: one thread (the gate's, the GUI thread).
#pragma once

#include <QtGlobal>

#include <functional>
#include <map>

class DownloadBudget {
 public:
  // whole: what all holders may hold together; one: what one may hold
  // (less than whole).
  DownloadBudget(qint64 whole, qint64 one);

  // Takes bytes more for *holder (0: a new holder, whose place comes after
  // every one before it; *holder gets it). False when they are not free
  // now: again is called once some are given back (each holder's latest
  // again only, once). A holder never asks for more than one in all.
  bool take(quint64* holder, qint64 bytes, std::function<void()> again);
  // Gives back all holder holds, and forgets it (0: none).
  void leave(quint64 holder);

  qint64 held() const { return m_held; }
  qint64 whole() const { return m_whole; }
  qint64 one() const { return m_one; }

 private:
  qint64 m_whole;
  qint64 m_one;
  qint64 m_held = 0;
  quint64 m_last = 0;
  std::map<quint64, qint64> m_holders;                 // by place: what each holds
  std::map<quint64, std::function<void()>> m_waiting;  // by place
};
