/*
 * Converts a ProjectModel to and from its JSON forms. MakeProjectModel builds a starting model
 * from a framework preset plus grid overrides; ModelFromProjectFile and MergeModelJson then fill
 * it from a file or a model JSON, and ModelToJson writes it back. The five editor-data members are
 * carried as raw Json::Value and handled by name through kJsonValueMembers and JsonValueField.
 * Pages are read and written only two levels deep. operator== and HeadsOf look at the same subset
 * of fields, so a heads-only copy can stand in for the whole model in change checks.
 */
#include "ProjectModel.h"

#include "text/JsonAccess.h"
#include "text/JsonText.h"

#include <utility>

namespace {

// The members kept as opaque JSON. Each name here needs a matching case in JsonValueField.
const char* const kJsonValueMembers[] = {"classAutoCompletes", "usedFonts", "inheritanceMap", "baseSelectors",
                                         "reverseBaseSelectors"};

// Any key that is not one of the first four falls through to reverseBaseSelectors. A name added to
// kJsonValueMembers without its own case here would silently overwrite that field.
Json::Value& JsonValueField(ProjectModel& m, const std::string& key) {
  if (key == "classAutoCompletes") return m.classAutoCompletes;
  if (key == "usedFonts") return m.usedFonts;
  if (key == "inheritanceMap") return m.inheritanceMap;
  if (key == "baseSelectors") return m.baseSelectors;
  return m.reverseBaseSelectors;
}

// Texts of an array; numbers are taken as their decimal text (a breakpoint
// sent as 480), any other element is skipped.
std::vector<std::string> TextsFromJson(const Json::Value& array) {
  std::vector<std::string> out;
  if (!array.isArray()) return out;
  for (const Json::Value& v : array) {
    if (v.isString()) {
      out.push_back(v.asString());
    } else {
      int64_t n = 0;
      // Booleans are rejected first, then the value must convert and also be integral. So 480
      // gives "480", while 480.5, true, null, objects and arrays are skipped and the result can be
      // shorter than the array.
      if (!v.isBool() && json::ToInt64(v, n) && v.isIntegral()) out.push_back(std::to_string(n));
    }
  }
  return out;
}

std::vector<int32_t> IntsFromJson(const Json::Value& array) {
  std::vector<int32_t> out;
  if (!array.isArray()) return out;
  for (const Json::Value& v : array) {
    int n = 0;
    // Unlike TextsFromJson there is no isIntegral test, so whatever json::ToInt accepts is kept.
    // Booleans and values that fail to convert are dropped.
    if (!v.isBool() && json::ToInt(v, n)) out.push_back(n);
  }
  return out;
}

Json::Value TextsToJson(const std::vector<std::string>& texts) {
  Json::Value out(Json::arrayValue);
  for (const std::string& t : texts) out.append(t);
  return out;
}

ProjectPage PageFromJson(const Json::Value& v, bool withChildren) {
  // The default html is always overwritten by GetString, even when the member is absent. Children
  // are read with withChildren false, so a third level is never read.
  ProjectPage page;
  page.html = json::GetString(v, "html");
  page.name = json::GetString(v, "name");
  page.headerContent = json::GetString(v, "headerContent");
  if (withChildren) {
    for (const Json::Value& child : json::GetArray(v, "pages")) page.pages.push_back(PageFromJson(child, false));
  }
  return page;
}

Json::Value PageToJson(const ProjectPage& page, bool withChildren, bool withHtml) {
  Json::Value out(Json::objectValue);
  if (withHtml) out["html"] = page.html;
  out["name"] = page.name;
  out["headerContent"] = page.headerContent;
  if (withChildren) {
    Json::Value children(Json::arrayValue);
    // Children are written without their own "pages" member, and withHtml applies to both levels.
    for (const ProjectPage& child : page.pages) children.append(PageToJson(child, false, withHtml));
    out["pages"] = std::move(children);
  }
  return out;
}

bool SamePageHeads(const ProjectPage& a, const ProjectPage& b) {
  return a.name == b.name && a.headerContent == b.headerContent;
}

void ReadText(const Json::Value& json, const char* key, std::string& field) {
  if (json::HasString(json, key)) field = json::GetString(json, key);
}

void ReadBool(const Json::Value& json, const char* key, bool& field) {
  if (json::HasBool(json, key)) field = json::GetBool(json, key);
}

void ReadNumber(const Json::Value& json, const char* key, double& field) {
  const Json::Value& v = json::Member(json, key);
  if (v.isNumeric() && !v.isBool()) field = v.asDouble();
}

}  // namespace

// Fields compared: layout_name, slug_id, the exact doubles max_columns and gutter, breakpoints,
// page names and headers at two levels, useFlatModel and frameworkComponents. Framework, useEM,
// mobileFirst, wireframe, position, identity, stylesheets, editor data and html are ignored.
bool ProjectModel::operator==(const ProjectModel& o) const {
  if (layout_name != o.layout_name || slug_id != o.slug_id || max_columns != o.max_columns || gutter != o.gutter)
    return false;
  if (breakpoints != o.breakpoints) return false;
  if (pages.size() != o.pages.size()) return false;
  // Pages are compared by index, so reordering pages or children counts as a change.
  for (size_t i = 0; i < pages.size(); ++i) {
    const ProjectPage& a = pages[i];
    const ProjectPage& b = o.pages[i];
    if (!SamePageHeads(a, b) || a.pages.size() != b.pages.size()) return false;
    for (size_t j = 0; j < a.pages.size(); ++j) {
      if (!SamePageHeads(a.pages[j], b.pages[j])) return false;
    }
  }
  if (useFlatModel != o.useFlatModel) return false;
  return frameworkComponents == o.frameworkComponents;
}

// Copies every field operator== reads, plus framework. As a result, HeadsOf(m) == m holds for any
// m.
ProjectModel HeadsOf(const ProjectModel& m) {
  ProjectModel heads;
  heads.layout_name = m.layout_name;
  heads.slug_id = m.slug_id;
  heads.framework = m.framework;
  heads.max_columns = m.max_columns;
  heads.gutter = m.gutter;
  heads.breakpoints = m.breakpoints;
  heads.useFlatModel = m.useFlatModel;
  heads.frameworkComponents = m.frameworkComponents;
  // A page's head: its name and header, without its html.
  const auto headOf = [](const ProjectPage& page) {
    ProjectPage head;
    // Without this clear, each head would carry the default "<html></html>" text instead of an
    // empty one.
    head.html.clear();
    head.name = page.name;
    head.headerContent = page.headerContent;
    return head;
  };
  heads.pages.reserve(m.pages.size());
  for (const ProjectPage& page : m.pages) {
    ProjectPage& head = heads.pages.emplace_back(headOf(page));
    for (const ProjectPage& child : page.pages) head.pages.push_back(headOf(child));
  }
  return heads;
}

// Only this preset sets breakpoints; QuernstonePreset leaves them empty unless the configuration
// supplies them.
ProjectModel Bootstrap2Preset() {
  ProjectModel m;
  m.framework = "bootstrap2";
  m.frameworkComponents = {"grid",     "scaffolding",   "components",   "responsive",
                           "base-css", "miscellaneous", "js-components"};
  m.breakpoints = {"480", "767", "979", "1200"};
  m.max_columns = 12.0;
  m.gutter = 32.0;
  m.useEM = false;
  m.mobileFirst = false;
  m.wireframe_file = "default.wvw";
  return m;
}

ProjectModel QuernstonePreset() {
  ProjectModel m;
  m.framework = "quernstone";
  m.frameworkComponents = {"essentials", "forms",  "typography", "tooltips-popover",
                           "tags",       "panels", "modal",      "icons-only"};
  m.max_columns = 12.0;
  m.gutter = 16.0;
  m.useEM = false;
  m.mobileFirst = false;
  m.wireframe_file = "default.wvw";
  return m;
}

ProjectModel MakeProjectModel(const std::string& gridConfig) { return MakeProjectModel(ParseJson(gridConfig)); }

ProjectModel MakeProjectModel(const Json::Value& config) {
  // Only the exact text "bootstrap2" picks this preset. Any other value, or an absent member,
  // yields the quernstone preset.
  ProjectModel m = json::GetString(config, "framework") == "bootstrap2" ? Bootstrap2Preset() : QuernstonePreset();
  ReadBool(config, "useEM", m.useEM);
  ReadBool(config, "mobileFirst", m.mobileFirst);
  // An array replaces the preset's breakpoints entirely. An empty array therefore leaves none,
  // while a non-array keeps the preset's.
  if (json::HasArray(config, "breakpoints")) m.breakpoints = TextsFromJson(json::Member(config, "breakpoints"));
  ReadNumber(config, "max_columns", m.max_columns);
  ReadNumber(config, "gutter", m.gutter);
  return m;
}

std::vector<ProjectPage> PagesFromJson(const Json::Value& pages) {
  std::vector<ProjectPage> out;
  if (!pages.isArray()) return out;
  for (const Json::Value& v : pages) out.push_back(PageFromJson(v, true));
  return out;
}

Json::Value ModelToJson(const ProjectModel& m, bool withPages, bool withHtml, bool withEditorData) {
  Json::Value out(Json::objectValue);
  // Every field is written unconditionally; only the editor data and pages depend on the flags.
  out["layout_name"] = m.layout_name;
  out["user_email"] = m.user_email;
  out["slug_id"] = m.slug_id;
  out["wireframe_file"] = m.wireframe_file;
  out["wireframe_csspath"] = m.wireframe_csspath;
  out["wireframe_cssfullpath"] = m.wireframe_cssfullpath;
  out["gridCss"] = m.gridCss;
  out["elementsCss"] = m.elementsCss;
  out["framework"] = m.framework;
  out["app_id"] = m.app_id;
  out["build_number"] = m.build_number;
  out["useEM"] = m.useEM;
  out["mobileFirst"] = m.mobileFirst;
  out["pro_version"] = m.pro_version;
  out["useFlatModel"] = m.useFlatModel;
  out["max_columns"] = Json::Value(m.max_columns);
  out["gutter"] = Json::Value(m.gutter);
  Json::Value position(Json::arrayValue);
  for (int32_t i : m.position) position.append(Json::Value(i));
  out["position"] = position;
  out["breakpoints"] = TextsToJson(m.breakpoints);
  out["frameworkComponents"] = TextsToJson(m.frameworkComponents);
  if (withEditorData) {
    out["classAutoCompletes"] = m.classAutoCompletes;
    out["usedFonts"] = m.usedFonts;
    out["inheritanceMap"] = m.inheritanceMap;
    out["baseSelectors"] = m.baseSelectors;
    out["reverseBaseSelectors"] = m.reverseBaseSelectors;
  }
  if (!withPages) return out;
  Json::Value pages(Json::arrayValue);
  for (const ProjectPage& p : m.pages) pages.append(PageToJson(p, true, withHtml));
  out["pages"] = std::move(pages);  // a megabyte of html: moved, not copied
  return out;
}

// Scalar and text fields change only when present with the right type. "pages", "position",
// "breakpoints" and "frameworkComponents" are replaced wholesale when they are arrays, never
// merged element by element.
void MergeModelJson(ProjectModel& m, const Json::Value& json, bool acceptIdentity) {
  ReadText(json, "layout_name", m.layout_name);
  ReadText(json, "gridCss", m.gridCss);
  ReadText(json, "elementsCss", m.elementsCss);
  ReadText(json, "framework", m.framework);
  ReadText(json, "user_email", m.user_email);
  ReadText(json, "slug_id", m.slug_id);
  ReadText(json, "wireframe_file", m.wireframe_file);
  ReadText(json, "wireframe_csspath", m.wireframe_csspath);
  ReadText(json, "wireframe_cssfullpath", m.wireframe_cssfullpath);
  ReadBool(json, "useEM", m.useEM);
  ReadBool(json, "mobileFirst", m.mobileFirst);
  ReadBool(json, "useFlatModel", m.useFlatModel);
  if (json::HasArray(json, "pages")) m.pages = PagesFromJson(json::Member(json, "pages"));
  if (json::HasArray(json, "position")) m.position = IntsFromJson(json::Member(json, "position"));
  if (json::HasArray(json, "breakpoints")) m.breakpoints = TextsFromJson(json::Member(json, "breakpoints"));
  if (json::HasArray(json, "frameworkComponents"))
    m.frameworkComponents = TextsFromJson(json::Member(json, "frameworkComponents"));
  ReadNumber(json, "max_columns", m.max_columns);
  ReadNumber(json, "gutter", m.gutter);
  for (const char* key : kJsonValueMembers) {
    // Editor-data members are taken whatever their JSON type, so a present null or number replaces
    // the stored object.
    if (json::HasMember(json, key)) JsonValueField(m, key) = json::Member(json, key);
  }
  // Without acceptIdentity, the model keeps its own app_id, build_number and pro_version
  // regardless of what the JSON says.
  if (acceptIdentity) {
    ReadText(json, "app_id", m.app_id);
    ReadText(json, "build_number", m.build_number);
    ReadBool(json, "pro_version", m.pro_version);
  }
}

ProjectModel ModelFromModelJson(const Json::Value& json) {
  ProjectModel m;
  MergeModelJson(m, json, true);
  return m;
}

Json::Value GridConfigOf(const Json::Value& modelJson) {
  Json::Value out(Json::objectValue);
  // Each of the six keys is always set in the result, holding whatever json::Member returns when
  // modelJson lacks that member.
  for (const char* key : {"framework", "useEM", "mobileFirst", "breakpoints", "max_columns", "gutter"})
    out[key] = json::Member(modelJson, key);
  return out;
}

ProjectModel ModelFromProjectFile(const Json::Value& file) {
  // The whole file serves as the grid configuration, so preset choice and grid overrides happen
  // first. The reads below then fill the remaining fields.
  ProjectModel m = MakeProjectModel(file);
  // Always from the file: absent members give the empty text.
  m.layout_name = json::GetString(file, "layout_name");
  m.user_email = json::GetString(file, "user_email");
  m.gridCss = json::GetString(file, "gridCss");
  m.elementsCss = json::GetString(file, "elementsCss");
  m.slug_id = json::GetString(file, "slug_id");
  // Always replaced: a missing or non-array "pages" gives an empty page list. HasUsablePage tells
  // such a file apart.
  m.pages = PagesFromJson(json::Member(file, "pages"));
  m.position =
      json::HasArray(file, "position") ? IntsFromJson(json::Member(file, "position")) : std::vector<int32_t>{0};
  // Only when present: otherwise the preset's or the default value stays.
  ReadText(file, "wireframe_file", m.wireframe_file);
  ReadText(file, "wireframe_csspath", m.wireframe_csspath);
  ReadText(file, "wireframe_cssfullpath", m.wireframe_cssfullpath);
  ReadText(file, "app_id", m.app_id);
  ReadText(file, "build_number", m.build_number);
  ReadBool(file, "pro_version", m.pro_version);
  ReadBool(file, "useFlatModel", m.useFlatModel);
  for (const char* key : kJsonValueMembers) {
    if (json::HasMember(file, key)) JsonValueField(m, key) = json::Member(file, key);
  }
  if (json::HasArray(file, "frameworkComponents"))
    m.frameworkComponents = TextsFromJson(json::Member(file, "frameworkComponents"));
  return m;
}

ProjectModel ModelFromProjectFile(Json::Value&& file) {
  std::vector<std::pair<const char*, Json::Value>> data;
  // Removing the editor-data members first means the const overload finds them absent and copies
  // nothing. The removed values are then swapped into the model, and file is left without those
  // members.
  if (file.isObject()) {
    for (const char* key : kJsonValueMembers) {
      Json::Value removed;
      if (file.removeMember(key, &removed)) data.emplace_back(key, std::move(removed));
    }
  }
  ProjectModel m = ModelFromProjectFile(static_cast<const Json::Value&>(file));
  for (auto& member : data) JsonValueField(m, member.first).swap(member.second);
  return m;
}

bool HasUsablePage(const Json::Value& file) {
  // Read in place: a copy of the array would copy every page's html.
  const Json::Value& pages = json::Member(file, "pages");
  if (!pages.isArray()) return false;
  // A single object element is enough; strings or numbers in the array don't count as pages.
  for (const Json::Value& page : pages)
    if (page.isObject()) return true;
  return false;
}

namespace {
// These equal the ProjectModel defaults for build_number and app_id, so a default-constructed
// model already has the file identity.
const char kFileBuildNumber[] = "2746";
const char kFileAppId[] = "LoomsteadPro";
}  // namespace

Json::Value ProjectFileJson(const ProjectModel& model) {
  // Uses ModelToJson's defaults (pages, html and editor data all included) before the identity
  // members are overwritten.
  Json::Value out = ModelToJson(model);
  out["build_number"] = kFileBuildNumber;
  out["app_id"] = kFileAppId;
  out["pro_version"] = true;
  return out;
}

bool HasProjectFileIdentity(const ProjectModel& model) {
  // A model read with acceptIdentity from a file written by ProjectFileJson passes this check. Any
  // different identity read from another file fails it.
  return model.build_number == kFileBuildNumber && model.app_id == kFileAppId && model.pro_version;
}
