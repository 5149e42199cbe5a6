// Receiver 13000, shell side: opening files and addresses with the desktop,
// and the well-known folders.
//
// A page message may ask to open a file with a given program ("app"); only
// programs of the installed-browser list (the preview menu's) are started,
// checked through the program check that the main window installs.
//
// What cannot be opened is told to the user with an editor alert naming it,
// also when the desktop's opener fails after it was started (no browser, no
// file manager).
//
// Threads: PathTo, GetFolder and GetLibraryFolder keep no state and run on any
// thread; OpenFile and OpenURL run on the GUI thread.
#pragma once

#include "interfaces/IFileSystem.h"
#include "platform/DesktopOpen.h"

#include <functional>
#include <memory>

class FileSystem : public IFileSystem {
 public:
  // Says whether a program may be started to open a file.
  using ProgramCheck = std::function<bool(const std::string& program)>;

  explicit FileSystem(DispatcherManager* dispatcher);
  ~FileSystem() override;

  std::string OpenFile(const std::string& params) override;  // 13100
  std::string OpenURL(const std::string& params) override;   // 13101
  std::string PathTo(const std::string& params) override;    // 13102

  virtual std::string GetFolder(unsigned kind, bool addCompany, bool addProduct);
  virtual std::string GetLibraryFolder();

  // Without a check every "app" is refused.
  void setProgramCheck(ProgramCheck check) { m_programCheck = std::move(check); }

 private:
  // Logs the failure and shows it to the user.
  void TellCouldNotOpen(const std::string& text);
  // Tells the user when the opener of what fails after its start; nothing
  // once this receiver is gone.
  platform::LateFailure LateFailureFor(const std::string& what);

  ProgramCheck m_programCheck;
  std::shared_ptr<FileSystem*> m_self;
};
