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

Publish::Publish(DispatcherManager* dispatcher, PublishTransferDelegate* transfer, PublishAlertDelegate* alert,
                 PublishSuccessDelegate* success, PublishCancelTransferDelegate* cancel)
    : IPublish(dispatcher),
      m_transfer(transfer),
      m_alert(alert),
      m_success(success),
      m_cancel(cancel),
      m_quitting(std::make_shared<std::atomic<bool>>(false)) {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    auto quitting = m_quitting;
    QObject::connect(app, &QCoreApplication::aboutToQuit, [quitting] { *quitting = true; });
  }
}

Publish::~Publish() {
  delete m_cancel;
  delete m_transfer;
}

bool Publish::OnGui(const std::function<void()>& fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  if (QThread::currentThread() == app->thread()) {
    fn();
    return true;
  }
  if (*m_quitting) return false;
  return QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
}

std::string Publish::SetPublishProgress(const std::string& params) {
  const Json::Value in = ParseJson(params);
  const bool hasProgress = json::HasString(in, "progress");
  const bool hasNotification = json::HasString(in, "notification");
  const std::string progress = json::GetString(in, "progress");
  const std::string notification = json::GetString(in, "notification");
  if (!hasProgress && !hasNotification) return "{}";
  OnGui([&] {
    if (!m_transfer) return;
    if (hasProgress) m_transfer->setMessageProgress(progress);
    if (hasNotification) m_transfer->setNotification(notification);
  });
  return "{}";
}

void Publish::Stop(bool success) {
  OnGui([&] {
    if (!m_transfer) return;
    m_transfer->stopProgressBar();
    if (success) {
      if (m_cancel && m_cancel->isActiveWindow()) m_cancel->close();
      if (m_cancel && m_cancel->isVisible()) m_cancel->reject();
      m_transfer->finishTransfer();
      if (m_success) m_success->show();
    } else {
      m_transfer->enableRetryButton();
    }
  });
}

std::string Publish::SetPublishSuccessUrl(const std::string& params) {
  const std::string url = json::GetString(ParseJson(params), "url");
  OnGui([&] {
    if (m_success) m_success->setSuccessUrl(url);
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
    if (m_transfer) m_transfer->startTransfer();
  });
}

void Publish::ShowTransferDialog() {
  OnGui([&] {
    if (!m_transfer || m_transfer->isVisible()) return;
    m_transfer->exec();
  });
}

int Publish::ShowPublishAlert() {
  int result = 0;
  OnGui([&] {
    if (m_alert) result = m_alert->exec();
  });
  return result;
}
