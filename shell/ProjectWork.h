// Runs the long project operations (an open, a save, an export) on a thread
// of their own while the GUI thread goes on serving events: the window
// paints, its menus answer, and after a moment a progress dialog shows how
// far the work is, with Cancel for an open. The caller still gets its answer
// synchronously: run() returns once the work has ended.
//
// Threads: made, used and destroyed on the GUI thread; the work runs on a
// thread run() starts and joins. The work's dispatches to receivers that
// need the GUI thread reach it by blocking queued calls, which run() serves
// while it waits. No lock is held while it waits.
#pragma once

#include "platform/JobControl.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

class ProjectWork : public QObject {
  Q_OBJECT

 public:
  enum class Kind { Open, Save, Export };

  // The progress dialog shows once the work has taken this long.
  static constexpr int kShowProgressAfterMs = 400;

  // window: the progress dialog's parent (may be null).
  explicit ProjectWork(QWidget* window = nullptr);
  ~ProjectWork() override;

  // Runs work on a thread of its own and returns when it has ended. A run
  // asked for while another runs waits for that one first: never two at
  // once.
  void run(Kind kind, const std::function<void()>& work);

  bool isRunning() const { return m_state != nullptr; }
  // What runs, or ran last.
  Kind kind() const { return m_kind; }
  // Asks a running open to stop at its next piece (Cancel, a quit); a save
  // or an export runs to its end. True when a stop was asked.
  bool stop();
  // The progress dialog of the running work, once shown; null otherwise.
  QProgressDialog* progressDialog() const;

 signals:
  void started();
  void finished();

 private:
  void showProgress();
  void showHowFar();

  QPointer<QWidget> m_window;
  Kind m_kind = Kind::Open;
  std::shared_ptr<platform::JobState> m_state;
  std::atomic<bool>* m_done = nullptr;  // the running work has ended
  QPointer<QProgressDialog> m_dialog;
};
