// Finds out whether a remote file exists and, when the server tells, its
// size and modification time (job type 8); runs nested as the target check
// of an upload. Outcome: 0 unknown, 1 failure, 2 no such file, 3 the name
// exists, 4 the file exists with size and time known.
#pragma once

#include "ftpWorkerCmdBase.h"

#include <cstdint>

class ftpWorkerCmdInfo : public ftpWorkerCmdBase {
 public:
  explicit ftpWorkerCmdInfo(FtpCurlInfo* info) : ftpWorkerCmdBase(info) {}
  ~ftpWorkerCmdInfo() override { Cleanup(); }

  bool Exec() override;
  void BuildQuoteCommand() override;

  // Stores the outputs, runs Exec, returns the outcome.
  int Query(bool recordConflict, int64_t* sizeOut, int64_t* timeOut);
  void GetInfoDirect();
  void GetInfoFromListing();
  int InfoResult() const { return infoResult; }
  // The size of the temporary upload file on the server; -1 when unknown.
  int64_t TempSize() const { return tempSizeKnown ? tempSize : -1; }

 private:
  // Runs one pre-transfer command on the folder; the replies land in
  // replyCodes.
  CURLcode RunSingleQuote(const wxString& command);
  // Asks for the size of the temporary upload file.
  void MeasureTempFile();

  bool recordConflict = false;
  int64_t* sizeOut = nullptr;
  int64_t tempSize = 0;
  int64_t* timeOut = nullptr;
  int infoResult = 0;
  bool tempSizeKnown = false;
};
