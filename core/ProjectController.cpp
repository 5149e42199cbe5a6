#include "ProjectController.h"

#include "Base64.h"
#include "BusCall.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "DispatcherManager.h"
#include "PageFileName.h"
#include "ProjectExport.h"
#include "ProjectImages.h"
#include "ProjectJsonReader.h"
#include "buscodes/EditorPageCodes.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/LoggerControllerCodes.h"
#include "buscodes/PreferencesControllerCodes.h"
#include "buscodes/ProjectControllerCodes.h"
#include "platform/JobControl.h"
#include "platform/SafeFile.h"
#include "platform/ZipReader.h"
#include "platform/ScratchFile.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

const char kProjectFileName[] = "project.json";
const char kKeptArchiveName[] = "kept_pictures.zip";

// project.json must be a whole JSON object: a text that breaks off or holds
// something else is a damaged file, never a project with missing members.
bool ParseProjectFile(const std::string& text, Json::Value& out) {
  Json::Value root;
  if (!ParseJsonStrict(text.data(), text.data() + text.size(), root) || !root.isObject()) return false;
  out.swap(root);
  return true;
}

const char kBriefReply[] = "{}\n";

// Why the archive at path could not be unzipped, from what the file is.
const char* WhyNotUnzipped(const std::string& path) {
  namespace fs = boost::filesystem;
  boost::system::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_not_found) return ProjectController::kNotFound;
  std::ifstream in(path, std::ios::binary);
  if (status.type() != fs::regular_file || !in) return ProjectController::kUnreadable;
  char head[2] = {0, 0};
  in.read(head, sizeof head);
  if (in.gcount() == 0) return ProjectController::kEmpty;
  // Every zip archive starts with a signature of "PK" and two bytes.
  if (in.gcount() < 2 || head[0] != 'P' || head[1] != 'K') return ProjectController::kNotProject;
  return ProjectController::kDamaged;
}

Json::Value PathParams(const std::string& key, const std::string& value) {
  Json::Value out(Json::objectValue);
  out[key] = value;
  return out;
}

bool Succeeded(const std::string& reply, const char* key = "success") { return json::GetBool(ParseJson(reply), key); }

// Every text of the pages that may name a picture.
template <class Model, class F>
void ForEachPageText(Model& model, F f) {
  for (auto& page : model.pages) {
    f(page.html);
    f(page.headerContent);
    for (auto& child : page.pages) {
      f(child.html);
      f(child.headerContent);
    }
  }
}

// The addresses of the project's pictures that the pages show.
std::set<std::string> ShownImages(const ProjectModel& model) {
  std::set<std::string> addresses;
  ForEachPageText(model, [&](const std::string& text) {
    const std::set<std::string> found = ProjectImages::Shown(text);
    addresses.insert(found.begin(), found.end());
  });
  return addresses;
}


// The zip's "carry": each archive with the paths taken from it.
Json::Value CarryParams(const std::vector<std::string>& carried, const std::map<std::string, std::string>& from) {
  std::map<std::string, std::vector<std::string>> byArchive;
  for (const std::string& address : carried) {
    const auto it = from.find(address);
    if (it != from.end()) byArchive[it->second].push_back(address);
  }
  Json::Value out(Json::arrayValue);
  for (const auto& archive : byArchive) {
    Json::Value& carry = out.append(Json::Value(Json::objectValue));
    carry["from"] = archive.first;
    Json::Value& paths = carry["paths"] = Json::Value(Json::arrayValue);
    for (const std::string& address : archive.second) paths.append(address);
  }
  return out;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

std::string Joined(const std::vector<ProjectImages::LeftOut>& pictures) {
  std::vector<std::string> lines;
  for (const ProjectImages::LeftOut& picture : pictures) lines.push_back(picture.address + ": " + picture.why);
  return Joined(lines);
}

// The pictures in a folder of pictures.
std::set<std::string> PicturesIn(const std::string& folder) {
  std::set<std::string> names;
  boost::system::error_code ec;
  for (boost::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (ProjectImages::IsImageName(name)) names.insert(name);
  }
  return names;
}

}  // namespace

ProjectController::ProjectController(DispatcherManager* dispatcher) : MessageReceiver(dispatcher) {
  Register(project::kGetProjectData, &ProjectController::GetProjectData);
  Register(project::kSetProjectData, &ProjectController::SetProjectData);
  Register(project::kSaveProjectData, &ProjectController::SaveProjectData);
  Register(project::kGetProjectChanges, &ProjectController::GetProjectChanges);
  Register(project::kGetProjectSavedState, &ProjectController::GetProjectSavedState);
  Register(project::kRevertProjectData, &ProjectController::RevertProjectData);
  Register(project::kNewProjectData, &ProjectController::NewProjectData);
  Register(project::kOpenProjectData, &ProjectController::OpenProjectData);
  Register(project::kGetProjectName, &ProjectController::GetProjectName);
  Register(project::kOpenTemplateProjectData, &ProjectController::OpenTemplateProjectData);
  Register(project::kAddProjectImage, &ProjectController::AddProjectImage);
  Register(project::kWriteLayoutPages, &ProjectController::WriteLayoutPages);
  // The export reads the model through 10100 like any other receiver.
  // Pictures the open left out are exported from the archive that keeps them.
  // Those gone from the working folder since are taken from the project's
  // file, as a save takes them.
  const ProjectExport::KeptLookup kept = [this](const std::vector<std::string>& addresses) {
    return KeptHolders(addresses);
  };
  const ProjectExport::Restore restore = [this](const std::vector<std::string>& addresses) {
    return RestorePictures(addresses);
  };
  Register(project::kExportProjectToFolder, [this, kept, restore](const std::string& params) {
    return ProjectExport(Dispatcher(), kept, restore).ExportToFolder(params);
  });
  Register(project::kExportProjectModular, [this, kept, restore](const std::string& params) {
    return ProjectExport(Dispatcher(), kept, restore).ExportModular(params);
  });
  Register(project::kExportProjectFlat, [this, kept, restore](const std::string& params) {
    return ProjectExport(Dispatcher(), kept, restore).ExportFlat(params);
  });
  m_alive = std::make_shared<Alive>();
  m_alive->owner = this;
}

ProjectController::~ProjectController() {
  // The reads under way end at their next piece rather than inflate on.
  StopKeptReads();
  std::unique_lock<std::shared_timed_mutex> lock(m_alive->lock);
  m_alive->owner = nullptr;
}

void ProjectController::StopKeptReads() { m_alive->stopping = true; }

std::string ProjectController::OpenFailedReply(const char* why) {
  Json::Value reply(Json::objectValue);
  reply["error"] = why;
  return WriteJson(reply);
}

namespace {
const char kTooLargeStart[] = "{\"error\":\"tooLarge\"";
}  // namespace

std::string ProjectController::OpenFailure(const std::string& reply) {
  if (IsTooLargeReply(reply)) return kTooLarge;
  static const char kStart[] = "{\"error\":\"";
  if (reply.size() > 64 || reply.compare(0, sizeof kStart - 1, kStart) != 0) return std::string();
  const Json::Value parsed = ParseJson(reply);
  return parsed.size() == 1 ? json::GetString(parsed, "error") : std::string();
}

std::string ProjectController::TooLargeReply(const std::string& bound) {
  Json::Value reply(Json::objectValue);
  reply["error"] = kTooLarge;
  // After "error": members are written in key order, and the reply is told
  // by its start.
  if (!bound.empty()) reply["why"] = bound;
  return WriteJson(reply);
}

bool ProjectController::IsTooLargeReply(const std::string& reply) {
  return reply.compare(0, sizeof(kTooLargeStart) - 1, kTooLargeStart) == 0;
}

std::string ProjectController::TooLargeWhy(const std::string& reply) {
  return IsTooLargeReply(reply) ? json::GetString(ParseJson(reply), "why") : std::string();
}

namespace {
// The unzip of a project file's pictures into folder; a picture above the
// limit is left out before it is written. project.json stays in the archive:
// the open reads it from there (ProjectJsonReader).
Json::Value ProjectUnzip(const std::string& zipfile, const std::string& folder) {
  Json::Value unzip(Json::objectValue);
  unzip["zipfile"] = zipfile;
  unzip["path"] = folder;
  unzip["keepInArchive"] = ProjectJsonReader::kEntryName;
  // Files the open does not use are not written at all.
  unzip["writeOnlyBelow"] = ProjectImages::kFolder;
  Json::Value& leaveOut = unzip["leaveOut"] = Json::Value(Json::objectValue);
  leaveOut["folder"] = ProjectImages::kFolder;
  leaveOut["aboveBytes"] = static_cast<Json::UInt64>(ProjectImages::kMaxBytes);
  // Each picture is written only when its first bytes show one, and all of
  // them no more than an open may write of a file of this size.
  unzip["pictures"]["folder"] = ProjectImages::kFolder;
  return unzip;
}

// The pictures an unzip of ProjectUnzip did not write, with the reason:
// those above the size limit, and those refused by their bytes. Those whose
// first bytes showed a picture the project takes but that were past what
// the open may write go to pastBound when it is given: they stay in the
// file, which they are read from when needed.
std::vector<ProjectImages::LeftOut> NotUnpacked(const Json::Value& unzipped,
                                                std::vector<ProjectImages::LeftOut>* pastBound = nullptr) {
  std::vector<ProjectImages::LeftOut> out;
  // The entry's own name; archives may separate folders with backslashes.
  const auto address = [](const std::string& entry) {
    return ProjectImages::Address(entry.substr(entry.find_last_of("/\\") + 1));
  };
  for (const Json::Value& name : json::GetArray(unzipped, "leftOut"))
    if (name.isString()) out.push_back({address(name.asString()), ProjectImages::TooLargeText()});
  for (const Json::Value& refused : json::GetArray(unzipped, "refused"))
    if (json::HasString(refused, "name"))
      (pastBound && json::GetBool(refused, "pastBound") ? *pastBound : out)
          .push_back({address(json::GetString(refused, "name")), json::GetString(refused, "why")});
  return out;
}
}  // namespace

namespace {
const char kNotWrittenStart[] = "{\"error\":\"notWritten\",";
}  // namespace

std::string ProjectController::NotWrittenReply(const std::string& why) {
  Json::Value reply(Json::objectValue);
  reply["error"] = "notWritten";
  reply["why"] = why;
  return WriteJson(reply);
}

std::string ProjectController::NotWrittenWhy(const std::string& reply) {
  if (reply.compare(0, sizeof(kNotWrittenStart) - 1, kNotWrittenStart) != 0) return std::string();
  return json::GetString(ParseJson(reply), "why");
}

namespace {
const char kMissingPicturesStart[] = "{\"error\":\"missingPictures\",";
}  // namespace

std::string ProjectController::MissingPicturesReply(const std::vector<std::string>& addresses,
                                                    const std::map<std::string, std::string>& names) {
  Json::Value reply(Json::objectValue);
  reply["error"] = "missingPictures";
  Json::Value& missing = reply["missing"] = Json::Value(Json::arrayValue);
  for (const std::string& address : addresses) missing.append(address);
  if (!names.empty()) {
    Json::Value& named = reply["names"] = Json::Value(Json::objectValue);
    for (const auto& name : names) named[name.first] = name.second;
  }
  return WriteJson(reply);
}

std::vector<std::string> ProjectController::MissingPictures(const std::string& reply,
                                                            std::map<std::string, std::string>* names) {
  std::vector<std::string> out;
  if (reply.compare(0, sizeof(kMissingPicturesStart) - 1, kMissingPicturesStart) != 0) return out;
  const Json::Value parsed = ParseJson(reply);
  for (const Json::Value& address : json::GetArray(parsed, "missing"))
    if (address.isString()) out.push_back(address.asString());
  if (names)
    for (const std::string& address : out) {
      const std::string name = json::GetString(json::Member(parsed, "names"), address.c_str());
      if (!name.empty()) (*names)[address] = name;
    }
  return out;
}

std::map<std::string, std::string> ProjectController::ChosenNames(const std::vector<std::string>& addresses) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  std::map<std::string, std::string> out;
  for (const std::string& address : addresses) {
    const auto chosen = m_chosenNames.find(ProjectImages::NameOf(address));
    if (chosen != m_chosenNames.end()) out[address] = chosen->second;
  }
  return out;
}

namespace {
const char kLeftOutPicturesStart[] = "{\"leftOutPictures\":";
}  // namespace

std::vector<ProjectController::LeftOutPicture> ProjectController::LeftOutPictures(const std::string& reply) {
  std::vector<LeftOutPicture> out;
  if (reply.compare(0, sizeof(kLeftOutPicturesStart) - 1, kLeftOutPicturesStart) != 0) return out;
  for (const Json::Value& picture : json::GetArray(ParseJson(reply), "leftOutPictures"))
    out.push_back({json::GetString(picture, "address"), json::GetString(picture, "why")});
  return out;
}

ProjectModel ProjectController::CurrentModel() const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return m_current;
}

std::string ProjectController::ProjectPath() const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return m_path;
}

namespace {

// The model's JSON copy is made of small blocks that lie between the
// model's own strings: once freed they leave free pages in the middle of the
// heap, about the text's size. No trim here: a model text is written at
// every edit the page reads back, and a trim of a heap of a few hundred
// megabytes holds the interface thread for a tenth of a second or more. The
// open's free pages go back with the replaced document's memory once its
// editor has loaded (EngineMemory::release).
std::string WriteModelText(const ProjectModel& model) { return WriteJson(ModelToJson(model)); }

}  // namespace

const std::shared_ptr<const std::string>& ProjectController::ModelTextShared() const {
  if (m_modelTextGeneration != m_generation || !m_modelText) {
    m_modelText.reset();  // the old text goes before the new one is written
    m_modelText = std::make_shared<const std::string>(WriteModelText(m_current));
    m_modelTextGeneration = m_generation;
  }
  return m_modelText;
}

std::string ProjectController::ModelText() const {
  if (m_modelTextGeneration == m_generation && m_modelText) return *m_modelText;
  return WriteModelText(m_current);
}

void ProjectController::TakeSavedState() {
  m_savedHeads = HeadsOf(m_current);
  // Until the model changes, the saved state is the model itself: its text
  // is written when first needed (KeepSavedText), an open that nobody reads
  // whole writes none.
  m_savedText = m_modelTextGeneration == m_generation ? m_modelText : nullptr;
  m_hasSavedState = true;
  MarkSaved(m_generation);
}

void ProjectController::KeepSavedText() {
  if (m_hasSavedState && !m_savedText && m_generation == m_savedGeneration) m_savedText = ModelTextShared();
}

std::string ProjectController::CurrentModelReply() const {
  if (DispatcherManager::BriefReplyAsked()) return kBriefReply;
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return ModelText();
}

std::string ProjectController::GetProjectData(const std::string& params) {
  const Json::Value in = params.empty() ? Json::Value() : ParseJson(params);
  const bool withPages = json::GetBool(in, "pages", true);
  const bool withHtml = json::GetBool(in, "html", true);
  const bool withEditorData = json::GetBool(in, "editorData", true);
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return withPages && withHtml && withEditorData ? ModelText()
                                                 : WriteJson(ModelToJson(m_current, withPages, withHtml, withEditorData));
}

std::string ProjectController::SetProjectData(const std::string& params) {
  const Json::Value members = ParseJson(params);
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    KeepSavedText();
    MergeModelJson(m_current, members);
    Touched();
  }
  return CurrentModelReply();
}

std::string ProjectController::SaveProjectData(const std::string& params) {
  const Json::Value in = ParseJson(params);
  if (!json::HasString(in, "path")) {
    ReportMissing("path", "SaveProjectData");
    return std::string();
  }
  const std::string path = json::GetString(in, "path");
  if (path.empty()) {
    ReportError("Empty \"path\" param on SaveProjectData: nothing saved");
    return std::string();
  }
  const std::string folder = WellKnownPath(Dispatcher(), filesystem::kCompressFolder);
  if (folder.empty()) {
    ReportError("SaveProjectData: no staging folder, nothing saved");
    return std::string();
  }
  if (!Succeeded(BusCall(Dispatcher(), filesystem::kId, filesystem::kCreateDirectory, PathParams("path", folder)))) {
    ReportError("SaveProjectData: cannot create the staging folder " + folder);
    return std::string();
  }

  // What is written is a snapshot: it becomes the saved copy only when the
  // file is complete.
  ProjectModel snapshot;
  uint64_t generation = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    snapshot = m_current;
    generation = m_generation;
  }
  const Json::Value modelJson = ModelToJson(snapshot);
  // The reply is the model JSON; the file holds the same text unless the
  // model came from another build, so a megabyte model is written once. The
  // staging folder is the program's own scratch: the text goes straight to
  // the file, not escaped into a message and read back.
  std::string reply = WriteJson(modelJson);
  const std::string filePath = folder + "/" + kProjectFileName;
  // What could not be opened again is not saved: the old file stays whole.
  const std::string otherText = HasProjectFileIdentity(snapshot) ? std::string() : WriteJson(ProjectFileJson(snapshot));
  const std::string& fileText = otherText.empty() ? reply : otherText;
  const std::string beyond = ProjectFileBounds::Beyond(fileText);
  if (!beyond.empty()) {
    ReportError("SaveProjectData: the project is beyond what a project file may hold, nothing saved: " + beyond);
    return TooLargeReply(beyond);
  }
  std::string writeError;
  if (!platform::WriteScratchFile(filePath, fileText, &writeError)) {
    ReportError("SaveProjectData: cannot write " + filePath + (writeError.empty() ? "" : ": " + writeError));
    return std::string();
  }

  // The user chose to save without these.
  std::set<std::string> without;
  for (const Json::Value& address : json::GetArray(in, "withoutPictures"))
    if (address.isString()) without.insert(address.asString());
  std::vector<std::string> missing, carried;
  std::map<std::string, std::string> carriedFrom;
  if (!StageImages(snapshot, folder, path, without, missing, carried, carriedFrom)) return std::string();
  // A photo the pages show is never dropped from the file without a word.
  if (!missing.empty()) {
    ReportError("SaveProjectData: the pictures " + Joined(missing) + " are missing, nothing saved");
    return MissingPicturesReply(missing, ChosenNames(missing));
  }

  BusCall(Dispatcher(), prefs::kId, prefs::kSetLastGridConfig, GridConfigOf(modelJson));

  Json::Value zip(Json::objectValue);
  zip["zipfile"] = path;
  zip["path"] = folder;
  Json::Value zipped;
  // A kept picture damaged in the open's copy since the open is taken from
  // the file the open kept it from, where that holds it whole: each zip
  // that finds one damaged takes it from the next archive that lists it,
  // and one damaged everywhere asks as one that is gone.
  KeptDamage damaged;
  for (;;) {
    if (!carried.empty()) zip["carry"] = CarryParams(carried, carriedFrom);
    zipped = ParseJson(BusCall(Dispatcher(), filesystem::kId, filesystem::kZipFolder, zip));
    std::vector<std::string> notCarried;
    for (const Json::Value& address : json::GetArray(zipped, "notCarried"))
      if (address.isString()) notCarried.push_back(address.asString());
    if (json::GetBool(zipped, "success") || notCarried.empty()) break;
    for (const std::string& address : notCarried) damaged.insert({address, carriedFrom[address]});
    std::vector<std::string> gone;
    FindKept(carried, gone, carriedFrom, damaged);
    if (!gone.empty()) {
      ReportError("SaveProjectData: the kept pictures " + Joined(gone) + " cannot be read, nothing saved");
      return MissingPicturesReply(gone, ChosenNames(gone));
    }
  }
  if (!json::GetBool(zipped, "success")) {
    const std::string why = json::GetString(zipped, "why");
    ReportError("SaveProjectData: cannot write the project file " + path + (why.empty() ? "" : ": " + why));
    return why.empty() ? std::string() : NotWrittenReply(why);
  }

  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_path = path;
    m_savedHeads = HeadsOf(snapshot);
    m_hasSavedState = true;
    // The text written is the snapshot's model text: the current model's
    // own while nothing changed since.
    if (generation == m_generation && m_modelTextGeneration == generation && m_modelText) {
      m_savedText = m_modelText;
    } else {
      m_savedText = std::make_shared<const std::string>(reply);
      if (generation == m_generation) {
        m_modelText = m_savedText;
        m_modelTextGeneration = generation;
      }
    }
    MarkSaved(generation);
    m_fileHoldsInlinePictures = false;
    // Those saved without no longer ask. The kept pictures stay kept until
    // the project is closed: a page may show one again.
    for (const std::string& address : without) {
      m_pictures.erase(ProjectImages::NameOf(address));
      m_kept.erase(address);
    }
  }
  SendToPage(Dispatcher(), pagemethod::kProjectWritten);
  if (DispatcherManager::BriefReplyAsked()) reply = kBriefReply;
  return reply;
}

std::string ProjectController::GetProjectChanges(const std::string&) {
  const Json::Value answer = ParseJson(SendToPage(Dispatcher(), pagemethod::kHasChanges));
  bool changes = json::GetBool(answer, "changes");
  bool olderFormOnly = false;
  if (!changes) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_generation != m_savedGeneration && m_generation != m_comparedGeneration) {
      m_comparedDiffers = m_current != m_savedHeads;
      m_comparedGeneration = m_generation;
    }
    // A saved copy without framework: no project was created or opened yet.
    changes = m_generation != m_savedGeneration && m_comparedDiffers && !m_savedHeads.framework.empty();
    olderFormOnly = !changes && m_fileHoldsInlinePictures;
    changes = changes || olderFormOnly;
  }
  Json::Value out(Json::objectValue);
  out["changes"] = changes;
  if (olderFormOnly) out["olderFormOnly"] = true;
  return WriteJson(out);
}

std::string ProjectController::GetProjectSavedState(const std::string&) {
  const std::string path = ProjectPath();
  Json::Value out(Json::objectValue);
  out["saved"] = !path.empty();
  out["path"] = path;
  return WriteJson(out);
}

std::string ProjectController::RevertProjectData(const std::string&) {
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    KeepSavedText();
    // A state that was never taken (no project yet) reverts to nothing.
    if (m_savedText) {
      m_current = ModelFromModelJson(ParseJson(*m_savedText));
      Touched();
      m_modelText = m_savedText;
      m_modelTextGeneration = m_generation;
    } else {
      m_current = ProjectModel();
      Touched();
    }
    MarkSaved(m_generation);
  }
  return CurrentModelReply();
}

std::string ProjectController::NewProjectData(const std::string& params) {
  std::string starter;
  const std::string library = WellKnownPath(Dispatcher(), filesystem::kLibraryFolder);
  if (!library.empty()) {
    const Json::Value reply = ParseJson(BusCall(Dispatcher(), filesystem::kId, filesystem::kGetFileContents,
                                                PathParams("path", library + "/editor/layout/index.html")));
    if (json::GetBool(reply, "sucess")) starter = json::GetString(reply, "content");
  }

  ProjectModel model = MakeProjectModel(json::GetString(ParseJson(params), "gridConfig"));
  if (!ClearImages()) ReportError("NewProjectData: the pictures of the earlier project could not be removed");
  boost::system::error_code ec;
  boost::filesystem::remove(KeptArchive(), ec);
  ProjectPage page;
  page.html = starter;
  page.name = "Index";
  page.headerContent.clear();
  model.pages.push_back(page);
  model.position = {0};

  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_current = std::move(model);
    m_path.clear();
    m_pictures.clear();
    m_chosenNames.clear();
    m_kept.clear();
    m_deferred.clear();
    m_keptFrom.clear();
    m_keptSource.clear();
    m_keptMarks.clear();
    m_fileHoldsInlinePictures = false;
    Touched();
    TakeSavedState();
  }
  return CurrentModelReply();
}

std::string ProjectController::OpenProjectData(const std::string& params) { return OpenFile(params, false); }

std::string ProjectController::OpenTemplateProjectData(const std::string& params) { return OpenFile(params, true); }

std::string ProjectController::OpenFile(const std::string& params, bool asTemplate) {
  const Json::Value in = ParseJson(params);
  if (!json::HasString(in, "path")) {
    ReportMissing("path", "OpenProjectData");
    return std::string();
  }
  const std::string path = json::GetString(in, "path");
  const std::string folder = WellKnownPath(Dispatcher(), filesystem::kDecompressFolder);
  if (path.empty() || folder.empty()) {
    ReportError("OpenProjectData: no project file or extraction folder");
    return std::string();
  }

  // The open's pictures are gathered beside the earlier project's, which
  // stays whole until the open can no longer fail or be cancelled: then
  // they take its place (below).
  const std::string opening = OpeningRoot();
  const std::string openingKept = opening.empty() ? std::string() : opening + "/" + kKeptArchiveName;
  const auto clearOpening = [&] {
    if (!opening.empty()) BusCall(Dispatcher(), filesystem::kId, filesystem::kRemoveDir, PathParams("path", opening));
  };
  // The extraction folder is emptied first: a project.json left there by an
  // earlier open must never be taken for this file's. A failed open empties
  // it again: what was written of a refused file goes.
  BusCall(Dispatcher(), filesystem::kId, filesystem::kRemoveDir, PathParams("path", folder));
  clearOpening();
  if (!opening.empty())
    BusCall(Dispatcher(), filesystem::kId, filesystem::kCreateDirectory, PathParams("path", opening));
  const auto fail = [&](const std::string& why, const char* reason, const std::string& bound = std::string()) {
    // Nothing of a cancelled or refused file stays in the working folder.
    platform::JobScope unstoppable(nullptr);
    ReportError("OpenProjectData: " + why + (bound.empty() ? "" : " " + bound));
    BusCall(Dispatcher(), filesystem::kId, filesystem::kRemoveDir, PathParams("path", folder));
    clearOpening();
    if (!reason) return std::string();
    return std::strcmp(reason, kTooLarge) == 0 ? TooLargeReply(bound) : OpenFailedReply(reason);
  };
  const auto cancelled = [&] { return fail("the open of " + path + " was cancelled", kCancelled); };
  if (!Succeeded(BusCall(Dispatcher(), filesystem::kId, filesystem::kCreateDirectory, PathParams("path", folder))))
    return fail("cannot create the extraction folder " + folder, nullptr);
  {
    // How far the open is: what the archive inflates to, which is about
    // what the open inflates once (written out, or checked where it stays).
    ZipReader directory;
    if (directory.Open(path, ZipReader::kMaxEntries)) {
      uint64_t total = 0;
      for (const ZipReader::Entry& e : directory.Entries()) total += e.size;
      platform::JobExpect(total);
    }
  }
  // The archive is checked whole and its pictures unpacked; project.json is
  // not written: it is read from the archive as it inflates (below). The
  // unzip's own limit on what one archive may unpack holds.
  const Json::Value unzipped =
      ParseJson(BusCall(Dispatcher(), filesystem::kId, filesystem::kUnZipToFolder, ProjectUnzip(path, folder)));
  if (platform::JobStopped()) return cancelled();
  if (!json::GetBool(unzipped, "success"))
    return fail("cannot unzip the project file " + path,
                json::GetBool(unzipped, "tooLarge") ? kTooLarge : WhyNotUnzipped(path));
  // The text is parsed once, not escaped into a reply and read back from it,
  // and pictures held inline are written out beside the unpacked ones as
  // they pass (they are taken in with those), so only the rest is held. No
  // cap on the entry itself: an older file holds its photos inline, and what
  // counts is what is kept once they are out. Those pictures share one bound
  // with the file's images: what the unzip left of what an open may write.
  ProjectJsonReader reader;
  const Json::Value& picturesLeft = json::Member(unzipped, "picturesLeft");
  switch (reader.Read(path, ProjectImages(folder),
                      {kMaxModelBytes, kMaxModelValues, ZipReader::kMaxEntries, ProjectFileBounds::kMaxNumberChars,
                       picturesLeft.isUInt64() ? picturesLeft.asUInt64() : 0})) {
    case ProjectJsonReader::Result::Read:
      if (platform::JobStopped()) return cancelled();
      break;
    case ProjectJsonReader::Result::TooLarge:
      return fail("the project.json of " + path + " is too large.", kTooLarge, reader.TooLargeWhy());
    case ProjectJsonReader::Result::NoProjectJson:
      return fail("the project file holds no project.json: " + path, kNotProject);
    default:
      if (platform::JobStopped()) return cancelled();
      return fail("cannot read the project.json of " + path + ": " + reader.Error(), kDamaged);
  }
  Json::Value file;
  if (!ParseProjectFile(reader.Text(), file))
    return fail("the project.json of " + path + " is not a JSON object", kDamaged);
  // The text is not needed once parsed.
  std::string().swap(reader.Text());
  if (!HasUsablePage(file)) return fail("the project.json of " + path + " holds no page", kNoPage);

  ProjectModel model = ModelFromProjectFile(std::move(file));
  // Nor the parsed file once the model holds it.
  Json::Value().swap(file);
  // Pictures past what an open may write stay in the file, kept as they
  // came, and are read from there when the canvas or an export needs them:
  // they are not missing, and the user is not told of them.
  std::vector<LeftOutPicture> pastBound;
  const std::vector<LeftOutPicture> leftOut = NotUnpacked(unzipped, &pastBound);
  if (!reader.WriteError().empty())
    ReportError("OpenProjectData: a picture of " + path + " stays inside its page: " + reader.WriteError());
  std::set<std::string> kept, taken;
  for (const LeftOutPicture& picture : pastBound) kept.insert(picture.address);
  if (!pastBound.empty())
    BusCall(Dispatcher(), logger::kId, logger::kLogInfo,
            MessageText("OpenProjectData: pictures of " + path +
                        " past what an open writes stay in the file and are read from there: " + Joined(pastBound)));
  std::vector<LeftOutPicture> leftOutPictures = TakeInImages(folder, leftOut, reader.LeftOut(), reader.PastBound(),
                                                             reader.Written(), model, path, opening, kept, taken);
  if (platform::JobStopped()) return cancelled();
  std::map<std::string, KeptMark> keptMarks;
  std::set<std::string> deferred;
  for (const LeftOutPicture& picture : pastBound) deferred.insert(picture.address);
  std::vector<LeftOutPicture> misnamed;
  std::string keptFrom = KeepPictures(path, openingKept, kept, deferred, leftOutPictures, keptMarks, misnamed);
  if (platform::JobStopped()) return cancelled();
  // From here on the open neither fails nor stops: the earlier project's
  // pictures give way to this one's.
  platform::JobScope unstoppable(nullptr);
  keptFrom = TakeOpened(opening, keptFrom, taken);
  // One whose bytes are not its name's is refused as a written one is: the
  // file keeps it, the canvas shows it missing, and the user is told.
  const std::set<std::string> shownNow = ShownImages(model);
  for (const LeftOutPicture& picture : misnamed) {
    deferred.erase(picture.address);
    if (shownNow.count(picture.address)) leftOutPictures.push_back(picture);
  }
  // One found damaged as it was kept is no picture to read later.
  const std::set<std::string>& shown = shownNow;
  for (const LeftOutPicture& picture : pastBound)
    if (!kept.count(picture.address) && shown.count(picture.address))
      leftOutPictures.push_back({picture.address, ProjectImages::UnreadableText()});
  // What the open did not take in (files it does not use, pictures it
  // refused) stays in the project file, not in the working folder.
  BusCall(Dispatcher(), filesystem::kId, filesystem::kRemoveDir, PathParams("path", folder));
  clearOpening();
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_current = std::move(model);
    // A template opens as a new, never saved project.
    m_path = asTemplate ? std::string() : path;
    m_pictures.swap(taken);
    m_chosenNames.clear();
    m_kept.swap(kept);
    m_deferred.swap(deferred);
    m_keptFrom = keptFrom;
    m_keptSource = path;
    m_keptMarks.swap(keptMarks);
    m_fileHoldsInlinePictures = !asTemplate && !reader.Written().empty();
    Touched();
    TakeSavedState();
  }
  if (!leftOutPictures.empty() && DispatcherManager::BriefReplyAsked()) {
    Json::Value reply(Json::objectValue);
    Json::Value& pictures = reply["leftOutPictures"] = Json::Value(Json::arrayValue);
    for (const LeftOutPicture& picture : leftOutPictures) {
      Json::Value& entry = pictures.append(Json::Value(Json::objectValue));
      entry["address"] = picture.address;
      entry["why"] = picture.why;
    }
    return WriteJson(reply);
  }
  return CurrentModelReply();
}

std::string ProjectController::GetProjectName(const std::string&) {
  const std::string path = ProjectPath();
  std::string name = "New Project";
  if (!path.empty()) {
    Json::Value params(Json::objectValue);
    params["path"] = path;
    params["withoutFileExtension"] = true;
    name = json::GetString(ParseJson(BusCall(Dispatcher(), filesystem::kId, filesystem::kGetLastPathComponent, params)),
                           "path");
  }
  Json::Value out(Json::objectValue);
  out["projectName"] = name;
  return WriteJson(out);
}

namespace {
// The pages in the order their files are written: sub-pages first, then
// their page, so that a page wins over a sub-page of the same file name
// and a later page over an earlier one.
template <class F>
void ForEachPageInFileOrder(const std::vector<ProjectPage>& pages, F f) {
  for (const ProjectPage& page : pages) {
    for (const ProjectPage& child : page.pages) f(child);
    f(page);
  }
}

// The page at position, or null.
const ProjectPage* PageAtPosition(const ProjectModel& model) {
  const std::vector<int32_t>& p = model.position.empty() ? std::vector<int32_t>{0} : model.position;
  if (p.size() > 2 || p[0] < 0 || static_cast<size_t>(p[0]) >= model.pages.size()) return nullptr;
  const ProjectPage& page = model.pages[p[0]];
  if (p.size() == 1) return &page;
  return p[1] >= 0 && static_cast<size_t>(p[1]) < page.pages.size() ? &page.pages[p[1]] : nullptr;
}
}  // namespace

std::string ProjectController::WriteLayoutPages(const std::string& params) {
  const Json::Value in = params.empty() ? Json::Value() : ParseJson(params);
  std::set<std::string> files;  // the file names to write; empty: all
  bool all = true;
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  if (json::GetBool(in, "shown")) {
    m_layoutPagesDue = true;
    all = false;
    if (const ProjectPage* shown = PageAtPosition(m_current)) files.insert(PageFileName(shown->name));
  } else if (json::Member(in, "names").isArray()) {
    all = false;
    if (m_layoutPagesDue)
      for (const Json::Value& name : json::GetArray(in, "names"))
        if (name.isString()) files.insert(PageFileName(name.asString()));
  } else if (!m_layoutPagesDue) {
    all = false;
  }
  Json::Value reply(Json::objectValue);
  reply["success"] = true;
  if (!all && files.empty()) return WriteJson(reply);

  const std::string folder = ImagesRoot();
  if (folder.empty()) {
    ReportError("WriteLayoutPages: no working folder, page files not written");
    reply["success"] = false;
    return WriteJson(reply);
  }
  boost::system::error_code ec;
  boost::filesystem::create_directories(folder, ec);
  // The last page of each file name in that order is the one written.
  std::map<std::string, const ProjectPage*> byFile;
  ForEachPageInFileOrder(m_current.pages, [&](const ProjectPage& page) {
    const std::string file = PageFileName(page.name);
    if (all || files.count(file)) byFile[file] = &page;
  });
  std::string failed;
  for (const auto& file : byFile)
    if (!platform::WriteScratchFile(folder + "/" + file.first, file.second->html))
      failed += (failed.empty() ? "" : ", ") + file.first;
  if (all) m_layoutPagesDue = false;
  if (!failed.empty()) {
    ReportError("WriteLayoutPages: cannot write " + failed + " in " + folder);
    reply["success"] = false;
  }
  return WriteJson(reply);
}

std::string ProjectController::ImagesRoot() {
  const std::string working = WellKnownPath(Dispatcher(), filesystem::kWorkingFolder);
  return working.empty() ? std::string() : working + "/editor/layout";
}

namespace {
// The page sends {"data":"<base64>"} or {"data":"<base64>","name":...}
// (members in the order the program writes them): in a text of that form
// the value is decoded where it stands, and only the members after it (rest,
// as an object's text) are parsed. Parsing it first would cost several times
// the decoding, hashing and writing together (the reader copies it a
// character at a time); any other spelling is parsed.
bool PlainDataValue(const std::string& params, const char*& begin, const char*& end, std::string& rest) {
  static const char kStart[] = "{\"data\":\"";
  const size_t start = sizeof kStart - 1;
  if (params.compare(0, start, kStart) != 0) return false;
  const size_t close = params.find('"', start);
  if (close == std::string::npos || params.find('\\', start) < close) return false;
  if (params.compare(close + 1, 1, ",") == 0) {
    rest = "{" + params.substr(close + 2);
  } else if (params.find_first_not_of(" \t\r\n", close + 2) != std::string::npos ||
             params.compare(close + 1, 1, "}") != 0) {
    return false;
  }
  begin = params.data() + start;
  end = params.data() + close;
  return true;
}

// The name the page gives a chosen picture (its file's), kept only as one
// line of text of a file name's length.
std::string ChosenName(const Json::Value& params) {
  static const size_t kLongest = 255;
  const std::string name = json::GetString(params, "name");
  if (name.size() > kLongest || name.find_first_of("\r\n") != std::string::npos) return std::string();
  return name;
}
}  // namespace

std::string ProjectController::AddProjectImage(const std::string& params) {
  Json::Value out(Json::objectValue);
  const char* begin = nullptr;
  const char* end = nullptr;
  Json::Value in;
  std::string rest;
  bool isText = PlainDataValue(params, begin, end, rest);
  if (isText && !rest.empty()) in = ParseJson(rest);
  if (!isText) {
    // The picture is megabytes of text: decoded where the parsed params hold it.
    in = ParseJson(params);
    const Json::Value& data = json::Member(in, "data");
    isText = data.isString();
    // An empty text may hold no buffer at all.
    if (!isText || !data.getString(&begin, &end)) begin = end = nullptr;
  }
  std::string bytes;
  if (!isText || !DecodeBase64Exact(begin, end, bytes)) {
    out["error"] = "The image could not be read.";
    return WriteJson(out);
  }
  const std::string root = ImagesRoot();
  std::string address, error;
  if (root.empty() || !ProjectImages(root).Add(bytes.data(), bytes.size(), address, error)) {
    out["error"] = root.empty() ? "The image could not be stored: no working folder." : error;
    return WriteJson(out);
  }
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_pictures.insert(ProjectImages::NameOf(address));
    const std::string chosen = ChosenName(in);
    if (!chosen.empty()) m_chosenNames[ProjectImages::NameOf(address)] = chosen;
  }
  out["src"] = address;
  return WriteJson(out);
}

bool ProjectController::ClearImages() {
  const std::string root = ImagesRoot();
  if (root.empty()) return true;
  const std::string folder = root + "/" + ProjectImages::kFolder;
  return Succeeded(BusCall(Dispatcher(), filesystem::kId, filesystem::kRemoveDir, PathParams("path", folder)));
}

std::vector<ProjectController::LeftOutPicture> ProjectController::TakeInImages(
    const std::string& unpacked, const std::vector<LeftOutPicture>& notUnpacked,
    const std::vector<LeftOutPicture>& inlineLeftOut, const std::vector<LeftOutPicture>& inlinePastBound,
    const std::set<std::string>& inlineWritten,
    const ProjectModel& model, const std::string& path, const std::string& root, std::set<std::string>& kept,
    std::set<std::string>& taken) {
  std::vector<LeftOutPicture> out;
  if (root.empty()) return out;

  const ProjectImages images(root);
  // The archive's pictures that are not taken in; the file keeps them.
  std::vector<LeftOutPicture> refused = notUnpacked;
  // With the pictures an older file held inline, written there as it was read.
  for (LeftOutPicture& picture : images.TakeFrom(unpacked, inlineWritten)) refused.push_back(std::move(picture));
  std::vector<LeftOutPicture> logged = refused;
  logged.insert(logged.end(), inlineLeftOut.begin(), inlineLeftOut.end());
  logged.insert(logged.end(), inlinePastBound.begin(), inlinePastBound.end());
  if (!logged.empty())
    BusCall(Dispatcher(), logger::kId, logger::kLogWarn,
            MessageText("OpenProjectData: pictures of " + path +
                        " are not taken in and stay in the project as they came: " + Joined(logged)));

  const std::set<std::string> shown = ShownImages(model);
  for (const LeftOutPicture& picture : refused) {
    if (picture.address == ProjectImages::kFolder) {
      out.push_back(picture);
      continue;
    }
    kept.insert(picture.address);
    // One the pages do not show is no loss the user could see.
    if (shown.count(picture.address)) out.push_back(picture);
  }
  // Whatever the page makes of them, they are the file's pictures the open
  // did not take in.
  out.insert(out.end(), inlinePastBound.begin(), inlinePastBound.end());
  taken = PicturesIn(images.FolderPath());

  std::vector<std::string> missing;
  for (const std::string& address : shown) {
    const std::string name = ProjectImages::NameOf(address);
    if (!name.empty() && !taken.count(name) && !kept.count(address)) missing.push_back(address);
  }
  if (!missing.empty())
    BusCall(Dispatcher(), logger::kId, logger::kLogWarn,
            MessageText("OpenProjectData: " + path + " lacks the pictures " + Joined(missing) +
                        "; they show as missing"));
  for (const std::string& address : missing) out.push_back({address, "The project file does not hold it."});
  return out;
}

std::string ProjectController::KeptArchive() {
  const std::string working = WellKnownPath(Dispatcher(), filesystem::kWorkingFolder);
  return working.empty() ? std::string() : working + "/" + kKeptArchiveName;
}

std::string ProjectController::OpeningRoot() {
  const std::string working = WellKnownPath(Dispatcher(), filesystem::kWorkingFolder);
  return working.empty() ? std::string() : working + "/opening";
}

std::string ProjectController::TakeOpened(const std::string& opening, const std::string& keptFrom,
                                          const std::set<std::string>& taken) {
  if (!ClearImages()) ReportError("OpenProjectData: the pictures of the earlier project could not be removed");
  const std::string root = ImagesRoot();
  if (!root.empty() && !opening.empty()) {
    const ProjectImages images(root);
    const std::string gathered = ProjectImages(opening).FolderPath();
    boost::system::error_code ec;
    // One rename for all of them; where that fails, one at a time, as they
    // were checked.
    if (boost::filesystem::is_directory(gathered, ec) &&
        std::rename(gathered.c_str(), images.FolderPath().c_str()) != 0) {
      const std::vector<LeftOutPicture> refused = images.TakeFrom(opening, taken);
      if (!refused.empty()) ReportError("OpenProjectData: pictures not taken in: " + Joined(refused));
    }
  }
  const std::string archive = KeptArchive();
  boost::system::error_code ec;
  boost::filesystem::remove(archive, ec);
  if (keptFrom.empty() || archive.empty()) return std::string();
  if (std::rename(keptFrom.c_str(), archive.c_str()) == 0) return archive;
  // Without the copy, a save takes them from the file, or asks.
  ReportError("OpenProjectData: cannot keep the pictures in " + archive);
  return std::string();
}

std::map<std::string, ProjectController::KeptMark> ProjectController::EntryMarks(const std::string& archive) {
  std::map<std::string, KeptMark> marks;
  ZipReader reader;
  if (!archive.empty() && reader.Open(archive, ZipReader::kMaxEntries))
    for (const ZipReader::Entry& e : reader.Entries())
      marks[ZipReader::SafeEntryPath(e.name)] = {e.crc, e.size, e.compressedSize};
  return marks;
}

std::string ProjectController::KeepPictures(const std::string& projectFile, const std::string& archive,
                                            std::set<std::string>& kept, const std::set<std::string>& unchecked,
                                            std::vector<LeftOutPicture>& leftOut,
                                            std::map<std::string, KeptMark>& marks,
                                            std::vector<LeftOutPicture>& misnamed) {
  if (archive.empty()) return std::string();
  // Nothing of an earlier open's may stand in for this one's, also when
  // the copy below fails.
  boost::system::error_code ec;
  boost::filesystem::remove(archive, ec);
  if (ec) ReportError("OpenProjectData: cannot remove " + archive + ": " + ec.message());
  if (kept.empty()) return std::string();
  Json::Value zip(Json::objectValue);
  zip["zipfile"] = archive;
  // Those whose bytes no check has read yet are checked against their
  // names as they are copied.
  Json::Value& carry = zip["carry"] = Json::Value(Json::arrayValue);
  Json::Value& checked = carry.append(Json::Value(Json::objectValue));
  checked["from"] = projectFile;
  checked["paths"] = Json::Value(Json::arrayValue);
  Json::Value& named = carry.append(Json::Value(Json::objectValue));
  named["from"] = projectFile;
  named["named"] = true;
  named["paths"] = Json::Value(Json::arrayValue);
  for (const std::string& address : kept) (unchecked.count(address) ? named : checked)["paths"].append(address);
  const Json::Value copied = ParseJson(BusCall(Dispatcher(), filesystem::kId, filesystem::kZipFolder, zip));
  for (const Json::Value& refused : json::GetArray(copied, "refused")) {
    const std::string address = json::GetString(refused, "name");
    if (unchecked.count(address)) misnamed.push_back({address, json::GetString(refused, "why")});
  }
  if (!misnamed.empty())
    BusCall(Dispatcher(), logger::kId, logger::kLogWarn,
            MessageText("OpenProjectData: pictures of " + projectFile +
                        " are not taken in and stay in the project as they came: " + Joined(misnamed)));
  // Without the copy, a save takes them from the file, or asks.
  if (!json::GetBool(copied, "success")) ReportError("OpenProjectData: cannot keep the pictures of " + projectFile);
  // One that lies about its size or check sum, or whose name an unzip
  // refuses, is left out as a picture the checks refuse.
  std::set<std::string> damaged;
  for (const Json::Value& address : json::GetArray(copied, "notCarried"))
    if (address.isString() && kept.erase(address.asString())) damaged.insert(address.asString());
  // The file's own entries, so that a save may take one from there when the
  // copy is lost; also when the copy could not be made.
  for (auto& entry : EntryMarks(projectFile))
    if (kept.count(entry.first)) marks.insert(entry);
  if (damaged.empty()) return archive;
  BusCall(Dispatcher(), logger::kId, logger::kLogWarn,
          MessageText("OpenProjectData: pictures of " + projectFile + " are damaged and left out: " +
                      Joined(std::vector<std::string>(damaged.begin(), damaged.end()))));
  for (LeftOutPicture& picture : leftOut)
    if (damaged.count(picture.address)) picture.why = ProjectImages::UnreadableText();
  return archive;
}

void ProjectController::FindKept(std::vector<std::string>& carried, std::vector<std::string>& missing,
                                 std::map<std::string, std::string>& from, const KeptDamage& damaged) {
  if (carried.empty()) return;
  std::string copy;
  std::vector<std::string> files;
  std::map<std::string, KeptMark> marks;
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    copy = m_keptFrom;
    files.push_back(m_keptSource);
    // A save carried them into the project's own file as they were stored.
    if (!m_path.empty() && m_path != m_keptSource) files.push_back(m_path);
    marks = m_keptMarks;
  }
  // One directory read of each: the zip checks each entry's bytes as it
  // copies it.
  const std::map<std::string, KeptMark> inCopy = EntryMarks(copy);
  std::vector<std::map<std::string, KeptMark>> inFiles;
  std::vector<std::string> found;
  for (const std::string& address : carried) {
    if (inCopy.count(address) && !damaged.count({address, copy})) {
      from[address] = copy;
      found.push_back(address);
      continue;
    }
    if (inFiles.empty())
      for (const std::string& file : files) inFiles.push_back(EntryMarks(file));
    const auto mark = marks.find(address);
    std::string holder;
    for (size_t i = 0; i < files.size() && holder.empty() && mark != marks.end(); ++i) {
      const auto there = inFiles[i].find(address);
      if (there != inFiles[i].end() && there->second == mark->second && !damaged.count({address, files[i]}))
        holder = files[i];
    }
    if (holder.empty()) {
      from.erase(address);
      missing.push_back(address);
    } else {
      from[address] = holder;
      found.push_back(address);
    }
  }
  carried.swap(found);
}

std::map<std::string, std::string> ProjectController::KeptHolders(const std::vector<std::string>& addresses) {
  std::vector<std::string> carried, gone;
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (const std::string& address : addresses)
      if (m_kept.count(address)) carried.push_back(address);
  }
  std::map<std::string, std::string> from;
  FindKept(carried, gone, from);
  for (const std::string& address : gone) from[address] = std::string();
  return from;
}

std::vector<std::string> ProjectController::RestorePictures(const std::vector<std::string>& addresses) {
  std::set<std::string> pictures;
  std::string own;
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    pictures = m_pictures;
    own = m_path;
  }
  std::vector<std::string> held;
  for (const std::string& address : addresses)
    if (pictures.count(ProjectImages::NameOf(address))) held.push_back(address);
  if (held.empty()) return held;
  const std::string root = ImagesRoot();
  boost::system::error_code ec;
  if (!root.empty() && !own.empty() && boost::filesystem::is_regular_file(own, ec)) TakeImagesFrom(own);
  std::vector<std::string> gone;
  for (const std::string& address : held)
    if (root.empty() || !boost::filesystem::is_regular_file(root + "/" + address, ec)) gone.push_back(address);
  return gone;
}

ProjectController::KeptReader ProjectController::KeptPictures() {
  const std::shared_ptr<Alive> alive = m_alive;
  KeptReader reader;
  reader.holds = [alive](const std::string& name) {
    std::shared_lock<std::shared_timed_mutex> lock(alive->lock);
    if (!alive->owner || !ProjectImages::IsImageName(name)) return false;
    std::lock_guard<std::recursive_mutex> models(alive->owner->m_mutex);
    const std::string address = ProjectImages::Address(name);
    return alive->owner->m_deferred.count(address) != 0 && alive->owner->m_kept.count(address) != 0;
  };
  reader.read = [alive](const std::string& name, const std::function<char*(size_t)>& room) {
    if (alive->stopping) return false;
    std::shared_lock<std::shared_timed_mutex> lock(alive->lock);
    return alive->owner && alive->owner->ReadKept(name, room);
  };
  reader.head = [alive](const std::string& name, size_t most) {
    std::shared_lock<std::shared_timed_mutex> lock(alive->lock);
    return alive->owner ? alive->owner->ReadKeptHead(name, most) : std::string();
  };
  return reader;
}

bool ProjectController::WithKeptEntry(const std::string& name,
                                      const std::function<bool(ZipReader&, const ZipReader::Entry&)>& use) {
  if (!ProjectImages::IsImageName(name)) return false;
  const std::string address = ProjectImages::Address(name);
  std::vector<std::string> carried;
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_kept.count(address)) carried.push_back(address);
  }
  std::vector<std::string> gone;
  std::map<std::string, std::string> from;
  FindKept(carried, gone, from);
  if (carried.empty()) return false;
  ZipReader reader;
  if (!reader.Open(from[address], ZipReader::kMaxEntries)) return false;
  for (const ZipReader::Entry& e : reader.Entries())
    if (ZipReader::SafeEntryPath(e.name) == address) return use(reader, e);
  return false;
}

std::string ProjectController::ReadKeptHead(const std::string& name, size_t most) {
  std::string head;
  if (most == 0) return head;
  WithKeptEntry(name, [&](ZipReader& reader, const ZipReader::Entry& e) {
    // The read stops once it has the first bytes: the rest is not inflated.
    reader.Read(e, [&](const char* data, size_t size) {
      head.append(data, std::min(size, most - head.size()));
      return head.size() < most;
    });
    return true;
  });
  return head;
}

bool ProjectController::ReadKept(const std::string& name, const std::function<char*(size_t)>& room) {
  return WithKeptEntry(name, [&](ZipReader& reader, const ZipReader::Entry& e) {
    // Never more than a picture may be: read no further than it says.
    if (e.size == 0 || e.size > ProjectImages::kMaxBytes) return false;
    char* const bytes = room(static_cast<size_t>(e.size));
    if (!bytes) return false;
    size_t at = 0;
    const std::atomic<bool>& stopping = m_alive->stopping;
    const bool read = reader.Read(e, [&](const char* data, size_t size) {
      if (stopping || size > e.size - at) return false;
      std::memcpy(bytes + at, data, size);
      at += size;
      return true;
    });
    std::string why;
    return read && at == e.size && ProjectImages::IsPictureNamed(name, bytes, at, why);
  });
}

void ProjectController::TakeImagesFrom(const std::string& projectFile) {
  const std::string root = ImagesRoot();
  const std::string folder = WellKnownPath(Dispatcher(), filesystem::kDecompressFolder);
  if (root.empty() || folder.empty()) return;
  const auto empty = [&] {
    return Succeeded(BusCall(Dispatcher(), filesystem::kId, filesystem::kRemoveDir, PathParams("path", folder)));
  };
  if (!empty() ||
      !Succeeded(BusCall(Dispatcher(), filesystem::kId, filesystem::kCreateDirectory, PathParams("path", folder))))
    return;
  const Json::Value unzip = ProjectUnzip(projectFile, folder);
  const Json::Value unzipped = ParseJson(BusCall(Dispatcher(), filesystem::kId, filesystem::kUnZipToFolder, unzip));
  if (json::GetBool(unzipped, "success")) {
    std::vector<LeftOutPicture> refused = NotUnpacked(unzipped);
    for (LeftOutPicture& picture : ProjectImages(root).TakeFrom(folder)) refused.push_back(std::move(picture));
    if (!refused.empty())
      BusCall(Dispatcher(), logger::kId, logger::kLogWarn,
              MessageText("SaveProjectData: pictures of " + projectFile + " are not taken in: " + Joined(refused)));
  }
  empty();
}

bool ProjectController::StageImages(const ProjectModel& model, const std::string& folder, const std::string& target,
                                    const std::set<std::string>& without, std::vector<std::string>& missing,
                                    std::vector<std::string>& carried,
                                    std::map<std::string, std::string>& carriedFrom) {
  // The staging folder outlives a save: pictures of an earlier project must
  // not ride along into this one.
  const std::string staged = folder + "/" + ProjectImages::kFolder;
  if (!Succeeded(BusCall(Dispatcher(), filesystem::kId, filesystem::kRemoveDir, PathParams("path", staged)))) {
    ReportError("SaveProjectData: cannot empty " + staged);
    return false;
  }
  std::set<std::string> kept, pictures;
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    kept = m_kept;
    pictures = m_pictures;
  }
  const std::set<std::string> shown = ShownImages(model);
  std::set<std::string> names;
  std::vector<std::string> keptShown;
  for (const std::string& address : shown) {
    // Kept as it came, it is carried from the copy the open kept; a picture
    // of the working folder under the same name wins.
    if (kept.count(address) && !without.count(address)) keptShown.push_back(address);
    const std::string name = ProjectImages::NameOf(address);
    if (!name.empty()) names.insert(name);
  }
  const std::string root = ImagesRoot();
  std::vector<std::string> notHere;
  std::string error;
  if (!names.empty() && (root.empty() || !ProjectImages(root).PlaceInto(folder, names, notHere, error))) {
    ReportError("SaveProjectData: cannot stage the pictures: " + error);
    return false;
  }
  const std::set<std::string> notInFolder(notHere.begin(), notHere.end());
  for (const std::string& address : keptShown) {
    const std::string name = ProjectImages::NameOf(address);
    if (name.empty() || notInFolder.count(name)) carried.push_back(address);
  }
  FindKept(carried, missing, carriedFrom);
  if (names.empty()) return true;
  const auto isCarried = [&](const std::string& name) { return kept.count(ProjectImages::Address(name)) != 0; };
  notHere.erase(std::remove_if(notHere.begin(), notHere.end(), isCarried), notHere.end());
  if (notHere.empty()) return true;
  // The working folder is the program's scratch, and cleaners empty it: a
  // photo gone from it is taken again from the file it was saved in.
  std::vector<std::string> sources{target};
  const std::string own = ProjectPath();
  if (!own.empty() && own != target) sources.push_back(own);
  boost::system::error_code ec;
  for (const std::string& source : sources) {
    if (notHere.empty()) break;
    if (!boost::filesystem::is_regular_file(source, ec)) continue;
    TakeImagesFrom(source);
    names = std::set<std::string>(notHere.begin(), notHere.end());
    notHere.clear();
    if (!ProjectImages(root).PlaceInto(folder, names, notHere, error)) {
      ReportError("SaveProjectData: cannot stage the pictures: " + error);
      return false;
    }
  }
  // Only a picture the project held asks; one it never held (named by the
  // pages, missing since the open) stays as the pages name it.
  std::vector<std::string> neverHeld;
  for (const std::string& name : notHere) {
    const std::string address = ProjectImages::Address(name);
    if (pictures.count(name) && !without.count(address))
      missing.push_back(address);
    else
      neverHeld.push_back(address);
  }
  if (!neverHeld.empty())
    BusCall(Dispatcher(), logger::kId, logger::kLogWarn,
            MessageText("SaveProjectData: the pictures " + Joined(neverHeld) +
                        " are not in the project; the pages keep naming them"));
  return true;
}
