// Receiver 23000, widget side: the four publish dialogs. Reports of the
// upload may arrive from any thread; every dialog update runs on the GUI
// thread (directly there, else through a blocking queued call that the
// caller waits for). Once the application quits, a report from another
// thread is dropped instead of waiting for a loop that has ended.
//
// Threads: made and destroyed on the GUI thread; the report handlers run on
// any thread and hold no lock while they wait.
#pragma once

#include "interfaces/IPublish.h"

#include <atomic>
#include <functional>
#include <memory>

class PublishAlertDelegate;
class PublishCancelTransferDelegate;
class PublishSuccessDelegate;
class PublishTransferDelegate;

class Publish : public IPublish {
 public:
  // Takes over the two dialogs without a parent (transfer and cancel).
  Publish(DispatcherManager* dispatcher, PublishTransferDelegate* transfer, PublishAlertDelegate* alert,
          PublishSuccessDelegate* success, PublishCancelTransferDelegate* cancel);
  ~Publish() override;

  std::string SetPublishProgress(const std::string& params) override;
  std::string SetPublishSuccessUrl(const std::string& params) override;
  std::string FinishPublish(const std::string& params) override;
  std::string StopPublishProgress(const std::string& params) override;
  void PrepareTransferDialog() override;
  void ShowTransferDialog() override;
  int ShowPublishAlert() override;

  PublishTransferDelegate* transferDialog() const { return m_transfer; }
  PublishSuccessDelegate* successDialog() const { return m_success; }
  PublishCancelTransferDelegate* cancelDialog() const { return m_cancel; }
  PublishAlertDelegate* alertDialog() const { return m_alert; }

 private:
  // Runs fn on the GUI thread and waits for it; false when it did not run.
  bool OnGui(const std::function<void()>& fn);
  void Stop(bool success);

  PublishTransferDelegate* m_transfer;
  PublishAlertDelegate* m_alert;
  PublishSuccessDelegate* m_success;
  PublishCancelTransferDelegate* m_cancel;
  std::shared_ptr<std::atomic<bool>> m_quitting;
};
