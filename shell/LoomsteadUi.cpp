/*
 * Builds the main window's actions, central area, menus and tool bar, then gives them their text,
 * tool tips and keys. setupUi creates every action as a child of the window. It lays a white
 * loading label over a web view that fills the central area, assembles the menu tree and tool bar,
 * and ends by calling retranslateUi and auto-connecting slots by object name. retranslateUi only
 * writes strings and key sequences looked up in the "LoomsteadClass" translation context, and it
 * relies on setupUi having created every object first. Two menu entries take their shown key from
 * their tool-bar twin through ShowKeyOf.
 */
#include "LoomsteadUi.h"

#include "PagesMenu.h"
#include "ScreenFit.h"

#include <QAction>
#include <QCoreApplication>
#include <QFont>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtWebKitWidgets/QWebView>

namespace {

// The window becomes the action's QObject parent, so it deletes the action along with itself. This
// also puts the action among the children that connectSlotsByName searches, where the object name
// is what a slot such as on_actionSave_triggered is matched against. An icon path, when given,
// goes through screenfit::Icon; with the default null no icon is set. Text and keys are not set
// here; retranslateUi does that.
QAction* makeAction(QMainWindow* window, const char* name, Qt::ShortcutContext context, const char* icon = nullptr) {
  QAction* action = new QAction(window);
  action->setObjectName(QString::fromLatin1(name));
  action->setShortcutContext(context);
  if (icon) action->setIcon(screenfit::Icon(QString::fromLatin1(icon)));
  return action;
}

// Strings are looked up in the "LoomsteadClass" context with no disambiguation, so translation
// files must file them under that context; with no matching translation the text comes back
// unchanged.
QString tr(const char* text) { return QCoreApplication::translate("LoomsteadClass", text, nullptr); }

// A menu entry whose tool-bar button does the same shows the button's key
// in its text and holds no key itself: the button alone answers the key,
// so one key never has two actions to run.
void ShowKeyOf(QAction* entry, const QAction* button) {
  entry->setShortcut(QKeySequence());
  // This appends to the entry's current text, so it must run after the entry's setText and after
  // the button's key is set. Because retranslateUi resets the text on every run, repeated calls do
  // not pile up tabs. For example, "Settings..." with Ctrl+E becomes "Settings...\tCtrl+E", and
  // QMenu draws the part after the tab in its key column, in the platform's native notation.
  entry->setText(entry->text() + QLatin1Char('\t') + button->shortcut().toString(QKeySequence::NativeText));
}

}  // namespace

// Must be called once on the window before any member is used, since the class leaves every
// pointer unset until here. The order is: actions, central widget, menu bar and menus, tool bar,
// filling the menus and tool bar, then text and keys, then slot wiring.
void Ui_LoomsteadClass::setupUi(QMainWindow* LoomsteadClass) {
  // A name the caller already gave the window is kept; only an unnamed window gets
  // "LoomsteadClass".
  if (LoomsteadClass->objectName().isEmpty()) LoomsteadClass->setObjectName(QString::fromUtf8("LoomsteadClass"));
  // Starts at 1175 by 725 and cannot be shrunk below 790 by 444; the menu bar's starting geometry
  // below uses the same width of 1175.
  LoomsteadClass->resize(1175, 725);
  LoomsteadClass->setMinimumSize(790, 444);
  LoomsteadClass->setFocusPolicy(Qt::StrongFocus);

  // Short aliases for the three contexts. ApplicationShortcut fires while any window of the
  // application is active. WindowShortcut fires only while the window holding the action's widget
  // is active. WidgetShortcut fires only while that widget has focus.
  const Qt::ShortcutContext app = Qt::ApplicationShortcut;
  const Qt::ShortcutContext widget = Qt::WidgetShortcut;
  const Qt::ShortcutContext window = Qt::WindowShortcut;

  actionPreview = makeAction(LoomsteadClass, "actionPreview", window);
  actionQuernstoneDDP = makeAction(LoomsteadClass, "actionQuernstoneDDP", app);
  actionSettings = makeAction(LoomsteadClass, "actionSettings", widget);
  actionOpen = makeAction(LoomsteadClass, "actionOpen", app);
  actionExport = makeAction(LoomsteadClass, "actionExport", app);
  actionSave = makeAction(LoomsteadClass, "actionSave", app);
  actionSave_As = makeAction(LoomsteadClass, "actionSave_As", app);
  actionRevert_to_Saved_File = makeAction(LoomsteadClass, "actionRevert_to_Saved_File", app);
  actionClose = makeAction(LoomsteadClass, "actionClose", app);
  actionUndo = makeAction(LoomsteadClass, "actionUndo", app);
  actionRedo = makeAction(LoomsteadClass, "actionRedo", app);
  actionCut = makeAction(LoomsteadClass, "actionCut", app);
  actionCopy = makeAction(LoomsteadClass, "actionCopy", app);
  actionPaste = makeAction(LoomsteadClass, "actionPaste", app);
  actionDelete = makeAction(LoomsteadClass, "actionDelete", app);
  // A disabled action emits no triggered() signal, so Del does nothing until other code enables
  // it. The same holds for actionAddPage and its Ctrl+Shift+A.
  actionDelete->setEnabled(false);
  actionApply_WireFrame = makeAction(LoomsteadClass, "actionApply_WireFrame", app);
  // While hidden, it appears neither in menuActions nor on the tool bar, though it is added to
  // both. Because it is one QAction in both places, making it visible shows it in both at once.
  actionApply_WireFrame->setVisible(false);
  actionPublish = makeAction(LoomsteadClass, "actionPublish", widget);
  actionLoomstead_Help = makeAction(LoomsteadClass, "actionLoomstead_Help", app);
  actionAbout_Loomstead = makeAction(LoomsteadClass, "actionAbout_Loomstead", app);
  actionShow_Develop_Window = makeAction(LoomsteadClass, "actionShow_Develop_Window", app);
  actionPreferences = makeAction(LoomsteadClass, "actionPreferences", app);
  actionSaveTool = makeAction(LoomsteadClass, "actionSaveTool", app, ":/tools/images/disk_win_32.png");
  actionAddPage = makeAction(LoomsteadClass, "actionAddPage", app);
  actionAddPage->setEnabled(false);
  actionEditPage = makeAction(LoomsteadClass, "actionEditPage", app);
  actionEditPage->setEnabled(true);
  actionImportLayout = makeAction(LoomsteadClass, "actionImportLayout", window);
  actionImportWireframe = makeAction(LoomsteadClass, "actionImportWireframe", window);
  actionAdd_Blank_Page = makeAction(LoomsteadClass, "actionAdd_Blank_Page", app);
  actionDuplicate_Page = makeAction(LoomsteadClass, "actionDuplicate_Page", app);
  actionNewTool = makeAction(LoomsteadClass, "actionNewTool", app, ":/tools/images/page_win_32.png");
  actionOpenTool = makeAction(LoomsteadClass, "actionOpenTool", app, ":/tools/images/folder_open_win_32.png");
  actionPreviewTool = makeAction(LoomsteadClass, "actionPreviewTool", window, ":/tools/images/screen_win_32.png");
  actionSettingsTool = makeAction(LoomsteadClass, "actionSettingsTool", app, ":/tools/images/cog_win_32.png");
  actionPublishTool = makeAction(LoomsteadClass, "actionPublishTool", app, ":/tools/images/cloud_arrow_up_win_32.png");
  actionDuplicate = makeAction(LoomsteadClass, "actionDuplicate", app);
  actionMaximize = makeAction(LoomsteadClass, "actionMaximize", app);
  actionMinimize = makeAction(LoomsteadClass, "actionMinimize", app);
  actionBootstrap2 = makeAction(LoomsteadClass, "actionBootstrap2", window);
  actionPreview_Mode = makeAction(LoomsteadClass, "actionPreview_Mode", window, ":/tools/images/eye_win_32.png");
  actionPreview_2 = makeAction(LoomsteadClass, "actionPreview_2", window);
  actionQuickPreview = makeAction(LoomsteadClass, "actionQuickPreview", window);
  actionBootstrap_3 = makeAction(LoomsteadClass, "actionBootstrap_3", window);
  actionBootstrap_3->setEnabled(true);
  // One italic font is shared by the two menuNew entries whose text invites a vote or request,
  // setting them apart from the framework choices listed around them.
  QFont italic;
  italic.setItalic(true);
  actionBootstrap_3->setFont(italic);
  actionQuernstoneDDE = makeAction(LoomsteadClass, "actionQuernstoneDDE", window);
  actionQuernstoneMFP = makeAction(LoomsteadClass, "actionQuernstoneMFP", window);
  actionQuernstoneMFE = makeAction(LoomsteadClass, "actionQuernstoneMFE", window);
  actionFoundation_4 = makeAction(LoomsteadClass, "actionFoundation_4", window);
  actionFoundation_4->setEnabled(true);
  actionFoundation_4->setFont(italic);
  actionPureCSS = makeAction(LoomsteadClass, "actionPureCSS", window);
  actionPureCSS->setEnabled(false);
  actionLastGridConfig = makeAction(LoomsteadClass, "actionLastGridConfig", window);
  actionGridFrameworksHelp = makeAction(LoomsteadClass, "actionGridFrameworksHelp", window);
  actionShow_Inspector = makeAction(LoomsteadClass, "actionShow_Inspector", window);
  actionNew = makeAction(LoomsteadClass, "actionNew", window);
  actionShare_App = makeAction(LoomsteadClass, "actionShare_App", window);
  actionFeature_Request = makeAction(LoomsteadClass, "actionFeature_Request", window);
  actionHuman_Support = makeAction(LoomsteadClass, "actionHuman_Support", window);
  actionSelectAll = makeAction(LoomsteadClass, "actionSelectAll", window);
  actionEditText = makeAction(LoomsteadClass, "actionEditText", app);
  actionLayout = makeAction(LoomsteadClass, "actionLayout", app);
  actionElements = makeAction(LoomsteadClass, "actionElements", app);
  actionProperties = makeAction(LoomsteadClass, "actionProperties", app);
  actionGhjk = makeAction(LoomsteadClass, "actionGhjk", window);

  // The grid has no margins or spacing, so the web view fills the central area edge to edge.
  centralWidget = new QWidget(LoomsteadClass);
  centralWidget->setObjectName(QString::fromUtf8("centralWidget"));
  centralWidget->setFocusPolicy(Qt::StrongFocus);
  gridLayout = new QGridLayout(centralWidget);
  gridLayout->setSpacing(0);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  gridLayout->setObjectName(QString::fromUtf8("gridLayout"));
  _webView = new QWebView(centralWidget);
  _webView->setObjectName(QString::fromUtf8("_webView"));
  _webView->setFocusPolicy(Qt::StrongFocus);
  _webView->setContextMenuPolicy(Qt::NoContextMenu);
  // The layout is installed on the web view itself, so the label becomes a child laid out over the
  // view's whole area instead of beside it.
  verticalLayout = new QVBoxLayout(_webView);
  verticalLayout->setSpacing(0);
  verticalLayout->setContentsMargins(0, 0, 0, 0);
  verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
  // Created without a parent; addLayout below makes verticalLayout its parent, so it needs no
  // widget of its own.
  gridLayout_2 = new QGridLayout();
  gridLayout_2->setSpacing(6);
  gridLayout_2->setObjectName(QString::fromUtf8("gridLayout_2"));
  _waitingLabel = new QLabel(_webView);
  _waitingLabel->setObjectName(QString::fromUtf8("_waitingLabel"));
  // Expanding in both directions with a stretch of 1 lets the label take all the room the layout
  // offers, so its white background covers the view's area for as long as it is shown.
  QSizePolicy expanding(QSizePolicy::Expanding, QSizePolicy::Expanding);
  expanding.setHorizontalStretch(1);
  expanding.setVerticalStretch(1);
  _waitingLabel->setSizePolicy(expanding);
  // The white comes from the style sheet rather than the palette, so palette auto-fill stays off.
  _waitingLabel->setAutoFillBackground(false);
  _waitingLabel->setStyleSheet(QString::fromUtf8("background-color: white;"));
  _waitingLabel->setAlignment(Qt::AlignCenter);
  gridLayout_2->addWidget(_waitingLabel, 0, 0, 1, 1);
  verticalLayout->addLayout(gridLayout_2);
  gridLayout->addWidget(_webView, 0, 0, 1, 1);
  LoomsteadClass->setCentralWidget(centralWidget);

  // The bar starts at 21 pixels tall; once setMenuBar hands it to the main window, the window
  // manages its geometry.
  menuBar = new QMenuBar(LoomsteadClass);
  menuBar->setObjectName(QString::fromUtf8("menuBar"));
  menuBar->setGeometry(QRect(0, 0, 1175, 21));
  menuFile = new QMenu(menuBar);
  menuFile->setObjectName(QString::fromUtf8("menuFile"));
  // An entry that is off may say why.
  menuFile->setToolTipsVisible(true);
  // Each submenu is parented to the menu that lists it, but it appears only once its menuAction()
  // is added below.
  menuNew = new QMenu(menuFile);
  menuNew->setObjectName(QString::fromUtf8("menuNew"));
  menuOpen_Recents = new QMenu(menuFile);
  menuOpen_Recents->setObjectName(QString::fromUtf8("menuOpen_Recents"));
  menuImport = new QMenu(menuFile);
  menuImport->setObjectName(QString::fromUtf8("menuImport"));
  // While disabled, the Import submenu cannot be opened, so its two entries cannot be reached from
  // the menu.
  menuImport->setEnabled(false);
  menuEdit = new QMenu(menuBar);
  menuEdit->setObjectName(QString::fromUtf8("menuEdit"));
  menuView = new QMenu(menuBar);
  menuView->setObjectName(QString::fromUtf8("menuView"));
  menuActions = new QMenu(menuBar);
  menuActions->setObjectName(QString::fromUtf8("menuActions"));
  menuPreview = new QMenu(menuActions);
  menuPreview->setObjectName(QString::fromUtf8("menuPreview"));
  menuPreview->setIcon(screenfit::Icon(QString::fromUtf8(":/tools/core/resources/screen_32.png")));
  menuGo_To = new QMenu(menuActions);
  menuGo_To->setObjectName(QString::fromUtf8("menuGo_To"));
  menuSelect = new QMenu(menuActions);
  menuSelect->setObjectName(QString::fromUtf8("menuSelect"));
  // menuPages is a PagesMenu rather than a plain QMenu, but here it is used only through
  // menuAction, addAction and addSeparator.
  menuPages = new PagesMenu(menuBar);
  menuPages->setObjectName(QString::fromUtf8("menuPages"));
  menuTools = new QMenu(menuBar);
  menuTools->setObjectName(QString::fromUtf8("menuTools"));
  menuHelp = new QMenu(menuBar);
  menuHelp->setObjectName(QString::fromUtf8("menuHelp"));
  menuDevelop = new QMenu(menuBar);
  menuDevelop->setObjectName(QString::fromUtf8("menuDevelop"));
  LoomsteadClass->setMenuBar(menuBar);

  mainToolBar = new QToolBar(LoomsteadClass);
  mainToolBar->setObjectName(QString::fromUtf8("mainToolBar"));
  mainToolBar->setMinimumSize(QSize(0, 0));
  // The 32 by 33 icon size goes through screenfit::Scaled with the window, so the final size is
  // whatever that function returns. Text under icon means each button also shows its action text,
  // e.g. "Save" under the disk icon.
  mainToolBar->setIconSize(screenfit::Scaled(LoomsteadClass, QSize(32, 33)));
  mainToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  LoomsteadClass->addToolBar(Qt::TopToolBarArea, mainToolBar);

  // The order of these calls fixes the bar's order: File, Edit, View, Actions, Layouts, Tools,
  // Help, Develop.
  menuBar->addAction(menuFile->menuAction());
  menuBar->addAction(menuEdit->menuAction());
  menuBar->addAction(menuView->menuAction());
  menuBar->addAction(menuActions->menuAction());
  menuBar->addAction(menuPages->menuAction());
  menuBar->addAction(menuTools->menuAction());
  menuBar->addAction(menuHelp->menuAction());
  menuBar->addAction(menuDevelop->menuAction());

  // The plain New entry, with Ctrl+N, sits above the "New from" submenu that lists the grid
  // choices.
  menuFile->addAction(actionNew);
  menuFile->addAction(menuNew->menuAction());
  menuFile->addSeparator();
  menuFile->addAction(actionOpen);
  menuFile->addAction(menuOpen_Recents->menuAction());
  menuFile->addSeparator();
  menuFile->addAction(actionExport);
  menuFile->addAction(menuImport->menuAction());
  menuFile->addAction(actionSave);
  menuFile->addAction(actionSave_As);
  menuFile->addAction(actionRevert_to_Saved_File);
  menuFile->addSeparator();
  menuFile->addAction(actionClose);

  menuNew->addAction(actionQuernstoneDDP);
  menuNew->addAction(actionQuernstoneDDE);
  menuNew->addAction(actionQuernstoneMFP);
  menuNew->addAction(actionQuernstoneMFE);
  menuNew->addSeparator();
  menuNew->addAction(actionBootstrap2);
  menuNew->addAction(actionBootstrap_3);
  menuNew->addSeparator();
  menuNew->addAction(actionFoundation_4);
  menuNew->addSeparator();
  menuNew->addAction(actionLastGridConfig);
  menuNew->addSeparator();
  menuNew->addAction(actionGridFrameworksHelp);

  menuImport->addAction(actionImportLayout);
  menuImport->addAction(actionImportWireframe);

  menuEdit->addAction(actionUndo);
  menuEdit->addAction(actionRedo);
  menuEdit->addSeparator();
  menuEdit->addAction(actionCut);
  menuEdit->addAction(actionCopy);
  menuEdit->addAction(actionPaste);
  menuEdit->addAction(actionDuplicate);
  menuEdit->addAction(actionEditText);
  menuEdit->addAction(actionDelete);
  menuEdit->addAction(actionSelectAll);

  menuView->addAction(actionMinimize);
  menuView->addAction(actionMaximize);

  // The same actionApply_WireFrame object also goes onto the tool bar below, so a change to its
  // state or text shows in both places.
  menuActions->addAction(actionApply_WireFrame);
  menuActions->addAction(actionSettings);
  menuActions->addSeparator();
  menuActions->addAction(menuPreview->menuAction());
  menuActions->addAction(actionQuickPreview);
  menuActions->addSeparator();
  menuActions->addAction(actionPublish);
  menuActions->addSeparator();
  menuActions->addAction(menuGo_To->menuAction());
  menuActions->addSeparator();
  menuActions->addAction(menuSelect->menuAction());

  // Preview on... gets a single entry followed by a trailing separator.
  menuPreview->addAction(actionPreview);
  menuPreview->addSeparator();

  menuGo_To->addAction(actionLayout);
  menuGo_To->addAction(actionElements);
  menuGo_To->addAction(actionProperties);

  // The list begins with a separator, which places the page commands below whatever precedes them
  // in this menu.
  menuPages->addSeparator();
  menuPages->addAction(actionAddPage);
  menuPages->addAction(actionAdd_Blank_Page);
  menuPages->addAction(actionDuplicate_Page);
  menuPages->addSeparator();
  menuPages->addAction(actionEditPage);

  menuTools->addAction(actionPreferences);

  menuHelp->addAction(actionLoomstead_Help);
  menuHelp->addAction(actionShare_App);
  menuHelp->addAction(actionFeature_Request);
  menuHelp->addAction(actionHuman_Support);
  menuHelp->addSeparator();
  menuHelp->addAction(actionAbout_Loomstead);

  menuDevelop->addAction(actionShow_Develop_Window);
  menuDevelop->addAction(actionShow_Inspector);

  // The tool bar uses its own *Tool actions rather than the menu ones, except for
  // actionApply_WireFrame. The Settings and Publish buttons hold Ctrl+E and Ctrl+R, which
  // ShowKeyOf displays on their menu twins.
  mainToolBar->addAction(actionNewTool);
  mainToolBar->addAction(actionOpenTool);
  mainToolBar->addAction(actionSaveTool);
  mainToolBar->addSeparator();
  mainToolBar->addAction(actionApply_WireFrame);
  mainToolBar->addAction(actionSettingsTool);
  mainToolBar->addSeparator();
  mainToolBar->addAction(actionPreview_Mode);
  mainToolBar->addAction(actionPublishTool);

  // This must follow all creation, because retranslateUi dereferences every member. It is also
  // where the keys get set, so no shortcut exists before this call.
  retranslateUi(LoomsteadClass);

  // This comes last so every object name is already set. It wires window slots named
  // on_<objectName>_<signal> to matching children, including the actions parented by makeAction.
  // Renaming an object silently drops such a connection.
  QMetaObject::connectSlotsByName(LoomsteadClass);
}

// Each call overwrites every visible string and key on objects setupUi made. The two ShowKeyOf
// calls run last because they append to text set earlier in this method.
void Ui_LoomsteadClass::retranslateUi(QMainWindow* LoomsteadClass) {
  LoomsteadClass->setWindowTitle(tr("Loomstead"));
  actionPreview->setText(tr("Default"));
  actionPreview->setToolTip(tr("Preview your project..."));
  actionQuernstoneDDP->setText(tr("Quernstone DDP (Desktop Down Px Based)"));
  actionSettings->setText(tr("Settings..."));
  actionOpen->setText(tr("Open..."));
  // Key strings go through tr as well, so a translation can change the key itself; QKeySequence
  // parses the translated text in portable notation.
  actionOpen->setShortcut(QKeySequence(tr("Ctrl+O")));
  actionExport->setText(tr("Export"));
  actionSave->setText(tr("Save"));
  actionSave->setShortcut(QKeySequence(tr("Ctrl+S")));
  actionSave_As->setText(tr("Save As..."));
  actionSave_As->setShortcut(QKeySequence(tr("Ctrl+Shift+S")));
  actionRevert_to_Saved_File->setText(tr("Revert to Saved Project"));
  actionClose->setText(tr("Exit"));
  actionUndo->setText(tr("Undo"));
  actionUndo->setShortcut(QKeySequence(tr("Ctrl+Z")));
  actionRedo->setText(tr("Redo"));
  actionRedo->setShortcut(QKeySequence(tr("Ctrl+Shift+Z")));
  actionCut->setText(tr("Cut"));
  actionCut->setShortcut(QKeySequence(tr("Ctrl+X")));
  actionCopy->setText(tr("Copy"));
  actionCopy->setShortcut(QKeySequence(tr("Ctrl+C")));
  actionPaste->setText(tr("Paste"));
  actionPaste->setShortcut(QKeySequence(tr("Ctrl+V")));
  actionDelete->setText(tr("Delete"));
  actionDelete->setShortcut(QKeySequence(tr("Del")));
  actionApply_WireFrame->setText(tr("WireFrame..."));
  actionApply_WireFrame->setShortcut(QKeySequence(tr("Ctrl+W")));
  actionPublish->setText(tr("Publish"));
  actionLoomstead_Help->setText(tr("The Loomstead Manual"));
  actionLoomstead_Help->setShortcut(QKeySequence(tr("F1")));
  actionAbout_Loomstead->setText(tr("About Loomstead"));
  actionAbout_Loomstead->setShortcut(QKeySequence(tr("F3")));
  actionShow_Develop_Window->setText(tr("Show Develop Window"));
  actionPreferences->setText(tr("Preferences"));
  actionPreferences->setShortcut(QKeySequence(tr("Ctrl+F")));
  actionSaveTool->setText(tr("Save"));
  actionSaveTool->setToolTip(tr("Save"));
  actionAddPage->setText(tr("Add Layout"));
  actionAddPage->setShortcut(QKeySequence(tr("Ctrl+Shift+A")));
  actionEditPage->setText(tr("Manage Project"));
  actionEditPage->setShortcut(QKeySequence(tr("Ctrl+Shift+I")));
  actionImportLayout->setText(tr("Layout"));
  actionImportWireframe->setText(tr("Wireframe"));
  actionAdd_Blank_Page->setText(tr("Add Blank Layout"));
  actionAdd_Blank_Page->setShortcut(QKeySequence(tr("Ctrl+Shift+B")));
  actionDuplicate_Page->setText(tr("Duplicate Current Layout"));
  actionDuplicate_Page->setShortcut(QKeySequence(tr("Ctrl+Shift+D")));
  actionNewTool->setText(tr("New"));
  actionNewTool->setToolTip(tr("New from Quernstone DDP"));
  actionOpenTool->setText(tr("Open..."));
  actionPreviewTool->setText(tr("Default"));
  actionPreviewTool->setToolTip(tr("Preview your project..."));
  actionSettingsTool->setText(tr("Settings..."));
  // The Settings key lives on the tool-bar action, whose context is application-wide; the menu
  // entry only shows it.
  actionSettingsTool->setShortcut(QKeySequence(tr("Ctrl+E")));
  actionPublishTool->setText(tr("Publish"));
  actionPublishTool->setShortcut(QKeySequence(tr("Ctrl+R")));
  actionDuplicate->setText(tr("Duplicate"));
  actionDuplicate->setToolTip(tr("Duplicate"));
  actionDuplicate->setShortcut(QKeySequence(tr("Ctrl+D")));
  actionMaximize->setText(tr("Maximize"));
  actionMinimize->setText(tr("Minimize"));
  actionBootstrap2->setText(tr("Bootstrap 2 Grid (Desktop Down Px Based)"));
  actionPreview_Mode->setText(tr("Preview"));
  actionPreview_Mode->setToolTip(tr("Preview"));
  actionPreview_2->setText(tr("Preview"));
  actionQuickPreview->setText(tr("Preview"));
  actionQuickPreview->setShortcut(QKeySequence(tr("Ctrl+K")));
  actionBootstrap_3->setText(tr("Want the Bootstrap 3 Grid too? Let us know here..."));
  actionQuernstoneDDE->setText(tr("Quernstone DDE (Desktop Down EM Based)"));
  actionQuernstoneMFP->setText(tr("Quernstone MFP (Mobile First Px Based)"));
  actionQuernstoneMFE->setText(tr("Quernstone MFE (Mobile First EM Based)"));
  actionFoundation_4->setText(tr("Click to vote for Foundation 5 Grid support!"));
  actionPureCSS->setText(tr("PureCSS (It's light, looking into this one too)"));
  actionLastGridConfig->setText(tr("Last saved Grid Configuration"));
  actionGridFrameworksHelp->setText(tr("Learn more about Grid Frameworks"));
  // No shortcut: Ctrl+Shift+I belongs to "Manage Project", and a second
  // enabled action on the same key would make Qt trigger neither.
  actionShow_Inspector->setText(tr("Show Inspector"));
  actionNew->setText(tr("New"));
  actionNew->setShortcut(QKeySequence(tr("Ctrl+N")));
  actionShare_App->setText(tr("Like this App? Then share it!"));
  actionFeature_Request->setText(tr("Go here for feedback or feature requests..."));
  actionHuman_Support->setText(tr("Need human support? We've them ready here..."));
  actionSelectAll->setText(tr("Select All"));
  actionSelectAll->setShortcut(QKeySequence(tr("Ctrl+A")));
  actionEditText->setText(tr("Edit Text"));
  actionEditText->setShortcut(QKeySequence(tr("Ctrl+T")));
  actionLayout->setText(tr("Layout"));
  actionLayout->setShortcut(QKeySequence(tr("Ctrl+1")));
  actionElements->setText(tr("Elements"));
  actionElements->setShortcut(QKeySequence(tr("Ctrl+2")));
  actionProperties->setText(tr("Properties"));
  actionProperties->setShortcut(QKeySequence(tr("Ctrl+3")));
  actionGhjk->setText(tr("ghjk"));
  // The label's text is emptied, so it shows only its white background.
  _waitingLabel->setText(QString());
  menuFile->setTitle(tr("&File"));
  menuNew->setTitle(tr("New from"));
  menuOpen_Recents->setTitle(tr("Open Recents"));
  menuImport->setTitle(tr("Import"));
  menuEdit->setTitle(tr("&Edit"));
  menuView->setTitle(tr("View"));
  menuActions->setTitle(tr("&Actions"));
  menuPreview->setTitle(tr("Preview on..."));
  menuGo_To->setTitle(tr("Go to"));
  menuSelect->setTitle(tr("Select"));
  menuPages->setTitle(tr("Layouts"));
  menuTools->setTitle(tr("Tools"));
  menuHelp->setTitle(tr("&Help"));
  menuDevelop->setTitle(tr("&Develop"));
  // This must come after both entries' texts and the Ctrl+E and Ctrl+R keys above have been set,
  // or the shown key would be empty or overwritten.
  ShowKeyOf(actionSettings, actionSettingsTool);
  ShowKeyOf(actionPublish, actionPublishTool);
}
