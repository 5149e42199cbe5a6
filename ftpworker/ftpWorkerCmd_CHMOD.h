// Changes the permissions of a remote file or folder (job type 18): the
// new mode is the job's localPath ("755"), sent after a name-only listing
// of the parent folder ("SITE CHMOD" over FTP, "chmod" over SFTP).
#pragma once

#include "ftpWorkerCmdBase.h"

class ftpWorkerCmdChmod : public ftpWorkerCmdBase {
 public:
  explicit ftpWorkerCmdChmod(FtpCurlInfo* info) : ftpWorkerCmdBase(info) {}
  ~ftpWorkerCmdChmod() override { Cleanup(); }

  bool Exec() override;
  void BuildQuoteCommandSFTP() override;
  void BuildQuoteCommand() override;

  // Three or four octal digits.
  static bool IsValidMode(const wxString& mode);

 private:
  bool CheckMode();
};
