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
    : Publish(dispatcher, std::function<Dialogs()>()) {
  m_dialogs = Dialogs{transfer, alert, success, cancel};
}

Publish::Publish(DispatcherManager* dispatcher, std::function<Dialogs()> make)
    : IPublish(dispatcher), m_make(std::move(make)), m_quitting(std::make_shared<std::atomic<bool>>(false)) {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    auto quitting = m_quitting;
    QObject::connect(app, &QCoreApplication::aboutToQuit, [quitting] { *quitting = true; });
  }
}

Publish::~Publish() {
  delete m_dialogs.cancel;
  delete m_dialogs.transfer;
}

const Publish::Dialogs& Publish::made() {
  if (m_make) {
    m_dialogs = m_make();
    m_make = nullptr;
  }
  return m_dialogs;
}

void Publish::makeDialogs() { made(); }

bool Publish::OnGui(const std::function<void()>& fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  auto run = [this, &fn] {
    made();
    fn();
  };
  if (QThread::currentThread() == app->thread()) {
    run();
    return true;
  }
  if (*m_quitting) return false;
  return QMetaObject::invokeMethod(app, run, Qt::BlockingQueuedConnection);
}

std::string Publish::SetPublishProgress(const std::string& params) {
  const Json::Value in = ParseJson(params);
  const bool hasProgress = json::HasString(in, "progress");
  const bool hasNotification = json::HasString(in, "notification");
  const std::string progress = json::GetString(in, "progress");
  const std::string notification = json::GetString(in, "notification");
  if (!hasProgress && !hasNotification) return "{}";
  OnGui([&] {
    if (!m_dialogs.transfer) return;
    if (hasProgress) m_dialogs.transfer->setMessageProgress(progress);
    if (hasNotification) m_dialogs.transfer->setNotification(notification);
  });
  return "{}";
}

void Publish::Stop(bool success) {
  OnGui([&] {
    if (!m_dialogs.transfer) return;
    m_dialogs.transfer->stopProgressBar();
    if (success) {
      if (m_dialogs.cancel && m_dialogs.cancel->isActiveWindow()) m_dialogs.cancel->close();
      if (m_dialogs.cancel && m_dialogs.cancel->isVisible()) m_dialogs.cancel->reject();
      m_dialogs.transfer->finishTransfer();
      if (m_dialogs.success) m_dialogs.success->show();
    } else {
      m_dialogs.transfer->enableRetryButton();
    }
  });
}

std::string Publish::SetPublishSuccessUrl(const std::string& params) {
  const std::string url = json::GetString(ParseJson(params), "url");
  OnGui([&] {
    if (m_dialogs.success) m_dialogs.success->setSuccessUrl(url);
  });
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
  OnGui([&] {
    if (m_dialogs.transfer) m_dialogs.transfer->startTransfer();
  });
}

void Publish::ShowTransferDialog() {
  OnGui([&] {
    if (!m_dialogs.transfer || m_dialogs.transfer->isVisible()) return;
    m_dialogs.transfer->exec();
  });
}

int Publish::ShowPublishAlert() {
  int result = 0;
  OnGui([&] {
    if (m_dialogs.alert) result = m_dialogs.alert->exec();
  });
  return result;
}
