// Receiver 23000, widget side: the four publish dialogs. Reports of the
// upload may arrive from any thread; every dialog update runs on the GUI
// thread (directly there, else through a blocking queued call that the
// caller waits for). Once the application quits, a report from another
// thread is dropped instead of waiting for a loop that has ended.
//
// Threads: made and destroyed on the GUI thread; the report handlers run on
// any thread and hold no lock while they wait.
#pragma once

#include "LazyDialog.h"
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
  // The four dialogs, made on the GUI thread when first needed (or by
  // makeDialogs); taken over as above.
  struct Dialogs {
    PublishTransferDelegate* transfer = nullptr;
    PublishAlertDelegate* alert = nullptr;
    PublishSuccessDelegate* success = nullptr;
    PublishCancelTransferDelegate* cancel = nullptr;
  };
  Publish(DispatcherManager* dispatcher, std::function<Dialogs()> make);
  ~Publish() override;

  std::string SetPublishProgress(const std::string& params) override;
  std::string SetPublishSuccessUrl(const std::string& params) override;
  std::string FinishPublish(const std::string& params) override;
  std::string StopPublishProgress(const std::string& params) override;
  void PrepareTransferDialog() override;
  void ShowTransferDialog() override;
  int ShowPublishAlert() override;

  // GUI thread only.
  void makeDialogs();
  PublishTransferDelegate* transferDialog() { return made().transfer; }
  PublishSuccessDelegate* successDialog() { return made().success; }
  PublishCancelTransferDelegate* cancelDialog() { return made().cancel; }
  PublishAlertDelegate* alertDialog() { return made().alert; }

 private:
  // Runs fn on the GUI thread with the dialogs made, and waits for it;
  // false when it did not run.
  bool OnGui(const std::function<void(const Dialogs&)>& fn);
  const Dialogs& made() { return m_dialogs.get(); }
  void Stop(bool success);

  LazyDialog<Dialogs> m_dialogs;
  std::shared_ptr<std::atomic<bool>> m_quitting;
};
