// Deletes one remote file (job type 15); also removes what a killed upload
// left on the server.
#pragma once

#include "ftpWorkerCmdBase.h"

class ftpWorkerCmdDele : public ftpWorkerCmdBase {
 public:
  explicit ftpWorkerCmdDele(FtpCurlInfo* info) : ftpWorkerCmdBase(info) {}
  ~ftpWorkerCmdDele() override { Cleanup(); }

  bool Exec() override;
  void BuildQuoteCommandSFTP() override;
  void BuildQuoteCommand() override;
};
