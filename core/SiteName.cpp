#include "SiteName.h"

#include "BusCall.h"
#include "PageFileName.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/ProjectControllerCodes.h"

namespace {

std::string CleanFileName(DispatcherManager* dispatcher, const std::string& name) {
  if (name.empty()) return name;
  Json::Value clean(Json::objectValue);
  clean["fileName"] = name;
  return json::GetString(
      ParseJson(BusCall(dispatcher, filesystem::kId, filesystem::kClearNotValidCharsInFileName, clean)), "fileName");
}

// Dots and blanks only would name the chosen folder or its parent; a NUL
// would cut the path short where the system reads it ("..\0" is ".."), and
// other control characters make names no one can type or see.
bool IsUsableSiteName(const std::string& name) {
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return false;
  }
  return name.find_first_not_of(" .") != std::string::npos;
}

}  // namespace

std::string SiteName(DispatcherManager* dispatcher, const Json::Value& model) {
  const std::string name = CleanFileName(dispatcher, json::GetString(model, "layout_name"));
  if (IsUsableSiteName(name)) return name;
  // The project's name comes from its file name, which may be ".." as well.
  const std::string projectName = CleanFileName(
      dispatcher,
      json::GetString(ParseJson(BusCall(dispatcher, project::kId, project::kGetProjectName)), "projectName"));
  return IsUsableSiteName(projectName) ? projectName : std::string();
}

std::string ExportFolderName(const std::string& siteName) {
  static const char kSuffix[] = "_exported";
  return FitFileStem(siteName, sizeof(kSuffix) - 1) + kSuffix;
}
