// Receiver 10000, ProjectController (core/ProjectController.h): the project
// model: read, change, save, open, export. Each code is named after the
// handler that answers it.
#pragma once

#include <string>

namespace project {

constexpr int kId = 10000;
// The model as JSON text; with the params {"pages": false}, without its
// "pages" member: the megabytes of a large project. With {"html": false}, the
// pages without their "html"; with kPageTree, the page tree the program's
// page list and the editor after a page event read: that without the
// editor's data (see kSettings) either.
constexpr int kGetProjectData = 10100;
// With kSettings, without its pages and without the data the editor page
// keeps with the project ({"editorData": false}: "classAutoCompletes",
// "usedFonts", "inheritanceMap", "baseSelectors", "reverseBaseSelectors"),
// which may be megabytes: the settings, framework and wireframe, as the
// open and the settings dialog read them.
inline const std::string kSettings = "{\"pages\":false,\"editorData\":false}";
inline const std::string kPageTree = "{\"html\":false,\"editorData\":false}";
constexpr int kSetProjectData = 10101;
constexpr int kSaveProjectData = 10102;
// {"changes": bool}, with "olderFormOnly": true when the project is as its
// file holds it and only the file's older form differs (Save brings it up
// to date; Revert has nothing to take back).
constexpr int kGetProjectChanges = 10103;
constexpr int kGetProjectSavedState = 10104;
constexpr int kRevertProjectData = 10105;
constexpr int kNewProjectData = 10106;
constexpr int kOpenProjectData = 10107;
constexpr int kExportProjectToFolder = 10108;
constexpr int kExportProjectModular = 10109;
constexpr int kExportProjectFlat = 10110;
constexpr int kGetProjectName = 10111;
constexpr int kOpenTemplateProjectData = 10112;
// {"data": base64 of a picture file, "name": the name of the file it was
// chosen from (optional)} -> {"src": its address} or {"error": text}
constexpr int kAddProjectImage = 10113;
// The editor's page files in its layout folder, written from the model as it
// is: {"shown": true} makes every page's file due and writes the shown
// page's (the one the editor paints first); {"names": [page names]} writes
// those that are due; {} writes every due one, after which none is due.
// -> {"success": bool}; false without a working folder or when a file
// could not be written.
constexpr int kWriteLayoutPages = 10114;

}  // namespace project
