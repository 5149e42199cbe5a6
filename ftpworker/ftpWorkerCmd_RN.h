// Renames or moves a remote file or folder (job type 14): the old name or
// path is the job's localPath, the new one its remoteName; with conflict 3
// an existing target is removed first. Over FTP a refusal that names a
// path is tried once more with one CWD per folder level.
#pragma once

#include "ftpWorkerCmdBase.h"

class ftpWorkerCmdRename : public ftpWorkerCmdBase {
 public:
  explicit ftpWorkerCmdRename(FtpCurlInfo* info) : ftpWorkerCmdBase(info) {}
  ~ftpWorkerCmdRename() override { Cleanup(); }

  bool Exec() override;
  void BuildQuoteCommandSFTP() override;
  void BuildQuoteCommand() override;
};
