// Receiver 28000: every flow that replaces the open project by a project
// file: File > Open, Open Recent, a file handed over from outside and the
// quick-start template. Except for the template, each flow first checks for
// unsaved changes (the save prompt may run), then the current action's
// continue step comes back here to open the file. The file dialog is the
// shell's OpenProject.
//
// Threads: GUI thread only.
#pragma once

#include "MessageReceiver.h"

#include <string>

class IOpenProject : public MessageReceiver {
 public:
  explicit IOpenProject(DispatcherManager* dispatcher);
  ~IOpenProject() override;

  virtual std::string CheckUnsavedChanges(const std::string& params);         // 28100
  virtual std::string CheckRecentProject(const std::string& params);          // 28101
  virtual std::string CheckUnsavedChangesForFile(const std::string& params);  // 28102
  virtual std::string OpenProjectApply(const std::string& params);            // 28103
  virtual std::string OpenQuickStartTemplate(const std::string& params);      // 28107
  virtual std::string OpenRecentProject(const std::string& params);           // 28104
  virtual std::string OpenProjectFile(const std::string& params);             // 28105
  virtual std::string ShowOpenProjectDialog(const std::string& params);       // 28106
  // The open-file dialog: a chosen file goes to 28103, cancelling to 11109.
  virtual std::string ChooseProjectFile(const std::string& params) = 0;

  // The quick-start template in the library folder.
  static const char* QuickStartTemplatePath();

  // What the user is told of a project file that was not opened, naming
  // it by its file name, for the why of ProjectController's failed open
  // ("" when not known), with the bound a too-large file passes. A first
  // start and every open say the same.
  static std::string NotOpenedText(const std::string& path, const std::string& why,
                                   const std::string& bound = std::string());

 private:
  int m_recentId = -1;
  std::string m_keptRecentPath;
  std::string m_handedOverPath;
};
