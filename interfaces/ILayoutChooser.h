// Receiver 25000: the layout library. Layout templates (".wvt" archives of a
// descriptor, a picture and a one-page project) come with the program and
// are copied into the user's library at start-up; each is unpacked into the
// working folder and listed in the layout chooser. Applying a layout inserts
// the first page of its project as a new page (32103) at the insert
// position the chooser was opened for; a layout never replaces the project.
// One template, whose descriptor names the project "blank.wvx", is the
// blank layout.
//
// Damaged templates are not loaded; an apply that cannot read its project
// inserts nothing and tells the user.
//
// Threads: GUI thread. The chooser dialog applies layouts from inside its
// modal loop, so the handlers are re-entrant; only the insert position is
// kept across that wait.
#pragma once

#include "MessageReceiver.h"
#include "PageTree.h"

#include <map>
#include <string>

// One loaded template: its name and description, and the full paths of its
// picture and of its project archive in the unpack folder.
struct LayoutDescriptor {
  std::string layout_name;
  std::string layout_description;
  std::string layout_image;
  std::string project;
};

class ILayoutChooser : public MessageReceiver {
 public:
  explicit ILayoutChooser(DispatcherManager* dispatcher);

  virtual std::string LoadLayoutLibrary(const std::string& params);    // 25100
  virtual std::string ShowLayoutChooser(const std::string& params);    // 25101
  virtual std::string DoOpenLayoutChooser(const std::string& params);  // 25102
  virtual std::string AddLayout(const std::string& params);            // 25104
  virtual std::string GetLayouts(const std::string& params);           // 25103
  virtual std::string ImportLayout(const std::string& params);         // 25105
  virtual std::string AddBlankLayout(const std::string& params);       // 25107

  // Widget side: the import file dialog (answers ImportLayout's reply, or ""
  // when cancelled); the chooser dialog, run modally; one row of it.
  virtual std::string ShowImportLayoutDialog(const std::string& params) = 0;  // 25106
  virtual void ShowLayoutChooserDialog(const std::string& userLayoutsPath) = 0;
  virtual void AddLayoutToChooser(const std::string& fileName, const LayoutDescriptor& descriptor) = 0;

  const std::map<std::string, LayoutDescriptor>& Layouts() const { return m_layouts; }
  const pagetree::Position& InsertPosition() const { return m_insertPosition; }
  const std::string& BlankLayoutProject() const { return m_blankLayoutProject; }

 private:
  // AddLayout's work; false when the template was not loaded.
  bool LoadTemplate(const std::string& path, bool needsCopy);
  void ReadInsertPosition(const std::string& params);

  std::map<std::string, LayoutDescriptor> m_layouts;
  pagetree::Position m_insertPosition;
  std::string m_blankLayoutProject;
};
