/*
 * Each Make function wraps its delegate in a shared LazyDialog, asks the window to build it once
 * the editor has started, and hands the receiver a Views struct of lambdas that call
 * dialog->get(), so whichever runs first creates the dialog and every later call reuses it. The
 * pages menu marks each page entry with its position text as QAction data. ClearPagesMenu uses
 * that data to tell page entries from the menu's own commands, and AddPagesMenuEntry uses it to
 * find a child's parent entry.
 */
#include "PagesWiring.h"

#include "BusCall.h"
#include "Export.h"
#include "ExportDelegate.h"
#include "FileSystem.h"
#include "text/JsonText.h"
#include "LayoutChooser.h"
#include "LazyDialog.h"
#include "LayoutChooserDelegate.h"
#include "Loomstead.h"
#include "LoomsteadUi.h"
#include "Multipage.h"
#include "MultipageDelegate.h"
#include "PagesMenu.h"
#include "Preview.h"
#include "WireframeChooser.h"
#include "WireframeChooserDelegate.h"
#include "buscodes/IMultipageCodes.h"
#include "interfaces/PageTree.h"

#include <QAction>
#include <QMenu>

#include <functional>
#include <memory>
#include <utility>

namespace pageswiring {

namespace {

// Both the entry data and the parent lookup are built here, so one position always gives the same
// text. The line feed that WriteJson may end with is dropped, so the text stays compact.
QString PositionData(const std::vector<int>& position) {
  Json::Value data(Json::objectValue);
  data["position"] = pagetree::PositionToJson(position);
  std::string text = WriteJson(data);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return QString::fromStdString(text);
}

}  // namespace

// The program check captures the raw preview pointer, so it is valid only while the returned
// preview lives.
Preview* MakePreview(DispatcherManager* dispatcher, Loomstead* window) {
  // The window puts the entry into both "Preview on..." menus.
  Preview* preview = new Preview(dispatcher, [window](const std::string& label, const QIcon& icon) {
    window->addPreviewBrowserEntry(QString::fromStdString(label), icon);
  });
  // A window without a file system gets no program check.
  if (FileSystem* files = window->fileSystem())
    files->setProgramCheck([preview](const std::string& program) { return preview->IsListedProgram(program); });
  return preview;
}

// The export dialog is made once the editor shows (or when first needed);
// the two choosers with their libraries, which fill them.
Export* MakeExport(DispatcherManager* dispatcher, Loomstead* window) {
  // The shared_ptr keeps one LazyDialog alive for the afterStart lambda and for every view lambda
  // that captures it.
  auto dialog = std::make_shared<LazyDialog<ExportDelegate*>>(
      [dispatcher, window] { return new ExportDelegate(dispatcher, window); });
  // This forces creation after start. A view called earlier builds the dialog on the spot through
  // the same get().
  window->afterStart([dialog] { dialog->get(); });
  Export::Views views;
  views.selectExportFolder = [dialog] { dialog->get()->selectExportFolder(); };
  views.showExportResult = [dialog](const std::string& folder, const std::vector<std::string>& outside,
                                    const std::vector<std::string>& missing) {
    dialog->get()->showExportResult(folder, outside, missing);
  };
  // Export gets only the views, not the window; the window reaches it only through the delegate.
  return new Export(dispatcher, views);
}

LayoutChooser* MakeLayoutChooser(DispatcherManager* dispatcher, Loomstead* window) {
  auto dialog = std::make_shared<LazyDialog<LayoutChooserDelegate*>>(
      [dispatcher, window] { return new LayoutChooserDelegate(dispatcher, window); });
  window->afterStart([dialog] { dialog->get(); });
  LayoutChooser::Views views;
  views.runChooser = [dialog] { dialog->get()->exec(); };
  views.addLayoutRow = [dialog](const std::string& fileName, const LayoutDescriptor& descriptor) {
    dialog->get()->addLayoutRow(fileName, descriptor);
  };
  return new LayoutChooser(dispatcher, window, views);
}

WireframeChooser* MakeWireframeChooser(DispatcherManager* dispatcher, Loomstead* window) {
  // Not modal and without a parent: it closes with the window and goes with it.
  auto dialog = std::make_shared<LazyDialog<WireframeChooserDelegate*>>([dispatcher, window] {
    // With a null parent Qt would never delete the chooser, so the destroyed connection below
    // deletes it with the window.
    auto* made = new WireframeChooserDelegate(dispatcher, nullptr);
    made->closeWith(window);
    QObject::connect(window, &QObject::destroyed, [made] { delete made; });
    return made;
  });
  window->afterStart([dialog] { dialog->get(); });
  WireframeChooser::Views views;
  views.showChooser = [dialog] {
    WireframeChooserDelegate* shown = dialog->get();
    // On a chooser that is already visible, show() changes nothing and raise() brings it to the
    // front.
    shown->show();
    shown->raise();
    shown->FitGrid();
  };
  views.addEntry = [dialog](const WireframeDescriptor& descriptor, const std::string& fileName) {
    dialog->get()->AddOrUpdateWireframe(descriptor, fileName);
  };
  views.selectEntry = [dialog](const std::string& fileName) { dialog->get()->SelectWireframe(fileName); };
  return new WireframeChooser(dispatcher, window, views);
}

Multipage* MakeMultipage(DispatcherManager* dispatcher, Loomstead* window) {
  // Made when the editor first lists its pages, or right after the start.
  auto dialog = std::make_shared<LazyDialog<MultipageDelegate*>>(
      [dispatcher, window] { return new MultipageDelegate(dispatcher, window); });
  window->afterStart([dialog] { dialog->get(); });
  Multipage::Views views;
  views.clearPageTree = [dialog] { dialog->get()->clearPageTree(); };
  views.addPageItem = [dialog](const std::string& name, const std::vector<int>& position) {
    dialog->get()->addPageItem(name, position);
  };
  views.runPageManager = [dialog] { dialog->get()->run(); };
  views.setHeaderContent = [dialog](const std::string& text) { dialog->get()->setHeaderContent(text); };
  // The window keeps its page entries in front of the menu's own commands.
  views.clearPagesMenu = [window] { window->clearRuntimeMenus(); };
  views.addPagesMenuEntry = [window](const std::string& name, const std::vector<int>& position) {
    window->addPagesMenuEntry(name, position);
  };
  return new Multipage(dispatcher, views);
}

void ClearPagesMenu(QMenu* menu) {
  // The list is copied first because removing actions changes the menu's own list while the loop
  // runs.
  const QList<QAction*> actions = menu->actions();
  for (QAction* action : actions) {
    // Only actions with valid data are page entries; commands added without data are never
    // touched.
    if (!action->data().isValid()) continue;  // the menu's own commands stay
    menu->removeAction(action);
    // This deletes the sub-menu that holds a parent's children; for an entry without children,
    // menu() is null and the delete does nothing.
    delete action->menu();
    delete action;
  }
}

void AddPagesMenuEntry(DispatcherManager* dispatcher, QMenu* menu, const std::string& name,
                       const std::vector<int>& position) {
  // Only top-level pages (one index) and their children (two indices) get entries. An empty
  // position or a deeper one is ignored.
  if (position.empty() || position.size() > 2) return;
  QMenu* target = menu;
  if (position.size() == 2) {
    // The child goes into its parent's sub-menu, made on its first child.
    const QString parentData = PositionData({position[0]});
    QAction* parent = nullptr;
    // The data texts are compared, and the last matching action wins.
    for (QAction* action : menu->actions())
      if (action->data().toString() == parentData) parent = action;
    // A child whose parent entry is not yet in the menu is dropped, so parents must be added
    // before their children.
    if (!parent) return;
    // The sub-menu is parented to the pages menu, so it also goes when that menu is deleted.
    if (!parent->menu()) parent->setMenu(new PagesMenu(menu));
    target = parent->menu();
  }
  QAction* entry = target->addAction(QString::fromStdString(name));
  entry->setData(PositionData(position));
  // The lambda holds its own copy of the params text and does not read the entry when it fires.
  const std::string params = entry->data().toString().toStdString();
  QObject::connect(entry, &QAction::triggered,
                   [dispatcher, params] { BusCall(dispatcher, multipage::kId, multipage::kOpenPage, params); });
}

}  // namespace pageswiring
