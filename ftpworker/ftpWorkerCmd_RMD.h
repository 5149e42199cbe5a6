// Removes a remote folder (job type 16), or the folder with everything in
// it (type 17): the content is listed, parsed and deleted depth first with
// nested delete and remove commands on the same connection.
//
// A removal always ends in a final state: a kill stops it with result 42,
// every other stop fails the job with the first failure's text. A link in
// the folder is removed as a link and never entered (that would delete
// what it points to). What was deleted before a failure stays deleted.
#pragma once

#include "ftpWorkerCmdBase.h"

class ftpWorkerCmdRmd : public ftpWorkerCmdBase {
 public:
  explicit ftpWorkerCmdRmd(FtpCurlInfo* info) : ftpWorkerCmdBase(info) {}
  ~ftpWorkerCmdRmd() override { Cleanup(); }

  bool Exec() override;
  void BuildQuoteCommandSFTP() override;
  void BuildQuoteCommand() override;

  void SetWithContent(bool on) { withContent = on; }
  // Deletes everything inside the folder; false when that stopped.
  bool DeleteContent(const wxString& folderUrl);

 private:
  bool withContent = false;
  int m_nestedCode = 0;  // libcurl result of the nested command that failed
};
