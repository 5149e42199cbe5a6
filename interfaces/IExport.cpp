/*
 * Exports the project into a folder the user picked. The target is the request's "path" joined
 * with a folder name made from the project's site name. The project controller writes the site
 * there, and this code alerts the user or passes the folder, outside addresses and missing
 * pictures to the widget side. ExportTargetExists reuses the same target for a file-system query.
 */
#include "IExport.h"

#include "BusCall.h"
#include "ProjectImages.h"
#include "SiteName.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "buscodes/IExportCodes.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/IHelpCodes.h"
#include "buscodes/ProjectControllerCodes.h"

IExport::IExport(DispatcherManager* dispatcher) : MessageReceiver(dispatcher) {
  Register(exportui::kExportProjectData, &IExport::ExportProjectData);
  Register(exportui::kExportTargetExists, &IExport::ExportTargetExists);
  Register(exportui::kShowExportDialog, &IExport::ShowExportDialog);
  Register(exportui::kShowExportHelp, &IExport::ShowExportHelp);
}

std::string IExport::MissingPictureText() { return "The project's file does not hold it."; }

// Pictures that could not be written come first, each with the reason found in "picturesWhy" under
// its own address. Missing pictures follow, all with MissingPictureText. Entries that are not
// strings are skipped.
std::vector<ProjectImages::LeftOut> IExport::PicturesNotWritten(const Json::Value& reply) {
  std::vector<ProjectImages::LeftOut> pictures;
  const Json::Value& why = json::Member(reply, "picturesWhy");
  for (const Json::Value& address : json::GetArray(reply, "picturesNotWritten"))
    if (address.isString()) pictures.push_back({address.asString(), json::GetString(why, address.asString().c_str())});
  for (const Json::Value& address : json::GetArray(reply, "picturesMissing"))
    if (address.isString()) pictures.push_back({address.asString(), MissingPictureText()});
  return pictures;
}

const char* IExport::ExportHelpUrl() { return "https://www.marrowby.com/help/articles/1052/"; }

std::string IExport::TargetFolder(const std::string& params) {
  const Json::Value request = ParseJson(params);
  if (!json::HasString(request, "path") || json::GetString(request, "path").empty()) {
    ReportMissing("path", "ExportProjectData");
    return std::string();
  }
  // The site name comes from the project data fetched over the bus; an empty name means no folder
  // can be named.
  const std::string name =
      SiteName(Dispatcher(), ParseJson(BusCall(Dispatcher(), project::kId, project::kGetProjectData)));
  if (name.empty()) {
    ReportError("ExportProjectData: neither the layout name nor the project name can name a folder");
    return std::string();
  }
  // For example, path "/out" and name "Shop" give "/out/" followed by ExportFolderName("Shop").
  return json::GetString(request, "path") + "/" + ExportFolderName(name);
}

std::string IExport::ExportProjectData(const std::string& params) {
  const std::string target = TargetFolder(params);
  Json::Value reply;
  // The export runs only when a target was built; otherwise reply stays empty.
  if (!target.empty()) {
    Json::Value exportParams(Json::objectValue);
    exportParams["path"] = target;
    reply = ParseJson(BusCall(Dispatcher(), project::kId, project::kExportProjectToFolder, exportParams));
  } else if (json::GetString(ParseJson(params), "path").empty()) {
    return std::string();  // reported as a missing param
  }
  if (!json::GetBool(reply, "success")) {
    // The pictures it could not write are named, as the open names those
    // it left out.
    const std::vector<ProjectImages::LeftOut> pictures = PicturesNotWritten(reply);
    // The alert lists the pictures only when the reply named some; otherwise it gives the generic
    // sentence.
    ShowEditorAlert(Dispatcher(), pictures.empty() ? std::string("The project could not be exported.")
                                                   : "The project could not be exported: these pictures of the "
                                                     "project could not be written.\n\n" +
                                                         ProjectImages::ListForUser(pictures));
    return std::string();
  }
  // Only string entries reach the widget.
  std::vector<std::string> outside, missing;
  for (const Json::Value& address : json::GetArray(reply, "addressesOutside"))
    if (address.isString()) outside.push_back(address.asString());
  for (const Json::Value& address : json::GetArray(reply, "picturesMissing"))
    if (address.isString()) missing.push_back(address.asString());
  SetExportedFolder(target, outside, missing);
  return std::string();
}

std::string IExport::ExportTargetExists(const std::string& params) {
  const std::string target = TargetFolder(params);
  // An unusable target answers "" (error already reported) instead of a file-system reply.
  if (target.empty()) return std::string();
  Json::Value exists(Json::objectValue);
  exists["path"] = target;
  // The file system's reply is passed back as it came.
  return BusCall(Dispatcher(), filesystem::kId, filesystem::kFileExists, exists);
}

std::string IExport::ShowExportDialog(const std::string&) {
  OpenExportDialog();
  // Answers "{}" once OpenExportDialog has returned.
  return "{}";
}

std::string IExport::ShowExportHelp(const std::string&) {
  Json::Value help(Json::objectValue);
  help["bold_message"] = "Export Help";
  help["message"] =
      "Loomstead has exported all the project files to the folder you just specified. Now you just need to upload "
      "those files to your server.\n\nPlease ensure that you are uploading the contents of the folder and not the "
      "folder itself.";
  help["helpURL"] = ExportHelpUrl();
  help["helpText"] = "Click here for more help with the manual export process";
  help["okButton"] = "OK";
  // The help receiver's answer is dropped; this code answers "".
  BusCall(Dispatcher(), help::kId, help::kDisplayHelpDialog, help);
  return std::string();
}
