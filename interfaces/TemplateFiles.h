// The file steps that the layout and wireframe libraries share: the
// well-known folders, copying the shipped templates into the user's library,
// unpacking a template archive into a folder of its own, reading its
// descriptor, and turning the descriptor's file names into paths.
//
// Templates come from other people. A descriptor member that names a file
// outside the template's own folder (an absolute path, "..", a NUL) is
// refused: it reads as empty and is logged. An unpack folder is emptied
// before an archive goes into it, so nothing of an earlier archive is taken
// for part of this one.
//
// Threads: GUI thread; every step is a dispatch to the file-system receiver.
#pragma once

#include <json/value.h>

#include <string>
#include <vector>

class DispatcherManager;

class TemplateFiles {
 public:
  explicit TemplateFiles(DispatcherManager* dispatcher);

  // PathTo's "path" for a well-known folder id ("" when unknown).
  std::string PathOf(int pathId);

  // The last component of path (GetLastPathComponent).
  std::string FileNameOf(const std::string& path);

  // Copies the library's folder into the user's folder (files of the same
  // name replaced, others kept) and lists the user's folder.
  std::vector<std::string> SyncAndList(const std::string& librarySubfolder);

  // Empties folder (which must lie strictly inside parent), then unpacks the
  // archive into it. False, with a reason, when any step failed.
  bool Unpack(const std::string& archive, const std::string& parent, const std::string& folder, std::string* error);

  // The JSON object of a file; null when the file cannot be read or holds no
  // JSON object.
  Json::Value ReadJsonObject(const std::string& path);

  // folder + "/" + the descriptor's member when that names a file inside
  // folder; folder + "/" otherwise (refusals are logged with what).
  std::string MemberPath(const std::string& folder, const Json::Value& descriptor, const char* key,
                         const std::string& what);

  // Copies source to folder + "/" + name, creating folder when missing.
  bool CopyInto(const std::string& source, const std::string& folder, const std::string& name);

  bool FileExists(const std::string& path);
  void Alert(const std::string& message, const std::string& okButton);
  void ReportError(const std::string& text);

  // A template archive unpacked for use.
  struct Unpacked {
    std::string fileName;    // the archive's file name, the template's key
    std::string folder;      // where it was unpacked
    Json::Value descriptor;  // its descriptor.json, an object
  };

  // Brings the archive at path into use as a template of kind ("layout",
  // "wireframe"; its library and working subfolders are kind + "s"): with
  // needsCopy it is first copied into the user's library, then unpacked into
  // the working folder and its descriptor read. False for a file without
  // the extension (silently) or when a step failed (logged).
  bool Load(const std::string& path, const std::string& kind, const std::string& extension, bool needsCopy,
            Unpacked* out);

  // Copies an archive the user picked into the user's library of kind; an
  // archive already there stays where it is. *fileName is its file name
  // ("" when unknown), *target its path in the library. False (logged) when
  // it could not be copied.
  bool Import(const std::string& path, const std::string& kind, std::string* fileName, std::string* target);

  // True for a file name relative to its folder that stays inside it.
  static bool IsSafeRelativeName(const std::string& name);

 private:
  DispatcherManager* m_dispatcher;
};
