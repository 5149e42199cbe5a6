// The editor's alert box: a warning with an optional help link and an
// optional "Don't show again" choice remembered per alert code.
//
// Threads: a GUI-thread object; Alerts calls showMessage directly on the GUI
// thread and through a blocking queued call from any other thread.
#pragma once

#include <QObject>

#include <string>

class DispatcherManager;

class AlertsDelegate : public QObject {
  Q_OBJECT

 public:
  explicit AlertsDelegate(DispatcherManager* dispatcher);

 public slots:
  void showMessage(const std::string& message, const std::string& okButton, const std::string& helpButton,
                   const std::string& helpURL, const std::string& dontShowCode);
  void showMessage(const std::string& message, const std::string& okButton, const std::string& helpButton,
                   const std::string& helpURL);

 private:
  DispatcherManager* m_dispatcher;
};
