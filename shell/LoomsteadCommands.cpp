// The main window's commands: every menu entry, tool-bar button, shortcut and
// the context menu turn into a message, and the Edit, File and Actions menus
// take their enabled states from the page (and the project) just before they
// open or a key combination is matched. The window keeps no editing logic.
#include "Loomstead.h"

#include "ProjectWork.h"

#include "BusCall.h"
#include "DevelopDelegate.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "LoomsteadUi.h"
#include "MakerPages.h"
#include "PagesMenu.h"
#include "PreferencesDelegate.h"
#include "ScreenFit.h"
#include "ShownText.h"
#include "SettingsDelegate.h"
#include "SplashDelegate.h"
#include "WebBrowser.h"
#include "buscodes/AppControllerCodes.h"
#include "buscodes/EditorPageCodes.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/ILayoutChooserCodes.h"
#include "buscodes/IMultipageCodes.h"
#include "buscodes/IPreferencesCodes.h"
#include "buscodes/IPreviewCodes.h"
#include "buscodes/ISettingsCodes.h"
#include "buscodes/ISocializeCodes.h"
#include "buscodes/IWireframeChooserCodes.h"
#include "buscodes/LoggerControllerCodes.h"
#include "buscodes/NewProjectControllerCodes.h"
#include "buscodes/PreferencesControllerCodes.h"
#include "buscodes/ProjectControllerCodes.h"
#include "buscodes/QSGControllerCodes.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSpacerItem>
#include <QTimer>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QtWebKit/QWebElement>
#include <QtWebKitWidgets/QWebFrame>
#include <QtWebKitWidgets/QWebPage>
#include <QtWebKitWidgets/QWebView>

#include <algorithm>

namespace {

// Resource path of the icon that every Pages menu entry carries, top-level entries and child
// entries alike.
const char kPageIcon[] = ":/tools/core/resources/iconpage.png";

// The page's question behind each Edit entry.
int EditQuery(const Ui::LoomsteadClass* ui, const QAction* action) {
  // Matched by pointer against the generated UI's actions, and Cut and Copy share kCanCopy. Any
  // other entry, separators included, gets 0, which validateMenuEditItems reads as "no question"
  // and so leaves that entry's enabled state as it was.
  if (action == ui->actionUndo) return pagemethod::kCanUndo;
  if (action == ui->actionRedo) return pagemethod::kCanRedo;
  if (action == ui->actionCut || action == ui->actionCopy) return pagemethod::kCanCopy;
  if (action == ui->actionPaste) return pagemethod::kCanPaste;
  if (action == ui->actionDuplicate) return pagemethod::kCanDuplicate;
  if (action == ui->actionEditText) return pagemethod::kCanEditText;
  if (action == ui->actionDelete) return pagemethod::kCanDelete;
  if (action == ui->actionSelectAll) return pagemethod::kCanSelectAll;
  return 0;
}

// Builds {"position":[...]} from the indices, so {2,0} becomes {"position":[2,0]}. The text is
// stored as a page entry's data, and openPage later sends it on unchanged. Even an empty vector
// gives non-empty text, so every entry made from it counts as a page entry for IsPageEntry.
QString PositionData(const std::vector<int>& position) {
  Json::Value data(Json::objectValue);
  Json::Value array(Json::arrayValue);
  for (int index : position) array.append(index);
  data["position"] = array;
  std::string text = WriteJson(data);
  // Drops one trailing newline, if the writer left one, so the data reads on one line inside the
  // log messages of addPagesMenuEntry.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return QString::fromStdString(text);
}

// Entries are told apart by their data: page entries always hold PositionData text, and anything
// with empty data is taken for one of the menu's own commands. A null action is not a page entry,
// which lets addPagesMenuEntry pass a missing parent straight in.
bool IsPageEntry(const QAction* action) { return action && !action->data().toString().isEmpty(); }

// A button of the tool bar that is not one of its actions: its icon keeps
// the bar's size, as the actions' buttons do.
QToolButton* MakeBarButton(QToolBar* bar, const char* name, const char* icon) {
  // Parented to the bar, so the bar owns and deletes it; the caller still has to insert or add it
  // as a widget for it to show.
  auto* button = new QToolButton(bar);
  button->setObjectName(QString::fromLatin1(name));
  button->setIcon(screenfit::Icon(QString::fromLatin1(icon)));
  button->setIconSize(bar->iconSize());
  // Later icon-size changes of the bar reach the button too, not just the size read above.
  QObject::connect(bar, &QToolBar::iconSizeChanged, button, &QToolButton::setIconSize);
  return button;
}

}  // namespace

// ---- Building the run-time parts -----------------------------------------

void Loomstead::createPagesBar() {
  // Builds the pages part of the tool bar: the Layouts button goes before the wireframe action,
  // and the spacer, previous arrow, page-name label and next arrow are appended at the bar's end
  // in that order. Until this runs the m_ button and label members are not set, which showPageName
  // and setPageNavigationEnabled check for before touching them.
  QToolBar* bar = m_ui->mainToolBar;

  m_pagesButton = MakeBarButton(bar, "pagesButton", ":/tools/images/pages_win_32.png");
  m_pagesButton->setText(QStringLiteral("Layouts"));
  m_pagesButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  // With MenuButtonPopup the arrow opens the menu, while a click on the main part only emits
  // clicked; showPagesMenu turns that click into opening the same menu, so both halves show the
  // page list.
  m_pagesButton->setMenu(m_ui->menuPages);
  m_pagesButton->setPopupMode(QToolButton::MenuButtonPopup);
  connect(m_pagesButton, &QToolButton::clicked, this, &Loomstead::showPagesMenu);
  // Inserted before the wireframe action rather than appended, so Layouts stays ahead of it on the
  // bar.
  bar->insertWidget(m_ui->actionApply_WireFrame, m_pagesButton);

  // Pushes what follows to the right end of the tool bar.
  auto* spacer = new QWidget(bar);
  spacer->setObjectName(QStringLiteral("pagesBarSpacer"));
  auto* spacerLayout = new QHBoxLayout(spacer);
  spacerLayout->setContentsMargins(0, 0, 0, 0);
  // The spacer item only stretches inside the widget; the widget's own Expanding policy on the
  // next line is what lets the bar give it the spare width.
  spacerLayout->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  bar->addWidget(spacer);

  m_previousPageButton = MakeBarButton(bar, "previousPageButton", ":/tools/images/arrow_page_left_win_32.png");
  m_previousPageButton->setToolTip(QStringLiteral("Previous Page"));
  connect(m_previousPageButton, &QToolButton::clicked, this, &Loomstead::prevPage);
  bar->addWidget(m_previousPageButton);

  m_pageNameLabel = new QLabel(bar);
  m_pageNameLabel->setObjectName(QStringLiteral("pageNameLabel"));
  // Weight 75 is Qt's bold weight on the 0 to 99 scale.
  QFont font(QStringLiteral("Arial"), 12, 75, false);
  m_pageNameLabel->setFont(font);
  // As wide as 260 pixels at 96 DPI where the bar has room; narrower (the
  // name cut, whole in its tool tip) before the arrow beside it would have
  // to go behind the bar's overflow button.
  m_pageNameLabel->setMinimumWidth(screenfit::Scaled(this, 100));
  m_pageNameLabel->setMaximumWidth(screenfit::Scaled(this, 260));
  m_pageNameLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Resizes of the label reach eventFilter, which re-runs showPageName so the cut of the name
  // follows the label's current width.
  m_pageNameLabel->installEventFilter(this);
  m_pageNameLabel->setAlignment(Qt::AlignCenter);
  // Plain text, so a page name holding markup-like characters shows exactly as typed.
  m_pageNameLabel->setTextFormat(Qt::PlainText);
  bar->addWidget(m_pageNameLabel);

  m_nextPageButton = MakeBarButton(bar, "nextPageButton", ":/tools/images/arrow_page_right_win_32.png");
  m_nextPageButton->setToolTip(QStringLiteral("Next Page"));
  connect(m_nextPageButton, &QToolButton::clicked, this, &Loomstead::nextPage);
  bar->addWidget(m_nextPageButton);
}

// A click on the button previews in the default browser, and its menu starts with the generic
// preview entry. addPreviewBrowserEntry adds browsers to this menu only while m_previewMenu
// exists, so entries added before this runs appear in the Preview menu alone.
void Loomstead::createPreviewButton() {
  QToolBar* bar = m_ui->mainToolBar;
  m_previewButton = MakeBarButton(bar, "previewButton", ":/tools/images/screen_win_32.png");
  m_previewButton->setText(QStringLiteral("Preview on..."));
  m_previewButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  connect(m_previewButton, &QToolButton::clicked, this, &Loomstead::openDefaultPreviewBrowser);

  m_previewMenu = new QMenu(m_previewButton);
  m_previewMenu->setObjectName(QStringLiteral("previewMenu"));
  m_previewButton->setMenu(m_previewMenu);
  m_previewButton->setPopupMode(QToolButton::MenuButtonPopup);

  // Both inserts go before the publish action, giving the order preview button, separator,
  // publish.
  bar->insertWidget(m_ui->actionPublishTool, m_previewButton);
  m_previewMenu->addAction(m_ui->actionPreviewTool);
  bar->insertSeparator(m_ui->actionPublishTool);
}

void Loomstead::connectCommands() {
  // Several actions share one slot, as the menu entry and its tool-bar twin do (Save and SaveTool,
  // for example).
  Ui::LoomsteadClass* ui = m_ui;
  struct Link {
    QAction* action;
    void (Loomstead::*slot)();
  };
  const Link links[] = {
      {ui->actionPublish, &Loomstead::publishToQvault},
      {ui->actionPublishTool, &Loomstead::publishToQvault},
      {ui->actionLayout, &Loomstead::goToLayoutPanelAction},
      {ui->actionElements, &Loomstead::goToElementsPanelAction},
      {ui->actionProperties, &Loomstead::goToPropertiesPanelAction},
      {ui->actionSettings, &Loomstead::showSettingsWindow},
      {ui->actionSettingsTool, &Loomstead::showSettingsWindow},
      {ui->actionPreferences, &Loomstead::showPreferencesWindow},
      {ui->actionShow_Develop_Window, &Loomstead::showDevelopWindow},
      {ui->actionShow_Inspector, &Loomstead::showInspector},
      {ui->actionSave, &Loomstead::saveProject},
      {ui->actionSaveTool, &Loomstead::saveProject},
      {ui->actionSave_As, &Loomstead::saveProjectAs},
      {ui->actionRevert_to_Saved_File, &Loomstead::revertToSaved},
      {ui->actionNew, &Loomstead::newProjectDDP},
      {ui->actionQuernstoneDDP, &Loomstead::newProjectDDP},
      {ui->actionNewTool, &Loomstead::newProjectDDP},
      {ui->actionQuernstoneDDE, &Loomstead::newProjectDDE},
      {ui->actionQuernstoneMFP, &Loomstead::newProjectMFP},
      {ui->actionQuernstoneMFE, &Loomstead::newProjectMFE},
      {ui->actionBootstrap2, &Loomstead::newProjectWithBootStrap2},
      {ui->actionBootstrap_3, &Loomstead::newProjectWithBootStrap3},
      {ui->actionFoundation_4, &Loomstead::newProjectWithFoundation},
      {ui->actionLastGridConfig, &Loomstead::newProjectFromLastSavedConfig},
      {ui->actionGridFrameworksHelp, &Loomstead::openGridFrameworksHelp},
      {ui->actionOpen, &Loomstead::openProject},
      {ui->actionOpenTool, &Loomstead::openProject},
      {ui->actionExport, &Loomstead::exportProject},
      {ui->actionPreview, &Loomstead::openDefaultPreviewBrowser},
      {ui->actionPreviewTool, &Loomstead::openDefaultPreviewBrowser},
      {ui->actionCopy, &Loomstead::copyAction},
      {ui->actionCut, &Loomstead::cutAction},
      {ui->actionPaste, &Loomstead::pasteAction},
      {ui->actionDuplicate, &Loomstead::duplicateAction},
      {ui->actionEditText, &Loomstead::editTextAction},
      {ui->actionUndo, &Loomstead::undoAction},
      {ui->actionRedo, &Loomstead::redoAction},
      {ui->actionDelete, &Loomstead::deleteAction},
      {ui->actionSelectAll, &Loomstead::selectAllAction},
      {ui->actionApply_WireFrame, &Loomstead::showWireframeChooser},
      {ui->actionAddPage, &Loomstead::addPageAction},
      {ui->actionEditPage, &Loomstead::editPageAction},
      {ui->actionAdd_Blank_Page, &Loomstead::addBlankPageAction},
      {ui->actionDuplicate_Page, &Loomstead::duplicatePageAction},
      {ui->actionImportLayout, &Loomstead::importLayoutAction},
      {ui->actionImportWireframe, &Loomstead::importWireframeAction},
      {ui->actionMaximize, &Loomstead::windowMaximize},
      {ui->actionMinimize, &Loomstead::windowMinimize},
      {ui->actionPreview_Mode, &Loomstead::previewMode},
      {ui->actionQuickPreview, &Loomstead::previewMode},
      {ui->actionAbout_Loomstead, &Loomstead::showSplashWindow},
      {ui->actionLoomstead_Help, &Loomstead::openQSG},
      {ui->actionShare_App, &Loomstead::shareApp},
      {ui->actionFeature_Request, &Loomstead::featureRequest},
      {ui->actionHuman_Support, &Loomstead::humanSupport},
  };
  // Each action gets two connections. Qt calls slots in the order they were connected, so
  // refreshSaveState always runs after the command itself and sees its effect.
  for (const Link& link : links) {
    // While a project operation runs, no command starts another flow (a
    // shortcut may still reach an entry that is off).
    connect(link.action, &QAction::triggered, this, [this, slot = link.slot] {
      // The slot pointer is captured by value and called through the pointer-to-member on this; a
      // skipped command still triggers the refreshSaveState connection.
      if (!isWorking()) (this->*slot)();
    });
    // Whatever the command changed (an undo from the Edit menu, a page
    // added, the project settings), Save shows it before the next key.
    connect(link.action, &QAction::triggered, this, &Loomstead::refreshSaveState);
  }
  // A new document says its changes once it has started.
  connect(ui->_webView, &QWebView::loadStarted, this, [this] { m_pageChanges = false; });

  // Each menu's entries are set from the page or the project just before it opens; the keys that
  // skip the menus get the same checks in eventFilter.
  connect(ui->menuFile, &QMenu::aboutToShow, this, &Loomstead::validateMenuFileItems);
  connect(ui->menuEdit, &QMenu::aboutToShow, this, &Loomstead::validateMenuEditItems);
  connect(ui->menuActions, &QMenu::aboutToShow, this, &Loomstead::validateMenuActionsItems);
  connect(ui->menuView, &QMenu::aboutToShow, this, &Loomstead::validateMenuViewItems);
  // After the checks above, which turn entries on by the page's answers.
  for (QMenu* menu : {ui->menuFile, ui->menuEdit, ui->menuActions, ui->menuView})
    connect(menu, &QMenu::aboutToShow, this, &Loomstead::keepCommandsOffWhileWorking);
  // The bridge is published again by the web-browser receiver itself
  // whenever the main frame's window object is cleared
  // (resetScriptWindowObject does the same on request).
}

// ---- Run-time menu entries --------------------------------------------------

void Loomstead::addPreviewBrowserEntry(const QString& name, const QIcon& icon) {
  // The action is owned by the Preview menu, and the same object is added to the tool-bar preview
  // menu, so one trigger path serves both places. Its data holds the name, which
  // openPreviewBrowser sends as the browser title.
  auto* action = new QAction(icon, name, m_ui->menuPreview);
  action->setData(name);
  m_ui->menuPreview->addAction(action);
  if (m_previewMenu) m_previewMenu->addAction(action);
  connect(action, &QAction::triggered, this, &Loomstead::openPreviewBrowser);
}

// A position of one index places a top-level page entry, and two indices place a child under the
// top-level page entry at the first index. Any other count is logged and adds nothing.
void Loomstead::addPagesMenuEntry(const std::string& name, const std::vector<int>& position) {
  QMenu* pages = m_ui->menuPages;
  const QIcon icon = screenfit::Icon(QString::fromLatin1(kPageIcon));
  const QString label = shown::MenuText(QString::fromUtf8(name.c_str()));
  // Computed before the branches so the error messages below can quote it.
  const QString data = PositionData(position);

  if (position.size() == 1) {
    // Page entries stay in front of the menu's own commands.
    const QList<QAction*> entries = pages->actions();
    // The page entries are the front of the menu: found by a search, as a
    // fill of many pages asks at every entry.
    const int pageCount =
        static_cast<int>(std::partition_point(entries.begin(), entries.end(), IsPageEntry) - entries.begin());
    const int at = position[0];
    if (at < 0) {
      logError("Page entry \"" + name + "\" has a negative position");
      return;
    }
    auto* entry = new QAction(icon, label, pages);
    entry->setData(data);
    connect(entry, &QAction::triggered, this, &Loomstead::openPage);
    // A position inside the page entries inserts before the entry now at that index. A larger one
    // lands just before the first command, and value() yields null there when the menu has only
    // pages, so the entry is appended. For example, with pageCount 2 and at 5 the entry ends up at
    // index 2, not 5.
    pages->insertAction(at < pageCount ? entries.at(at) : entries.value(pageCount), entry);
    return;
  }
  if (position.size() == 2) {
    const QList<QAction*> entries = pages->actions();
    const int i = position[0];
    const int j = position[1];
    // The first index counts over the whole menu, and the action found there must be a page entry
    // to take children.
    QAction* parent = i >= 0 && i < entries.size() ? entries.at(i) : nullptr;
    if (!IsPageEntry(parent) || j < 0) {
      logError("Page entry \"" + name + "\" has no parent page at " + data.toStdString());
      return;
    }
    // The parent's sub-menu is made with its first child, or on demand
    // when the children come out of order.
    QMenu* sub = parent->menu();
    if (!sub) {
      // Parented to the Pages menu; clearRuntimeMenus detaches and deletes it explicitly.
      sub = new PagesMenu(pages);
      parent->setMenu(sub);
    }
    const QList<QAction*> children = sub->actions();
    auto* entry = new QAction(icon, label, sub);
    entry->setData(data);
    connect(entry, &QAction::triggered, this, &Loomstead::openPage);
    // A child index at or past the end appends, because inserting before nullptr adds at the end.
    sub->insertAction(j < children.size() ? children.at(j) : nullptr, entry);
    return;
  }
  // Reached for an empty position or one with three or more indices.
  logError("Page entry \"" + name + "\" has a position of " + std::to_string(position.size()) + " indices");
}

void Loomstead::clearRuntimeMenus() {
  // Only page entries are touched; the menu's own commands after them stay in place.
  const QList<QAction*> actions = m_ui->menuPages->actions();
  for (QAction* action : actions) {
    if (!IsPageEntry(action)) continue;
    if (QMenu* sub = action->menu()) {
      // The sub-menu is detached from its entry before its children and the sub-menu itself are
      // deleted.
      action->setMenu(nullptr);
      qDeleteAll(sub->actions());
      delete sub;
    }
    m_ui->menuPages->removeAction(action);
    // The entry being clicked may be the one that led here.
    action->deleteLater();
  }
}

void Loomstead::refreshSelectMenu() {
  // Rebuilt every time the Actions menu opens, so the entries name the parents of the page's
  // current selection.
  QMenu* select = m_ui->menuSelect;
  // Deleted later: the entry being clicked may be the one that led here.
  const QList<QAction*> old = select->actions();
  for (QAction* action : old) {
    select->removeAction(action);
    action->deleteLater();
  }
  // Array items that are not strings are skipped. Each entry's text is the parent's name, which
  // selectParent later sends back.
  const Json::Value reply = ParseJson(SendToPage(m_dispatcher, pagemethod::kSelectionParents));
  for (const Json::Value& parent : json::GetArray(reply, "selectionParents")) {
    if (!parent.isString()) continue;
    QAction* entry = select->addAction(QString::fromUtf8(parent.asCString()));
    connect(entry, &QAction::triggered, this, &Loomstead::selectParent);
  }
}

// ---- Enabled states -----------------------------------------------------------

bool Loomstead::askPage(int pageMethod) {
  // One round trip to the page per call; the bool comes from the reply's "response" field.
  return json::GetBool(ParseJson(SendToPage(m_dispatcher, pageMethod)), "response");
}

// With no project-work object there is nothing running.
bool Loomstead::isWorking() const { return m_projectWork && m_projectWork->isRunning(); }

void Loomstead::setWorking(bool working) {
  if (!working) {
    // Only actions this class itself turned off are turned on again. QPointer skips any that were
    // deleted in the meantime, and entries that were off for other reasons stay off.
    for (const QPointer<QAction>& action : m_offWhileWorking)
      if (action) action->setEnabled(true);
    m_offWhileWorking.clear();
    return;
  }
  // The editor still paints, but takes no input that could start a flow
  // (eventFilter eats it); it keeps the focus, so typing goes on there
  // afterwards.
  keepCommandsOffWhileWorking();
}

void Loomstead::keepCommandsOffWhileWorking() {
  // The set covers the menu-bar entries except File, the File entries except Close and separators,
  // and every tool-bar action. File stays openable and Close stays on, so the window can still be
  // left. Only entries that are enabled now are switched off and recorded, so setWorking(false)
  // restores exactly those. This runs again after each menu's checks, because those can turn
  // entries back on.
  if (!isWorking()) return;
  std::vector<QAction*> actions;
  for (QAction* action : menuBar()->actions())
    if (action != m_ui->menuFile->menuAction()) actions.push_back(action);
  for (QAction* action : m_ui->menuFile->actions())
    if (action != m_ui->actionClose && !action->isSeparator()) actions.push_back(action);
  for (QAction* action : m_ui->mainToolBar->actions()) actions.push_back(action);
  for (QAction* action : actions) {
    if (!action->isEnabled()) continue;
    action->setEnabled(false);
    m_offWhileWorking.push_back(action);
  }
}

void Loomstead::validateMenuFileItems() {
  // File > Save and Revert; the tool bar's Save stays on: a project just
  // opened, or made from a template, can always be saved from there.
  const Json::Value reply = ParseJson(BusCall(m_dispatcher, project::kId, project::kGetProjectChanges));
  // The project controller reports both whether the project has changes and whether only the
  // file's older form differs.
  showSaveState(json::GetBool(reply, "changes"), json::GetBool(reply, "olderFormOnly"));
}

void Loomstead::showPageChanges(bool changes) {
  // The page's own change flag. While it is set, Save shows as on without asking the project.
  m_pageChanges = changes;
  if (changes) {
    showSaveState(true);
  } else {
    // The project may still differ from its file (settings, pages); asked
    // once the page's call is over.
    QTimer::singleShot(0, this, &Loomstead::refreshSaveState);
  }
}

void Loomstead::refreshSaveState() {
  // Page changes win; the project is asked only when the page reports none.
  if (m_pageChanges) {
    showSaveState(true);
    return;
  }
  validateMenuFileItems();
}

void Loomstead::showSaveState(bool changes, bool olderFormOnly) {
  // Save is on exactly when there are changes. The saved-state call is made only then. For
  // example, with no changes both Save and Revert go off, there is no second call, and the tool
  // tip is cleared. With changes, saved and olderFormOnly, Save stays on, Revert goes off, and
  // Revert shows the older-form tip.
  m_ui->actionSave->setEnabled(changes);
  const bool saved =
      changes && json::GetBool(ParseJson(BusCall(m_dispatcher, project::kId, project::kGetProjectSavedState)), "saved");
  // A project as its file holds it, the file in an older form: Save brings
  // the file up to date, and a revert would take nothing back.
  m_ui->actionRevert_to_Saved_File->setEnabled(saved && !olderFormOnly);
  m_ui->actionRevert_to_Saved_File->setToolTip(saved && olderFormOnly ? RevertOlderFormText() : QString());
}

QString Loomstead::RevertOlderFormText() {
  // The tool tip that showSaveState puts on Revert for a project whose file is only in an older
  // form.
  return QStringLiteral(
      "Nothing to revert: the project is as it was saved. Its file is in an older form, which Save brings up to "
      "date.");
}

void Loomstead::validateMenuEditItems() {
  // One page round trip per entry that has a question, so Cut and Copy each ask kCanCopy
  // separately.
  for (QAction* action : m_ui->menuEdit->actions()) {
    const int query = EditQuery(m_ui, action);
    if (query) action->setEnabled(askPage(query));
  }
}

void Loomstead::validateMenuActionsItems() {
  // The Select sub-menu is rebuilt first, so its entries match the selection that kCanSelectParent
  // is asked about.
  refreshSelectMenu();
  for (QAction* action : m_ui->menuActions->actions()) {
    if (action == m_ui->menuGo_To->menuAction()) {
      const bool enabled = askPage(pagemethod::kCanGoToPanel);
      action->setEnabled(enabled);
      // The Go To entry and every entry inside it share one answer.
      for (QAction* inside : m_ui->menuGo_To->actions()) inside->setEnabled(enabled);
    } else if (action == m_ui->menuSelect->menuAction()) {
      action->setEnabled(askPage(pagemethod::kCanSelectParent));
    }
  }
}

void Loomstead::validateMenuViewItems() {
  // The text follows the current state, and windowMaximize toggles the same maximized bit.
  m_ui->actionMaximize->setText(isMaximized() ? QStringLiteral("Restore Down") : QStringLiteral("Maximize"));
}

// ---- Keys and the context menu --------------------------------------------

bool Loomstead::eventFilter(QObject* watched, QEvent* event) {
  // Label resizes re-cut the stored name, and the event is then passed on below, since the label
  // is not the view.
  if (watched == m_pageNameLabel && event->type() == QEvent::Resize) showPageName(m_pageName);
  if (watched != m_ui->_webView) return QMainWindow::eventFilter(watched, event);

  // While a project operation runs, the view's user input is eaten, and paint and other events
  // pass through.
  if (isWorking()) {
    switch (event->type()) {
      case QEvent::ShortcutOverride:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        return true;
      default:
        break;
    }
  }

  // Set by deleteAction when it posts a synthetic Delete. The accepted override keeps the Delete
  // shortcut from firing again. The key press itself is let through (false) so the view handles
  // it, and only then is the flag cleared.
  if (m_forwardingDelete && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    // The key deleteAction handed to the page: the page takes it, and the
    // Delete command must not fire again (it would hand it on again).
    if (event->type() == QEvent::KeyPress) m_forwardingDelete = false;
    event->accept();
    return event->type() == QEvent::ShortcutOverride;
  }

  // These checks run before Qt matches a shortcut, so the enabled state of the matched action is
  // current. Ctrl+S updates the File entries, Ctrl+Z/X/C/V/D and Delete the Edit entries, and
  // Ctrl+1 to 3 the Actions entries.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    const int k = key->key();
    if (ctrl && k == Qt::Key_S) validateMenuFileItems();
    if ((ctrl && (k == Qt::Key_Z || k == Qt::Key_X || k == Qt::Key_C || k == Qt::Key_V || k == Qt::Key_D)) ||
        k == Qt::Key_Delete)
      validateMenuEditItems();
    if (ctrl && (k == Qt::Key_1 || k == Qt::Key_2 || k == Qt::Key_3)) validateMenuActionsItems();
    // The view never claims a key combination: Qt fires the matching
    // enabled shortcut, and a key without one reaches the view as an
    // ordinary key press.
    return true;
  }

  if (event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Only a right-button release over a spot that wants the custom menu is handled here; any
    // other release goes on to the view untouched.
    if (mouse->button() != Qt::RightButton || !ContextMenuWantedAt(m_ui->_webView->page(), mouse->pos())) return false;
    // The global position is stored because showCustomMenu runs later from a timer, without the
    // event.
    m_contextMenuPos = mouse->globalPos();
    validateMenuEditItems();
    validateMenuActionsItems();
    // Later, so the release reaches the view first.
    QTimer::singleShot(10, this, &Loomstead::showCustomMenu);
    return false;
  }
  return QMainWindow::eventFilter(watched, event);
}

bool Loomstead::ContextMenuWantedAt(QWebPage* page, const QPoint& pos) {
  // Any point inside a child frame wants the custom menu. In the main frame only an INPUT element
  // does, and not a checkbox, a radio button or one whose disabled attribute reads "disabled". For
  // example, a text input gives true, while a checkbox or a div gives false.
  if (!page) return false;
  QWebFrame* frame = page->frameAt(pos);
  if (!frame) return false;
  if (frame != page->mainFrame()) return true;
  const QWebElement element = frame->hitTestContent(pos).element();
  return element.tagName() == QLatin1String("INPUT") &&
         element.attribute(QStringLiteral("type")) != QLatin1String("checkbox") &&
         element.attribute(QStringLiteral("type")) != QLatin1String("radio") &&
         element.attribute(QStringLiteral("disabled")) != QLatin1String("disabled");
}

QMenu* Loomstead::buildContextMenu() {
  // Built fresh for each showing from the shared UI actions, whose enabled states were set by the
  // checks just before.
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("editorContextMenu"));
  menu->addAction(m_ui->actionCut);
  menu->addAction(m_ui->actionCopy);
  menu->addAction(m_ui->actionPaste);
  menu->addSeparator();
  menu->addAction(m_ui->actionDuplicate);
  menu->addAction(m_ui->actionEditText);
  menu->addAction(m_ui->actionDelete);
  menu->addSeparator();
  menu->addAction(m_ui->menuGo_To->menuAction());
  menu->addSeparator();
  menu->addAction(m_ui->menuSelect->menuAction());
  return menu;
}

void Loomstead::showCustomMenu() {
  QMenu* menu = buildContextMenu();
  // exec blocks until the menu closes. Deleting the menu removes only the menu, because the
  // actions it shows belong to the UI.
  menu->exec(m_contextMenuPos);
  delete menu;
}

QMenu* Loomstead::createPopupMenu() {
  QMenu* menu = QMainWindow::createPopupMenu();
  // Qt's default tool-bar popup gets the icon text "Show Toolbar" on its first entry; an empty or
  // missing popup is returned as it is.
  if (menu && !menu->actions().isEmpty()) menu->actions().first()->setIconText(QStringLiteral("Show Toolbar"));
  return menu;
}

// ---- The commands ---------------------------------------------------------------

void Loomstead::sendToPage(int pageMethod, const Json::Value* params) {
  // Parameters, when given, travel to the page as JSON text.
  if (params)
    SendToPage(m_dispatcher, pageMethod, WriteJson(*params));
  else
    SendToPage(m_dispatcher, pageMethod);
}

void Loomstead::openUrl(const char* url) {
  Json::Value params(Json::objectValue);
  params["url"] = url;
  // The file-system service opens the URL.
  BusCall(m_dispatcher, filesystem::kId, filesystem::kOpenURL, params);
}

void Loomstead::showSocializePage(const char* request) {
  Json::Value params(Json::objectValue);
  params["request"] = request;
  // The request string picks what the socialize dialog shows.
  BusCall(m_dispatcher, socialize::kId, socialize::kShowSocializeDialog, params);
}

void Loomstead::logError(const std::string& text) {
  BusCall(m_dispatcher, logger::kId, logger::kLogError, MessageText(text));
}

void Loomstead::startNewProject(const std::string& config, int beginCode) {
  // The config is set before the begin code is sent, so the new-project flow that starts reads the
  // config just given.
  BusCall(m_dispatcher, newproject::kId, newproject::kSetNewProjectConfig, config);
  BusCall(m_dispatcher, app::kId, beginCode);
}

void Loomstead::publishToQvault() { BusCall(m_dispatcher, app::kId, app::kBeginPublishProject); }

void Loomstead::goToLayoutPanelAction() {
  Json::Value p(Json::objectValue);
  p["panelName"] = "layout";
  sendToPage(pagemethod::kShowPanel, &p);
}

void Loomstead::goToElementsPanelAction() {
  Json::Value p(Json::objectValue);
  p["panelName"] = "elements";
  sendToPage(pagemethod::kShowPanel, &p);
}

void Loomstead::goToPropertiesPanelAction() {
  Json::Value p(Json::objectValue);
  p["panelName"] = "properties";
  sendToPage(pagemethod::kShowPanel, &p);
}

void Loomstead::showSettingsWindow() {
  BusCall(m_dispatcher, projectsettings::kId, projectsettings::kShowSettings);
  SettingsDelegate* dialog = settingsDialog();
  if (!dialog) return;
  dialog->loadGeneralPage();
  dialog->exec();
}

void Loomstead::showPreferencesWindow() {
  BusCall(m_dispatcher, preferencesui::kId, preferencesui::kShowPreferences);
  if (PreferencesDelegate* dialog = preferencesDialog()) dialog->exec();
}

void Loomstead::showDevelopWindow() {
  // Not modal; it keeps its state between showings.
  developDialog()->show();
  developDialog()->raise();
}

void Loomstead::showInspector() {}

void Loomstead::saveProject() { BusCall(m_dispatcher, app::kId, app::kBeginSaveProject); }
void Loomstead::saveProjectAs() { BusCall(m_dispatcher, app::kId, app::kBeginSaveProjectAs); }
void Loomstead::revertToSaved() { BusCall(m_dispatcher, app::kId, app::kBeginRevertToSaved); }

// Each new-project variant passes its config as newline-terminated JSON text, differing only in
// framework and flags.
void Loomstead::newProjectDDP() { startNewProject("{\"framework\":\"quernstone\"}\n", app::kBeginNewProject); }

void Loomstead::newProjectDDE() {
  startNewProject("{\"framework\":\"quernstone\",\"useEM\":true}\n", app::kBeginNewProject);
}

void Loomstead::newProjectMFP() {
  startNewProject("{\"framework\":\"quernstone\",\"mobileFirst\":true}\n", app::kBeginNewProject);
}

void Loomstead::newProjectMFE() {
  startNewProject("{\"framework\":\"quernstone\",\"mobileFirst\":true,\"useEM\":true}\n", app::kBeginNewProject);
}

void Loomstead::newProjectWithBootStrap2() {
  startNewProject("{\"framework\":\"bootstrap2\"}\n", app::kBeginNewBootstrapProject);
}

// These two open the socialize dialog at an anchor instead of starting a project.
void Loomstead::newProjectWithBootStrap3() { showSocializePage("#Bootstrap3Grids"); }
void Loomstead::newProjectWithFoundation() { showSocializePage("#FoundationGrids"); }

void Loomstead::newProjectFromLastSavedConfig() {
  // Whatever config text the preferences service returns is passed on unchanged as the new
  // project's config.
  startNewProject(BusCall(m_dispatcher, prefs::kId, prefs::kGetLastGridConfig), app::kBeginNewProject);
}

void Loomstead::openGridFrameworksHelp() { openUrl(makerpages::kGridFrameworksHelp); }

void Loomstead::resetScriptWindowObject() {
  // Nothing happens before the web-browser receiver exists.
  if (m_webBrowser) m_webBrowser->publishBridge();
}

void Loomstead::openProject() { BusCall(m_dispatcher, app::kId, app::kBeginOpenProject); }

void Loomstead::openRecentProject() {
  // Only a QAction sender is acted on. Its data is read as the recent project's integer id.
  const auto* action = qobject_cast<QAction*>(sender());
  if (!action) return;
  Json::Value params(Json::objectValue);
  params["id"] = action->data().toInt();
  BusCall(m_dispatcher, app::kId, app::kBeginOpenRecentProject, params);
}

void Loomstead::exportProject() { BusCall(m_dispatcher, app::kId, app::kBeginExportProject); }

void Loomstead::openPreviewBrowser() {
  const auto* action = qobject_cast<QAction*>(sender());
  if (!action) return;
  Json::Value params(Json::objectValue);
  // The title is the browser name that addPreviewBrowserEntry stored in the entry's data.
  params["title"] = action->data().toString().toUtf8().toStdString();
  BusCall(m_dispatcher, preview::kId, preview::kRunPreviewInBrowser, params);
}

// The same preview call as openPreviewBrowser, but with no browser entry to take a title from.
void Loomstead::openDefaultPreviewBrowser() {
  Json::Value params(Json::objectValue);
  params["title"] = "";
  BusCall(m_dispatcher, preview::kId, preview::kRunPreviewInBrowser, params);
}

void Loomstead::pageActionWithFallback(int pageMethod, int webAction) {
  // The page answers with text when it handled the command itself; an
  // empty answer leaves it to the view (text inside an input, say).
  const Json::Value reply = ParseJson(SendToPage(m_dispatcher, pageMethod));
  // Copy, Cut and Paste share this: the page's command is tried first, and the view's own web
  // action runs only on an empty answer.
  if (json::GetString(reply, "response").empty())
    m_ui->_webView->triggerPageAction(static_cast<QWebPage::WebAction>(webAction));
}

void Loomstead::copyAction() { pageActionWithFallback(pagemethod::kCopy, QWebPage::Copy); }
void Loomstead::cutAction() { pageActionWithFallback(pagemethod::kCut, QWebPage::Cut); }
void Loomstead::pasteAction() { pageActionWithFallback(pagemethod::kPaste, QWebPage::Paste); }

void Loomstead::duplicateAction() {
  // The Edit entries are checked again straight away, so their shortcuts reflect the page's new
  // state.
  sendToPage(pagemethod::kDuplicate);
  validateMenuEditItems();
}

void Loomstead::editTextAction() {
  // Editing text can change both the Edit entries and what Go To and Select allow, so both menus
  // are checked again.
  sendToPage(pagemethod::kEditText);
  validateMenuEditItems();
  validateMenuActionsItems();
}

void Loomstead::undoAction() {
  sendToPage(pagemethod::kUndo);
  validateMenuEditItems();
  validateMenuActionsItems();
}

void Loomstead::redoAction() {
  sendToPage(pagemethod::kRedo);
  validateMenuEditItems();
  validateMenuActionsItems();
}

void Loomstead::deleteAction() {
  // When the page cannot delete, nothing happens, and no key is handed on either.
  if (!askPage(pagemethod::kCanDelete)) return;
  const Json::Value reply = ParseJson(SendToPage(m_dispatcher, pagemethod::kDelete));
  if (json::GetString(reply, "response").empty()) {
    // Text editing inside the page gets the key itself.
    m_forwardingDelete = true;
    // The event is posted rather than sent, so it arrives after the current shortcut handling has
    // finished. It carries no modifiers, no text and a count of 1, and eventFilter lets it reach
    // the view.
    QCoreApplication::postEvent(m_ui->_webView,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(), false, 1));
  }
}

// Select All goes straight to the view, without asking the page first.
void Loomstead::selectAllAction() { m_ui->_webView->triggerPageAction(QWebPage::SelectAll); }

void Loomstead::showWireframeChooser() {
  BusCall(m_dispatcher, wireframechooser::kId, wireframechooser::kShowWireframeChooser);
}

void Loomstead::addPageAction() { BusCall(m_dispatcher, layoutchooser::kId, layoutchooser::kShowLayoutChooser); }
void Loomstead::editPageAction() { BusCall(m_dispatcher, multipage::kId, multipage::kShowPageManager); }
void Loomstead::addBlankPageAction() { BusCall(m_dispatcher, layoutchooser::kId, layoutchooser::kAddBlankLayout); }
void Loomstead::duplicatePageAction() { BusCall(m_dispatcher, multipage::kId, multipage::kDuplicatePage); }

void Loomstead::openPage() {
  const auto* action = qobject_cast<QAction*>(sender());
  if (!action) return;
  BusCall(m_dispatcher, multipage::kId, multipage::kOpenPage, action->data().toString().toStdString());
}

void Loomstead::showPagesMenu() {
  if (m_pagesButton) m_pagesButton->showMenu();
}

void Loomstead::prevPage() { BusCall(m_dispatcher, multipage::kId, multipage::kPreviousPage); }
void Loomstead::nextPage() { BusCall(m_dispatcher, multipage::kId, multipage::kNextPage); }

void Loomstead::importLayoutAction() {
  // The parameter is JSON null, written as newline-terminated text like the other messages.
  BusCall(m_dispatcher, layoutchooser::kId, layoutchooser::kShowImportLayoutDialog, std::string("null\n"));
}

void Loomstead::importWireframeAction() {
  BusCall(m_dispatcher, wireframechooser::kId, wireframechooser::kShowImportWireframeDialog, std::string("null\n"));
}

void Loomstead::windowMaximize() {
  // Only the maximized bit is flipped; the other state bits are kept.
  if (windowState() & Qt::WindowMaximized)
    setWindowState(windowState() & ~Qt::WindowMaximized);
  else
    setWindowState(windowState() | Qt::WindowMaximized);
}

// The minimized bit is added to the current state, so a maximized window comes back maximized.
void Loomstead::windowMinimize() { setWindowState(windowState() | Qt::WindowMinimized); }

void Loomstead::previewMode() { sendToPage(pagemethod::kTogglePreview); }

void Loomstead::showSplashWindow() {
  SplashDelegate* splash = splashDialog();
  // The frameless flag is added before each showing; adding it again when already set changes
  // nothing.
  splash->setWindowFlags(splash->windowFlags() | Qt::FramelessWindowHint);
  splash->exec();
}

void Loomstead::openQSG() { BusCall(m_dispatcher, qsg::kId, qsg::kOpenQuickStartGuide); }
void Loomstead::shareApp() { showSocializePage("#share"); }
void Loomstead::featureRequest() { showSocializePage("#feature"); }
void Loomstead::humanSupport() { openUrl(makerpages::kHumanSupport); }

void Loomstead::stopLoading() {
  // The view is stopped first, then the receiver is told to stop, if it exists.
  m_ui->_webView->stop();
  if (m_webBrowser) m_webBrowser->StopLoading(std::string());
}

void Loomstead::selectParent() {
  const auto* action = qobject_cast<QAction*>(sender());
  if (!action) return;
  Json::Value p(Json::objectValue);
  // The entry's text is the parent name that refreshSelectMenu took from the page.
  p["parent"] = action->text().toUtf8().toStdString();
  sendToPage(pagemethod::kSelectParent, &p);
}

void Loomstead::exitApplication() {
  // An open still running is cancelled: the loop ends once it has stopped.
  if (m_projectWork) m_projectWork->stop();
  // Asks the event loop to end with code 0.
  QCoreApplication::exit(0);
}

// ---- The pages bar ------------------------------------------------------------

void Loomstead::showPageName(const QString& name) {
  // Before the label exists even the name is not kept, so a later resize has nothing stored to
  // show.
  if (!m_pageNameLabel) return;
  m_pageName = name;
  m_pageNameLabel->setToolTip(QString());
  const QFontMetrics metrics(m_pageNameLabel->font());
  // The label's current width decides the cut. A width taken before layout is corrected by the
  // next resize event through eventFilter. For example, a name needing 300 pixels in a 260-pixel
  // label shows cut with an ellipsis, and the full name goes in the tool tip.
  const int width = m_pageNameLabel->width();
  m_pageNameLabel->setText(metrics.elidedText(name, Qt::ElideRight, width));
  if (metrics.horizontalAdvance(name) > width) m_pageNameLabel->setToolTip(name);
}

void Loomstead::setPageNavigationEnabled(bool enabled) {
  // Both arrows are always switched together; a button not yet created is skipped.
  if (m_previousPageButton) m_previousPageButton->setEnabled(enabled);
  if (m_nextPageButton) m_nextPageButton->setEnabled(enabled);
}
