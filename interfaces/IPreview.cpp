/*
 * Implements the preview half of the browser integration. The subclass fills m_browserList through
 * SetBrowserList, and IsListedProgram checks programs against that list. RunPreviewInBrowser
 * reloads the editor project and re-exports it into "preview" under the working folder. It then
 * opens the current page's file, naming the browser the request's title maps to.
 */
#include "IPreview.h"

#include "BusCall.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "PageFileName.h"
#include "PageTree.h"
#include "buscodes/AppControllerCodes.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/IMultipageCodes.h"
#include "buscodes/IPreviewCodes.h"
#include "buscodes/ProjectControllerCodes.h"

IPreview::IPreview(DispatcherManager* dispatcher) : MessageReceiver(dispatcher) {
  Register(preview::kLoadBrowserList, &IPreview::LoadBrowserList);
  Register(preview::kRunPreviewInBrowser, &IPreview::RunPreviewInBrowser);
}

IPreview::~IPreview() = default;

// Only the list's values (programs) are compared, never the display names; an empty program, an
// empty list or text that is not an object gives false.
bool IPreview::IsListedProgram(const std::string& program) const {
  if (program.empty()) return false;
  const Json::Value list = ParseJson(m_browserList);
  if (!list.isObject()) return false;
  for (const std::string& name : list.getMemberNames())
    if (json::GetString(list, name.c_str()) == program) return true;
  return false;
}

std::string IPreview::RunPreviewInBrowser(const std::string& params) {
  // The model first takes the page's latest state, whatever follows.
  BusCall(Dispatcher(), app::kId, app::kReloadEditorProject);
  const Json::Value request = ParseJson(params);
  // The reload above has already run even when the title is missing.
  if (!json::HasString(request, "title")) {
    ReportMissing("title", "RunPreviewInBrowser");
    return std::string();
  }
  Json::Value answer(Json::objectValue);
  // Every early exit after this point answers {"success":false}.
  answer["success"] = false;

  const std::string working = WellKnownPath(Dispatcher(), filesystem::kWorkingFolder);
  if (working.empty()) {
    ReportError("No working folder: the preview cannot be made");
    return WriteJson(answer);
  }
  const std::string folder = working + "/preview";
  Json::Value remove(Json::objectValue);
  remove["path"] = folder;
  // The old preview folder is removed first, so files from an earlier export cannot linger.
  BusCall(Dispatcher(), filesystem::kId, filesystem::kRemoveDir, remove);
  Json::Value exportParams(Json::objectValue);
  exportParams["path"] = folder;
  exportParams["isPreview"] = true;
  if (!json::GetBool(ParseJson(BusCall(Dispatcher(), project::kId, project::kExportProjectToFolder, exportParams)),
                     "success")) {
    ShowEditorAlert(Dispatcher(), "The project could not be previewed.");
    return WriteJson(answer);
  }

  const Json::Value list = ParseJson(m_browserList);
  const Json::Value model = ParseJson(BusCall(Dispatcher(), project::kId, project::kGetProjectData));
  const Json::Value current = ParseJson(BusCall(Dispatcher(), multipage::kId, multipage::kGetCurrentPagePosition));
  pagetree::Position position;
  std::string name;
  // When the page position cannot be read, name stays empty and the path is built from
  // PageFileName("").
  if (pagetree::PositionFromJson(json::Member(current, "position"), position))
    name = pagetree::NameAt(json::Member(model, "pages"), position);

  Json::Value open(Json::objectValue);
  const std::string title = json::GetString(request, "title");
  // A title that is not in the list gives a null "app", which leaves the choice of program to the
  // file-system receiver.
  open["app"] = json::HasString(list, title.c_str()) ? json::Member(list, title.c_str()) : Json::Value();
  open["path"] = folder + "/" + PageFileName(name);
  answer["success"] =
      json::GetBool(ParseJson(BusCall(Dispatcher(), filesystem::kId, filesystem::kOpenFile, open)), "success");
  return WriteJson(answer);
}
