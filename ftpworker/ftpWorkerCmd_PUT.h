// Uploads a local file over FTP, FTPS or SFTP (job type 9): checks the
// target first, can send the data to a temporary name and rename it into
// place afterwards, resumes its own interrupted upload (never a temporary
// file that another upload left behind), and sets the remote
// modification time with MFMT.
//
// The existing target is never removed before the new data is complete:
// with temporary names it is deleted only after the transfer, right before
// the rename (OpenSSH's rename does not overwrite).
#pragma once

#include "ftpWorkerCmdBase.h"

class ftpWorkerCmdPut : public ftpWorkerCmdBase {
 public:
  explicit ftpWorkerCmdPut(FtpCurlInfo* info) : ftpWorkerCmdBase(info) {}
  ~ftpWorkerCmdPut() override;

  bool Exec() override;
  bool GetFeedback() override;
  void BuildQuoteCommandSFTP() override;
  void BuildQuoteCommand() override;

  const curl_slist* PostQuoteList() const { return postQuoteList; }
  const curl_slist* PreQuoteList() const { return quoteList; }

 protected:
  wxString KilledUploadLeftover() override;

 private:
  // Resuming onto the target itself (no temporary name, binary, offset > 0).
  bool ResumesOnTarget();
  void FreeLists();
  // The job's own resume position: the one an earlier run of this job left,
  // while the local file is unchanged since; 0 otherwise.
  int64_t OwnResumePosition();

  curl_slist* postQuoteList = nullptr;
  int64_t resumedFrom = 0;
  bool ownPart = false;        // the server holds part of this job's data already
  bool uploadStarted = false;  // this run sent the upload request
  bool statisticsTaken = false;  // the upload's figures are in the job already
};
