#include "IFileSystem.h"

#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "ZipArchiver.h"
#include "buscodes/IFileSystemCodes.h"
#include "core/ProjectImages.h"
#include "core/Sha256.h"
#include "platform/Paths.h"
#include "platform/SafeFile.h"
#include "platform/ScratchFile.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace {

// The entries directly in folder, sorted by name so that every listing (the
// snippets sent to the page above all) comes in the same order each time.
std::vector<fs::path> SortedEntries(const fs::path& folder, boost::system::error_code& ec) {
  std::vector<fs::path> entries;
  fs::directory_iterator it(folder, ec), end;
  while (!ec && it != end) {
    entries.push_back(it->path());
    it.increment(ec);
  }
  std::sort(entries.begin(), entries.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
  return entries;
}

// Joins like the path library: a "/" unless the folder is empty or ends in one.
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Makes folder with its missing parents. In the working folder no folder on
// the way may be a link (it would lead outside). Given within, the folder
// the user chose for a writer that fills it (an export), every folder below
// within that is a link is replaced by a real one: the files go where the
// writer means them to, never where a link leads.
bool CreateFolder(const std::string& folder, bool scratch, const std::string& within) {
  if (!within.empty()) return platform::CreateFilledFolder(within, folder);
  if (scratch) return platform::CreateScratchFolder(folder);
  return platform::CreateOwnedFolder(folder);
}


// Whether the file at path is a picture a project may write out: its first
// bytes judged as ZipArchiver judges an archive's (ProjectImages::
// JudgeOutgoing), reading on while the judge asks.
bool IsOutgoingPicture(const std::string& path, std::string& why, const PictureJudge* judge) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    if (fd >= 0) ::close(fd);
    why = ProjectImages::UnreadableText();
    return false;
  }
  const uint64_t fileSize = static_cast<uint64_t>(st.st_size);
  std::string head;
  size_t look = ZipArchiver::kFirstLook;
  ProjectImages::Start start = ProjectImages::Start::NeedsMore;
  while (start == ProjectImages::Start::NeedsMore) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(look, fileSize));
    const size_t had = head.size();
    head.resize(want);
    const long got = want > had ? platform::ReadFull(fd, &head[had], want - had) : 0;
    if (got < 0) {
      ::close(fd);
      why = ProjectImages::UnreadableText();
      return false;
    }
    head.resize(had + static_cast<size_t>(got));
    const bool whole = head.size() >= fileSize || static_cast<size_t>(got) < want - had;
    start = ProjectImages::JudgeOutgoing(head.data(), head.size(), whole, fileSize, why, judge);
    if (whole && start == ProjectImages::Start::NeedsMore) start = ProjectImages::Start::Refused;
    look *= 2;
  }
  ::close(fd);
  return start == ProjectImages::Start::Acceptable;
}

}  // namespace

IFileSystem::IFileSystem(DispatcherManager* dispatcher) : MessageReceiver(dispatcher) {
  Register(filesystem::kOpenFile, &IFileSystem::OpenFile);
  Register(filesystem::kOpenURL, &IFileSystem::OpenURL);
  Register(filesystem::kPathTo, &IFileSystem::PathTo);
  Register(filesystem::kFileExists, &IFileSystem::FileExists);
  Register(filesystem::kCopyFile, &IFileSystem::CopyFile);
  Register(filesystem::kCopyDir, &IFileSystem::CopyDir);
  Register(filesystem::kRemoveDir, &IFileSystem::RemoveDir);
  Register(filesystem::kDeleteLastPathComponent, &IFileSystem::DeleteLastPathComponent);
  Register(filesystem::kGetLastPathComponent, &IFileSystem::GetLastPathComponent);
  Register(filesystem::kCreateDirectory, &IFileSystem::CreateDirectory);
  Register(filesystem::kGetFileContents, &IFileSystem::GetFileContents);
  Register(filesystem::kSetFileContents, &IFileSystem::SetFileContents);
  Register(filesystem::kUnZipToFolder, &IFileSystem::UnZipToFolder);
  Register(filesystem::kZipFolder, &IFileSystem::ZipFolder);
  Register(filesystem::kListDirectory, &IFileSystem::ListDirectory);
  Register(filesystem::kNormalizeFilePath, &IFileSystem::NormalizeFilePath);
  Register(filesystem::kClearNotValidCharsInFileName, &IFileSystem::ClearNotValidCharsInFileName);
  Register(filesystem::kCheckFileNameHasNoValidChars, &IFileSystem::CheckFileNameHasNoValidChars);
}

IFileSystem::~IFileSystem() = default;

bool IFileSystem::IsForbiddenFileNameChar(char c) {
  switch (c) {
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
      return true;
    default:
      return false;
  }
}

bool IFileSystem::IsWritablePath(const std::string& path) {
  // The system reads a path up to its first NUL: "<folder>/..\0_exported"
  // would act on the folder's parent.
  if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return false;
  const fs::path p = fs::path(path).lexically_normal();
  // "/", "/name" and "/name/" all come from a missing folder.
  const fs::path parent = p.filename_is_dot() ? p.parent_path().parent_path() : p.parent_path();
  return !(p == "/" || parent.empty() || parent == "/");
}

std::string IFileSystem::SuccessReply(bool success) {
  Json::Value reply(Json::objectValue);
  reply["success"] = success;
  return WriteJson(reply);
}

std::string IFileSystem::FileExists(const std::string& params) {
  const Json::Value root = ParseJson(params);
  if (!json::HasString(root, "path")) {
    ReportMissing("path", "FileExists");
    return std::string();
  }
  boost::system::error_code ec;
  const bool exists = fs::exists(json::GetString(root, "path"), ec) && !ec;
  Json::Value reply(Json::objectValue);
  reply["exists"] = exists;
  return WriteJson(reply);
}

std::string IFileSystem::CopyFile(const std::string& params) {
  const Json::Value root = ParseJson(params);
  if (!json::HasString(root, "source") || !json::HasString(root, "target")) {
    ReportError("Missing \"source\" or \"target\" param on CopyFile");
    return std::string();
  }
  const std::string target = json::GetString(root, "target");
  boost::system::error_code ec;
  const std::string source = json::GetString(root, "source");
  if (!IsWritablePath(target) || !fs::is_regular_file(source, ec)) return SuccessReply(false);
  // A project's picture written out of it ("picture": true) is copied only
  // when its bytes are one; the reply says why not ("why").
  if (json::GetBool(root, "picture")) {
    // A link, or a linked folder of the working folder on the way, is not
    // read through, nor copied.
    if (fs::is_symlink(fs::symlink_status(source, ec)) ||
        (platform::IsScratchPath(source) && !platform::HasNoLinkedScratchFolder(source)))
      return SuccessReply(false);
    std::string why;
    if (!IsOutgoingPicture(source, why, m_pictureJudge.get())) {
      Json::Value reply(Json::objectValue);
      reply["success"] = false;
      reply["why"] = why;
      return WriteJson(reply);
    }
  }
  const std::string within = json::GetString(root, "within");
  if (!within.empty() && !platform::CreateFilledFolder(within, fs::path(target).parent_path().string()))
    return SuccessReply(false);
  // "caller": one of many files the caller syncs once (SyncAtEnd).
  const platform::SafeFlush flush =
      json::GetString(root, "sync") == "caller" ? platform::SafeFlush::Unsynced : platform::SafeFlush::Synced;
  return SuccessReply(platform::CopyOwnedFile(source, target, nullptr, flush));
}

std::string IFileSystem::CopyDir(const std::string& params) {
  const Json::Value root = ParseJson(params);
  if (!json::HasString(root, "source") || !json::HasString(root, "target")) {
    ReportError("Missing \"source\" or \"target\" param on CopyDir");
    return std::string();
  }
  const std::string source = json::GetString(root, "source");
  const std::string target = json::GetString(root, "target");
  // A library seeded into the user's folders again at every start.
  const bool seed = json::GetBool(root, "seed");
  const std::string within = json::GetString(root, "within");
  // "once": the kept files of the whole copy are synced together when it
  // ends; "caller": a folder of such a copy, whose caller syncs.
  const std::string syncs = json::GetString(root, "sync");

  boost::system::error_code ec;
  if (!fs::is_directory(source, ec) || !IsWritablePath(target)) return SuccessReply(false);
  // Each folder of the copy is swept for stale temporaries once, at the end.
  const platform::StaleTemporarySweep sweep;
  const bool scratch = platform::IsScratchPath(JoinPath(target, "x"));
  if (!CreateFolder(target, scratch, within)) return SuccessReply(false);
  std::unique_ptr<platform::SyncAtEnd> syncAtEnd;
  if (syncs == "once" && !scratch) syncAtEnd.reset(new platform::SyncAtEnd(target));
  const platform::SafeFlush flush =
      syncs == "once" || syncs == "caller" ? platform::SafeFlush::Unsynced : platform::SafeFlush::Synced;

  const std::vector<fs::path> entries = SortedEntries(source, ec);
  if (ec) return SuccessReply(false);
  for (const fs::path& entry : entries) {
    const std::string name = entry.filename().string();
    const fs::file_status linkStatus = fs::symlink_status(entry, ec);
    if (ec) return SuccessReply(false);
    const bool isLink = fs::is_symlink(linkStatus);
    if (fs::is_directory(entry, ec)) {
      // A linked folder may point back up the tree: never followed.
      if (isLink) continue;
      Json::Value sub(Json::objectValue);
      sub["source"] = entry.string();
      sub["target"] = JoinPath(target, name);
      sub["normalized"] = true;
      if (seed) sub["seed"] = true;
      if (!within.empty()) sub["within"] = within;
      if (flush == platform::SafeFlush::Unsynced) sub["sync"] = "caller";
      if (!json::GetBool(ParseJson(CopyDir(WriteJson(sub))), "success")) return SuccessReply(false);
    } else if (fs::is_regular_file(entry, ec)) {
      const std::string to = JoinPath(target, name);
      if (!(seed ? platform::CopySeededFile(entry.string(), to)
                 : platform::CopyOwnedFile(entry.string(), to, nullptr, flush)))
        return SuccessReply(false);
    }
    // Sockets, pipes and dangling links are not copied.
  }
  // Success means the files are whole on the disk.
  std::string error;
  if (syncAtEnd && !syncAtEnd->finish(&error)) {
    ReportError("CopyDir: " + error);
    return SuccessReply(false);
  }
  return SuccessReply(true);
}

std::string IFileSystem::RemoveDir(const std::string& params) {
  const Json::Value root = ParseJson(params);
  if (!json::HasString(root, "path")) {
    ReportMissing("path", "RemoveDir");
    return std::string();
  }
  // Below the working folder the removal acts on the path its checks read:
  // "lnk/../victim" with lnk a link outside would reach outside.
  const std::string path = platform::CheckedScratchPath(json::GetString(root, "path"));
  if (!IsWritablePath(path)) return SuccessReply(false);
  // The working folder is emptied at every start: it goes only when it is
  // our own real folder, never through a link planted in its place.
  if (path == platform::WorkingFolder() && !platform::IsSafeToDeleteWorkingFolder(path)) return SuccessReply(false);
  // Nor through a linked folder below it: the removal would reach outside.
  if (!platform::HasNoLinkedScratchFolder(path)) return SuccessReply(false);
  boost::system::error_code ec;
  const std::string within = json::GetString(root, "within");
  if (!within.empty()) {
    // A folder the writer fills below within: a link on the way is made a
    // real folder first, and one in the folder's own place is removed
    // itself ("lnk/" would name where it leads).
    const std::string normal = platform::LexicallyNormal(path);
    if (!platform::IsStrictlyInside(within, normal) ||
        !platform::CreateFilledFolder(within, fs::path(normal).parent_path().string()))
      return SuccessReply(false);
    fs::remove_all(normal, ec);
    return SuccessReply(!ec);
  }
  fs::remove_all(path, ec);  // does not follow links
  return SuccessReply(!ec);
}

std::string IFileSystem::DeleteLastPathComponent(const std::string& params) {
  const Json::Value root = ParseJson(params);
  if (!json::HasString(root, "path")) {
    ReportMissing("path", "DeleteLastPathComponent");
    return std::string();
  }
  Json::Value reply(Json::objectValue);
  reply["path"] = fs::path(json::GetString(root, "path")).parent_path().string();
  return WriteJson(reply);
}

std::string IFileSystem::GetLastPathComponent(const std::string& params) {
  const Json::Value root = ParseJson(params);
  if (!json::HasString(root, "path")) {
    ReportMissing("path", "GetLastPathComponent");
    return std::string();
  }
  std::string name = fs::path(json::GetString(root, "path")).filename().string();
  if (json::GetBool(root, "withoutFileExtension")) {
    const std::string::size_type dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
  }
  Json::Value reply(Json::objectValue);
  reply["path"] = name;
  return WriteJson(reply);
}

std::string IFileSystem::CreateDirectory(const std::string& params) {
  const Json::Value root = ParseJson(params);
  if (!json::HasString(root, "path")) {
    ReportMissing("path", "CreateDirectory");
    return std::string();
  }
  const std::string path = json::GetString(root, "path");
  boost::system::error_code ec;
  // An existing folder is there already, even one no write may go to ("/");
  // a path with a NUL names another one than it says.
  const std::string within = json::GetString(root, "within");
  if (within.empty() && path.find('\0') == std::string::npos && fs::is_directory(path, ec)) return SuccessReply(true);
  if (!IsWritablePath(path)) return SuccessReply(false);
  return SuccessReply(CreateFolder(path, platform::IsScratchPath(path), within));
}

std::string IFileSystem::GetFileContents(const std::string& params) {
  // No required member: a missing path reads as an empty one.
  const Json::Value root = ParseJson(params);
  const std::string path = json::GetString(root, "path");
  // The page reads the "sucess" spelling. The reply is written straight
  // from the file's text: a project.json is a megabyte.
  const auto reply = [](bool success, const std::string& content, bool tooLarge = false) {
    Json::Value others(Json::objectValue);
    others["sucess"] = success;
    if (tooLarge) others["tooLarge"] = true;
    return WriteJsonWithText(others, "content", content);
  };

  boost::system::error_code ec;
  if (path.empty() || !fs::exists(path, ec)) return reply(false, std::string());
  if (fs::is_directory(path, ec)) return reply(true, std::string());
  // A caller may cap what it takes whole ("maxBytes"): a told size is
  // checked before a byte is read, and no more than one byte past the cap
  // is read from what tells none.
  const int64_t maxBytes = json::GetInt64(root, "maxBytes", -1);
  std::string content;
  bool tooLarge = false;
  if (!platform::ReadWholeFile(path, content, maxBytes >= 0 ? static_cast<size_t>(maxBytes) : SIZE_MAX, &tooLarge))
    return reply(false, std::string(), tooLarge);
  return reply(true, content);
}

std::string IFileSystem::SetFileContents(const std::string& params) {
  const Json::Value root = ParseJson(params);
  if (!json::HasString(root, "path") || !json::HasString(root, "content")) {
    ReportError("Missing \"path\" or \"content\" param on SetFileContents");
    return std::string();
  }
  const std::string path = json::GetString(root, "path");
  if (!IsWritablePath(path)) return SuccessReply(false);
  const bool scratch = platform::IsScratchPath(path);
  if (!CreateFolder(fs::path(path).parent_path().string(), scratch, json::GetString(root, "within")))
    return SuccessReply(false);
  // The whole text, NUL bytes included. A file the user keeps stays whole
  // when the write fails; scratch in the working folder is written plainly.
  return SuccessReply(platform::WriteOwnedFile(path, json::GetString(root, "content")));
}

namespace {
// What the archive does with a picture whose start was judged so.
ZipArchiver::Verdict VerdictOf(ProjectImages::Start judged, std::string* why) {
  switch (judged) {
    case ProjectImages::Start::Acceptable:
      why->clear();
      return ZipArchiver::Verdict::Take;
    case ProjectImages::Start::NeedsMore:
      return ZipArchiver::Verdict::ReadOn;
    default:
      return ZipArchiver::Verdict::Refuse;
  }
}

// A project's picture is written only when its first bytes show one the
// project takes.
ZipArchiver::Verdict JudgeProjectPicture(const char* bytes, size_t size, bool whole, unsigned long long declared,
                                         std::string* why) {
  if (!ProjectImages::SizeIsAcceptable(declared, *why)) return ZipArchiver::Verdict::Refuse;
  ImageInfo info;
  return VerdictOf(ProjectImages::JudgeStart(bytes, size, whole, declared, info, *why), why);
}

// A project's picture carried as it came is the picture its name
// ("images/<hash>.<ext>") stands for when its bytes hash to it.
ZipArchiver::CarriedData CheckNamedPicture(const std::string& path) {
  auto sum = std::make_shared<Sha256>();
  const std::string name = path.substr(path.find_last_of('/') + 1);
  ZipArchiver::CarriedData check;
  check.add = [sum](const char* data, size_t size) { sum->Add(data, size); };
  check.passes = [sum, name](std::string* why) {
    if (ProjectImages::IsImageName(name) && sum->Hex() == name.substr(0, name.rfind('.'))) return true;
    *why = ProjectImages::NotItsNameText();
    return false;
  };
  return check;
}

// A picture written out of the project (an export) is written only when
// its bytes are one.
ZipArchiver::PictureJudge JudgeOutgoingPicture(std::shared_ptr<const PictureJudge> judge) {
  return [judge](const char* bytes, size_t size, bool whole, unsigned long long declared, std::string* why) {
    return VerdictOf(ProjectImages::JudgeOutgoing(bytes, size, whole, declared, *why, judge.get()), why);
  };
}
}  // namespace

std::string IFileSystem::UnZipToFolder(const std::string& params) {
  const Json::Value root = ParseJson(params);
  if (!json::HasString(root, "zipfile") || !json::HasString(root, "path")) {
    ReportError("Missing \"zipfile\" or \"path\" param on UnZipToFolder");
    return std::string();
  }
  const std::string folder = json::GetString(root, "path");
  if (!IsWritablePath(folder)) return SuccessReply(false);
  // A caller that reads the files whole caps each one ("maxFileBytes").
  ZipArchiver::Limits limits;
  const int64_t maxFileBytes = json::GetInt64(root, "maxFileBytes", -1);
  if (maxFileBytes >= 0) limits.maxFileBytes = static_cast<unsigned long long>(maxFileBytes);
  // A caller that takes only files up to a size from one folder has the
  // larger ones left out rather than written ("leaveOut": {"folder",
  // "aboveBytes"}); the reply names them ("leftOut").
  const Json::Value& leaveOut = json::Member(root, "leaveOut");
  const int64_t aboveBytes = json::GetInt64(leaveOut, "aboveBytes", -1);
  if (json::HasString(leaveOut, "folder") && aboveBytes >= 0) {
    limits.leaveOutFolder = json::GetString(leaveOut, "folder");
    limits.leaveOutBytes = static_cast<unsigned long long>(aboveBytes);
  }
  // A caller that reads a file from the archive itself has it left there
  // ("keepInArchive": its path in the archive).
  limits.keepInArchive = json::GetString(root, "keepInArchive");
  // A caller that uses one folder of the archive has only that written
  // ("writeOnlyBelow": its path in the archive).
  limits.writeOnlyBelow = json::GetString(root, "writeOnlyBelow");
  // A caller that takes a folder of a project's pictures has each written
  // only when its first bytes show one, and the folder as a whole no more
  // than a project file of the archive's size may write ("pictures":
  // {"folder"}). With "outgoing" (an export of the project's pictures into
  // a folder the user keeps) each is written only when its bytes are a
  // picture (ProjectImages::JudgeOutgoing, with the judge set here), under a
  // temporary name renamed over its target, and the folder is not held to
  // that bound: the pictures are the project's. The reply names those
  // refused with the reason ("refused": [{"name", "why", "pastBound" when
  // only that bound refused it}]) and tells what the pictures may still
  // write ("picturesLeft").
  const Json::Value& pictures = json::Member(root, "pictures");
  if (json::HasString(pictures, "folder")) {
    limits.picturesFolder = json::GetString(pictures, "folder");
    if (json::GetBool(pictures, "outgoing")) {
      limits.judgePicture = JudgeOutgoingPicture(m_pictureJudge);
      limits.userFiles = true;
      // "sync": "caller": the caller syncs them once (SyncAtEnd).
      limits.syncUserFiles = json::GetString(root, "sync") != "caller";
    } else {
      limits.judgePicture = JudgeProjectPicture;
      limits.picturesMostBytes = ProjectImages::MostOpenedBytes;
    }
  }
  // A caller that needs some files of the archive has only those written
  // ("only": [paths in the archive]).
  for (const Json::Value& only : json::GetArray(root, "only"))
    if (only.isString() && !ZipArchiver::SafeEntryPath(only.asString()).empty())
      limits.writeOnly.insert(ZipArchiver::SafeEntryPath(only.asString()));
  ZipArchiver archiver(limits);
  const bool unzipped = archiver.Unzip(json::GetString(root, "zipfile"), folder);
  if (!unzipped && !archiver.FileTooLarge()) return SuccessReply(false);
  Json::Value reply(Json::objectValue);
  reply["success"] = unzipped;
  if (!unzipped) reply["tooLarge"] = true;
  if (unzipped && !archiver.LeftOut().empty()) {
    Json::Value& names = reply["leftOut"] = Json::Value(Json::arrayValue);
    for (const std::string& name : archiver.LeftOut()) names.append(name);
  }
  if (unzipped && limits.picturesMostBytes)
    reply["picturesLeft"] = static_cast<Json::UInt64>(archiver.PicturesLeft());
  if (unzipped && !archiver.Refused().empty()) {
    Json::Value& refused = reply["refused"] = Json::Value(Json::arrayValue);
    for (const ZipArchiver::Refusal& r : archiver.Refused()) {
      Json::Value& entry = refused.append(Json::Value(Json::objectValue));
      entry["name"] = r.name;
      entry["why"] = r.pastBound ? ProjectImages::PastOpenedBytesText(archiver.ArchiveBytes()) : r.why;
      if (r.pastBound) entry["pastBound"] = true;
    }
  }
  return WriteJson(reply);
}

std::string IFileSystem::ZipFolder(const std::string& params) {
  const Json::Value root = ParseJson(params);
  // Entries of other archives taken as they are stored there ("carry":
  // {"from": archive, "paths": [paths]}, or an array of such). Without
  // "path" the archive holds those alone, less the ones missing or damaged
  // there; with it, one of them missing or damaged fails the zip. The reply
  // names them ("notCarried"). A project's pictures carried with "named":
  // true are checked against their names as they pass (the SHA-256 of their
  // bytes): those whose bytes are not the picture their name stands for are
  // carried all the same, and named with the reason ("refused": [{"name",
  // "why"}]).
  const Json::Value& carry = json::Member(root, "carry");
  const bool carryOnly = !json::HasMember(root, "path") && (carry.isObject() || carry.isArray());
  if (!json::HasString(root, "zipfile") || (!json::HasString(root, "path") && !carryOnly)) {
    ReportError("Missing \"zipfile\" or \"path\" param on ZipFolder");
    return std::string();
  }
  const std::string archive = json::GetString(root, "zipfile");
  if (!IsWritablePath(archive)) return SuccessReply(false);
  std::vector<ZipArchiver::Carried> carried;
  const auto addCarried = [&carried](const Json::Value& from) {
    for (const Json::Value& path : json::GetArray(from, "paths"))
      if (path.isString())
        carried.push_back({json::GetString(from, "from"), path.asString(), json::GetBool(from, "named")});
  };
  if (carry.isArray())
    for (const Json::Value& from : carry) addCarried(from);
  else
    addCarried(carry);
  ZipArchiver::Limits limits;
  limits.checkCarried = CheckNamedPicture;
  ZipArchiver archiver(limits);
  const bool zipped =
      carryOnly ? archiver.Carry(archive, carried) : archiver.Zip(archive, json::GetString(root, "path"), carried);
  // The system's words for a write it refused, for the user ("why").
  const int refused = zipped ? 0 : archiver.LastSystemError();
  if (archiver.NotCarried().empty() && archiver.CarriedRefused().empty() && refused == 0)
    return SuccessReply(zipped);
  Json::Value reply(Json::objectValue);
  reply["success"] = zipped;
  if (zipped && !archiver.CarriedRefused().empty()) {
    Json::Value& named = reply["refused"] = Json::Value(Json::arrayValue);
    for (const ZipArchiver::Refusal& r : archiver.CarriedRefused()) {
      Json::Value& entry = named.append(Json::Value(Json::objectValue));
      entry["name"] = r.name;
      entry["why"] = r.why;
    }
  }
  if (!archiver.NotCarried().empty()) {
    Json::Value& names = reply["notCarried"] = Json::Value(Json::arrayValue);
    for (const std::string& name : archiver.NotCarried()) names.append(name);
  }
  if (refused != 0) reply["why"] = std::strerror(refused);
  return WriteJson(reply);
}

std::string IFileSystem::ListDirectory(const std::string& params) {
  const Json::Value root = ParseJson(params);
  if (!json::HasString(root, "path")) {
    ReportMissing("path", "ListDirectory");
    return std::string();
  }
  const std::string folder = json::GetString(root, "path");
  Json::Value paths(Json::arrayValue);
  boost::system::error_code ec;
  if (fs::is_directory(folder, ec)) {
    for (const fs::path& entry : SortedEntries(folder, ec)) {
      boost::system::error_code entryEc;
      if (fs::is_directory(entry, entryEc)) continue;
      paths.append(JoinPath(folder, entry.filename().string()));
    }
  }
  Json::Value reply(Json::objectValue);
  reply["paths"] = paths;
  return WriteJson(reply);
}

std::string IFileSystem::NormalizeFilePath(const std::string& params) {
  const Json::Value root = ParseJson(params);
  if (!json::HasString(root, "path")) {
    ReportMissing("path", "NormalizeFilePath");
    return std::string();
  }
  const fs::path path(json::GetString(root, "path"));
  std::string name = path.filename().string();
  const std::string::size_type dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  Json::Value reply(Json::objectValue);
  reply["path"] = path.parent_path().string() + "/" + name + ".wvxp";
  return WriteJson(reply);
}

std::string IFileSystem::ClearNotValidCharsInFileName(const std::string& params) {
  const Json::Value root = ParseJson(params);
  if (!json::HasString(root, "fileName")) {
    ReportMissing("fileName", "ClearNotValidCharsInFileName");
    return std::string();
  }
  std::string name = json::GetString(root, "fileName");
  name.erase(std::remove_if(name.begin(), name.end(), IsForbiddenFileNameChar), name.end());
  Json::Value reply(Json::objectValue);
  reply["fileName"] = name;
  return WriteJson(reply);
}

std::string IFileSystem::CheckFileNameHasNoValidChars(const std::string& params) {
  const Json::Value root = ParseJson(params);
  if (!json::HasString(root, "fileName")) {
    ReportMissing("fileName", "CheckFileNameHasNoValidChars");
    return std::string();
  }
  const std::string name = json::GetString(root, "fileName");
  Json::Value reply(Json::objectValue);
  reply["result"] = std::any_of(name.begin(), name.end(), IsForbiddenFileNameChar);
  return WriteJson(reply);
}
