/*
 * Builds the transfer list from the current request, with one Build per source kind. Every Build
 * holds the list's lock while it adds items and sums their sizes into TotalBytes, and ends with
 * BuildIndex. The folder and mixed-source builders walk local folders depth-first, in sorted
 * order. The JSON and manifest builders read entries from listing text. The single-text and
 * single-file builders add one item each. The mixed-source and buffer builders also write a
 * changed LocalFolder or RemotePath back into the request, which later steps then read.
 */
#include "Q2WFileListBuilders.h"

#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "text/Utf8Text.h"

#include <json/value.h>
#include <wx/dir.h>
#include <wx/tokenzr.h>

#include <algorithm>
#include <set>

namespace {

typedef std::lock_guard<std::recursive_mutex> Guard;

// wxTOKEN_STRTOK drops empty tokens, so "/a//b/" gives just "a" and "b", and an empty path gives
// no components.
wxArrayString SplitComponents(const wxString& path) { return wxStringTokenize(path, "/", wxTOKEN_STRTOK); }

// Parses a listing text into its "files" entries (root or "response").
// Nothing is thrown: a text that is not a JSON object gives no entries.
Json::Value ListingEntries(const wxString& text) {
  // Only text whose first character is "{" gets parsed, so leading whitespace or a bare array also
  // yields no entries.
  if (!text.StartsWith("{")) return Json::Value(Json::arrayValue);
  wxScopedCharBuffer bytes = text.utf8_str();
  Json::Value root;
  if (!ParseJsonStrict(std::string(bytes.data(), bytes.length()), root)) return Json::Value(Json::arrayValue);
  // A root-level "files" array takes precedence; otherwise the array under "response" is used.
  if (json::HasArray(root, "files")) return root["files"];
  Json::Value response = json::GetObject(root, "response");
  return json::GetArray(response, "files");
}

}  // namespace

// ---------------------------------------------------------------- folder

void Q2WFileListFromFolder::Build(const wxString&, const wxString&) {
  Guard guard(m_lock);
  // The total is reset only at the top; the recursive ScanFolder calls add to it.
  TotalBytes = 0;
  ScanFolder(m_request->Sources, wxString());
  BuildIndex();
}

bool Q2WFileListFromFolder::ScanFolder(const wxString& folder, const wxString& relative) {
  Guard guard(m_lock);
  // The folder's path is rebuilt as LocalFolder plus the components of folder and relative. Remote
  // is the components beyond LocalFolder: LocalFolder "/home/u/", folder "site" and relative
  // "img/a" give remote "site/img/a".
  wxFileName dir = wxFileName::DirName(m_request->LocalFolder);
  size_t baseCount = dir.GetDirCount();
  for (const wxString& part : SplitComponents(folder)) dir.AppendDir(part);
  for (const wxString& part : SplitComponents(relative)) dir.AppendDir(part);
  wxString remote;
  const wxArrayString& dirs = dir.GetDirs();
  for (size_t i = baseCount; i < dirs.size(); ++i) {
    if (!remote.empty()) remote += "/";
    remote += dirs[i];
  }

  wxString path = dir.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
  // A missing or unreadable folder adds nothing and returns false.
  if (!wxDir::Exists(path)) return false;
  wxDir reader(path);
  if (!reader.IsOpened()) return false;

  // Sorted, so that the list (and the manifests) come out the same on
  // every run.
  std::vector<wxString> names;
  wxString name;
  for (bool more = reader.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS); more; more = reader.GetNext(&name))
    names.push_back(name);
  // An empty folder returns false. The recursive call ignores this, and its folder item has
  // already been added.
  if (names.empty()) return false;
  std::sort(names.begin(), names.end());

  for (const wxString& entry : names) {
    wxString full = path + entry;
    // The path ends with a separator, so path + entry is the entry's full path.
    if (wxDir::Exists(full)) {
      wxFileName sub = dir;
      sub.AppendDir(entry);
      // The folder item gets the parent's remote folder, and then its contents are added before
      // the next sibling, which makes the order depth-first.
      FileItem* item = new FileItem(NextFileItemId(), sub, ITEM_FOLDER, std::string());
      item->SetRemoteFolder(wxString(), remote);
      Add(item);
      wxString next = relative.empty() ? entry : relative + "/" + entry;
      ScanFolder(folder, next);
    } else {
      FileItem* item = new FileItem(NextFileItemId(), wxFileName(path, entry), ITEM_FILE, std::string());
      item->SetRemoteFolder(wxString(), remote);
      ApplyArchiveRule(item);
      Add(item);
      // Only files add to TotalBytes; folders contribute no size.
      TotalBytes += item->GetSize();
    }
  }
  return true;
}

// ---------------------------------------------------------------- mixed

void Q2WFileListFromMixedSource::Build(const wxString&, const wxString&) {
  Guard guard(m_lock);
  TotalBytes = 0;
  // Duplicates are detected by the item's name alone, and only among file sources, because folder
  // sources continue before this check.
  std::set<wxString> names;
  wxArrayString sources = wxStringTokenize(m_request->Sources, "\t", wxTOKEN_STRTOK);
  for (const wxString& source : sources) {
    FileItem* item = nullptr;
    // An absolute folder source rewrites the request's LocalFolder to the folder's parent, so the
    // scan's remote paths start with the folder's own name. For example, "/data/site" sets
    // LocalFolder to "/data/" and scans "site". Later relative sources see the rewritten
    // LocalFolder.
    if (m_request->SourcesAbsolute) {
      if (wxDir::Exists(source)) {
        wxFileName folder = wxFileName::DirName(source);
        Add(new FileItem(NextFileItemId(), folder, ITEM_FOLDER, std::string()));
        // A root folder has no directory components, so last stays empty and the scan starts at
        // the parent itself.
        wxString last = folder.GetDirCount() ? folder.GetDirs().Last() : wxString();
        folder.RemoveLastDir();
        m_request->LocalFolder = folder.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
        ScanFolder(last, wxString());
        continue;
      }
      item = new FileItem(NextFileItemId(), wxFileName(source), ITEM_FILE, std::string());
    } else {
      // LocalFolder and source are joined without a separator, so LocalFolder must already end
      // with one.
      if (wxDir::Exists(m_request->LocalFolder + source)) {
        Add(new FileItem(NextFileItemId(), wxFileName::DirName(source, wxPATH_UNIX), ITEM_FOLDER, std::string()));
        ScanFolder(source, wxString());
        continue;
      }
      item = new FileItem(NextFileItemId(), wxFileName(m_request->LocalFolder + source), ITEM_FILE, std::string());
    }
    wxString name = item->GetName();
    if (names.count(name)) {
      // Without TRF_KEEP_DUPLICATES a later file with an already-seen name is dropped; with it,
      // the file is kept and marked.
      if (!(m_request->Flags & TRF_KEEP_DUPLICATES)) {
        delete item;
        continue;
      }
      item->DuplicateMark = "new name";
    } else {
      names.insert(name);
    }
    ApplyArchiveRule(item);
    item->SetRemoteFolder(wxString(), wxString());
    Add(item);
    TotalBytes += item->GetSize();
  }
  BuildIndex();
}

// ---------------------------------------------------------------- buffer

void Q2WFileListForBuffer::Build(const wxString&, const wxString&) {
  Guard guard(m_lock);
  // The name part becomes the item's name, and only the folder part, without a trailing slash, is
  // written back into the request. For example, "docs/notes/a.txt" leaves RemotePath "docs/notes"
  // and an item named "a.txt".
  wxFileName target(m_request->RemotePath, wxPATH_UNIX);
  wxString folder = target.GetPath(wxPATH_GET_VOLUME, wxPATH_UNIX);
  if (folder.EndsWith("/")) folder.RemoveLast();
  m_request->RemotePath = folder;
  FileItem* item = new FileItem(NextFileItemId(), wxFileName(target.GetFullName()), ITEM_BUFFER, std::string());
  item->Text = m_request->Sources;
  ApplyArchiveRule(item);
  Add(item);
  // Set rather than added, because this list holds exactly one item.
  TotalBytes = item->GetSize();
  BuildIndex();
}

// ---------------------------------------------------------------- JSON

void Q2WFileListForJson::Build(const wxString& text, const wxString& subFolder) {
  Guard guard(m_lock);
  // An empty text means the first page, taken from Sources. Further pages pass their listing text,
  // and TotalBytes is not reset, so their sizes add to the earlier pages.
  Json::Value entries = ListingEntries(text.empty() ? m_request->Sources : text);
  wxFileName base = wxFileName::DirName(m_request->LocalFolder, wxPATH_UNIX);
  // Entries are placed under LocalFolder plus the page's subfolder components.
  for (const wxString& part : SplitComponents(subFolder)) base.AppendDir(part);
  bool download = (m_request->Flags & TRF_DOWNLOAD) != 0;

  for (const Json::Value& entry : entries) {
    if (!entry.isObject()) continue;
    wxString name = FromUtf8(json::GetString(entry, "name").c_str());  // ends at a NUL
    std::string type = json::GetString(entry, "type");
    wxFileName path = base;
    wxString relative;
    int kind;
    unsigned flags = 0;
    // For files and buffers, the directory part of the name goes under base and also becomes the
    // relative remote folder. For example, "img/a.png" gives path base/img/a.png and relative
    // "img".
    if (type == "file" || type == "buffer") {
      kind = type == "file" ? ITEM_FILE : ITEM_BUFFER;
      wxFileName parsed(name, wxPATH_UNIX);
      for (const wxString& part : parsed.GetDirs()) path.AppendDir(part);
      path.SetFullName(parsed.GetFullName());
      relative = parsed.GetPath(wxPATH_GET_VOLUME, wxPATH_UNIX);
      if (json::GetString(entry, "mode") == "binary") flags |= ITEM_BINARY;
    } else if (type == "dir") {
      kind = ITEM_FOLDER;
      // For folders, the whole name is appended as directories, and its parent is the relative
      // folder: "img/thumbs" gives relative "img".
      wxFileName parsed = wxFileName::DirName(name, wxPATH_UNIX);
      for (const wxString& part : parsed.GetDirs()) path.AppendDir(part);
      parsed.RemoveLastDir();
      relative = parsed.GetPath(wxPATH_GET_VOLUME, wxPATH_UNIX);
    } else {
      // Any other type keeps its name as a path on its own, not placed under base.
      kind = ITEM_RESOURCE;
      path = wxFileName(name);
    }
    // Only writable == 1 gives the "0666" permissions; otherwise they stay empty.
    std::string permissions = json::GetInt(entry, "writable") == 1 ? "0666" : "";
    FileItem* item = download ? new FileItemDL(NextFileItemId(), path, kind, permissions)
                              : new FileItem(NextFileItemId(), path, kind, permissions);
    item->Flags |= flags;
    // A server-sent size takes precedence; without one, non-folders count their local size.
    if (json::HasMember(entry, "size")) {
      item->ServerSize = json::GetInt64(entry, "size");
      TotalBytes += item->ServerSize;
    } else if (kind != ITEM_FOLDER) {
      TotalBytes += item->GetSize();
    }
    item->SetRemoteFolder(subFolder, relative);
    ApplyArchiveRule(item);
    Add(item);
  }
  BuildIndex();
}

// ---------------------------------------------------------------- manifest

void Q2WFileListForDownload::Build(const wxString&, const wxString&) {
  Guard guard(m_lock);
  TotalBytes = 0;
  Json::Value entries = ListingEntries(m_request->Sources);
  for (const Json::Value& entry : entries) {
    if (!entry.isObject()) continue;
    // The target starts again from RemotePath for every entry.
    wxFileName target = wxFileName::DirName(m_request->RemotePath);
    wxString name = FromUtf8(json::GetString(entry, "name").c_str());  // ends at a NUL
    // The folder part is everything before the last slash, and the loop below turns each leading
    // component into a directory. For example, "a/b/c.txt" gives folderPart "a/b", target
    // RemotePath/a/b/ and name "c.txt".
    int cut = name.Find('/', true);
    wxString folderPart = cut == wxNOT_FOUND ? wxString() : name.Left(cut);
    int slash;
    while ((slash = name.Find('/')) != wxNOT_FOUND) {
      target.AppendDir(name.Left(slash));
      name = name.Mid(slash + 1);
    }
    std::string type = json::GetString(entry, "type");
    int kind = ITEM_RESOURCE;
    if (type == "file") {
      kind = ITEM_FILE;
      target.SetFullName(name);
    } else if (type == "dir") {
      kind = ITEM_FOLDER;
      target.AppendDir(name);
    } else {
      target.SetFullName(name);
    }
    FileItemDL* item = new FileItemDL(NextFileItemId(), target, kind, std::string());
    item->SetRemoteFolder(wxString(), folderPart);
    item->ServerSize = json::GetInt64(entry, "size");
    // mtime arrives in seconds, and wxDateTime takes milliseconds since the epoch, hence the
    // factor of 1000.
    item->ServerTime = wxDateTime(wxLongLong(json::GetInt64(entry, "mtime") * 1000));
    // Permissions come as text ("0644") or as a number (644).
    if (json::HasInt(entry, "permissions"))
      item->Permissions = std::to_string(json::GetInt(entry, "permissions"));
    else
      item->Permissions = json::GetString(entry, "permissions");
    if (json::HasMember(entry, "hash")) item->ServerHash = json::GetString(entry, "hash");
    Add(item);
    TotalBytes += item->ServerSize;
  }
  BuildIndex();
}

// ---------------------------------------------------------------- one file

void Q2WFileListForFile::Build(const wxString&, const wxString&) {
  // DirName guarantees a trailing separator before Sources is appended.
  wxFileName name(wxFileName::DirName(m_request->LocalFolder).GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR) +
                  m_request->Sources);
  // Without a RemotePath, the single item becomes a buffer instead of a file.
  int kind = m_request->RemotePath.empty() ? ITEM_BUFFER : ITEM_FILE;
  // This item takes the fixed id 0 rather than one from NextFileItemId.
  FileItem* item = new FileItem(0, name, kind, "0666");
  Add(item);
  // The size goes into the manifest's total, so a single-file upload
  // announces its real size.
  Guard guard(m_lock);
  int64_t size = item->GetSize();
  // A negative size, as from a file that cannot be read, counts as 0.
  TotalBytes = size > 0 ? size : 0;
  BuildIndex();
}
