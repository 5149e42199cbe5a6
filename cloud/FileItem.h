// One entry of a cloud transfer list: a local file or folder, an in-memory
// text, or an entry of a service listing, with its transfer state, the jobs
// that carry it and what the service said about it.
//
// Item states rise one step at a time:
//   ITEM_NEW -> ITEM_LISTED (put into a manifest being built)
//   -> ITEM_REQUESTED (that manifest was submitted)
//   -> ITEM_ANSWERED (the service answered it)
//   -> ITEM_SUBMITTED (the item's own transfer job was submitted)
// A larger rise is logged as "Attempt to skip a state." and still made.
//
// Threads: an item belongs to its list and is guarded by the list's lock.
#pragma once

#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/string.h>

#include <cstdint>
#include <string>

enum FileItemKind { ITEM_FILE = 0, ITEM_FOLDER = 1, ITEM_RESOURCE = 2, ITEM_BUFFER = 3 };
enum FileItemState { ITEM_NEW = 0, ITEM_LISTED = 1, ITEM_REQUESTED = 2, ITEM_ANSWERED = 3, ITEM_SUBMITTED = 4 };
enum FileItemFlags : unsigned { ITEM_ARCHIVE = 0x1, ITEM_BINARY = 0x2 };

// The next item id of the process (1, 2, ...); safe from any thread.
int NextFileItemId();

class FileItem {
 public:
  FileItem();
  FileItem(const int& id, const wxFileName& name, const int& kind, const std::string& permissions);
  virtual ~FileItem();

  wxString GetName() const;
  // Files: the size on disk (-1 when it cannot be read); buffers: the
  // length of Text in characters; anything else 0.
  virtual int64_t GetSize() const;
  // Seconds since 1970; 0 when unknown.
  int64_t GetModificationTime() const;
  wxString GetExtension(bool lower) const;

  const std::string& GetHash(bool utf8Text);
  bool ComputeFileHash();
  void ComputeTextHash(bool utf8Text);

  void SetState(int state, int errorCode);
  void SetRemoteFolder(const wxString& base, const wxString& relative);

  wxString GetFullPath(wxPathFormat format = wxPATH_NATIVE) const;
  wxString GetPath(int flags = wxPATH_GET_VOLUME, wxPathFormat format = wxPATH_NATIVE) const;
  // No error code and no reason from the service.
  bool IsWithoutProblems() const { return ErrorCode == 0 && ReasonSeverity == 0 && ReasonCode == 0; }

  wxFileName FileName;
  wxString RemoteFolder = "/";
  std::string DuplicateMark;
  wxString Text;
  std::string LocalHash;
  int State = ITEM_NEW;
  unsigned JobNumber = 0;
  unsigned RequestNumber = 0;
  int Kind = ITEM_FILE;
  std::string Permissions;
  unsigned Flags = 0;
  int Id = 0;
  int ErrorCode = 0;
  int ReasonCode = 0;
  int ReasonSeverity = 0;
  wxString ReasonText;
  int64_t ServerSize = 0;
  wxDateTime ServerTime;
  std::string ServerHash;
};

// An item of a download: its size is the size the service reported.
class FileItemDL : public FileItem {
 public:
  using FileItem::FileItem;
  int64_t GetSize() const override { return ServerSize; }
};
