// Uploads a local folder with everything in it (job type 10). It moves no
// file data itself: it makes the remote folder, walks the local tree depth
// first, makes each remote subfolder as it meets it, and queues one upload
// job (type 9) per file on the engine; the folder job ends once the tree
// is walked.
//
// Hidden means a name starting with "."; symbolic links to folders are not
// followed (a link loop would never end). A local folder that is missing
// or cannot be listed fails the job.
#pragma once

#include "ftpWorkerCmdBase.h"

class FtpWorkerEngine;

class ftpWorkerCmdPutFolder : public ftpWorkerCmdBase {
 public:
  ftpWorkerCmdPutFolder(FtpCurlInfo* info, FtpWorkerEngine* engine) : ftpWorkerCmdBase(info), m_engine(engine) {}
  ~ftpWorkerCmdPutFolder() override { Cleanup(); }

  bool Exec() override;
  void BuildQuoteCommandSFTP() override {}
  void BuildQuoteCommand() override {}

  // Walks one local folder; relativePath is "" for the top folder, else
  // names joined by "/".
  bool PutContent(const wxString& relativePath);

 private:
  void FailLocal(const wxString& path);

  FtpWorkerEngine* m_engine;
};
