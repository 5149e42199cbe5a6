// The tasks for the cloud service (server records with protocol 7). They
// make no engine jobs themselves: each asks the cloud session for a request
// or a transaction, and the session's callbacks (routed by the task
// manager) drive them to their end. The program itself uses the listing
// task (account check, first publish step) and the upload task (the staged
// site); the others serve any creator of the same factory.
//
// Threads: as the task base; Start runs on the starting thread, everything
// else on the thread of the session callback that triggered it.
#pragma once

#include "CommTaskerDat.h"

#include "cloud/QVaultTypes.h"

class QVaultLib;

// Marks the cloud classes; nothing else.
class CommTaskerDat_QVAULT {};

// What every cloud task shares: progress from the session's counters,
// cancel through the session, the session's error texts.
class QVaultTaskBase : public CommTaskerDat_QVAULT, public CommTaskerDat {
 public:
  QVaultTaskBase(int type, wxEvtHandler* eventHandler, void* userData) : CommTaskerDat(type, eventHandler, userData) {}

  bool IsCloudTask() const override { return true; }
  int Cancel(unsigned jobNumber) override;
  bool OnJobQueued() override;
  bool OnJobProgress() override;
  void TrackJob(unsigned jobNumber) override;
  void UpdateProgress(int kind) override;
  double GetSpeed() override;
  int GetJobCount() override;
  int GetFinishedJobCount() override;
  int GetFileCount() override;
  wxString GetErrorText() override;

  void* reserved = nullptr;
  int64_t startTime = 0;
  unsigned filesDone = 0;

 protected:
  // The session, only when it exists.
  QVaultLib* Session();
  // Start's answer for a one-request task: 1 once the session took the
  // request, else 0 with the request refused and the session's error.
  int RequestStarted(int result);
  // Signed in and not in the middle of an upload.
  static bool IsReady(int sessionState) {
    return (sessionState >= QVS_SIGNED_IN && sessionState <= QVS_UPLOAD_REQUESTED) || sessionState >= QVS_CLOSING;
  }
};

// Account check, first publish step and folder listing.
class CommTaskerDat_RDIR_QVAULT : public QVaultTaskBase {
 public:
  CommTaskerDat_RDIR_QVAULT(wxEvtHandler* handler, void* data) : QVaultTaskBase(TASK_RDIR, handler, data) {}
  int Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) override;
  bool CanStart() override { return serverId >= 0; }
  bool OnJobFinished() override;
  void ParseListing(ftpWorkerMsg* job) override;
  bool IsRequestTask() const override { return true; }

  // "-" and three letter triplets from the last three digits of a
  // permission value ("0755" -> "-rwxr-xr-x"), "d" first for a folder.
  static wxString PermissionText(const wxString& digits, bool folder);
};

// Upload transaction for a set of files and folders (the staged site).
class CommTaskerDat_PUTFILES_QVAULT : public QVaultTaskBase {
 public:
  CommTaskerDat_PUTFILES_QVAULT(wxEvtHandler* handler, void* data) : QVaultTaskBase(TASK_PUTFILES, handler, data) {}
  int Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) override;
  bool CanStart() override { return !files.empty() && serverId >= 0 && itemName.empty(); }
  bool OnJobFinished() override;
  bool GetJobName(unsigned jobNumber, wxString& name) override;
  wxString GetDescription() override;

  // An item path made relative to the task's remote folder: "/site/css"
  // under "/s1/site" gives "css".
  static wxString RelativePath(const wxString& remoteFolder, const wxString& itemPath);

 protected:
  // The shared intake of transaction replies (upload of one or many).
  bool TakeTransactionReply();
  // Common part of the transaction starts: the not-ready texts.
  bool CheckSession(QVaultLib* session);
};

// Upload transaction for one file or one buffer.
class CommTaskerDat_PUTFILE_QVAULT : public CommTaskerDat_PUTFILES_QVAULT {
 public:
  CommTaskerDat_PUTFILE_QVAULT(wxEvtHandler* handler, void* data) : CommTaskerDat_PUTFILES_QVAULT(handler, data) {
    type = TASK_PUTFILE;
  }
  int Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) override;
  bool CanStart() override { return !files.empty() && serverId >= 0; }
};

// Download transaction for one file.
class CommTaskerDat_GET_QVAULT : public QVaultTaskBase {
 public:
  CommTaskerDat_GET_QVAULT(wxEvtHandler* handler, void* data) : QVaultTaskBase(TASK_GET, handler, data) {}
  int Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) override;
  bool CanStart() override;
  bool OnJobFinished() override;
  wxString GetCaption() override;
  wxString GetDescription() override;
  bool GetJobName(unsigned jobNumber, wxString& name) override;
};

// Download transaction for a list of files and folders.
class CommTaskerDat_GETFILES_QVAULT : public QVaultTaskBase {
 public:
  CommTaskerDat_GETFILES_QVAULT(wxEvtHandler* handler, void* data) : QVaultTaskBase(TASK_GETFILES, handler, data) {}
  int Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) override;
  bool CanStart() override { return !files.empty() && localTarget.empty() && serverId >= 0; }
  bool OnJobFinished() override;
  bool GetJobName(unsigned jobNumber, wxString& name) override;
  wxString GetDescription() override;

  // The "Sources" JSON of a download request ({"files": [...]}).
  wxString BuildSources(bool buffers) const;

 protected:
  bool m_buffers = false;
};

// Download transaction into memory buffers.
class CommTaskerDat_GETBUFFERS_QVAULT : public CommTaskerDat_GETFILES_QVAULT {
 public:
  CommTaskerDat_GETBUFFERS_QVAULT(wxEvtHandler* handler, void* data) : CommTaskerDat_GETFILES_QVAULT(handler, data) {
    m_buffers = true;
  }
};

class CommTaskerDat_PUTNEWDIR_QVAULT : public QVaultTaskBase {
 public:
  CommTaskerDat_PUTNEWDIR_QVAULT(wxEvtHandler* handler, void* data) : QVaultTaskBase(TASK_PUTNEWDIR, handler, data) {}
  int Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) override;
  bool CanStart() override { return !itemName.empty() && serverId >= 0; }
  bool OnJobFinished() override;
  bool IsRequestTask() const override { return true; }
};

class CommTaskerDat_RENAME_QVAULT : public QVaultTaskBase {
 public:
  CommTaskerDat_RENAME_QVAULT(wxEvtHandler* handler, void* data) : QVaultTaskBase(TASK_RENAME, handler, data) {}
  int Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) override;
  bool CanStart() override { return !localTarget.empty() && !itemName.empty() && serverId >= 0; }
  bool OnJobFinished() override;
  bool IsRequestTask() const override { return true; }
};

class CommTaskerDat_REMOVEFILE_QVAULT : public QVaultTaskBase {
 public:
  CommTaskerDat_REMOVEFILE_QVAULT(wxEvtHandler* handler, void* data) : QVaultTaskBase(TASK_REMOVEFILE, handler, data) {}
  int Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) override;
  bool CanStart() override { return !itemName.empty() && serverId >= 0; }
  bool OnJobFinished() override;
  bool IsRequestTask() const override { return true; }
};
