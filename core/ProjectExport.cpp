#include "ProjectExport.h"

#include "BusCall.h"
#include "DispatcherManager.h"
#include "ExportTextRules.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "PageFileName.h"
#include "ProjectImages.h"
#include "buscodes/EditorPageCodes.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/LoggerControllerCodes.h"
#include "buscodes/ProjectControllerCodes.h"
#include "platform/Paths.h"
#include "platform/SafeFile.h"

#include <boost/filesystem/path.hpp>

#include <algorithm>

namespace {

bool Succeeded(const std::string& reply, const char* key = "success") { return json::GetBool(ParseJson(reply), key); }

// "css" "framework" "folder" and the like; "" when any step is missing.
std::string TextAt(const Json::Value& root, std::initializer_list<const char*> keys) {
  const Json::Value* v = &root;
  for (const char* key : keys) {
    if (!json::HasMember(*v, key)) return std::string();
    v = &json::Member(*v, key);
  }
  return v->isString() ? v->asString() : std::string();
}

}  // namespace

struct ProjectExport::Request {
  std::string exportFolder;
  Json::Value isPreviewValue;  // as received (null when absent)
  bool isPreview = false;
  Json::Value model;
  std::string framework;
  std::string layoutFolder;  // ends in "/"
  std::string handler;
  // Where the pictures go ("images" below it): the export folder, or the
  // target of 10108, which writes them there straight from where they lie
  // and syncs them once with the rest of the site.
  std::string picturesFolder;
  bool syncedAtEnd = false;
};

ProjectExport::ProjectExport(DispatcherManager* dispatcher, KeptLookup kept, Restore restore)
    : m_dispatcher(dispatcher), m_kept(std::move(kept)), m_restore(std::move(restore)) {}

void ProjectExport::Fail(const std::string& text) {
  std::string message = MessageText(text);
  if (m_dispatcher) m_dispatcher->Dispatch(logger::kId, logger::kLogError, message);
}

std::string ProjectExport::WorkingFolder() { return WellKnownPath(m_dispatcher, filesystem::kWorkingFolder); }

bool ProjectExport::ReadRequest(const std::string& params, const char* handler, Request& request) {
  const Json::Value root = ParseJson(params);
  request.handler = handler;
  if (!json::HasString(root, "path") || json::GetString(root, "path").empty()) {
    Fail(std::string("Missing \"path\" param on ") + handler);
    return false;
  }
  request.exportFolder = json::GetString(root, "path");
  while (request.exportFolder.size() > 1 && request.exportFolder.back() == '/') request.exportFolder.pop_back();
  request.isPreviewValue = json::Member(root, "isPreview");
  request.isPreview = json::GetBool(root, "isPreview");
  request.model = ParseJson(BusCall(m_dispatcher, project::kId, project::kGetProjectData));
  if (!request.model.isObject()) {
    Fail(std::string("No project to export on ") + handler);
    return false;
  }
  request.framework = json::GetString(request.model, "framework");
  const std::string working = WorkingFolder();
  if (working.empty()) {
    Fail(std::string("No working folder on ") + handler);
    return false;
  }
  request.layoutFolder = working + "/editor/layout/";
  request.picturesFolder = request.exportFolder;
  LeaveOutMissingTheme(request);
  return true;
}

void ProjectExport::LeaveOutMissingTheme(Request& request) {
  // A wireframe that was not in the library at open keeps its style sheet
  // paths in the project, so that a later open finds it again, but its theme
  // folder was never filled: the export goes without it, as the canvas does.
  // A theme folder that is there and lacks a sheet still fails the export.
  for (const char* member : {"wireframe_csspath", "wireframe_cssfullpath"}) {
    const std::string sheet = json::GetString(request.model, member);
    // A path leaving the layout folder is refused when it is read.
    if (sheet.empty() || !platform::IsStrictlyInside(request.layoutFolder, request.layoutFolder + sheet)) continue;
    const std::string folder = boost::filesystem::path(request.layoutFolder + sheet).parent_path().generic_string();
    Json::Value params(Json::objectValue);
    params["path"] = folder;
    const Json::Value reply = ParseJson(BusCall(m_dispatcher, filesystem::kId, filesystem::kFileExists, params));
    if (json::HasBool(reply, "exists") && !json::GetBool(reply, "exists")) request.model[member] = "";
  }
}

bool ProjectExport::AskPage(int method, const std::string& params, Json::Value& answer) {
  const std::string reply = SendToPage(m_dispatcher, method, params);
  answer = ParseJson(reply);
  if (!answer.isObject()) {
    Fail("The editor page gave no answer to export method " + std::to_string(method));
    return false;
  }
  if (json::HasMember(answer, "error") && !json::HasArray(answer, "pages")) {
    const Json::Value& error = json::Member(answer, "error");
    Fail("The editor page could not export (method " + std::to_string(method) +
         "): " + (error.isString() ? error.asString() : WriteJson(error)));
    return false;
  }
  return true;
}

bool ProjectExport::WriteFile(const Request& request, const std::string& relative, const std::string& content) {
  const std::string path = request.exportFolder + "/" + relative;
  if (!platform::IsStrictlyInside(request.exportFolder, path)) {
    Fail("Refused to write outside the export folder: " + relative);
    return false;
  }
  Json::Value params(Json::objectValue);
  params["path"] = path;
  params["content"] = content;
  params["within"] = request.exportFolder;
  if (!Succeeded(BusCall(m_dispatcher, filesystem::kId, filesystem::kSetFileContents, params))) {
    Fail("Could not write " + path);
    return false;
  }
  return true;
}

bool ProjectExport::ReadLayoutFile(const Request& request, const std::string& relative, std::string& content) {
  const std::string path = request.layoutFolder + relative;
  if (!platform::IsStrictlyInside(request.layoutFolder, path)) {
    Fail("Refused to read outside the editor's layout folder: " + relative);
    return false;
  }
  Json::Value params(Json::objectValue);
  params["path"] = path;
  const Json::Value reply = ParseJson(BusCall(m_dispatcher, filesystem::kId, filesystem::kGetFileContents, params));
  if (!json::GetBool(reply, "sucess")) {
    Fail("Could not read " + path);
    return false;
  }
  content = json::GetString(reply, "content");
  return true;
}

bool ProjectExport::CopyLayoutFolder(const Request& request, const std::string& relative,
                                     const std::string& exportRelative) {
  const std::string source = request.layoutFolder + relative;
  const std::string target = request.exportFolder + "/" + exportRelative;
  if (!platform::IsStrictlyInside(request.layoutFolder, source) ||
      !platform::IsStrictlyInside(request.exportFolder, target)) {
    Fail("Refused to copy a folder from outside the editor's layout folder: " + relative);
    return false;
  }
  Json::Value params(Json::objectValue);
  params["source"] = source;
  params["target"] = target;
  params["within"] = request.exportFolder;
  if (!Succeeded(BusCall(m_dispatcher, filesystem::kId, filesystem::kCopyDir, params))) {
    Fail("Could not copy " + source + " to " + target);
    return false;
  }
  return true;
}

bool ProjectExport::CopyLayoutFile(const Request& request, const std::string& relative,
                                   const std::string& exportRelative) {
  const std::string source = request.layoutFolder + relative;
  const std::string target = request.exportFolder + "/" + exportRelative;
  if (!platform::IsStrictlyInside(request.layoutFolder, source) ||
      !platform::IsStrictlyInside(request.exportFolder, target)) {
    Fail("Refused to copy a file from outside the editor's layout folder: " + relative);
    return false;
  }
  Json::Value params(Json::objectValue);
  params["source"] = source;
  params["target"] = target;
  params["within"] = request.exportFolder;
  if (!Succeeded(BusCall(m_dispatcher, filesystem::kId, filesystem::kCopyFile, params))) {
    Fail("Could not copy " + source + " to " + target);
    return false;
  }
  return true;
}

bool ProjectExport::WritePages(const Request& request, const Json::Value& pages, bool modular) {
  auto write = [&](const Json::Value& page, bool child) {
    std::string inserted = modular ? exporttext::ModularLinkLines(child) : std::string();
    const std::string header = json::GetString(page, "headerContent");
    if (!header.empty() && !request.isPreview) inserted += header + "\n";
    const std::string html = exporttext::InsertBeforeHeadEnd(json::GetString(page, "html"), inserted);
    // Addresses the user gave that lead out of the export stay as given;
    // the reply names them.
    for (const std::string& address : exporttext::OutsideAddresses(html))
      if (std::find(m_outside.begin(), m_outside.end(), address) == m_outside.end()) m_outside.push_back(address);
    // Children lie beside their parents; a later page of the same file name
    // replaces an earlier one.
    return WriteFile(request, PageFileName(json::GetString(page, "name")), html);
  };
  std::set<std::string> images;
  auto note = [&images](const Json::Value& page) {
    for (const char* member : {"html", "headerContent"}) {
      const std::set<std::string> found = ProjectImages::Referenced(json::GetString(page, member));
      images.insert(found.begin(), found.end());
    }
  };
  for (const Json::Value& page : pages) {
    if (!write(page, false)) return false;
    note(page);
    for (const Json::Value& child : json::GetArray(page, "pages")) {
      if (!write(child, true)) return false;
      note(child);
    }
  }
  return CopyImages(request, images);
}

bool ProjectExport::CopyPicture(const Request& request, const std::string& address,
                                std::vector<ProjectImages::LeftOut>& notWritten) {
  const std::string source = request.layoutFolder + address;
  const std::string target = request.picturesFolder + "/" + address;
  if (!platform::IsStrictlyInside(request.layoutFolder, source) ||
      !platform::IsStrictlyInside(request.picturesFolder, target)) {
    Fail("Refused to copy a picture from outside the editor's layout folder: " + address);
    return false;
  }
  Json::Value params(Json::objectValue);
  params["source"] = source;
  params["target"] = target;
  params["within"] = request.picturesFolder;
  params["picture"] = true;
  if (request.syncedAtEnd) params["sync"] = "caller";
  const Json::Value reply = ParseJson(BusCall(m_dispatcher, filesystem::kId, filesystem::kCopyFile, params));
  if (json::GetBool(reply, "success")) return true;
  // Bytes that are no picture are named; any other failure fails the export.
  if (json::HasString(reply, "why")) {
    notWritten.push_back({address, json::GetString(reply, "why")});
    return true;
  }
  Fail("Could not copy " + source + " to " + target);
  return false;
}

bool ProjectExport::CopyImages(const Request& request, const std::set<std::string>& names) {
  // The pictures go beside the pages, where the pages' addresses lead, each
  // written once, straight from where it lies: the working folder, or for
  // one the open left out the archive that keeps it, or for one gone from
  // the working folder since the project's file. Only pictures are
  // written: bytes that are none (a header over bytes the picture helper
  // does not decode) are named, as one gone from everywhere is, and fail
  // the export. One missing from the project (its file never held it)
  // stays missing, as the canvas shows it, and is named in the result; any
  // other failure fails the export.
  if (names.empty()) return true;
  Json::Value folder(Json::objectValue);
  folder["path"] = request.picturesFolder + "/" + ProjectImages::kFolder;
  folder["within"] = request.picturesFolder;
  if (!Succeeded(BusCall(m_dispatcher, filesystem::kId, filesystem::kCreateDirectory, folder))) {
    Fail("Could not create " + folder["path"].asString());
    return false;
  }
  std::vector<std::string> present, absent;
  for (const std::string& name : names) {
    const std::string relative = ProjectImages::Address(name);
    Json::Value params(Json::objectValue);
    params["path"] = request.layoutFolder + relative;
    const bool exists =
        json::GetBool(ParseJson(BusCall(m_dispatcher, filesystem::kId, filesystem::kFileExists, params)), "exists");
    (exists ? present : absent).push_back(relative);
  }
  // Where each missing one lies is found first: one gone from everywhere
  // fails the export before any picture is written.
  std::vector<ProjectImages::LeftOut> notWritten;
  std::map<std::string, std::vector<std::string>> byArchive;
  if (!absent.empty()) FindMissing(request, absent, present, byArchive, notWritten);
  if (!notWritten.empty()) return NameNotWritten(notWritten);
  for (const std::string& relative : present)
    if (!CopyPicture(request, relative, notWritten)) return false;
  CarryKept(request, byArchive, notWritten);
  return NameNotWritten(notWritten);
}

bool ProjectExport::NameNotWritten(const std::vector<ProjectImages::LeftOut>& notWritten) {
  if (notWritten.empty()) return true;
  std::string names;
  for (const ProjectImages::LeftOut& picture : notWritten) {
    names += (names.empty() ? "" : ", ") + picture.address + ": " + picture.why;
    m_notWritten.push_back(picture.address);
    m_why[picture.address] = picture.why;
  }
  Fail("The export cannot write these pictures of the project: " + names);
  return false;
}

void ProjectExport::FindMissing(const Request& request, const std::vector<std::string>& addresses,
                                std::vector<std::string>& restored,
                                std::map<std::string, std::vector<std::string>>& byArchive,
                                std::vector<ProjectImages::LeftOut>& notWritten) {
  const std::map<std::string, std::string> holders = m_kept ? m_kept(addresses) : std::map<std::string, std::string>();
  std::vector<std::string> notKept;
  for (const std::string& address : addresses)
    if (!holders.count(address)) notKept.push_back(address);
  // A picture the working folder held for the project is taken from its
  // file again, as a save takes it.
  std::set<std::string> gone;
  if (m_restore && !notKept.empty()) {
    const std::vector<std::string> still = m_restore(notKept);
    gone.insert(still.begin(), still.end());
  }
  for (const std::string& address : addresses) {
    const auto held = holders.find(address);
    if (held == holders.end()) {
      if (gone.count(address)) {
        notWritten.push_back({address, "It is gone from the working folder and from the project's file."});
        continue;
      }
      Json::Value exists(Json::objectValue);
      exists["path"] = request.layoutFolder + address;
      if (m_restore &&
          json::GetBool(ParseJson(BusCall(m_dispatcher, filesystem::kId, filesystem::kFileExists, exists)), "exists")) {
        restored.push_back(address);
        continue;
      }
      // The project's file never held it (the canvas shows it missing): the
      // site goes without it, and its result names it.
      std::string warning = MessageText("The export leaves out the missing picture " + address);
      if (m_dispatcher) m_dispatcher->Dispatch(logger::kId, logger::kLogWarn, warning);
      if (std::find(m_missing.begin(), m_missing.end(), address) == m_missing.end()) m_missing.push_back(address);
    } else if (held->second.empty()) {
      notWritten.push_back({address, ProjectImages::UnreadableText()});
    } else {
      byArchive[held->second].push_back(address);
    }
  }
}

void ProjectExport::CarryKept(const Request& request,
                              const std::map<std::string, std::vector<std::string>>& byArchive,
                              std::vector<ProjectImages::LeftOut>& notWritten) {
  // Inflated from the archive straight into the pictures' folder, each
  // judged on its first bytes as the working folder's pictures are, and not
  // held to what an open may write: each is a picture of the project (past
  // that bound, those the add takes stay in the file), and the archive's
  // own limit holds.
  for (const auto& archive : byArchive) {
    Json::Value unzip(Json::objectValue);
    unzip["zipfile"] = archive.first;
    unzip["path"] = request.picturesFolder;
    unzip["writeOnlyBelow"] = ProjectImages::kFolder;
    Json::Value& only = unzip["only"] = Json::Value(Json::arrayValue);
    for (const std::string& address : archive.second) only.append(address);
    unzip["pictures"]["folder"] = ProjectImages::kFolder;
    unzip["pictures"]["outgoing"] = true;
    if (request.syncedAtEnd) unzip["sync"] = "caller";
    const Json::Value unzipped = ParseJson(BusCall(m_dispatcher, filesystem::kId, filesystem::kUnZipToFolder, unzip));
    std::map<std::string, std::string> why;
    for (const Json::Value& refused : json::GetArray(unzipped, "refused")) {
      // The entry's own name; archives may separate folders with backslashes.
      const std::string entry = json::GetString(refused, "name");
      why[ProjectImages::Address(entry.substr(entry.find_last_of("/\\") + 1))] = json::GetString(refused, "why");
    }
    for (const std::string& address : archive.second) {
      const auto reason = why.find(address);
      Json::Value exists(Json::objectValue);
      exists["path"] = request.picturesFolder + "/" + address;
      if (json::GetBool(unzipped, "success") && reason == why.end() &&
          json::GetBool(ParseJson(BusCall(m_dispatcher, filesystem::kId, filesystem::kFileExists, exists)), "exists"))
        continue;
      notWritten.push_back({address, reason != why.end() ? reason->second : ProjectImages::UnreadableText()});
    }
  }
}

std::string ProjectExport::ExportModular(const std::string& params) {
  // One operation: each folder written into is swept for stale temporaries
  // once, at its end, not at every file.
  const platform::StaleTemporarySweep sweep;
  Request request;
  if (ReadRequest(params, "ExportProjectModular", request)) Modular(request);
  return std::string();
}

std::string ProjectExport::ExportFlat(const std::string& params) {
  // One operation: each folder written into is swept for stale temporaries
  // once, at its end, not at every file.
  const platform::StaleTemporarySweep sweep;
  Request request;
  if (ReadRequest(params, "ExportProjectFlat", request)) Flat(request);
  return std::string();
}

bool ProjectExport::Modular(const Request& request) {
  Json::Value exportRequest = request.model;
  exportRequest["export_path"] = request.exportFolder;
  exportRequest["isPreview"] = request.isPreviewValue;
  const std::string requestText = WriteJson(exportRequest);

  Json::Value settings, contents;
  if (!AskPage(pagemethod::kExportSettings, requestText, settings)) return false;
  if (!AskPage(pagemethod::kExportContents, requestText, contents)) return false;
  if (!json::HasArray(contents, "pages")) {
    Fail("The editor page gave no pages to export");
    return false;
  }
  const std::string pf = TextAt(settings, {"path"}) + TextAt(settings, {"css", "framework", "folder"});

  // The editor's folders first, so that the project's own style sheets and
  // pages written next are never replaced by the editor's working copies.
  if (!CopyLayoutFolder(request, "js", "js")) return false;
  if (!CopyLayoutFolder(request, "styles", "styles")) return false;
  if (!CopyLayoutFolder(request, "framework/" + request.framework, "framework/" + request.framework)) return false;

  if (!WriteFile(request, "styles/layout/grid.css", json::GetString(contents, "gridCss"))) return false;
  if (!WriteFile(request, "styles/customizations/main.css", json::GetString(contents, "elementsCss"))) return false;
  if (!WritePages(request, json::GetArray(contents, "pages"), true)) return false;

  // The framework's style sheet folder is rebuilt from the page's texts. The
  // delete is the export's only recursive one: it must name a folder strictly
  // inside the export folder.
  const std::string styleFolder = request.exportFolder + "/" + pf;
  if (pf.empty() || !platform::IsStrictlyInside(request.exportFolder, styleFolder)) {
    Fail("Refused to remove the framework style folder \"" + pf + "\" of the export");
    return false;
  }
  Json::Value remove(Json::objectValue);
  remove["path"] = styleFolder;
  remove["within"] = request.exportFolder;
  if (!Succeeded(BusCall(m_dispatcher, filesystem::kId, filesystem::kRemoveDir, remove))) {
    Fail("Could not remove " + styleFolder);
    return false;
  }

  Json::Value sheets;
  if (!AskPage(pagemethod::kExportStylesheets, std::string(), sheets)) return false;
  const std::string stylesheet = exporttext::ModularFontRule(json::GetString(sheets, "stylesheet"));
  const std::string minified =
      exporttext::Minify(exporttext::ModularFontRule(json::GetString(sheets, "stylesheet_min")));
  if (!WriteFile(request, pf + request.framework + ".css", stylesheet)) return false;
  if (!WriteFile(request, pf + request.framework + ".min.css", minified)) return false;

  const Json::Value& wireframe = json::Member(json::Member(settings, "css"), "wireframe");
  for (const char* list : {"files", "minfiles"}) {
    for (const Json::Value& name : json::GetArray(wireframe, list)) {
      if (!name.isString()) continue;
      if (!CopyLayoutFile(request, pf + name.asString(), pf + name.asString())) return false;
    }
  }
  return true;
}

bool ProjectExport::Flat(const Request& request) {
  Json::Value exportRequest = request.model;
  exportRequest["export_path"] = request.exportFolder;
  exportRequest["isPreview"] = request.isPreviewValue;
  exportRequest["flat_structure"] = true;
  const std::string requestText = WriteJson(exportRequest);

  Json::Value contents, settings;
  if (!AskPage(pagemethod::kExportContents, requestText, contents)) return false;
  if (!json::HasArray(contents, "pages")) {
    Fail("The editor page gave no pages to export");
    return false;
  }
  if (!AskPage(pagemethod::kExportSettings, requestText, settings)) return false;
  const std::string p = TextAt(settings, {"path"});
  const std::string wf = TextAt(settings, {"css", "wireframe", "folder"});
  const Json::Value& wireframe = json::Member(json::Member(settings, "css"), "wireframe");

  // The wireframe's style sheets: the page's list, then the project's own.
  std::string full, min;
  for (const Json::Value& name : json::GetArray(wireframe, "files")) {
    if (!name.isString()) continue;
    std::string content;
    if (!ReadLayoutFile(request, p + wf + name.asString(), content)) return false;
    full += "\n" + content;
  }
  for (const Json::Value& name : json::GetArray(wireframe, "minfiles")) {
    if (!name.isString()) continue;
    std::string content;
    if (!ReadLayoutFile(request, p + wf + name.asString(), content)) return false;
    min += content;
  }
  // No wireframe applied yet: its paths are empty and nothing is added.
  const std::string fullPath = json::GetString(request.model, "wireframe_cssfullpath");
  const std::string minPath = json::GetString(request.model, "wireframe_csspath");
  std::string content;
  if (!fullPath.empty()) {
    if (!ReadLayoutFile(request, fullPath, content)) return false;
    full += content;
  }
  if (!minPath.empty()) {
    if (!ReadLayoutFile(request, minPath, content)) return false;
    min += content;
  }
  if (!WriteFile(request, "css/wireframe-theme.css", exporttext::FlatWireframeFontRule(full))) return false;
  if (!WriteFile(request, "css/wireframe-theme.min.css", exporttext::Minify(exporttext::FlatWireframeFontRule(min))))
    return false;

  Json::Value sheets;
  if (!AskPage(pagemethod::kExportStylesheets, std::string(), sheets)) return false;
  const std::string gridCss = json::GetString(contents, "gridCss");
  if (!WriteFile(request, "css/" + request.framework + ".css",
                 exporttext::FlatStylesheetFontRule(json::GetString(sheets, "stylesheet") + gridCss)))
    return false;
  if (!WriteFile(
          request, "css/" + request.framework + ".min.css",
          exporttext::Minify(exporttext::FlatStylesheetFontRule(json::GetString(sheets, "stylesheet_min") + gridCss))))
    return false;
  if (!WriteFile(request, "css/main.css", json::GetString(contents, "elementsCss"))) return false;

  if (!CopyLayoutFolder(request, p + TextAt(settings, {"js", "framework", "folder"}), "js")) return false;
  if (!CopyLayoutFolder(request, "styles/fonts", "fonts")) return false;
  if (json::HasMember(settings, "img")) {
    if (!CopyLayoutFolder(request, p + TextAt(settings, {"img", "framework", "folder"}), "img")) return false;
  }
  return WritePages(request, json::GetArray(contents, "pages"), false);
}

std::string ProjectExport::ExportToFolder(const std::string& params) {
  Json::Value result(Json::objectValue);
  result["success"] = false;
  const Json::Value root = ParseJson(params);
  const std::string target = json::GetString(root, "path");
  if (target.empty()) {
    Fail("Missing \"path\" param on ExportProjectToFolder");
    return WriteJson(result);
  }
  const std::string working = WorkingFolder();
  if (working.empty()) {
    Fail("No working folder on ExportProjectToFolder");
    return WriteJson(result);
  }
  const std::string scratch = working + "/export_temp";
  // Copying the scratch folder into itself would never end.
  if (platform::LexicallyNormal(target) == platform::LexicallyNormal(scratch) ||
      platform::IsStrictlyInside(scratch, target)) {
    Fail("Cannot export into the program's own scratch folder: " + target);
    return WriteJson(result);
  }
  Json::Value remove(Json::objectValue);
  remove["path"] = scratch;
  if (!Succeeded(BusCall(m_dispatcher, filesystem::kId, filesystem::kRemoveDir, remove))) {
    Fail("Could not empty " + scratch);
    return WriteJson(result);
  }

  Json::Value inner(Json::objectValue);
  inner["path"] = scratch;
  inner["isPreview"] = json::Member(root, "isPreview");
  Request request;
  const bool flat = [&] {
    const Json::Value model = ParseJson(BusCall(m_dispatcher, project::kId, project::kGetProjectData));
    return json::GetBool(model, "useFlatModel");
  }();
  const char* handler = flat ? "ExportProjectFlat" : "ExportProjectModular";
  if (!ReadRequest(WriteJson(inner), handler, request)) return WriteJson(result);
  // The pictures are written into the target straight from where they lie,
  // never through the scratch folder, and synced with the rest below.
  request.picturesFolder = target;
  request.syncedAtEnd = true;
  // Every picture its pages show that the site lacks is named, whatever
  // the export's end.
  const auto nameMissing = [this, &result] {
    if (m_missing.empty()) return;
    Json::Value& missing = result["picturesMissing"] = Json::Value(Json::arrayValue);
    for (const std::string& address : m_missing) missing.append(address);
  };
  if (!(flat ? Flat(request) : Modular(request))) {
    if (!m_notWritten.empty()) {
      Json::Value& pictures = result["picturesNotWritten"] = Json::Value(Json::arrayValue);
      Json::Value& why = result["picturesWhy"] = Json::Value(Json::objectValue);
      for (const std::string& address : m_notWritten) {
        pictures.append(address);
        why[address] = m_why[address];
      }
    }
    nameMissing();
    return WriteJson(result);
  }

  Json::Value copy(Json::objectValue);
  copy["source"] = scratch;
  copy["target"] = target;
  copy["within"] = target;
  // A synced replace of each file waited for the disk at every picture;
  // one sync at the end still answers success only with the files whole.
  copy["sync"] = "once";
  if (!Succeeded(BusCall(m_dispatcher, filesystem::kId, filesystem::kCopyDir, copy))) {
    Fail("Could not copy the export to " + target);
    return WriteJson(result);
  }
  result["success"] = true;
  nameMissing();
  if (!m_outside.empty()) {
    Json::Value& outside = result["addressesOutside"] = Json::Value(Json::arrayValue);
    for (const std::string& address : m_outside) outside.append(address);
  }
  return WriteJson(result);
}
