// Uploads the text held in the job (job type 12) over FTP, FTPS or SFTP in
// one transfer, always in ASCII mode.
#pragma once

#include "ftpWorkerCmdBase.h"

class ftpWorkerCmdPutBuf : public ftpWorkerCmdBase {
 public:
  explicit ftpWorkerCmdPutBuf(FtpCurlInfo* info) : ftpWorkerCmdBase(info) {}
  ~ftpWorkerCmdPutBuf() override { Cleanup(); }

  bool Exec() override;
  bool GetFeedback() override;

 protected:
  wxString KilledUploadLeftover() override;

 private:
  UploadBuffer uploadBuffer;
};
