// Makes the widget-side receivers of the preview (15000), export (24000),
// layout library (25000), wireframe library (29000) and pages (32000) for
// the main window, and connects them to its menus: the browsers go into the
// "Preview on..." menu, the pages into the pages menu. Each receiver gets
// its dialog: the page manager made here just before it; the export dialog,
// the layout chooser and the wireframe chooser (no parent; it closes and is
// deleted with the window) once the editor shows, or earlier when first
// needed.
//
// Threads: GUI thread only.
#pragma once

#include "Export.h"
#include "LayoutChooser.h"
#include "Multipage.h"
#include "Preview.h"
#include "WireframeChooser.h"

#include <string>
#include <vector>

class DispatcherManager;
class Loomstead;
class QMenu;

namespace pageswiring {

// Also installs the file-system receiver's program check: only the listed
// browsers may be started to open a file.
Preview* MakePreview(DispatcherManager* dispatcher, Loomstead* window);
Export* MakeExport(DispatcherManager* dispatcher, Loomstead* window);
LayoutChooser* MakeLayoutChooser(DispatcherManager* dispatcher, Loomstead* window);
WireframeChooser* MakeWireframeChooser(DispatcherManager* dispatcher, Loomstead* window);
Multipage* MakeMultipage(DispatcherManager* dispatcher, Loomstead* window);

// The pages menu: entries carry their position as data ({"position": [...]}
// text) and open their page (32106); a child page goes into a sub-menu of
// its parent's entry.
void ClearPagesMenu(QMenu* menu);
void AddPagesMenuEntry(DispatcherManager* dispatcher, QMenu* menu, const std::string& name,
                       const std::vector<int>& position);

}  // namespace pageswiring
