// Receiver 29000: the wireframe library. A wireframe (".wvw" archive) is a
// look for the pages: two style sheets and a folder of resources they use.
// The shipped wireframes are copied into the user's library at start-up and
// unpacked into the working folder. Applying one copies its files into the
// editor's theme folder (styles/wireframe-theme), records in the model which
// wireframe is in use and where its style sheets lie, and lets the editor
// page take the change (14223); the page's answer becomes the model.
//
// Damaged wireframes are not loaded. An apply checks the wireframe's files
// before it empties the theme folder, so a broken one changes nothing.
//
// The theme folder lives in the working folder, which is emptied at every
// start, so opening or reverting a project restores its wireframe's files
// from the library (29108) the way an apply copies them. A project whose
// wireframe is not in the library is shown and exported without it (its
// theme folder stays empty): the user is told, and the model keeps the
// wireframe's fields as the file has them, so a save loses nothing.
//
// Threads: GUI thread. The chooser dialog is not modal.
#pragma once

#include "MessageReceiver.h"

#include <map>
#include <string>

// One loaded wireframe: name and description as written, the other four the
// full paths of its files in the unpack folder.
struct WireframeDescriptor {
  std::string wireframe_name;
  std::string wireframe_description;
  std::string wireframe_image;
  std::string wireframe_css;
  std::string wireframe_full_css;
  std::string wireframe_resources;
};

class IWireframeChooser : public MessageReceiver {
 public:
  explicit IWireframeChooser(DispatcherManager* dispatcher);

  virtual std::string LoadWireframeLibrary(const std::string& params);  // 29100
  virtual std::string ShowWireframeChooser(const std::string& params);  // 29101
  virtual std::string OpenFile(const std::string& params);              // 29102
  virtual std::string AddWireframe(const std::string& params);          // 29104
  virtual std::string GetWireframes(const std::string& params);         // 29103
  virtual std::string SelectWireframe(const std::string& params);       // 29105
  virtual std::string ImportWireframe(const std::string& params);       // 29106
  virtual std::string RestoreWireframe(const std::string& params);      // 29108

  // Widget side: the import file dialog (answers ImportWireframe's reply, or
  // "" when cancelled); the chooser (not modal); one row of it; marking the
  // project's wireframe.
  virtual std::string ShowImportWireframeDialog(const std::string& params) = 0;  // 29107
  virtual void ShowWireframeChooserDialog(const std::string& userWireframesPath) = 0;
  virtual void AddWireframeToChooser(const WireframeDescriptor& descriptor, const std::string& fileName) = 0;
  virtual void SelectWireframeInChooser(const std::string& fileName) = 0;

  const std::map<std::string, WireframeDescriptor>& Wireframes() const { return m_wireframes; }

  // The theme folder below the working folder, and the model's paths of the
  // applied style sheets (relative to the editor's layout folder).
  static constexpr const char* kThemeFolder = "/editor/layout/styles/wireframe-theme";
  static constexpr const char* kThemePrefix = "styles/wireframe-theme/";

 private:
  bool LoadWireframe(const std::string& path, bool needsCopy);
  bool Apply(const std::string& key, const WireframeDescriptor& d);
  // Empties the theme folder and fills it with d's files; the model's paths
  // of the two style sheets in cssPath and fullCssPath, and whether every
  // copy worked in complete. false, with nothing changed, when d's style
  // sheets are missing.
  bool CopyTheme(const std::string& key, const WireframeDescriptor& d, std::string* cssPath, std::string* fullCssPath,
                 bool* complete);
  void EmptyTheme();

  std::map<std::string, WireframeDescriptor> m_wireframes;
};
