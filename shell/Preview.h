// Receiver 15000, widget side: finds the installed browsers at start-up,
// gives each an entry in the "Preview on..." menu and keeps the browser list
// (entry label -> program) that the preview and the file-system receiver's
// program check read. With no browser found the list is empty and previews
// open with the desktop's default handler.
//
// Threads: GUI thread only.
#pragma once

#include "interfaces/IPreview.h"

#include <QIcon>

#include <functional>
#include <string>
#include <vector>

namespace platform {
struct BrowserEntry;
}

class Preview : public IPreview {
 public:
  // Adds one entry to the preview menus; triggering it previews in that
  // browser (15101 {"title": label}).
  using AddBrowserEntry = std::function<void(const std::string& label, const QIcon& icon)>;
  // The browsers to offer; defaults to the desktop entries of this machine.
  using FindBrowsers = std::function<std::vector<platform::BrowserEntry>()>;

  Preview(DispatcherManager* dispatcher, AddBrowserEntry addEntry, FindBrowsers find = FindBrowsers());
  ~Preview() override;

  std::string LoadBrowserList(const std::string& params) override;  // 15100

  // An icon file that exists, else the icon theme's icon of that name, else
  // the theme's generic browser icon.
  static QIcon BrowserIcon(const std::string& icon);

 private:
  AddBrowserEntry m_addEntry;
  FindBrowsers m_find;
};
