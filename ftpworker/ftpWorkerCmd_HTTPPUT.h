// Uploads a local file with an HTTP(S) PUT (job type 9 on protocols 5, 6);
// the reply body becomes the job's text.
#pragma once

#include "ftpWorkerCmdBaseHttp.h"

class ftpWorkerCmdHttpPut : public ftpWorkerCmdBaseHttp {
 public:
  explicit ftpWorkerCmdHttpPut(FtpCurlInfo* info) : ftpWorkerCmdBaseHttp(info) {}
  ~ftpWorkerCmdHttpPut() override { Cleanup(); }

  bool Exec() override;
  bool GetFeedback() override;
};
