// Downloads a remote folder tree into a local folder (job type 6): walks
// the listings itself, depth first in listing order, makes the local
// folders and queues one download job (type 0) per file on the engine.
//
// Names from listings never leave the target: the parser refuses names
// with separators, "." and ".."; links are not entered (a link to "." would
// never end), and a local folder met below the target that is a symbolic
// link is refused. A listing that fails or cannot be parsed fails the job.
#pragma once

#include "FolderEntry.h"
#include "ftpWorkerCmdBase.h"

class FtpWorkerEngine;

class ftpWorkerCmdGetFolder : public ftpWorkerCmdBase {
 public:
  ftpWorkerCmdGetFolder(FtpCurlInfo* info, FtpWorkerEngine* engine) : ftpWorkerCmdBase(info), m_engine(engine) {}
  ~ftpWorkerCmdGetFolder() override { Cleanup(); }

  bool Exec() override;
  void BuildQuoteCommandSFTP() override {}
  void BuildQuoteCommand() override {}

  // Walks one remote folder into the local folder, depth first in listing
  // order; top marks the folder the user chose (which may be a link).
  bool GetContent(const wxString& remoteFolder, const wxString& localFolder, bool top = false);

 protected:
  enum ListOutcome { LIST_OK, LIST_INIT_FAILED, LIST_FAILED, LIST_PARSE_FAILED };
  // Lists and parses one remote folder through a nested listing command on
  // this handle, under a temporary copy of the job.
  ListOutcome ListFolder(const wxString& remoteFolder, FolderEntryList* entries);
  // True (with result 42 and the trace) when the job was killed or the
  // worker must end.
  bool StopRequested();

  // What differs between a download into a folder and into a zip archive.
  // The failure text for a listing that cannot be parsed; empty treats it
  // like a listing that failed.
  virtual wxString ParseFailureText(const wxString& remoteFolder);
  // Makes the folder's place in the target; false fails the walk.
  virtual bool PlaceFolder(const wxString& remoteFolder, const wxString& localFolder, bool top);
  // Sets the target's fields of a file's download job (a copy of this job).
  virtual void PrepareFileJob(ftpWorkerMsg* child, const FolderEntry& entry, const wxString& localPath);

  FtpWorkerEngine* m_engine;
};
