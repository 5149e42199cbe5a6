/*
 * Shows a help text read from params on HelpDelegate, on whichever thread asks: directly on the
 * GUI thread, through a blocking queued call from another thread, or as a line on stderr once the
 * application is quitting. The quitting flag is shared with the aboutToQuit handler, so the
 * handler's copy stays valid however long this object lives.
 */
#include "Help.h"

#include "HelpDelegate.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <cstdio>
#include <string>

Q_DECLARE_METATYPE(std::string)

Help::Help(DispatcherManager* dispatcher, HelpDelegate* dialog)
    : IHelp(dispatcher), m_dialog(dialog), m_quitting(std::make_shared<std::atomic<bool>>(false)) {
  // Lets std::string values travel as Q_ARG in the queued call below.
  qRegisterMetaType<std::string>("std::string");
  if (QCoreApplication* app = QCoreApplication::instance()) {
    auto quitting = m_quitting;
    QObject::connect(app, &QCoreApplication::aboutToQuit, [quitting] { *quitting = true; });
  }
}

std::string Help::DisplayHelpDialog(const std::string& params) {
  HelpText help;
  // Params that ReadHelp rejects give an empty reply; past this point the reply is "{}", even with
  // no application or no dialog.
  if (!ReadHelp(params, help)) return std::string();
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !m_dialog) return "{}";
  if (QThread::currentThread() == app->thread()) {
    m_dialog->showHelp(help.boldMessage, help.message, help.okButton, help.helpText, help.helpURL);
  } else if (*m_quitting) {
    std::fprintf(stderr, "Loomstead Pro: %s %s\n", help.boldMessage.c_str(), help.message.c_str());
  } else {
    QMetaObject::invokeMethod(m_dialog, "showHelp", Qt::BlockingQueuedConnection, Q_ARG(std::string, help.boldMessage),
                              Q_ARG(std::string, help.message), Q_ARG(std::string, help.okButton),
                              Q_ARG(std::string, help.helpText), Q_ARG(std::string, help.helpURL));
  }
  return "{}";
}
