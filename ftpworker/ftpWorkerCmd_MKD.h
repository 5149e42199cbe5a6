// Makes a remote folder, or finds that it is there already (job type 13).
// The test comes first (FTP: "CWD" on a second connection; SFTP: a listing
// of the new folder); then "MKD"/"mkdir" after a listing of the parent.
// A refusal counts as "already there" only when the parent's listing
// shows the name; any other refusal is a failure.
#pragma once

#include "ftpWorkerCmdBase.h"

class ftpWorkerCmdMkd : public ftpWorkerCmdBase {
 public:
  explicit ftpWorkerCmdMkd(FtpCurlInfo* info) : ftpWorkerCmdBase(info) {}
  ~ftpWorkerCmdMkd() override { Cleanup(); }

  bool Exec() override;
  void BuildQuoteCommandSFTP() override;
  void BuildQuoteCommand() override;

  bool TestFolderExists();
  bool TestFolderExistsSFTP();

 private:
  bool ListingShowsFolder(const wxString& listing);

  bool (ftpWorkerCmdMkd::*folderTest)() = &ftpWorkerCmdMkd::TestFolderExists;
};
