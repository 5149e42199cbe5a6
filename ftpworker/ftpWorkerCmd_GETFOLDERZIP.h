// Downloads a remote folder tree into the job's zip target (job type 7):
// walks the listings like the folder download, adds a folder entry per
// folder and queues one zip download job (type 3) per file.
#pragma once

#include "ftpWorkerCmd_GETFOLDER.h"

class ftpWorkerCmdGetFolderZip : public ftpWorkerCmdGetFolder {
 public:
  ftpWorkerCmdGetFolderZip(FtpCurlInfo* info, FtpWorkerEngine* engine) : ftpWorkerCmdGetFolder(info, engine) {}
  ~ftpWorkerCmdGetFolderZip() override { Cleanup(); }

  bool Exec() override;
  // Walks one remote folder into the zip target.
  bool GetContent(const wxString& remoteFolder);

 protected:
  wxString ParseFailureText(const wxString& remoteFolder) override;
  bool PlaceFolder(const wxString& remoteFolder, const wxString& localFolder, bool top) override;
  void PrepareFileJob(ftpWorkerMsg* child, const FolderEntry& entry, const wxString& localPath) override;
};
