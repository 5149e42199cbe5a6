/*
 * Keeps the wireframes known to the chooser, keyed by file name, and applies one to the open
 * project. LoadWireframe unpacks a wireframe through TemplateFiles, records its descriptor paths
 * in m_wireframes and adds it to the chooser; library loading, AddWireframe and ImportWireframe
 * all end there. OpenFile and RestoreWireframe look the key up in m_wireframes. CopyTheme then
 * rebuilds the working folder's theme folder from the descriptor's files before the model takes
 * the theme-relative paths. EmptyTheme removes that folder when a project has no usable wireframe.
 */
#include "IWireframeChooser.h"

#include "BusCall.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "TemplateFiles.h"
#include "buscodes/EditorPageCodes.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/IWireframeChooserCodes.h"
#include "buscodes/ProjectControllerCodes.h"

namespace {

const char kExtension[] = ".wvw";

// A reply without a boolean "success" counts as a failure.
bool Succeeded(const std::string& reply) { return json::GetBool(ParseJson(reply), "success"); }

Json::Value PathParams(const std::string& path) {
  Json::Value params(Json::objectValue);
  params["path"] = path;
  return params;
}

// The last component of a path with "/" separators; "" for a path ending in
// "/" (a descriptor member that was missing or refused).
std::string LastComponent(const std::string& path) {
  const std::string::size_type slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // A last component of "." also yields "", so "a/." is treated like a missing member and
  // CopyTheme refuses it.
  return name == "." ? std::string() : name;
}

}  // namespace

IWireframeChooser::IWireframeChooser(DispatcherManager* dispatcher) : MessageReceiver(dispatcher) {
  Register(wireframechooser::kLoadWireframeLibrary, &IWireframeChooser::LoadWireframeLibrary);
  Register(wireframechooser::kShowWireframeChooser, &IWireframeChooser::ShowWireframeChooser);
  Register(wireframechooser::kOpenFile, &IWireframeChooser::OpenFile);
  Register(wireframechooser::kGetWireframes, &IWireframeChooser::GetWireframes);
  Register(wireframechooser::kAddWireframe, &IWireframeChooser::AddWireframe);
  Register(wireframechooser::kSelectWireframe, &IWireframeChooser::SelectWireframe);
  Register(wireframechooser::kImportWireframe, &IWireframeChooser::ImportWireframe);
  Register(wireframechooser::kShowImportWireframeDialog, &IWireframeChooser::ShowImportWireframeDialog);
  Register(wireframechooser::kRestoreWireframe, &IWireframeChooser::RestoreWireframe);
}

std::string IWireframeChooser::LoadWireframeLibrary(const std::string&) {
  // Every file the library sync lists is loaded without a copy; files that fail to load are
  // skipped.
  for (const std::string& path : TemplateFiles(Dispatcher()).SyncAndList("/wireframes")) LoadWireframe(path, false);
  return std::string();
}

std::string IWireframeChooser::AddWireframe(const std::string& params) {
  const Json::Value request = ParseJson(params);
  // Both members are required; "needs_copy" must be a real boolean, not merely something truthy.
  if (!json::HasString(request, "path") || !json::HasBool(request, "needs_copy")) {
    ReportError("Missing \"path\" or \"needs_copy\" param on AddWireframe");
    return std::string();
  }
  LoadWireframe(json::GetString(request, "path"), json::GetBool(request, "needs_copy"));
  return std::string();
}

// Returns false, recording nothing, when TemplateFiles cannot unpack the file; otherwise returns
// true even if some descriptor member paths came back empty.
bool IWireframeChooser::LoadWireframe(const std::string& path, bool needsCopy) {
  TemplateFiles files(Dispatcher());
  TemplateFiles::Unpacked t;
  if (!files.Load(path, "wireframe", kExtension, needsCopy, &t)) return false;
  const std::string& fileName = t.fileName;
  const std::string& folder = t.folder;
  const Json::Value& descriptor = t.descriptor;
  const std::string what = "wireframe " + fileName;
  WireframeDescriptor d;
  d.wireframe_name = json::GetString(descriptor, "wireframe_name");
  d.wireframe_description = json::GetString(descriptor, "wireframe_description");
  d.wireframe_image = files.MemberPath(folder, descriptor, "wireframe_image", what);
  d.wireframe_css = files.MemberPath(folder, descriptor, "wireframe_css", what);
  d.wireframe_full_css = files.MemberPath(folder, descriptor, "wireframe_full_css", what);
  d.wireframe_resources = files.MemberPath(folder, descriptor, "wireframe_resources", what);
  // Keyed by the unpacked file name, so loading a wireframe with the same name replaces the
  // earlier entry.
  m_wireframes[fileName] = d;
  // Called on every successful load, including one that replaced an existing entry.
  AddWireframeToChooser(d, fileName);
  return true;
}

std::string IWireframeChooser::OpenFile(const std::string& params) {
  const Json::Value request = ParseJson(params);
  if (!json::HasString(request, "path")) {
    ReportError("Missing \"path\" param on OpenFile");
    return std::string();
  }
  const std::string key = json::GetString(request, "path");
  const auto found = m_wireframes.find(key);
  if (found == m_wireframes.end()) {
    ReportError("Couldn't find the path: " + key + " in the wireframes loaded.");
    // The whole model is fetched, not just the settings, because it goes back to the page with
    // "path" emptied.
    Json::Value model = ParseJson(BusCall(Dispatcher(), project::kId, project::kGetProjectData));
    if (!model.isObject()) model = Json::Value(Json::objectValue);
    model["path"] = "";
    SendToPage(Dispatcher(), pagemethod::kApplyWireframe, WriteJson(model));
    return std::string();
  }
  // Apply's false covers both a refused theme and a partly copied one; in the partial case the
  // model was still updated.
  if (!Apply(key, found->second)) TemplateFiles(Dispatcher()).Alert("The wireframe could not be applied.", "OK");
  return std::string();
}

bool IWireframeChooser::Apply(const std::string& key, const WireframeDescriptor& d) {
  std::string cssPath, fullCssPath;
  bool complete = false;
  // When CopyTheme refuses, the model and the page are left untouched.
  if (!CopyTheme(key, d, &cssPath, &fullCssPath, &complete)) return false;
  Json::Value model = ParseJson(BusCall(Dispatcher(), project::kId, project::kGetProjectData));
  if (!model.isObject()) model = Json::Value(Json::objectValue);
  model["wireframe_csspath"] = cssPath;
  model["wireframe_cssfullpath"] = fullCssPath;
  model["wireframe_file"] = key;
  // The page gets the whole model plus the three wireframe members, e.g. "wireframe_file":
  // "blog.wvw" and the two theme-relative style sheet paths.
  const std::string reply = SendToPage(Dispatcher(), pagemethod::kApplyWireframe, WriteJson(model));
  // The page answers with the model it took; without an answer (the page is
  // not loaded) the wireframe is still recorded.
  const Json::Value answer = ParseJson(reply);
  // A page answer that is an object is stored as the model text; any other reply stores the model
  // built here.
  if (answer.isObject())
    BusCallBrief(Dispatcher(), project::kId, project::kSetProjectData, reply);
  else
    BusCallBrief(Dispatcher(), project::kId, project::kSetProjectData, model);
  // true only when every file of the wireframe reached the theme folder.
  return complete;
}

// All checks that need no writing run first, so a wireframe lacking its style sheets never removes
// the current theme. The out paths are set only when it returns true. *complete is cleared at the
// start, so a caller reading it after a false return sees false.
bool IWireframeChooser::CopyTheme(const std::string& key, const WireframeDescriptor& d, std::string* cssPath,
                                  std::string* fullCssPath, bool* complete) {
  *complete = false;
  TemplateFiles files(Dispatcher());
  // The three names are the last components of the descriptor paths; they become the file names
  // inside the theme folder.
  const std::string working = files.PathOf(filesystem::kWorkingFolder);
  const std::string css = LastComponent(d.wireframe_css);
  const std::string fullCss = LastComponent(d.wireframe_full_css);
  const std::string resources = LastComponent(d.wireframe_resources);
  // Everything is checked before the current theme goes.
  if (working.empty() || css.empty() || fullCss.empty() || !files.FileExists(d.wireframe_css) ||
      !files.FileExists(d.wireframe_full_css)) {
    ReportError("The wireframe " + key + " lacks its style sheets and was not applied");
    return false;
  }
  const std::string theme = working + kThemeFolder;
  // The removal's reply is not checked; only the creation that follows must succeed.
  BusCall(Dispatcher(), filesystem::kId, filesystem::kRemoveDir, PathParams(theme));
  if (!Succeeded(BusCall(Dispatcher(), filesystem::kId, filesystem::kCreateDirectory, PathParams(theme)))) {
    ReportError("Could not create " + theme);
    return false;
  }
  bool copied = true;
  // Resources are optional: a missing or refused resources member skips the copy without counting
  // it as a failure.
  if (!resources.empty() && files.FileExists(d.wireframe_resources)) {
    Json::Value copy(Json::objectValue);
    copy["source"] = d.wireframe_resources;
    copy["target"] = theme + "/" + resources;
    copied = Succeeded(BusCall(Dispatcher(), filesystem::kId, filesystem::kCopyDir, copy));
  }
  // CopyInto is called before "&& copied", so each style sheet copy is tried even after an earlier
  // copy failed; for example, a failed resources copy still lets both sheets land.
  copied = files.CopyInto(d.wireframe_css, theme, css) && copied;
  copied = files.CopyInto(d.wireframe_full_css, theme, fullCss) && copied;
  if (!copied) ReportError("Some files of the wireframe " + key + " could not be copied into " + theme);
  *cssPath = std::string(kThemePrefix) + css;
  *fullCssPath = std::string(kThemePrefix) + fullCss;
  *complete = copied;
  // true means the theme folder was rebuilt, even with some copies missing; *complete tells the
  // two cases apart.
  return true;
}

// Does nothing when the working folder path is unknown; otherwise removes the theme folder without
// checking the reply.
void IWireframeChooser::EmptyTheme() {
  const std::string working = TemplateFiles(Dispatcher()).PathOf(filesystem::kWorkingFolder);
  if (working.empty()) return;
  BusCall(Dispatcher(), filesystem::kId, filesystem::kRemoveDir, PathParams(working + kThemeFolder));
}

std::string IWireframeChooser::RestoreWireframe(const std::string& params) {
  const Json::Value model = ParseJson(params);
  const std::string key = json::GetString(model, "wireframe_file");
  // A project that never applied a wireframe names no style sheets: the
  // theme of whatever was open before must not show in it.
  if (json::GetString(model, "wireframe_csspath").empty() && json::GetString(model, "wireframe_cssfullpath").empty()) {
    // Both style sheet paths must be empty for this; a project with even one is treated as having
    // a wireframe.
    EmptyTheme();
    return std::string();
  }
  std::string cssPath, fullCssPath;
  bool complete = false;
  const auto found = m_wireframes.find(key);
  // Short-circuits in order: an unknown key never reaches CopyTheme, and a partial copy falls into
  // the else branch like a missing wireframe.
  if (found != m_wireframes.end() && CopyTheme(key, found->second, &cssPath, &fullCssPath, &complete) && complete) {
    Json::Value paths(Json::objectValue);
    paths["wireframe_csspath"] = cssPath;
    paths["wireframe_cssfullpath"] = fullCssPath;
    // Only the two style sheet paths are written back; "wireframe_file" stays as the model had it.
    BusCallBrief(Dispatcher(), project::kId, project::kSetProjectData, paths);
  } else {
    // Shown and exported without it (the theme folder stays empty). The
    // model keeps the style sheet paths of the file, so that a save writes
    // them back and a later open with the wireframe imported again shows it.
    EmptyTheme();
    // The user is alerted as well as the log, since the project will look different from when it
    // was saved.
    ReportError("The wireframe " + key +
                " of the project is not in the wireframe library; the project opens without it");
    TemplateFiles(Dispatcher())
        .Alert("The wireframe \"" + key +
                   "\" of this project is not in the wireframe library, so the project is "
                   "shown and exported without it. Import the wireframe and apply it again "
                   "to use it.",
               "OK");
  }
  return std::string();
}

std::string IWireframeChooser::ShowWireframeChooser(const std::string&) {
  TemplateFiles files(Dispatcher());
  // The dialog is given the documents folder's "wireframes" subfolder.
  ShowWireframeChooserDialog(files.PathOf(filesystem::kDocumentsFolder) + "/wireframes");
  const Json::Value model =
      ParseJson(BusCall(Dispatcher(), project::kId, project::kGetProjectData, project::kSettings));
  // The chooser highlights the project's current wireframe by its "wireframe_file" key.
  SelectWireframeInChooser(json::GetString(model, "wireframe_file"));
  return std::string();
}

std::string IWireframeChooser::SelectWireframe(const std::string& params) {
  // A params text without "wireframe_file" selects by the empty key.
  SelectWireframeInChooser(json::GetString(ParseJson(params), "wireframe_file"));
  return std::string();
}

std::string IWireframeChooser::GetWireframes(const std::string&) {
  Json::Value list(Json::arrayValue);
  // Each entry is listed with its key as "wireframe_file" and all six descriptor members, in the
  // container's iteration order.
  for (const auto& entry : m_wireframes) {
    Json::Value w(Json::objectValue);
    w["wireframe_file"] = entry.first;
    w["wireframe_name"] = entry.second.wireframe_name;
    w["wireframe_description"] = entry.second.wireframe_description;
    w["wireframe_image"] = entry.second.wireframe_image;
    w["wireframe_css"] = entry.second.wireframe_css;
    w["wireframe_full_css"] = entry.second.wireframe_full_css;
    w["wireframe_resources"] = entry.second.wireframe_resources;
    list.append(w);
  }
  Json::Value answer(Json::objectValue);
  answer["wireframes"] = list;
  return WriteJson(answer);
}

std::string IWireframeChooser::ImportWireframe(const std::string& params) {
  const Json::Value request = ParseJson(params);
  const std::string path = json::GetString(request, "path");
  TemplateFiles files(Dispatcher());
  std::string fileName;
  std::string target;
  // Counts as loaded only if Import succeeds and the copy it made in the library then loads;
  // LoadWireframe is called on the import's target, not on the source path.
  const bool loaded = files.Import(path, "wireframe", &fileName, &target) && LoadWireframe(target, false);
  if (loaded) {
    // A successful import is announced only when the request says "external"; failures are
    // announced always.
    if (json::GetBool(request, "external")) files.Alert("Wireframe imported succesfully", "Ok");
  } else {
    files.Alert("The wireframe could not be imported.", "OK");
  }
  Json::Value answer(Json::objectValue);
  // The answer always carries "path", holding whatever file name Import set, even when the load
  // failed.
  answer["path"] = fileName;
  return WriteJson(answer);
}
