#include "ProjectWork.h"

#include "platform/ThreadPriority.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// Ten times a second is as often as anyone reads a progress bar.
const int kProgressTickMs = 100;
const int kSteps = 1000;

QString Label(ProjectWork::Kind kind) {
  switch (kind) {
    case ProjectWork::Kind::Open:
      return QStringLiteral("Opening the project...");
    case ProjectWork::Kind::Save:
      return QStringLiteral("Saving the project...");
    case ProjectWork::Kind::Export:
      return QStringLiteral("Exporting the project...");
    default:
      return QStringLiteral("Working...");
  }
}

}  // namespace

ProjectWork::ProjectWork(QWidget* window) : m_window(window) {}

ProjectWork::~ProjectWork() { delete m_dialog; }

void ProjectWork::run(Kind kind, const std::function<void()>& work) {
  // A second run (a flow that starts while one runs) waits for the first
  // one's work to end; that run returns only after this one, which stands
  // above it on this thread's stack.
  while (m_done && !*m_done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const Kind outerKind = m_kind;
  const std::shared_ptr<platform::JobState> outerState = m_state;
  std::atomic<bool>* const outerDone = m_done;
  delete m_dialog;
  m_kind = kind;
  const std::shared_ptr<platform::JobState> state = std::make_shared<platform::JobState>();
  m_state = state;
  if (!outerState) emit started();

  std::atomic<bool> done{false};
  m_done = &done;
  std::thread worker([&] {
    platform::RunBelowTheInterface();
    {
      platform::JobScope scope(state.get());
      work();
    }
    done = true;
    // Wakes the wait below.
    QMetaObject::invokeMethod(this, [] {}, Qt::QueuedConnection);
  });
  QTimer show;
  show.setSingleShot(true);
  connect(&show, &QTimer::timeout, this, &ProjectWork::showProgress);
  show.start(kShowProgressAfterMs);
  QTimer tick;
  connect(&tick, &QTimer::timeout, this, &ProjectWork::showHowFar);
  tick.start(kProgressTickMs);
  // Not a nested event loop: a quit asked meanwhile (which ends every loop
  // of this thread) must not end the wait while the work still runs.
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  worker.join();
  show.stop();
  tick.stop();
  delete m_dialog;
  m_kind = outerKind;
  m_state = outerState;
  m_done = outerDone;
  if (!outerState) emit finished();
}

bool ProjectWork::stop() {
  if (!m_state || m_kind != Kind::Open) return false;
  m_state->stop = true;
  if (m_dialog) {
    m_dialog->setLabelText(QStringLiteral("Cancelling..."));
    m_dialog->setCancelButtonText(QString());
  }
  return true;
}

void ProjectWork::showProgress() {
  if (!m_state || m_dialog) return;
  auto* dialog = new QProgressDialog(m_window);
  dialog->setObjectName(QStringLiteral("projectProgress"));
  dialog->setWindowTitle(QStringLiteral("Loomstead Pro"));
  dialog->setLabelText(Label(m_kind));
  // The window stays usable (its menus, Exit): the dialog does not block it.
  dialog->setWindowModality(Qt::NonModal);
  dialog->setAutoClose(false);
  dialog->setAutoReset(false);
  if (m_kind == Kind::Open) {
    dialog->setCancelButtonText(QStringLiteral("Cancel"));
    connect(dialog, &QProgressDialog::canceled, this, &ProjectWork::stop);
  } else {
    dialog->setCancelButton(nullptr);
  }
  m_dialog = dialog;
  showHowFar();
  dialog->show();
}

void ProjectWork::showHowFar() {
  if (!m_state || !m_dialog) return;
  const uint64_t expected = m_state->expected.load();
  if (expected == 0) {
    // Not known: a bar that only shows the work goes on.
    m_dialog->setRange(0, 0);
    return;
  }
  const uint64_t done = std::min(m_state->done.load(), expected);
  m_dialog->setRange(0, kSteps);
  // Full only once the work has ended.
  m_dialog->setValue(static_cast<int>(std::min<uint64_t>(done * kSteps / expected, kSteps - 1)));
}

QProgressDialog* ProjectWork::progressDialog() const { return m_dialog; }
