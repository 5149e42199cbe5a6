// Fetches the raw listing of a remote folder as text (job type 19); also
// runs nested inside other commands through RunListing.
#pragma once

#include "ftpWorkerCmdBase.h"

class ftpWorkerCmdRdir : public ftpWorkerCmdBase {
 public:
  explicit ftpWorkerCmdRdir(FtpCurlInfo* info) : ftpWorkerCmdBase(info) {}
  ~ftpWorkerCmdRdir() override { Cleanup(); }

  bool Exec() override;
  // Where the listing text goes; null means the job's `message`.
  void SetListTarget(wxString* target) { listTarget = target; }
  // Appended to the listing command (a name, to list one entry).
  void SetListArgument(const wxString& argument) { listArgument = argument; }

 private:
  wxString listArgument;
  wxString* listTarget = nullptr;
};
