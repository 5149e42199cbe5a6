// The in-memory form of one project: its pages, the grid settings of its
// framework, the stylesheets the editor produced, its wireframe and the data
// the editor page keeps with it. Plain values: a copy shares nothing.
//
// The model JSON (the one JSON form every receiver and the page see) is
// written by ModelToJson and read back member by member by MergeModelJson.
// Pages form two levels: a child's own children are neither written nor read.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>
#include <vector>

struct ProjectPage {
  std::string html = "<html></html>";
  std::vector<ProjectPage> pages;
  std::string name = "index";
  std::string headerContent;
};

struct ProjectModel {
  std::string layout_name;
  std::string user_email;
  std::string slug_id;
  std::string wireframe_file;
  std::string wireframe_csspath;
  std::string wireframe_cssfullpath;
  std::vector<int32_t> position;
  std::vector<ProjectPage> pages;
  std::vector<std::string> breakpoints;
  Json::Value classAutoCompletes;
  Json::Value baseSelectors;
  Json::Value reverseBaseSelectors;
  Json::Value usedFonts{Json::objectValue};
  Json::Value inheritanceMap{Json::objectValue};
  double max_columns = 0.0;
  double gutter = 0.0;
  std::string gridCss;
  std::string elementsCss;
  std::string framework;
  bool useEM = false;
  bool mobileFirst = false;
  std::string app_id = "LoomsteadPro";
  std::string build_number = "2746";
  bool pro_version = true;
  bool useFlatModel = true;
  std::vector<std::string> frameworkComponents;

  // Whether the user changed something worth saving: names, header
  // contents, page tree, grid size, breakpoints, layout name, site, export
  // layout and components. Page html, stylesheets and editor data are judged
  // by the page itself.
  bool operator==(const ProjectModel& other) const;
  bool operator!=(const ProjectModel& other) const { return !(*this == other); }
};

// The model as its change check reads it (operator==): everything but the
// pages' html, the stylesheets and the editor data, which the page judges.
// A few hundred bytes a page where the whole model holds its html.
ProjectModel HeadsOf(const ProjectModel& model);

// The two framework presets.
ProjectModel Bootstrap2Preset();
ProjectModel QuernstonePreset();

// A model from a grid configuration text: "framework" picks the preset
// ("bootstrap2" exactly, else "quernstone"), then "useEM", "mobileFirst",
// "breakpoints", "max_columns" and "gutter" override it when present. Text
// that is not a JSON object counts as {}; members of the wrong type count as
// absent. A whole project file's text serves as well.
ProjectModel MakeProjectModel(const std::string& gridConfig);
ProjectModel MakeProjectModel(const Json::Value& gridConfig);

// The model of an opened project file's JSON: the grid configuration picks
// the preset; names, stylesheets, site and pages always come from the file;
// "position" defaults to [0]; the other members only override when present.
ProjectModel ModelFromProjectFile(const Json::Value& file);
// The same of a file that is let go: the data the editor keeps with the
// project, which may be megabytes, is moved out of it, not copied.
ProjectModel ModelFromProjectFile(Json::Value&& file);

// Whether a project file's JSON holds a page to show: an object among the
// elements of its "pages" array. A file without one is a damaged file, not
// an empty project.
bool HasUsablePage(const Json::Value& file);

// The "project.json" object saved for a model: its model JSON with the
// writing application's identity ("build_number" "2746", "app_id"
// "LoomsteadPro", "pro_version" true) whatever the model holds.
Json::Value ProjectFileJson(const ProjectModel& model);
// True when the model already holds that identity, so that its model JSON
// and its "project.json" are the same text.
bool HasProjectFileIdentity(const ProjectModel& model);

// The model JSON: an object with exactly the model's members; without
// withPages, all but "pages"; without withHtml, the pages without "html";
// without withEditorData, all but the data the editor page keeps with the
// project (classAutoCompletes, usedFonts, inheritanceMap, baseSelectors,
// reverseBaseSelectors).
Json::Value ModelToJson(const ProjectModel& model, bool withPages = true, bool withHtml = true,
                        bool withEditorData = true);

// The model of a model JSON text as ModelToJson wrote it: every member read
// back, identity included, so that it writes the same text again.
ProjectModel ModelFromModelJson(const Json::Value& json);

// Merges the members present in json into model (a member that is absent or
// of the wrong type leaves its field as it is). "app_id", "build_number" and
// "pro_version" are taken only with acceptIdentity, as when opening a file.
void MergeModelJson(ProjectModel& model, const Json::Value& json, bool acceptIdentity = false);

// The pages of a "pages" array: two levels, missing members read as "".
std::vector<ProjectPage> PagesFromJson(const Json::Value& pages);

// The grid configuration members of a model JSON ("framework", "useEM",
// "mobileFirst", "breakpoints", "max_columns", "gutter").
Json::Value GridConfigOf(const Json::Value& modelJson);
