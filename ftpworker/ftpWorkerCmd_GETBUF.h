// Downloads one remote file into memory (job types 1, 2 and 3): type 1
// into the job's message (or, with FTP_OPT_RAW_BYTES, only into its
// buffer), types 2 and 3 into the job's zip target.
#pragma once

#include "ftpWorkerCmdBase.h"

class ftpWorkerCmdGetBuf : public ftpWorkerCmdBase {
 public:
  explicit ftpWorkerCmdGetBuf(FtpCurlInfo* info) : ftpWorkerCmdBase(info) {}
  ~ftpWorkerCmdGetBuf() override { Cleanup(); }

  bool Exec() override;
  bool GetFeedback() override;
};
