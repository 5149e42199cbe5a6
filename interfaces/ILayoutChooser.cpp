/*
 * Keeps the layout library for the page chooser. Each layout archive is unpacked through
 * TemplateFiles, and its descriptor becomes a LayoutDescriptor that is stored by file name in
 * m_layouts and passed to AddLayoutToChooser. Choosing a layout unpacks its archive into the
 * shared extraction folder and sends the first page of its project.json to the multipage receiver,
 * at the position kept by the last ShowLayoutChooser or AddBlankLayout. The blank layout is found
 * while loading, and AddBlankLayout sends its project down the same opening path.
 */
#include "ILayoutChooser.h"

#include "BusCall.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "TemplateFiles.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/ILayoutChooserCodes.h"
#include "buscodes/IMultipageCodes.h"

namespace {

// The extension handed to TemplateFiles::Load for layout archives.
const char kExtension[] = ".wvt";
// A descriptor whose "project" equals this name marks the layout that AddBlankLayout uses.
const char kBlankProject[] = "blank.wvx";

}  // namespace

ILayoutChooser::ILayoutChooser(DispatcherManager* dispatcher) : MessageReceiver(dispatcher) {
  Register(layoutchooser::kLoadLayoutLibrary, &ILayoutChooser::LoadLayoutLibrary);
  Register(layoutchooser::kShowLayoutChooser, &ILayoutChooser::ShowLayoutChooser);
  Register(layoutchooser::kDoOpenLayoutChooser, &ILayoutChooser::DoOpenLayoutChooser);
  Register(layoutchooser::kGetLayouts, &ILayoutChooser::GetLayouts);
  Register(layoutchooser::kAddLayout, &ILayoutChooser::AddLayout);
  Register(layoutchooser::kImportLayout, &ILayoutChooser::ImportLayout);
  Register(layoutchooser::kShowImportLayoutDialog, &ILayoutChooser::ShowImportLayoutDialog);
  Register(layoutchooser::kAddBlankLayout, &ILayoutChooser::AddBlankLayout);
}

std::string ILayoutChooser::LoadLayoutLibrary(const std::string&) {
  // Each listed file is loaded in place (no copy), and LoadTemplate's result is ignored, so one
  // bad archive does not stop the rest.
  for (const std::string& path : TemplateFiles(Dispatcher()).SyncAndList("/layouts")) LoadTemplate(path, false);
  return std::string();
}

std::string ILayoutChooser::AddLayout(const std::string& params) {
  const Json::Value request = ParseJson(params);
  if (!json::HasString(request, "path") || !json::HasBool(request, "needs_copy")) {
    ReportError("Missing \"path\" or \"needs_copy\" param on AddLayout");
    return std::string();
  }
  LoadTemplate(json::GetString(request, "path"), json::GetBool(request, "needs_copy"));
  return std::string();
}

// Answers false with nothing stored when TemplateFiles::Load fails. The image and project paths
// are resolved inside the unpacked folder, and a second archive with the same file name replaces
// the earlier entry and is passed to the chooser again.
bool ILayoutChooser::LoadTemplate(const std::string& path, bool needsCopy) {
  TemplateFiles files(Dispatcher());
  TemplateFiles::Unpacked t;
  if (!files.Load(path, "layout", kExtension, needsCopy, &t)) return false;
  const std::string& fileName = t.fileName;
  const std::string& folder = t.folder;
  const Json::Value& descriptor = t.descriptor;
  LayoutDescriptor d;
  d.layout_name = json::GetString(descriptor, "layout_name");
  d.layout_description = json::GetString(descriptor, "layout_description");
  d.layout_image = files.MemberPath(folder, descriptor, "layout_image", "layout " + fileName);
  d.project = files.MemberPath(folder, descriptor, "project", "layout " + fileName);
  // The raw descriptor value is compared with the blank name, but the resolved path is what gets
  // kept.
  if (json::GetString(descriptor, "project") == kBlankProject) m_blankLayoutProject = d.project;
  m_layouts[fileName] = d;
  AddLayoutToChooser(fileName, d);
  return true;
}

void ILayoutChooser::ReadInsertPosition(const std::string& params) {
  // The old position is cleared first, so a request without a valid "position" inserts with no
  // position instead of reusing the previous one.
  m_insertPosition.clear();
  const Json::Value request = ParseJson(params);
  if (!json::HasMember(request, "position")) return;
  pagetree::Position position;
  if (pagetree::PositionFromJson(json::Member(request, "position"), position))
    m_insertPosition = position;
  else
    ReportError("Invalid insert position for a layout: " + WriteJson(json::Member(request, "position")));
}

std::string ILayoutChooser::ShowLayoutChooser(const std::string& params) {
  ReadInsertPosition(params);
  // The chooser is pointed at the "layouts" folder inside the documents folder.
  ShowLayoutChooserDialog(TemplateFiles(Dispatcher()).PathOf(filesystem::kDocumentsFolder) + "/layouts");
  return std::string();
}

std::string ILayoutChooser::DoOpenLayoutChooser(const std::string& params) {
  const Json::Value request = ParseJson(params);
  if (!json::HasString(request, "path")) {
    ReportError("Missing \"path\" param on DoOpenLayoutChooser");
    return std::string();
  }
  const std::string path = json::GetString(request, "path");
  TemplateFiles files(Dispatcher());
  const std::string extraction = files.PathOf(filesystem::kDecompressFolder);
  const std::string working = files.PathOf(filesystem::kWorkingFolder);
  std::string error;
  // The extraction folder is shared with opening projects: it is emptied
  // first, so a project.json left by another archive is never taken.
  if (extraction.empty() || working.empty() || !files.Unpack(path, working, extraction, &error)) {
    ReportError("The layout could not be applied: " + (error.empty() ? "no extraction folder" : error));
    files.Alert("The layout could not be applied.", "OK");
    return std::string();
  }
  const Json::Value project = files.ReadJsonObject(extraction + "/project.json");
  // Only the first page is used: a project with no pages, or whose first entry is not an object,
  // is reported and alerted.
  const Json::Value pages = json::GetArray(project, "pages");
  if (pages.empty() || !pages[0].isObject()) {
    ReportError("The layout could not be applied: " + path + " holds no project page");
    files.Alert("The layout could not be applied.", "OK");
    return std::string();
  }
  Json::Value page(Json::objectValue);
  page["name"] = json::GetString(pages[0], "name");
  page["html"] = json::GetString(pages[0], "html");
  // The position kept by ReadInsertPosition is added only when one was read; otherwise the page
  // request carries no "position".
  if (!m_insertPosition.empty()) page["position"] = pagetree::PositionToJson(m_insertPosition);
  BusCall(Dispatcher(), multipage::kId, multipage::kInsertPage, page);
  return std::string();
}

std::string ILayoutChooser::GetLayouts(const std::string&) {
  Json::Value layouts(Json::arrayValue);
  // Entries follow the iteration order of m_layouts and carry no file-name key.
  for (const auto& entry : m_layouts) {
    Json::Value layout(Json::objectValue);
    layout["layout_name"] = entry.second.layout_name;
    layout["layout_description"] = entry.second.layout_description;
    layout["layout_image"] = entry.second.layout_image;
    layout["project"] = entry.second.project;
    layouts.append(layout);
  }
  Json::Value answer(Json::objectValue);
  answer["layouts"] = layouts;
  return WriteJson(answer);
}

std::string ILayoutChooser::ImportLayout(const std::string& params) {
  const Json::Value request = ParseJson(params);
  const std::string path = json::GetString(request, "path");
  TemplateFiles files(Dispatcher());
  std::string fileName;
  std::string target;
  // A file already in the library is loaded where it is.
  const bool loaded = files.Import(path, "layout", &fileName, &target) && LoadTemplate(target, false);
  if (loaded) {
    // On success the alert is shown only for an external import; a failed import or load always
    // alerts. In both cases the answer's "path" holds the file name that Import filled in.
    if (json::GetBool(request, "external")) files.Alert("Layout imported succesfully", "Ok");
  } else {
    files.Alert("The layout could not be imported.", "OK");
  }
  Json::Value answer(Json::objectValue);
  answer["path"] = fileName;
  return WriteJson(answer);
}

std::string ILayoutChooser::AddBlankLayout(const std::string& params) {
  // With no blank layout loaded, the position is not read and no page is inserted.
  if (m_blankLayoutProject.empty()) {
    ReportError("No blank layout path found...");
    return std::string();
  }
  ReadInsertPosition(params);
  Json::Value request(Json::objectValue);
  request["path"] = m_blankLayoutProject;
  const std::string text = WriteJson(request);
  DoOpenLayoutChooser(text);
  // Answers the request it built, {"path": <blank project path>}, rather than the empty answer of
  // DoOpenLayoutChooser.
  return text;
}
