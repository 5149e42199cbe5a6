/*
 * Routes publish reports to four dialogs that are made lazily on the GUI thread. Each handler
 * parses its JSON parameters, then passes a lambda to OnGui. OnGui runs it in place on the GUI
 * thread, or blocks the calling thread on a queued call until it has run. Stop is the shared last
 * step of the success and failure reports.
 */
#include "Publish.h"

#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "PublishAlertDelegate.h"
#include "PublishCancelTransferDelegate.h"
#include "PublishSuccessDelegate.h"
#include "PublishTransferDelegate.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <utility>

Publish::Publish(DispatcherManager* dispatcher, PublishTransferDelegate* transfer, PublishAlertDelegate* alert,
                 PublishSuccessDelegate* success, PublishCancelTransferDelegate* cancel)
    : Publish(dispatcher, [=] { return Dialogs{transfer, alert, success, cancel}; }) {}

// The flag is shared so that the aboutToQuit lambda, which has no context object, can still reach
// it after this object is gone.
Publish::Publish(DispatcherManager* dispatcher, std::function<Dialogs()> make)
    : IPublish(dispatcher), m_dialogs(std::move(make)), m_quitting(std::make_shared<std::atomic<bool>>(false)) {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    auto quitting = m_quitting;
    QObject::connect(app, &QCoreApplication::aboutToQuit, [quitting] { *quitting = true; });
  }
}

Publish::~Publish() {
  // Dialogs that were never made are not made here only to be deleted; only the transfer and
  // cancel dialogs are deleted.
  if (!m_dialogs.isMade()) return;
  delete made().cancel;
  delete made().transfer;
}

void Publish::makeDialogs() { made(); }

bool Publish::OnGui(const std::function<void(const Dialogs&)>& fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  auto run = [this, &fn] { fn(made()); };
  // A blocking queued call to the calling thread's own loop would never be served, so a GUI-thread
  // caller runs fn in place.
  if (QThread::currentThread() == app->thread()) {
    run();
    return true;
  }
  // After aboutToQuit the loop may never serve the call, so the report is dropped and false is
  // returned.
  if (*m_quitting) return false;
  return QMetaObject::invokeMethod(app, run, Qt::BlockingQueuedConnection);
}

std::string Publish::SetPublishProgress(const std::string& params) {
  const Json::Value in = ParseJson(params);
  const bool hasProgress = json::HasString(in, "progress");
  const bool hasNotification = json::HasString(in, "notification");
  const std::string progress = json::GetString(in, "progress");
  const std::string notification = json::GetString(in, "notification");
  // A key counts only when it holds a string; with neither key present, no GUI call is made.
  if (!hasProgress && !hasNotification) return "{}";
  OnGui([&](const Dialogs& d) {
    if (!d.transfer) return;
    if (hasProgress) d.transfer->setMessageProgress(progress);
    if (hasNotification) d.transfer->setNotification(notification);
  });
  return "{}";
}

void Publish::Stop(bool success) {
  OnGui([&](const Dialogs& d) {
    if (!d.transfer) return;
    d.transfer->stopProgressBar();
    if (success) {
      if (d.cancel && d.cancel->isActiveWindow()) d.cancel->close();
      if (d.cancel && d.cancel->isVisible()) d.cancel->reject();
      d.transfer->finishTransfer();
      if (d.success) d.success->show();
    } else {
      d.transfer->enableRetryButton();
    }
  });
}

std::string Publish::SetPublishSuccessUrl(const std::string& params) {
  const std::string url = json::GetString(ParseJson(params), "url");
  OnGui([&](const Dialogs& d) {
    if (d.success) d.success->setSuccessUrl(url);
  });
  // The address is set first, so the success dialog that Stop(true) shows already holds it.
  Stop(true);
  return "{}";
}

std::string Publish::FinishPublish(const std::string&) {
  Stop(false);
  return "{}";
}

std::string Publish::StopPublishProgress(const std::string& params) {
  Stop(json::GetBool(ParseJson(params), "success"));
  return "{}";
}

void Publish::PrepareTransferDialog() {
  OnGui([&](const Dialogs& d) {
    if (d.transfer) d.transfer->startTransfer();
  });
}

void Publish::ShowTransferDialog() {
  OnGui([&](const Dialogs& d) {
    if (!d.transfer || d.transfer->isVisible()) return;
    // exec is modal: a caller on another thread stays blocked until the dialog ends, and the
    // visibility check keeps a second exec from nesting.
    d.transfer->exec();
  });
}

int Publish::ShowPublishAlert() {
  int result = 0;
  OnGui([&](const Dialogs& d) {
    // Stays 0 when there is no alert dialog or OnGui did not run; QDialog::Rejected is also 0, and
    // Accepted is 1.
    if (d.alert) result = d.alert->exec();
  });
  return result;
}
