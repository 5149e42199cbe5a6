// Uploads the text held in the job (job type 12) over FTP, FTPS or SFTP in
// one transfer: in ASCII mode over FTP and FTPS, as bytes over SFTP (which
// has no text mode). With temporary names the text goes to the temporary
// name and is renamed into place, so that a pause or a kill never leaves
// half a file in place of the old one.
#pragma once

#include "ftpWorkerCmdBase.h"

class ftpWorkerCmdPutBuf : public ftpWorkerCmdBase {
 public:
  explicit ftpWorkerCmdPutBuf(FtpCurlInfo* info) : ftpWorkerCmdBase(info) {}
  ~ftpWorkerCmdPutBuf() override;

  bool Exec() override;
  bool GetFeedback() override;
  void BuildQuoteCommandSFTP() override;
  void BuildQuoteCommand() override;

 protected:
  wxString KilledUploadLeftover() override;

 private:
  void FreeLists();

  UploadBuffer uploadBuffer;
  curl_slist* postQuoteList = nullptr;
  bool uploadStarted = false;
};
