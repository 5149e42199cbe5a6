// Receiver 24000: exporting the project into a folder the user chose. The
// site goes into that folder + "/" + the site name + "_exported", cut to fit
// a file name (ExportFolderName, core/SiteName.h); the export dialog (the shell's Export) chooses the folder and
// shows the result, and the export help explains what to upload.
//
// Threads: GUI thread.
#pragma once

#include "MessageReceiver.h"
#include "ProjectImages.h"

#include <json/value.h>

#include <string>
#include <vector>

class IExport : public MessageReceiver {
 public:
  explicit IExport(DispatcherManager* dispatcher);

  virtual std::string ExportProjectData(const std::string& params);   // 24100
  virtual std::string ExportTargetExists(const std::string& params);  // 24101
  virtual std::string ShowExportDialog(const std::string& params);    // 24102
  virtual std::string ShowExportHelp(const std::string& params);      // 24103

  // Widget side: the dialog's folder choice, and showing the finished
  // export's folder with the addresses of its pages that lead outside it
  // and those of the pictures it shows that the project does not hold
  // (files it does not hold, either way).
  virtual void OpenExportDialog() = 0;
  virtual void SetExportedFolder(const std::string& folder, const std::vector<std::string>& outside,
                                 const std::vector<std::string>& missing) = 0;

  static const char* ExportHelpUrl();
  // The reason for the user a picture the project does not hold is named
  // with.
  static std::string MissingPictureText();
  // The pictures an export's reply (10108) names as not in the site: those
  // it could not write, with their reasons, then those the project does not
  // hold.
  static std::vector<ProjectImages::LeftOut> PicturesNotWritten(const Json::Value& reply);

 private:
  // "" (and the error reported) when "path" is missing or the project has
  // no name a folder can take.
  std::string TargetFolder(const std::string& params);
};
