// Uploads the text held in the job with an HTTP(S) PUT (job type 12 on
// protocols 5, 6); the reply body becomes the job's text.
#pragma once

#include "ftpWorkerCmdBaseHttp.h"

class ftpWorkerCmdHttpPutBuf : public ftpWorkerCmdBaseHttp {
 public:
  explicit ftpWorkerCmdHttpPutBuf(FtpCurlInfo* info) : ftpWorkerCmdBaseHttp(info) {}
  ~ftpWorkerCmdHttpPutBuf() override { Cleanup(); }

  bool Exec() override;
  bool GetFeedback() override;

 private:
  UploadBuffer uploadBuffer;
};
