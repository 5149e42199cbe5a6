// The tasks for FTP, FTPS, SFTP and HTTP(S) servers: each turns its task
// into one engine job per item and collects the jobs' results. The
// program's own flows start only cloud tasks; these serve any creator of
// the same factory.
//
// Threads: as the task base; engine job notifications arrive on worker
// threads through the task manager.
#pragma once

#include "CommTaskerDat.h"

#include <functional>
#include <memory>

class MyStreamObject;

// Shared by the classes that report their progress over all their jobs.
class ServerTaskBase : public CommTaskerDat {
 public:
  using CommTaskerDat::CommTaskerDat;

 protected:
  // Makes, fills (by the caller) and submits one job.
  ftpWorkerMsg* NewJob(const ServerRecord& server, const wxString& proxy);
  bool BulkProgress();
  // The task's result item for the current job, appended; its index.
  int AddItem(TaskResultItem* item);
  // One job, filled by the caller and submitted: 1, or 0 when no job could
  // be made.
  int SubmitOneJob(CommTasker* owner, const ServerRecord& server, const wxString& proxy,
                   const std::function<void(ftpWorkerMsg&)>& fill);
  // The same for a job of the given type on itemName, unconfirmed.
  int SubmitItemJob(CommTasker* owner, const ServerRecord& server, const wxString& proxy, int jobType);
  // A start refused before any job: the text becomes the task's result and
  // error, the task fails; 0 for Start to return.
  int FailStart(const wxString& text);
  // GetJobName for tasks that name a job by its remote name.
  bool RemoteJobName(unsigned jobNumber, wxString& name);
  // What a finished job left, copied under the jobs lock.
  struct JobCopy {
    wxString localPath;
    wxString remoteName;
    int type = -1;
    double bytesTotal = 0;
  };
  JobCopy CopyCurrentJob();
};

class CommTaskerDat_RDIR : public ServerTaskBase {
 public:
  CommTaskerDat_RDIR(wxEvtHandler* h, void* d) : ServerTaskBase(TASK_RDIR, h, d) {}
  int Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) override;
  bool CanStart() override { return serverId >= 0; }
  bool OnJobFinished() override;
};

class CommTaskerDat_PUTNEWDIR : public ServerTaskBase {
 public:
  CommTaskerDat_PUTNEWDIR(wxEvtHandler* h, void* d) : ServerTaskBase(TASK_PUTNEWDIR, h, d) {}
  int Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) override;
  bool CanStart() override { return !itemName.empty() && serverId >= 0; }
  bool OnJobFinished() override;
};

class CommTaskerDat_REMOVEFILE : public ServerTaskBase {
 public:
  CommTaskerDat_REMOVEFILE(wxEvtHandler* h, void* d) : ServerTaskBase(TASK_REMOVEFILE, h, d) {}
  int Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) override;
  bool CanStart() override { return !itemName.empty() && serverId >= 0; }
  bool OnJobFinished() override;
};

class CommTaskerDat_REMOVEDIRWITHCONTENT : public ServerTaskBase {
 public:
  CommTaskerDat_REMOVEDIRWITHCONTENT(wxEvtHandler* h, void* d) : ServerTaskBase(TASK_REMOVEDIRWITHCONTENT, h, d) {}
  int Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) override;
  bool CanStart() override { return !itemName.empty() && serverId >= 0; }
  bool OnJobFinished() override;
  bool OnJobProgress() override;
  void UpdateProgress(int kind) override;
  bool GetJobStatusText(unsigned jobNumber, wxString& text) override;
  bool GetJobName(unsigned jobNumber, wxString& name) override;
  wxString GetDescription() override { return itemName; }
};

class CommTaskerDat_CHMOD : public ServerTaskBase {
 public:
  CommTaskerDat_CHMOD(wxEvtHandler* h, void* d) : ServerTaskBase(TASK_CHMOD, h, d) {}
  int Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) override;
  bool CanStart() override { return !itemName.empty() && !itemMode.empty() && serverId >= 0; }
  bool OnJobFinished() override;
  // Permission digits as FTP may get them: three or four octal digits.
  static bool IsValidMode(const wxString& mode);
};

class CommTaskerDat_RENAME : public ServerTaskBase {
 public:
  CommTaskerDat_RENAME(wxEvtHandler* h, void* d) : ServerTaskBase(TASK_RENAME, h, d) {}
  int Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) override;
  bool CanStart() override { return !localTarget.empty() && !itemName.empty() && serverId >= 0; }
  bool OnJobFinished() override;
};

class CommTaskerDat_GET : public ServerTaskBase {
 public:
  CommTaskerDat_GET(wxEvtHandler* h, void* d) : ServerTaskBase(TASK_GET, h, d) {}
  int Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) override;
  bool CanStart() override { return !itemName.empty() && serverId >= 0; }
  bool OnJobFinished() override;
  wxString GetCaption() override;
  bool GetJobName(unsigned jobNumber, wxString& name) override;
  wxString GetDescription() override { return remoteFolder + itemName; }
};

class CommTaskerDat_PUTFILE : public ServerTaskBase {
 public:
  CommTaskerDat_PUTFILE(wxEvtHandler* h, void* d) : ServerTaskBase(TASK_PUTFILE, h, d) {}
  int Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) override;
  bool CanStart() override { return !itemName.empty() && serverId >= 0; }
  bool OnJobFinished() override;
  bool OnJobProgress() override { return BulkProgress(); }
  bool GetJobName(unsigned jobNumber, wxString& name) override;
};

class CommTaskerDat_PUTFILES : public ServerTaskBase {
 public:
  CommTaskerDat_PUTFILES(wxEvtHandler* h, void* d) : ServerTaskBase(TASK_PUTFILES, h, d) {}
  int Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) override;
  bool CanStart() override { return !files.empty() && serverId >= 0 && itemName.empty(); }
  bool OnJobFinished() override;
  bool OnJobProgress() override { return BulkProgress(); }
  bool GetJobName(unsigned jobNumber, wxString& name) override;
  wxString GetDescription() override { return remoteFolder; }
};

class CommTaskerDat_GETFILES : public ServerTaskBase {
 public:
  CommTaskerDat_GETFILES(wxEvtHandler* h, void* d) : ServerTaskBase(TASK_GETFILES, h, d) {}
  int Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) override;
  bool CanStart() override { return !files.empty() && localTarget.empty() && serverId >= 0; }
  bool OnJobFinished() override;
  bool OnJobQueued() override;
  bool OnJobProgress() override { return BulkProgress(); }
  bool GetJobName(unsigned jobNumber, wxString& name) override;

  // A local path below the task's folder for a name from a listing; false
  // for a name that would leave it ("..", an absolute path, "/" inside).
  static bool LocalPathFor(const wxString& folder, const wxString& subFolder, const wxString& name, wxString* path);
};

class CommTaskerDat_GETBUFFERS : public CommTaskerDat_GETFILES {
 public:
  CommTaskerDat_GETBUFFERS(wxEvtHandler* h, void* d) : CommTaskerDat_GETFILES(h, d) {}
  int Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) override;
};

class CommTaskerDat_ZIP : public ServerTaskBase {
 public:
  CommTaskerDat_ZIP(wxEvtHandler* h, void* d);
  ~CommTaskerDat_ZIP() override;
  int Start(CommTasker* owner, const ServerRecord& server, const wxString& proxy) override;
  bool CanStart() override { return !files.empty() && serverId >= 0; }
  bool OnJobFinished() override;
  bool OnJobQueued() override;
  bool OnJobStarted() override;
  int Cancel(unsigned jobNumber) override;
  wxString GetCaption() override;
  bool GetJobName(unsigned jobNumber, wxString& name) override;

 private:
  // Shared with the jobs: the last of them (or the task) finishes it.
  std::shared_ptr<MyStreamObject> m_stream;
  bool m_finished = false;
};
