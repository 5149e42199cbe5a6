// The main window's form: actions, the central web view with its loading
// label, the menus and the tool bar, built in code the way a form compiler
// would write it. The window's behaviour lives in Loomstead.
#pragma once

#include <QString>

// Forward declarations are enough because the class holds only pointers; LoomsteadUi.cpp includes
// the full headers, PagesMenu.h among them.
class PagesMenu;
class QAction;
class QGridLayout;
class QLabel;
class QMainWindow;
class QMenu;
class QMenuBar;
class QToolBar;
class QVBoxLayout;
class QWebView;
class QWidget;

// Every member is a raw pointer, unset until setupUi runs. The objects are parented, directly or
// through their menus and layouts, to the window passed in, which deletes them, so this class
// never deletes anything.
class Ui_LoomsteadClass {
 public:
  // There is one pointer per action, and each object's name in setupUi equals its member name,
  // which connectSlotsByName relies on.
  QAction* actionPreview;
  QAction* actionQuernstoneDDP;
  QAction* actionSettings;
  QAction* actionOpen;
  QAction* actionExport;
  QAction* actionSave;
  QAction* actionSave_As;
  QAction* actionRevert_to_Saved_File;
  QAction* actionClose;
  QAction* actionUndo;
  QAction* actionRedo;
  QAction* actionCut;
  QAction* actionCopy;
  QAction* actionPaste;
  QAction* actionDelete;
  QAction* actionApply_WireFrame;
  QAction* actionPublish;
  QAction* actionLoomstead_Help;
  QAction* actionAbout_Loomstead;
  QAction* actionShow_Develop_Window;
  QAction* actionPreferences;
  QAction* actionSaveTool;
  QAction* actionAddPage;
  QAction* actionEditPage;
  QAction* actionImportLayout;
  QAction* actionImportWireframe;
  QAction* actionAdd_Blank_Page;
  QAction* actionDuplicate_Page;
  QAction* actionNewTool;
  QAction* actionOpenTool;
  QAction* actionPreviewTool;
  QAction* actionSettingsTool;
  QAction* actionPublishTool;
  QAction* actionDuplicate;
  QAction* actionMaximize;
  QAction* actionMinimize;
  QAction* actionBootstrap2;
  QAction* actionPreview_Mode;
  QAction* actionPreview_2;
  QAction* actionQuickPreview;
  QAction* actionBootstrap_3;
  QAction* actionQuernstoneDDE;
  QAction* actionQuernstoneMFP;
  QAction* actionQuernstoneMFE;
  QAction* actionFoundation_4;
  QAction* actionPureCSS;
  QAction* actionLastGridConfig;
  QAction* actionGridFrameworksHelp;
  QAction* actionShow_Inspector;
  QAction* actionNew;
  QAction* actionShare_App;
  QAction* actionFeature_Request;
  QAction* actionHuman_Support;
  QAction* actionSelectAll;
  QAction* actionEditText;
  QAction* actionLayout;
  QAction* actionElements;
  QAction* actionProperties;
  QAction* actionGhjk;

  // In the central area, a zero-margin grid holds the web view, and the view's own layout carries
  // the loading label.
  QWidget* centralWidget;
  QGridLayout* gridLayout;
  QWebView* _webView;
  QVBoxLayout* verticalLayout;
  QGridLayout* gridLayout_2;
  QLabel* _waitingLabel;

  QMenuBar* menuBar;
  QMenu* menuFile;
  QMenu* menuNew;
  QMenu* menuOpen_Recents;
  QMenu* menuImport;
  QMenu* menuEdit;
  QMenu* menuView;
  QMenu* menuActions;
  QMenu* menuPreview;
  QMenu* menuGo_To;
  QMenu* menuSelect;
  PagesMenu* menuPages;
  QMenu* menuTools;
  QMenu* menuHelp;
  QMenu* menuDevelop;
  QToolBar* mainToolBar;

  // setupUi must run before retranslateUi, which only writes text and keys into objects that
  // setupUi made.
  void setupUi(QMainWindow* LoomsteadClass);
  void retranslateUi(QMainWindow* LoomsteadClass);
};

namespace Ui {
// This lets window code name the form as Ui::LoomsteadClass while adding no members.
class LoomsteadClass : public Ui_LoomsteadClass {};
}  // namespace Ui
