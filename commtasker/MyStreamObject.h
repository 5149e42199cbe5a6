// A zip archive as the zip target of downloads. Entry names are the remote
// paths without the base folder (cut by length); a name that would leave
// the archive's folder when unpacked ("..", an absolute path, a drive
// letter, a backslash, NUL, CR or LF) is refused.
//
// The archive is written to a scratch file beside the target and only
// replaces the target (platform::SafeReplaceFile) when it was written
// whole: Finish() does that, the destructor finishes an archive nobody
// finished or discarded. A failed write or Discard() leaves the old file
// untouched.
//
// Threads: made and destroyed by the zip task's threads; PutFile, PutDir,
// Finish and Discard hold m_lock for their whole run, so entries of several
// workers never interleave.
#pragma once

#include "ftpworker/StreamObject.h"

#include <memory>
#include <mutex>
#include <string>

class wxFFileOutputStream;
class wxZipOutputStream;

class MyStreamObject : public StreamObject {
 public:
  explicit MyStreamObject(const wxString& archivePath);
  ~MyStreamObject() override;
  MyStreamObject(const MyStreamObject&) = delete;
  MyStreamObject& operator=(const MyStreamObject&) = delete;

  // The prefix every entry name loses (the zip task's first remote folder).
  void SetBaseFolder(const wxString& base);

  bool PutFile(const wxString& path, const void* data, size_t count) override;
  bool PutDir(const wxString& path) override;

  // Closes the archive and puts it in place of the target. false (with a
  // reason in error) when anything failed; the old file is then whole.
  bool Finish(std::string* error = nullptr);
  // Closes and drops the archive; the target stays as it was.
  void Discard();

  bool IsOpen() const { return m_open; }
  const wxString& Path() const { return m_path; }

  // The entry name for a remote path under this base: false when the name
  // would leave the archive's folder. An empty result means the base
  // folder itself.
  static bool EntryName(const wxString& base, const wxString& path, wxString* name);

 private:
  bool CloseStreams();

  bool m_open = false;
  bool m_failed = false;  // a write failed; the archive is not used
  bool m_done = false;    // finished or discarded
  wxString m_baseFolder;
  std::mutex m_lock;
  std::unique_ptr<wxFFileOutputStream> m_file;
  std::unique_ptr<wxZipOutputStream> m_zip;  // over m_file, not owning it
  int m_entries = 0;
  std::string m_scratch;
  wxString m_path;
};
