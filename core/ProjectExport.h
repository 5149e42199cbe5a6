// The export of the project as a static site: one HTML file per page, the
// grid and element style sheets, the framework's style sheet, scripts, fonts
// and images, and the wireframe's style sheet, in one of two folder layouts
// (modular or flat). The page texts and style sheets come from the editor
// page (page methods 14225, 14234 and 14236), the framework, script, style
// and font files from the editor's layout folder in the working folder, the
// project's pictures from its "images" folder there, or, for those its open
// left out, from the archive that keeps them as they came, each written
// once, straight to where the export puts it, and only when its bytes are a
// picture (one that is not is named, and fails the export; one the project
// does not hold is named in the result); all file work goes through the
// file-system receiver, which judges the pictures.
//
// These are handlers of the project receiver (10108-10110). Every step's
// reply is checked, and a failed step fails the whole export: the result of
// 10108 is {"success": false}, never a partial site reported as done. Names
// and folders from the page's answers and from the project never lead out of
// their folders: reads stay in the editor's layout folder, writes and the
// one recursive delete in the export folder.
//
// Threads: GUI thread (it calls the editor page).
#pragma once

#include "ProjectImages.h"

#include <json/value.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class DispatcherManager;

class ProjectExport {
 public:
  // Where the pictures the project keeps as they came lie (the project's
  // open left them out of the working folder): for each address asked that
  // it keeps, the archive holding it, or an empty text when none does.
  using KeptLookup = std::function<std::map<std::string, std::string>(const std::vector<std::string>& addresses)>;
  // Brings the pictures of addresses that the project held in the working
  // folder and that are gone from it back there from the project's file,
  // as a save does; answers those of them still gone. Addresses of pictures
  // the project never held are not in the answer.
  using Restore = std::function<std::vector<std::string>(const std::vector<std::string>& addresses)>;

  explicit ProjectExport(DispatcherManager* dispatcher, KeptLookup kept = KeptLookup(), Restore restore = Restore());

  // 10108 {"path", "isPreview"?}: exports into the working folder's
  // "export_temp" (emptied first) in the layout the model's useFlatModel
  // picks, its pictures straight into "path", then copies the rest into
  // "path". {"success": bool}, and when it
  // failed for pictures it could not write, "picturesNotWritten": their
  // addresses, and "picturesWhy": {address: the reason for the user}; when
  // its pages show pictures the project does not hold (its file lacks
  // them: the canvas shows them missing), "picturesMissing": their
  // addresses, which the site lacks too; when it succeeded and its pages
  // name files outside it (a picture given as "/home/me/logo.svg", kept as
  // the user gave it), "addressesOutside": those addresses
  // (exporttext::OutsideAddresses).
  std::string ExportToFolder(const std::string& params);
  // 10109 / 10110 {"path", "isPreview"?}: write the layout into "path".
  // Empty result (failures are logged).
  std::string ExportModular(const std::string& params);
  std::string ExportFlat(const std::string& params);

 private:
  struct Request;
  bool ReadRequest(const std::string& params, const char* handler, Request& request);
  void LeaveOutMissingTheme(Request& request);
  bool Modular(const Request& request);
  bool Flat(const Request& request);

  // Page answers. False (and logged) when the page gave no usable answer.
  bool AskPage(int method, const std::string& params, Json::Value& answer);

  // Each step: false, and logged, when it failed or was refused.
  bool WriteFile(const Request& request, const std::string& relative, const std::string& content);
  bool ReadLayoutFile(const Request& request, const std::string& relative, std::string& content);
  bool CopyLayoutFolder(const Request& request, const std::string& relative, const std::string& exportRelative);
  bool CopyLayoutFile(const Request& request, const std::string& relative, const std::string& exportRelative);
  // Writes the pages, then the pictures they name.
  bool WritePages(const Request& request, const Json::Value& pages, bool modular);
  bool CopyImages(const Request& request, const std::set<std::string>& names);
  // Copies one picture of the working folder to the pictures' folder; one
  // whose bytes are no picture goes to notWritten with the reason. False
  // (logged) when the copy failed otherwise.
  bool CopyPicture(const Request& request, const std::string& address,
                   std::vector<ProjectImages::LeftOut>& notWritten);
  // Where the pictures missing from the working folder lie: those the
  // project keeps as they came in their archives (byArchive), those it held
  // there brought back from its file (restored); each gone from everywhere
  // goes to notWritten with the reason, each the project never held to
  // m_missing.
  void FindMissing(const Request& request, const std::vector<std::string>& addresses,
                   std::vector<std::string>& restored, std::map<std::string, std::vector<std::string>>& byArchive,
                   std::vector<ProjectImages::LeftOut>& notWritten);
  // Writes the pictures kept as they came from their archives; each it
  // could not write goes to notWritten with the reason.
  void CarryKept(const Request& request, const std::map<std::string, std::vector<std::string>>& byArchive,
                 std::vector<ProjectImages::LeftOut>& notWritten);
  // False, naming each in the log and in the reply, when any picture was
  // not written.
  bool NameNotWritten(const std::vector<ProjectImages::LeftOut>& notWritten);

  std::string WorkingFolder();
  void Fail(const std::string& text);

  DispatcherManager* m_dispatcher;
  KeptLookup m_kept;
  Restore m_restore;
  std::vector<std::string> m_notWritten;  // pictures the export could not write
  std::map<std::string, std::string> m_why;  // of each of those, the reason for the user
  std::vector<std::string> m_missing;     // pictures its pages show that the project does not hold
  std::vector<std::string> m_outside;     // addresses of its pages that lead out of it
};
