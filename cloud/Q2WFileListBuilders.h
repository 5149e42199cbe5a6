// The file list builders, one per TransferRequest::SourceKind:
//   uploads:   1 folder tree, 2 one file, 3 mixed sources, 4 one text,
//              5 JSON listing
//   downloads: 1 service manifest, 2 one file, 5 JSON listing
// Each Build fills a new list from the request and adds up TotalBytes.
// Names from listings are taken as they come; the session checks every name
// before it creates anything locally.
#pragma once

#include "Q2WFileList.h"

class Q2WFileListFromFolder : public Q2WFileList {
 public:
  using Q2WFileList::Q2WFileList;
  // Scans the folder Sources below LocalFolder.
  void Build(const wxString& text, const wxString& subFolder) override;

 protected:
  // Adds the entries of LocalFolder/folder/relative, folders before their
  // content; remote folders are the components beyond LocalFolder. false
  // when the folder cannot be read or is empty.
  bool ScanFolder(const wxString& folder, const wxString& relative);
};

// A tab-separated list of files and folders, absolute or below LocalFolder.
class Q2WFileListFromMixedSource : public Q2WFileListFromFolder {
 public:
  using Q2WFileListFromFolder::Q2WFileListFromFolder;
  void Build(const wxString& text, const wxString& subFolder) override;
};

// One in-memory text whose remote path is RemotePath.
class Q2WFileListForBuffer : public Q2WFileListFromFolder {
 public:
  using Q2WFileListFromFolder::Q2WFileListFromFolder;
  void Build(const wxString& text, const wxString& subFolder) override;
};

// A JSON listing ({"files":[...]} or {"response":{"files":[...]}}).
class Q2WFileListForJson : public Q2WFileList {
 public:
  using Q2WFileList::Q2WFileList;
  void Build(const wxString& text, const wxString& subFolder) override;
};

// The download manifest the service returned (in Sources).
class Q2WFileListForDownload : public Q2WFileList {
 public:
  using Q2WFileList::Q2WFileList;
  void Build(const wxString& text, const wxString& subFolder) override;
};

// One local file (or, without RemotePath, one empty buffer); its id is 0.
class Q2WFileListForFile : public Q2WFileList {
 public:
  using Q2WFileList::Q2WFileList;
  void Build(const wxString& text, const wxString& subFolder) override;
};
