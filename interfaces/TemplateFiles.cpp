/*
 * Shared file work for template libraries, all done by bus calls to the file system receiver.
 * SyncAndList seeds the user's library folder under documents from the shipped library and lists
 * its files. Load takes one listed file, optionally copies it into that library, unpacks it into a
 * folder of its own below the working folder and reads its descriptor.json. Import copies a file
 * the user picked into the library. Failures go to the logger through ReportError and come back as
 * false or an empty result, never as an exception. MemberPath and IsSafeRelativeName keep the
 * files a descriptor names inside their unpack folder.
 */
#include "TemplateFiles.h"

#include "BusCall.h"
#include "DispatcherManager.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/LoggerControllerCodes.h"
#include "platform/Paths.h"

#include <boost/filesystem/path.hpp>

namespace {

// Every file system reply here is judged by its "success" member alone.
bool Succeeded(const std::string& reply) { return json::GetBool(ParseJson(reply), "success"); }

Json::Value PathParams(const std::string& path) {
  Json::Value params(Json::objectValue);
  params["path"] = path;
  return params;
}

}  // namespace

TemplateFiles::TemplateFiles(DispatcherManager* dispatcher) : m_dispatcher(dispatcher) {}

// Without a dispatcher the error is dropped.
void TemplateFiles::ReportError(const std::string& text) {
  std::string message = MessageText(text);
  if (m_dispatcher) m_dispatcher->Dispatch(logger::kId, logger::kLogError, message);
}

void TemplateFiles::Alert(const std::string& message, const std::string& okButton) {
  ShowEditorAlert(m_dispatcher, message, okButton);
}

// Callers treat an empty result as an unknown folder and stop or report.
std::string TemplateFiles::PathOf(int pathId) { return WellKnownPath(m_dispatcher, pathId); }

std::string TemplateFiles::FileNameOf(const std::string& path) {
  return json::GetString(
      ParseJson(BusCall(m_dispatcher, filesystem::kId, filesystem::kGetLastPathComponent, PathParams(path))), "path");
}

// librarySubfolder starts with "/", which is why it is appended directly and why substr(1) strips
// it for the message: "/wireframes" becomes documents + "/wireframes". The listing is not filtered
// by extension; Load skips files of another kind.
std::vector<std::string> TemplateFiles::SyncAndList(const std::string& librarySubfolder) {
  const std::string library = PathOf(filesystem::kLibraryFolder);
  const std::string documents = PathOf(filesystem::kDocumentsFolder);
  std::vector<std::string> out;
  if (documents.empty()) {
    ReportError("No documents folder: the " + librarySubfolder.substr(1) + " library is not loaded");
    return out;
  }
  const std::string user = documents + librarySubfolder;
  if (!library.empty()) {
    Json::Value copy(Json::objectValue);
    copy["source"] = library + librarySubfolder;
    copy["target"] = user;
    // Copied again at every start: a copy a crash loses is no loss.
    copy["seed"] = true;
    // A program without a shipped library still loads the user's own.
    if (!Succeeded(BusCall(m_dispatcher, filesystem::kId, filesystem::kCopyDir, copy)) &&
        FileExists(library + librarySubfolder))
      ReportError("Could not copy " + library + librarySubfolder + " to " + user);
  }
  // A failed listing has no "paths", so the result is empty.
  const Json::Value listing =
      ParseJson(BusCall(m_dispatcher, filesystem::kId, filesystem::kListDirectory, PathParams(user)));
  for (const Json::Value& path : json::GetArray(listing, "paths"))
    if (path.isString()) out.push_back(path.asString());
  return out;
}

bool TemplateFiles::Unpack(const std::string& archive, const std::string& parent, const std::string& folder,
                           std::string* error) {
  // The folder is removed next, so one equal to or outside parent would take other files with it;
  // such folders are refused first.
  if (!platform::IsStrictlyInside(parent, folder)) {
    if (error) *error = "the folder " + folder + " is not inside " + parent;
    return false;
  }
  const Json::Value target = PathParams(folder);
  // || short-circuits, so creation is not tried when removal failed.
  if (!Succeeded(BusCall(m_dispatcher, filesystem::kId, filesystem::kRemoveDir, target)) ||
      !Succeeded(BusCall(m_dispatcher, filesystem::kId, filesystem::kCreateDirectory, target))) {
    if (error) *error = "could not empty " + folder;
    return false;
  }
  Json::Value unzip(Json::objectValue);
  unzip["zipfile"] = archive;
  unzip["path"] = folder;
  if (!Succeeded(BusCall(m_dispatcher, filesystem::kId, filesystem::kUnZipToFolder, unzip))) {
    if (error) *error = archive + " is not a readable archive";
    return false;
  }
  return true;
}

// Callers get a null Value for an unreadable file, text that is not strict JSON, or JSON that is
// not an object, and test isObject() to tell.
Json::Value TemplateFiles::ReadJsonObject(const std::string& path) {
  const Json::Value reply =
      ParseJson(BusCall(m_dispatcher, filesystem::kId, filesystem::kGetFileContents, PathParams(path)));
  if (!json::GetBool(reply, "sucess")) return Json::Value();
  // A whole JSON object, not whatever a broken text starts with.
  const std::string text = json::GetString(reply, "content");
  Json::Value root;
  if (!ParseJsonStrict(text, root) || !root.isObject()) return Json::Value();
  return root;
}

// Refuses absolute names, NUL, a drive letter and any ".." part: "res/img.png" passes, while
// "a/../b" and "C:x" fail.
bool TemplateFiles::IsSafeRelativeName(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos || name[0] == '/' || name[0] == '\\') return false;
  // Archives may name files with "\" as the separator.
  std::string generic = name;
  for (char& c : generic)
    if (c == '\\') c = '/';
  if (generic.size() >= 2 && generic[1] == ':') return false;  // a drive letter
  for (const auto& part : boost::filesystem::path(generic))
    if (part == "..") return false;
  return true;
}

// A missing, empty or refused member all yield folder + "/", the unpack folder itself, so the
// result always lies inside folder; a member "style\\main.css" gives folder + "/style/main.css",
// and "res/" gives folder + "/res".
std::string TemplateFiles::MemberPath(const std::string& folder, const Json::Value& descriptor, const char* key,
                                      const std::string& what) {
  if (!json::HasMember(descriptor, key)) return folder + "/";
  std::string member = json::GetString(descriptor, key);
  // Archives unpack "\\" as a separator; "res/" names the folder "res".
  for (char& c : member)
    if (c == '\\') c = '/';
  while (member.size() > 1 && member.back() == '/') member.pop_back();
  if (member.empty()) return folder + "/";
  if (!IsSafeRelativeName(member)) {
    ReportError(std::string("The ") + what + " names a file outside its folder in \"" + key + "\": " + member);
    return folder + "/";
  }
  return folder + "/" + member;
}

bool TemplateFiles::CopyInto(const std::string& source, const std::string& folder, const std::string& name) {
  // The result of creating the folder is not checked, since the folder may already exist; the
  // copy's own result decides.
  BusCall(m_dispatcher, filesystem::kId, filesystem::kCreateDirectory, PathParams(folder));
  Json::Value copy(Json::objectValue);
  copy["source"] = source;
  copy["target"] = folder + "/" + name;
  return Succeeded(BusCall(m_dispatcher, filesystem::kId, filesystem::kCopyFile, copy));
}

bool TemplateFiles::Load(const std::string& path, const std::string& kind, const std::string& extension, bool needsCopy,
                         Unpacked* out) {
  // The name must be longer than the extension, so a file named just ".wvw" is skipped. "blue.wvw"
  // with ".wvw" unpacks into working + "/wireframes/blue" when kind is "wireframe".
  const std::string fileName = FileNameOf(path);
  if (fileName.size() <= extension.size() ||
      fileName.compare(fileName.size() - extension.size(), extension.size(), extension) != 0)
    return false;  // not a template of this kind: skipped silently
  const std::string library = kind + "s";
  if (needsCopy) {
    const std::string documents = PathOf(filesystem::kDocumentsFolder);
    // A failed copy into the library is only logged, and loading goes on from path.
    if (documents.empty() || !CopyInto(path, documents + "/" + library, fileName))
      ReportError("Could not copy " + path + " into the " + kind + " library");
  }
  const std::string working = PathOf(filesystem::kWorkingFolder);
  if (working.empty()) {
    ReportError("No working folder: the " + kind + " " + fileName + " is not loaded");
    return false;
  }
  const std::string unpacked = working + "/" + library;
  const std::string folder = unpacked + "/" + fileName.substr(0, fileName.size() - extension.size());
  std::string error;
  if (!Unpack(path, unpacked, folder, &error)) {
    ReportError("The " + kind + " " + fileName + " is not loaded: " + error);
    return false;
  }
  // out is written only after every check has passed, so a failed load leaves it untouched.
  Json::Value descriptor = ReadJsonObject(folder + "/descriptor.json");
  if (!descriptor.isObject()) {
    ReportError("The " + kind + " " + fileName + " is not loaded: its descriptor.json is missing or damaged");
    return false;
  }
  out->fileName = fileName;
  out->folder = folder;
  out->descriptor = std::move(descriptor);
  return true;
}

bool TemplateFiles::Import(const std::string& path, const std::string& kind, std::string* fileName,
                           std::string* target) {
  *fileName = FileNameOf(path);
  const std::string documents = PathOf(filesystem::kDocumentsFolder);
  // *fileName is already set when this fails, and *target is set before the copy is tried.
  if (fileName->empty() || documents.empty()) {
    ReportError("Cannot import the " + kind + " \"" + path + "\"");
    return false;
  }
  const std::string folder = documents + "/" + kind + "s";
  *target = folder + "/" + *fileName;
  // Picking a file that is already the library copy skips the copy, so the file is never copied
  // onto itself.
  if (path != *target && !CopyInto(path, folder, *fileName)) {
    ReportError("Could not copy " + path + " into the " + kind + " library");
    return false;
  }
  return true;
}

// Decided by the reply's "exists" member, not by "success".
bool TemplateFiles::FileExists(const std::string& path) {
  return json::GetBool(ParseJson(BusCall(m_dispatcher, filesystem::kId, filesystem::kFileExists, PathParams(path))),
                       "exists");
}
