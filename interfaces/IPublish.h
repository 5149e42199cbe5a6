// Receiver 23000: the editor's side of publishing a project to Q-Vault. It
// checks that the project can be published (a site and a stored password),
// stages an export of the project, hands it to the upload of the network
// receiver (12103) and drives the four publish dialogs, which the shell's
// Publish supplies, while the upload reports its progress.
//
// Threads: 23100, 23101, 23105 and 23106 run on the GUI thread; 23102,
// 23103, 23104 and 23107 may also come from other threads, and the shell
// moves their widget work to the GUI thread.
#pragma once

#include "MessageReceiver.h"

#include <string>

class IPublish : public MessageReceiver {
 public:
  explicit IPublish(DispatcherManager* dispatcher);
  ~IPublish() override;

  // 23100: stages the export and starts the upload; returns when the
  // transfer dialog closes. Answers "".
  virtual std::string StartPublish(const std::string& params);
  // 23101: cancels the upload (12107). Answers "".
  virtual std::string CancelPublish(const std::string& params);
  // 23102 {"progress"?, "notification"?}: "{}".
  virtual std::string SetPublishProgress(const std::string& params) = 0;
  // 23103 {"url"}: the success dialog shows the address; "{}".
  virtual std::string SetPublishSuccessUrl(const std::string& params) = 0;
  // 23104: the upload failed: progress stopped, Retry on; "{}".
  virtual std::string FinishPublish(const std::string& params) = 0;
  // 23107 {"success"}: "{}".
  virtual std::string StopPublishProgress(const std::string& params) = 0;
  // 23105: the site and the stored password, else the requirements
  // dialog; "{}".
  virtual std::string CheckPublishAccount(const std::string& params);
  // 23106: uploads at once when nothing is missing, else runs the whole
  // publish action; "{}".
  virtual std::string PublishProject(const std::string& params);

  // Resets the transfer dialog for a new upload (before the upload starts,
  // so that an error reported at once stays visible).
  virtual void PrepareTransferDialog() = 0;
  // Runs the transfer dialog modally; returns at once when it is shown
  // already (a retry resets it in place).
  virtual void ShowTransferDialog() = 0;
  // Runs the publish requirements dialog; its result code.
  virtual int ShowPublishAlert() = 0;

  // The staging root below the working folder; the site goes into the
  // staging root + "/" + its site name (core/SiteName.h).
  static std::string StagingRoot(const std::string& workingFolder);

 private:
  // Whether the export left at least one page in folder.
  bool HasStagedPage(const std::string& folder);
};
