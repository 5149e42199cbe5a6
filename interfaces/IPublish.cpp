/*
 * Drives publishing from the editor. CheckPublishAccount and PublishProject decide from the
 * model's slug_id, its unsaved changes and the password stored for the user's email whether to
 * show the requirements dialog, run the full publish action or go straight to StartPublish.
 * StartPublish clears the staging root, exports the site into it and verifies the result. It then
 * either hands the root to the network upload or fills the transfer dialog with the error and one
 * row per unwritten picture, and ends by showing the transfer dialog.
 */
#include "IPublish.h"

#include "BusCall.h"
#include "IExport.h"
#include "SiteName.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "buscodes/AppControllerCodes.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/IPublishCodes.h"
#include "buscodes/NetworkControllerCodes.h"
#include "buscodes/PreferencesControllerCodes.h"
#include "buscodes/ProjectControllerCodes.h"

#include <algorithm>
#include <vector>

IPublish::IPublish(DispatcherManager* dispatcher) : MessageReceiver(dispatcher) {
  Register(publishcodes::kStartPublish, &IPublish::StartPublish);
  Register(publishcodes::kCancelPublish, &IPublish::CancelPublish);
  Register(publishcodes::kSetPublishProgress, &IPublish::SetPublishProgress);
  Register(publishcodes::kSetPublishSuccessUrl, &IPublish::SetPublishSuccessUrl);
  Register(publishcodes::kFinishPublish, &IPublish::FinishPublish);
  Register(publishcodes::kCheckPublishAccount, &IPublish::CheckPublishAccount);
  Register(publishcodes::kPublishProject, &IPublish::PublishProject);
  Register(publishcodes::kStopPublishProgress, &IPublish::StopPublishProgress);
}

IPublish::~IPublish() = default;

// For example, "/w" gives "/w/upload/layouts"; an empty working folder gives an empty root, which
// StartPublish treats as having no staging folder.
std::string IPublish::StagingRoot(const std::string& workingFolder) {
  return workingFolder.empty() ? std::string() : workingFolder + "/upload/layouts";
}

bool IPublish::HasStagedPage(const std::string& folder) {
  Json::Value list(Json::objectValue);
  list["path"] = folder;
  const Json::Value paths =
      ParseJson(BusCall(Dispatcher(), filesystem::kId, filesystem::kListDirectory, list))["paths"];
  if (!paths.isArray()) return false;
  for (const Json::Value& path : paths) {
    const std::string text = path.isString() ? path.asString() : std::string();
    // Needs more than five characters, so a bare ".html" does not count; "index.html" does. The
    // test is case-sensitive.
    if (text.size() > 5 && text.compare(text.size() - 5, 5, ".html") == 0) return true;
  }
  return false;
}

std::string IPublish::CheckPublishAccount(const std::string&) {
  const Json::Value model = ParseJson(BusCall(Dispatcher(), project::kId, project::kGetProjectData));
  Json::Value query(Json::objectValue);
  query["server_name"] = json::GetString(model, "user_email");
  const Json::Value stored = ParseJson(BusCall(Dispatcher(), prefs::kId, prefs::kGetQvaultServerInfo, query));
  // Both the site's slug_id and a stored password are needed; the password is looked up with the
  // user's email as the server name. The answer is "{}" either way.
  if (json::GetString(model, "slug_id").empty() || json::GetString(stored, "password").empty()) {
    ShowPublishAlert();
    return "{}";
  }
  BusCall(Dispatcher(), app::kId, app::kContinueCurrentAction);
  return "{}";
}

std::string IPublish::PublishProject(const std::string&) {
  const Json::Value model = ParseJson(BusCall(Dispatcher(), project::kId, project::kGetProjectData));
  const std::string changes = BusCall(Dispatcher(), project::kId, project::kGetProjectChanges);
  Json::Value query(Json::objectValue);
  query["server_name"] = json::GetString(model, "user_email");
  const Json::Value stored = ParseJson(BusCall(Dispatcher(), prefs::kId, prefs::kGetQvaultServerInfo, query));
  // A missing site, unsaved changes or a missing password runs the whole publish action with the
  // changes reply as its parameters; only when all three are fine does the upload start at once.
  if (json::GetString(model, "slug_id").empty() || json::GetBool(ParseJson(changes), "changes") ||
      json::GetString(stored, "password").empty()) {
    BusCall(Dispatcher(), app::kId, app::kBeginPublishProject, changes);
    return "{}";
  }
  BusCall(Dispatcher(), publishcodes::kId, publishcodes::kStartPublish);
  return "{}";
}

std::string IPublish::StartPublish(const std::string&) {
  const std::string working = WellKnownPath(Dispatcher(), filesystem::kWorkingFolder);
  const Json::Value model = ParseJson(BusCall(Dispatcher(), project::kId, project::kGetProjectData));
  const std::string name = SiteName(Dispatcher(), model);

  // The dialog is reset first: a failure reported while the upload starts
  // must stay on it.
  PrepareTransferDialog();
  const std::string root = StagingRoot(working);
  bool staged = false;
  std::vector<ProjectImages::LeftOut> pictures;
  if (root.empty() || name.empty()) {
    ReportError("No staging folder for the publish on StartPublish");
  } else {
    Json::Value remove(Json::objectValue);
    remove["path"] = root;
    // The whole staging root is removed, not just this site's folder, so nothing from an earlier
    // staging is uploaded.
    BusCall(Dispatcher(), filesystem::kId, filesystem::kRemoveDir, remove);
    Json::Value target(Json::objectValue);
    target["path"] = root + "/" + name;
    const Json::Value reply = ParseJson(BusCall(Dispatcher(), project::kId, project::kExportProjectToFolder, target));
    const bool exported = json::GetBool(reply, "success");
    // A site that lacks pictures its pages show (the project's file lacks
    // them) went live as a success; it is not uploaded, and the pictures
    // are named as the export names them.
    pictures = IExport::PicturesNotWritten(reply);
    // An export that wrote no page would upload an empty site.
    staged = exported && pictures.empty() && HasStagedPage(root + "/" + name);
    if (exported && pictures.empty() && !staged)
      ReportError("StartPublish: the export staged no page in " + root + "/" + name);
  }
  if (!staged) {
    // Nothing is uploaded from a staging that failed: the dialog says so,
    // one row a picture it could not write, and offers Retry.
    Json::Value progress(Json::objectValue);
    progress["progress"] = "Error while preparing the project";
    progress["notification"] = pictures.empty() ? "The project could not be exported for publishing."
                                                : "The project could not be exported for publishing: these "
                                                  "pictures of the project could not be written.";
    BusCall(Dispatcher(), publishcodes::kId, publishcodes::kSetPublishProgress, progress);
    const std::string list = ProjectImages::ListForUser(pictures);
    // Splits the picture list at newlines and sends one row per line. When no newline remains,
    // find returns npos, min clamps it to the size, and at moves past the end, ending the loop. An
    // empty list sends no rows.
    for (size_t at = 0; at < list.size();) {
      const size_t end = std::min(list.find('\n', at), list.size());
      Json::Value row(Json::objectValue);
      row["notification"] = list.substr(at, end - at);
      BusCall(Dispatcher(), publishcodes::kId, publishcodes::kSetPublishProgress, row);
      at = end + 1;
    }
    // Stops the progress and turns on Retry, as a failed upload would.
    BusCall(Dispatcher(), publishcodes::kId, publishcodes::kFinishPublish);
  } else {
    Json::Value upload(Json::objectValue);
    upload["userEmail"] = json::GetString(model, "user_email");
    upload["slug_id"] = json::GetString(model, "slug_id");
    upload["path"] = root;
    // The upload is given the staging root rather than the site's own folder.
    BusCall(Dispatcher(), network::kId, network::kUploadToQvault, upload);
  }
  // Shown on both paths, so the user sees either the upload's progress or the staging error.
  ShowTransferDialog();
  return std::string();
}

std::string IPublish::CancelPublish(const std::string&) {
  // Only forwards the cancel to the network receiver; the dialogs are updated by what the upload
  // reports afterwards.
  BusCall(Dispatcher(), network::kId, network::kCancelUpload);
  return std::string();
}
