/*
 * Builds a zip archive for a download task in a hidden scratch file beside the target, and only
 * Finish moves it over the target through platform::SafeReplaceFile. The constructor reserves the
 * scratch name and opens a file stream with a zip stream on top of it. PutFile and PutDir take
 * m_lock, turn the remote path into an entry name with EntryName, and add the entry. Finish or
 * Discard closes the streams once, guarded by m_done. A write failure recorded in m_failed makes
 * Finish delete the scratch file instead of replacing the target.
 */
#include "MyStreamObject.h"

#include "platform/SafeFile.h"

#include <wx/datetime.h>
#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

// The target is split at its last '/'. For example, "/d/site.zip" gives folder "/d", name
// "site.zip" and scratch "/d/.site.zip.zip-XXXXXX". A bare "site.zip" uses the folder ".". A
// trailing '/' leaves the name empty, and the writer fails.
MyStreamObject::MyStreamObject(const wxString& archivePath) : m_path(archivePath) {
  std::string target = archivePath.utf8_string();
  std::string::size_type slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty() || folder.empty()) {
    wxLogError("Cannot write the zip archive \"%s\": no file name.", archivePath);
    m_failed = true;
    return;
  }
  // The archive grows in a scratch file beside the target; the target is
  // only replaced once the archive is whole.
  std::string scratch = folder + "/." + name + ".zip-XXXXXX";
  // mkostemp rewrites the XXXXXX in place, so the template has to be a writable, NUL-terminated
  // buffer.
  std::vector<char> tmpl(scratch.begin(), scratch.end());
  tmpl.push_back('\0');
  int fd = mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) {
    wxLogError("Cannot create the zip archive \"%s\": %s", archivePath, wxString::FromUTF8(std::strerror(errno)));
    m_failed = true;
    return;
  }
  ::close(fd);
  // The created file keeps the name reserved. wx reopens it with "w+b", which truncates it. From
  // here on, a non-empty m_scratch marks a file that must be unlinked when the archive is not
  // kept.
  m_scratch = tmpl.data();
  m_file.reset(new wxFFileOutputStream(wxString::FromUTF8(m_scratch), "w+b"));
  // The zip stream is created before the file is checked, so CloseStreams finds m_zip whenever a
  // scratch file exists.
  m_zip.reset(new wxZipOutputStream(*m_file, -1));
  if (!m_file->IsOk()) {
    m_failed = true;
    return;
  }
  m_open = true;
}

MyStreamObject::~MyStreamObject() {
  bool done;
  {
    // m_done is read under the lock, but Finish is called only after the lock is released, because
    // Finish takes the non-recursive m_lock itself.
    std::lock_guard<std::mutex> hold(m_lock);
    done = m_done;
  }
  if (!done) Finish();
  if (!m_scratch.empty()) ::unlink(m_scratch.c_str());
}

void MyStreamObject::SetBaseFolder(const wxString& base) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_baseFolder = base;
}

bool MyStreamObject::EntryName(const wxString& base, const wxString& path, wxString* name) {
  // The base is cut off by its length and is never compared. With base "/pub/site", the path
  // "/pub/site/img/a.png" leaves "/img/a.png", which becomes "img/a.png" once the slashes are
  // trimmed. A path no longer than the base leaves an empty name.
  wxString rest = path.Mid(std::min(base.length(), path.length()));
  while (rest.StartsWith("/")) rest.Remove(0, 1);
  while (rest.EndsWith("/")) rest.RemoveLast();
  *name = rest;
  if (rest.empty()) return true;
  if (rest.length() >= 2 && rest[1] == ':' && wxIsalpha(rest[0])) return false;  // drive letter
  for (wxUniChar c : rest)
    if (c == '\\' || c == '\0' || c == '\r' || c == '\n') return false;
  // Checks each '/'-separated segment. The last segment ends at the string's end, after which
  // start passes the length and the loop stops. "a//b" yields an empty segment and "a/../b" yields
  // "..", and both are refused.
  size_t start = 0;
  while (start <= rest.length()) {
    size_t slash = rest.find('/', start);
    if (slash == wxString::npos) slash = rest.length();
    wxString segment = rest.Mid(start, slash - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = slash + 1;
  }
  return true;
}

bool MyStreamObject::PutFile(const wxString& path, const void* data, size_t count) {
  std::lock_guard<std::mutex> hold(m_lock);
  if (path.empty() || !m_open) return false;
  wxString name;
  if (!EntryName(m_baseFolder, path, &name) || name.empty()) {
    wxLogWarning("Refused zip entry for \"%s\": the name would leave the archive's folder.", path);
    return false;
  }
  // wxInvalidOffset leaves the entry's size unknown when the entry starts.
  bool ok = m_zip->PutNextEntry(name, wxDateTime::Now(), wxInvalidOffset);
  if (ok && count > 0) ok = m_zip->Write(data, count).LastWrite() == count;
  // CloseEntry runs even after a failed write. It stands before && ok, so it is never skipped.
  ok = m_zip->CloseEntry() && ok;
  ok = ok && m_file->IsOk();
  // The entry is counted even when it failed, so any attempted entry makes CloseStreams use the
  // zip stream's Close rather than the bare end record.
  ++m_entries;
  if (!ok) {
    wxLogError("Failed to write \"%s\" into the zip archive \"%s\".", name, m_path);
    // m_failed makes Finish discard the whole archive, so a single bad entry keeps the old target.
    m_failed = true;
  }
  return ok;
}

bool MyStreamObject::PutDir(const wxString& path) {
  std::lock_guard<std::mutex> hold(m_lock);
  if (!m_open) return false;
  wxString name;
  if (!EntryName(m_baseFolder, path, &name)) {
    wxLogWarning("Refused zip folder entry for \"%s\": the name would leave the archive's folder.", path);
    return false;
  }
  if (name.empty()) return true;  // the base folder is the archive itself
  bool ok = m_zip->PutNextDirEntry(name, wxDateTime::Now()) && m_file->IsOk();
  ++m_entries;
  if (!ok) {
    wxLogError("Failed to write the folder \"%s\" into the zip archive \"%s\".", name, m_path);
    m_failed = true;
  }
  return ok;
}

// Runs with m_lock held by Finish or Discard. Clearing m_open first makes later PutFile and PutDir
// calls refuse. Returns false when no streams were made.
bool MyStreamObject::CloseStreams() {
  m_open = false;
  if (!m_zip) return false;
  bool ok;
  if (m_entries == 0) {
    // wx writes nothing at all for an archive without entries; an empty
    // zip is its end record alone.
    static const char endRecord[22] = {'P', 'K', 5, 6};
    // The 22-byte record goes straight to the file, past the zip stream. Its bytes after the first
    // four are zero.
    ok = m_file->Write(endRecord, sizeof endRecord).LastWrite() == sizeof endRecord;
  } else {
    // Close writes the central directory.
    ok = m_zip->Close();
  }
  // The zip stream writes into m_file, so it is released before the file is closed.
  m_zip.reset();
  ok = m_file->IsOk() && ok;
  ok = m_file->Close() && ok;  // the final flush can fail too
  m_file.reset();
  return ok;
}

bool MyStreamObject::Finish(std::string* error) {
  std::lock_guard<std::mutex> hold(m_lock);
  // A second Finish, or a Finish after Discard, reports an error and leaves the streams alone.
  if (m_done) {
    if (error) *error = "The zip archive was already closed.";
    return false;
  }
  m_done = true;
  bool closed = CloseStreams();
  if (m_failed || !closed) {
    // The target is untouched; only the scratch file is removed.
    if (!m_scratch.empty()) ::unlink(m_scratch.c_str());
    m_scratch.clear();
    std::string text = "Failed to write the zip archive \"" + m_path.utf8_string() + "\".";
    wxLogError("%s", wxString::FromUTF8(text));
    if (error) *error = text;
    return false;
  }
  std::string scratch = m_scratch;
  std::string why;
  // SafeReplaceFile gives the lambda a temporary path to fill, and renaming the scratch file there
  // moves the finished archive.
  bool ok = platform::SafeReplaceFile(
      m_path.utf8_string(),
      [&](const std::string& temp, std::string* err) {
        if (::rename(scratch.c_str(), temp.c_str()) == 0) return true;
        *err = std::string("Cannot move the zip archive into place: ") + std::strerror(errno);
        return false;
      },
      &why);
  ::unlink(scratch.c_str());
  m_scratch.clear();
  if (!ok) {
    wxLogError("%s", wxString::FromUTF8(why));
    if (error) *error = why;
  }
  return ok;
}

void MyStreamObject::Discard() {
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_done) return;
  m_done = true;
  // The close result is ignored because the archive is dropped either way.
  CloseStreams();
  if (!m_scratch.empty()) ::unlink(m_scratch.c_str());
  m_scratch.clear();
}
