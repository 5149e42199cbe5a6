// The list of things a cloud transaction moves: one FileItem per file,
// folder, text or listing entry, in the order its builder added them. The
// session walks it to build manifests, ties items to jobs, and removes each
// item when its job has ended; the remaining-bytes table makes progress a
// single look-up.
//
// Threads: built on the thread that starts the transaction, then used by
// transfer workers inside the session's reply intake. Every operation takes
// the list's re-entrant lock; callers that walk Items() or keep an item
// pointer hold Lock() themselves. The lock is never held while waiting for
// another thread.
#pragma once

#include "FileItem.h"
#include "QVaultTypes.h"

#include <cstdint>
#include <mutex>
#include <vector>

class Q2WFileList {
 public:
  // The list reads (and two builders write back into) the session's
  // current request.
  explicit Q2WFileList(TransferRequest* request);
  virtual ~Q2WFileList();
  Q2WFileList(const Q2WFileList&) = delete;
  Q2WFileList& operator=(const Q2WFileList&) = delete;

  // Fills the list from the request; text and subFolder are used only by
  // the JSON listing (a further page of a folder download).
  virtual void Build(const wxString& text, const wxString& subFolder);

  void Add(FileItem* item);  // takes ownership
  void Clear();
  void BuildIndex();

  int GetCount(bool withoutProblemsOnly);
  // Bytes of the counted items already finished, in list order.
  int64_t GetDoneBytes();

  void MarkRequestSent(unsigned jobNumber);
  void MarkAnswered(unsigned jobNumber, int errorCode);
  void SetErrorById(int id);
  void SetReasonById(int id, int code, int severity, const wxString& text);
  void SetReasonByJob(unsigned jobNumber, int code, int severity, const wxString& text);
  // "Warning \"name\": text" / "Error \"name\": text"; empty without a reason.
  wxString GetReasonText(int id);

  bool RemoveById(int id);
  bool RemoveByJob(unsigned jobNumber);
  FileItem* FindByJob(unsigned jobNumber);
  FileItem* FindById(int id);

  std::recursive_mutex& Lock() { return m_lock; }
  const std::vector<FileItem*>& Items() const { return m_items; }
  TransferRequest& Request() { return *m_request; }

  int64_t TotalBytes = 0;
  int DoneIndex = 0;

 protected:
  // Marks the item an archive when the request's archive extension (trimmed,
  // any case) equals the item's extension; folders never are.
  void ApplyArchiveRule(FileItem* item) const;

  std::recursive_mutex m_lock;
  TransferRequest* m_request;
  std::vector<FileItem*> m_items;
  std::vector<int64_t> m_remaining;

 private:
  bool RemoveAt(size_t index);
};
