/*
 * Shows an alert request as a box, on whichever thread asks. ReadAlert parses the request, then
 * the box is shown directly on the GUI thread, through a blocking queued call from any other
 * thread, or written to stderr once the quitting flag is set. The constructor registers
 * std::string so it can travel as a queued argument.
 */
#include "Alerts.h"

#include "AlertsDelegate.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <cstdio>
#include <string>

Q_DECLARE_METATYPE(std::string)

Alerts::Alerts(DispatcherManager* dispatcher, AlertsDelegate* dialog)
    : IAlerts(dispatcher), m_dialog(dialog), m_quitting(std::make_shared<std::atomic<bool>>(false)) {
  qRegisterMetaType<std::string>("std::string");
  if (QCoreApplication* app = QCoreApplication::instance()) {
    // The lambda holds its own copy of the shared flag, so it stays valid even if this object is
    // gone when the application quits.
    auto quitting = m_quitting;
    QObject::connect(app, &QCoreApplication::aboutToQuit, [quitting] { *quitting = true; });
  }
}

Alerts::~Alerts() = default;

std::string Alerts::DisplayEditorAlertDialog(const std::string& params) {
  Alert alert;
  if (!ReadAlert(params, alert)) return std::string();
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !m_dialog) return "{}";
  // A blocking queued call made from the GUI thread would wait on itself, so that thread calls
  // directly.
  if (QThread::currentThread() == app->thread()) {
    m_dialog->showMessage(alert.message, alert.okButton, alert.helpButton, alert.helpURL, alert.dontShowCode);
  } else if (*m_quitting) {
    std::fprintf(stderr, "Loomstead Pro: %s\n", alert.message.c_str());
  } else {
    QMetaObject::invokeMethod(m_dialog, "showMessage", Qt::BlockingQueuedConnection, Q_ARG(std::string, alert.message),
                              Q_ARG(std::string, alert.okButton), Q_ARG(std::string, alert.helpButton),
                              Q_ARG(std::string, alert.helpURL), Q_ARG(std::string, alert.dontShowCode));
  }
  return "{}";
}
