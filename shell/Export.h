// Receiver 24000, widget side: the export dialog's folder choice and its
// display of the finished export. Without the dialog, the folder choice is
// logged and ends the export action as a cancelled choice would (11109).
//
// Threads: GUI thread only.
#pragma once

#include "interfaces/IExport.h"

#include <functional>
#include <string>
#include <vector>

class Export : public IExport {
 public:
  struct Views {
    // The dialog's selectExportFolder(): asks for the folder and continues
    // or ends the export action itself.
    std::function<void()> selectExportFolder;
    // The dialog's showExportResult(folder, outside, missing).
    std::function<void(const std::string& folder, const std::vector<std::string>& outside,
                       const std::vector<std::string>& missing)>
        showExportResult;
  };

  Export(DispatcherManager* dispatcher, Views views);

  void OpenExportDialog() override;
  void SetExportedFolder(const std::string& folder, const std::vector<std::string>& outside,
                         const std::vector<std::string>& missing) override;

  void setViews(Views views) { m_views = std::move(views); }

 private:
  Views m_views;
};
