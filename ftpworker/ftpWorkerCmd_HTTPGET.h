// HTTP GET of the job's URL into the job's text (job type 21).
#pragma once

#include "ftpWorkerCmdBaseHttp.h"

class ftpWorkerCmdHttpGet : public ftpWorkerCmdBaseHttp {
 public:
  explicit ftpWorkerCmdHttpGet(FtpCurlInfo* info) : ftpWorkerCmdBaseHttp(info) {}
  ~ftpWorkerCmdHttpGet() override { Cleanup(); }

  bool Exec() override;
};
