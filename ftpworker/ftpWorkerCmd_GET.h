// Downloads one remote file into a local file (job type 0), with resume and
// the server's modification time.
//
// A whole-file download goes to a scratch file beside the target and
// replaces the target (platform::SafeReplaceFile) only when it succeeded:
// a missing remote file, a refused connection, a kill or a full disk leave
// an existing local file as it was. A resumed download continues the local
// file in place, which is what a partial download is for; a kill deletes
// it only when this run created it.
#pragma once

#include "ftpWorkerCmdBase.h"

#include <string>

class ftpWorkerCmdGet : public ftpWorkerCmdBase {
 public:
  explicit ftpWorkerCmdGet(FtpCurlInfo* info) : ftpWorkerCmdBase(info) {}
  ~ftpWorkerCmdGet() override;

  bool Exec() override;
  bool GetFeedback() override;
  void BuildQuoteCommandSFTP() override;
  void BuildQuoteCommand() override;

  // Gives the local file the remote modification time libcurl reported.
  void SetModTime();

  // The URL of the remote file: the folder URL, "/" unless it ends with
  // one, and the name (none for an empty name).
  static wxString RequestUrl(const ftpWorkerMsg* job);

 private:
  bool PrepareTarget();
  void DropScratch();

  std::string m_scratch;  // whole-file download: the file being written
  bool m_createdLocal = false;
};
