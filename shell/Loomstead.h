// The main window. Its constructor builds the running program in a fixed
// order (widgets, web view settings, wx, the dispatcher, every receiver with
// the dialog it drives, the start-up messages); its destructor takes it down
// again in the reverse sense. Later steps rely on that order: the working
// folder is emptied before anything writes into it, the settings store is
// open before a receiver reads a setting, the logger exists before most
// dispatches are traced.
//
// Threads: GUI thread only.
#pragma once

#include "LazyDialog.h"

#include <QMainWindow>
#include <QPointer>
#include <QPoint>
#include <QRect>
#include <QStringList>

#include <json/value.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Ui {
class LoomsteadClass;
}

class CustomMessageBox;
class DevelopDelegate;
class DispatcherManager;
class FileSystem;
class MessageReceiver;
class PreferencesDelegate;
class QIcon;
class QLabel;
class QMenu;
class QToolButton;
class QWebPage;
class SettingsDelegate;
class SocialNotificationsDelegate;
class SplashDelegate;
class ProjectWork;
class WebBrowser;
class WxEventPump;

class Loomstead : public QMainWindow {
  Q_OBJECT

 public:
  explicit Loomstead(QStringList arguments, QWidget* parent = nullptr);
  ~Loomstead() override;

  DispatcherManager* dispatcher() const { return m_dispatcher; }
  FileSystem* fileSystem() const { return m_fileSystem; }
  WebBrowser* webBrowser() const { return m_webBrowser; }
  // The program's notices shown over the canvas so far, in order.
  QStringList toldNotices() const { return m_toldNotices; }
  Ui::LoomsteadClass* ui() const { return m_ui; }
  QString startFile() const { return m_startFile; }
  // The open, save or export running on a thread of its own, if any.
  ProjectWork* projectWork() const { return m_projectWork; }

  // Receiver ids in the order they are detached at shutdown, and the order
  // in which the receivers are then deleted.
  static const std::vector<int>& DetachOrder();
  static const std::vector<int>& DeleteOrder();

  // Sees every step of building and tearing down the receivers: "attach
  // 13000", "dispatch 13106", "detach 14000", "delete 14000", "delete
  // dispatcher", "wx stopped". For the trace log and the tests.
  using LifecycleObserver = std::function<void(const std::string& step)>;
  static void setLifecycleObserver(LifecycleObserver observer);

  // Runs a prepared message box modally and returns the button pressed.
  // The default shows it; headless (nobody could answer) it prints the
  // text. Tests put their own in.
  using BoxRunner = std::function<int(CustomMessageBox& box)>;
  static void setBoxRunner(BoxRunner runner);

  // The dialogs the window shows itself, and the run-time parts of its tool
  // bar.
  // Made on the GUI thread when first asked for, or right after the start;
  // asked on another thread before then: null.
  SettingsDelegate* settingsDialog();
  PreferencesDelegate* preferencesDialog();
  // Dialogs nobody sees at start are built when first asked for.
  SplashDelegate* splashDialog();
  DevelopDelegate* developDialog();
  SocialNotificationsDelegate* socialDialog();
  QMenu* previewMenu() const { return m_previewMenu; }
  QToolButton* previewButton() const { return m_previewButton; }
  QToolButton* pagesButton() const { return m_pagesButton; }
  QToolButton* previousPageButton() const { return m_previousPageButton; }
  QToolButton* nextPageButton() const { return m_nextPageButton; }
  QLabel* pageNameLabel() const { return m_pageNameLabel; }

  // Operations of the widget-side receivers.
  void exitApplication();
  // A browser entry in "Preview on..." (the Actions menu and the tool
  // button's menu); it previews in that browser.
  void addPreviewBrowserEntry(const QString& name, const QIcon& icon);
  // A page entry in the pages menu, in front of the menu's own commands:
  // [i] at index i, [i, j] as entry j of the sub-menu of page i.
  void addPagesMenuEntry(const std::string& name, const std::vector<int>& position);
  // Removes the page entries (and their sub-menus); the menu's own
  // commands stay.
  void clearRuntimeMenus();

  // Whether a right-button release at pos (view coordinates) opens the
  // editor's context menu: on an enabled text input of the main frame, and
  // anywhere in a child frame.
  static bool ContextMenuWantedAt(QWebPage* page, const QPoint& pos);
  // The context menu with the entries' current states; the caller owns it.
  QMenu* buildContextMenu();
  // The tool bar's own menu; its toggle reads "Show Toolbar".
  QMenu* createPopupMenu() override;
  // Why Revert is off while only the file's older form differs (its tool
  // tip, shown in the File menu).
  static QString RevertOlderFormText();

 public slots:
  void publishToQvault();
  void goToLayoutPanelAction();
  void goToElementsPanelAction();
  void goToPropertiesPanelAction();
  void showSettingsWindow();
  void showPreferencesWindow();
  void showDevelopWindow();
  void showInspector();
  void saveProject();
  void saveProjectAs();
  void revertToSaved();
  void newProjectDDP();
  void newProjectDDE();
  void newProjectMFP();
  void newProjectMFE();
  void newProjectWithBootStrap2();
  void newProjectWithBootStrap3();
  void newProjectWithFoundation();
  void newProjectFromLastSavedConfig();
  void openGridFrameworksHelp();
  void validateMenuFileItems();
  void validateMenuEditItems();
  void validateMenuActionsItems();
  void validateMenuViewItems();
  void resetScriptWindowObject();
  void openProject();
  void openRecentProject();
  void exportProject();
  void openPreviewBrowser();
  void openDefaultPreviewBrowser();
  void copyAction();
  void cutAction();
  void pasteAction();
  void duplicateAction();
  void editTextAction();
  void undoAction();
  void redoAction();
  void deleteAction();
  void selectAllAction();
  void showWireframeChooser();
  void addPageAction();
  void editPageAction();
  void addBlankPageAction();
  void duplicatePageAction();
  void openPage();
  void showPagesMenu();
  void prevPage();
  void nextPage();
  void importLayoutAction();
  void importWireframeAction();
  void windowMaximize();
  void windowMinimize();
  void previewMode();
  void showCustomMenu();
  void appReady();
  // appReady at once while the start still waits for the window's first
  // paint; nothing once it has run.
  void readyNow();
  void showSplashWindow();
  void openQSG();
  void shareApp();
  void featureRequest();
  void humanSupport();
  void receiveApplicationMessage(QString message);
  void showGetStarted();
  void stopLoading();
  void refreshSelectMenu();
  void selectParent();
  // The page's word on whether it holds anything to save, each time that
  // flips: File > Save and Revert follow at once (the tool bar's Save is
  // always on).
  void showPageChanges(bool changes);
  // File > Save and Revert after something may have changed the project (a
  // command, the page's word). Asks nothing of the page while it holds
  // changes, so nothing typed is taken in.
  void refreshSaveState();
  // The pages bar.
  void showPageName(const QString& name);
  void setPageNavigationEnabled(bool enabled);

  // Runs while the event loop still turns, before the window is destroyed:
  // stops the work of other threads that could still call into receivers.
  void prepareShutdown();

  // The last steps of the start, made once the editor shows so that the
  // editor's own start does not wait for them: the "Preview on..." menu,
  // the layout and wireframe libraries, the recent-projects menu and the
  // log line, in that order; then the Get Started dialog when the start
  // asked for it. Runs once, after the first paint that follows the
  // editor's first 14105, or earlier when the user gives the first input,
  // a start file or a handed-over file needs the libraries, or a second
  // has passed since the editor page loaded (or since the start-up step,
  // when no page was loaded). Later calls do nothing.
  void finishStart();
  bool isStartFinished() const { return m_startFinished; }
  // Adds a step to the end of finishStart (run at once when the start has
  // finished already): dialogs made once the editor shows.
  void afterStart(std::function<void()> step);

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void attach(int id, MessageReceiver* receiver);
  void stopTransfers();
  // Ends the canvas's reads of the pictures the project keeps in its file.
  void stopKeptReads();
  // Tells the user that the picture helper at path cannot be started.
  void tellPictureHelperMissing(const QString& path, const QString& reason);
  // Shows the notice waiting to be told over the canvas, once the editor
  // page can show it and no call of the page's is waiting.
  void tellWaitingNotice();
  void emptyWorkingFolder();
  void restoreWindowGeometry();
  void saveWindowGeometry();
  void rememberClosingGeometry();
  // The logical DPI of the window's screen, as its sizes are scaled.
  int windowDpi() const;
  // Opens or imports the file by its suffix; true when it went to the
  // project open (a layout or wireframe is imported instead).
  bool openHandedOverFile(const QString& path, bool createProjectAfterImport);
  static void note(const std::string& step);

  void createPagesBar();
  void createPreviewButton();
  void connectCommands();
  void startNewProject(const std::string& config, int beginCode);
  // Shows the Get Started dialog 1 ms after the start has finished.
  void showGetStartedWhenStarted();
  void sendToPage(int pageMethod, const Json::Value* params = nullptr);
  // Asks the page a yes/no question: its reply's "response".
  bool askPage(int pageMethod);
  // Sends a copy, cut or paste code; an empty answer lets the view do it.
  void pageActionWithFallback(int pageMethod, int webAction);
  void openUrl(const char* url);
  void showSocializePage(const char* request);
  void logError(const std::string& text);
  // olderFormOnly: the project is as its file holds it, the file in an
  // older form; Revert is off then, its tool tip saying why.
  void showSaveState(bool changes, bool olderFormOnly = false);
  // While a project operation runs (ProjectWork), the window paints and
  // its File > Exit answers; every other command waits for the operation
  // to end, its entries off meanwhile.
  void setWorking(bool working);
  void keepCommandsOffWhileWorking();
  bool isWorking() const;

  Ui::LoomsteadClass* m_ui;
  QString m_startFile;
  bool m_actionBoxShown = false;
  bool m_picturesStopped = false;  // the quit stopped the picture helpers' work
  QString m_waitingNotice;  // a notice for the canvas not shown yet
  QStringList m_toldNotices;  // the notices shown over the canvas
  // What the page last said of its changes; false until the page of the
  // document being shown has said it.
  bool m_pageChanges = false;
  // Set while a Delete key is on its way to the page's own text editing.
  bool m_forwardingDelete = false;
  QPoint m_contextMenuPos;
  // The geometry the window had when it was closed; invalid until then.
  QRect m_closingGeometry;
  DispatcherManager* m_dispatcher = nullptr;
  WxEventPump* m_wxPump = nullptr;
  bool m_wxStarted = false;
  // The start's last steps (finishStart): done, due after the next paint
  // of the window, the Get Started dialog waiting for them, and the filter
  // that finishes them at the user's first input.
  bool m_startFinished = false;
  bool m_finishAfterPaint = false;
  // The start's work waits for the window's first paint (appReady), at
  // most this long.
  bool m_readyAfterPaint = false;
  static constexpr int kReadyAfterPaintBoundMs = 500;
  bool m_getStartedWaiting = false;
  QObject* m_startGuard = nullptr;
  std::vector<std::function<void()>> m_afterStart;

  // Every receiver by id; the typed pointers below point into it.
  std::map<int, MessageReceiver*> m_receivers;
  FileSystem* m_fileSystem = nullptr;
  WebBrowser* m_webBrowser = nullptr;
  ProjectWork* m_projectWork = nullptr;
  // A close asked while a project operation ran: done once it has ended.
  bool m_closeAfterWork = false;
  bool m_closed = false;  // a close was accepted
  // What setWorking turned off, to turn on again.
  std::vector<QPointer<QAction>> m_offWhileWorking;

  // The project settings dialog is also asked for from transfer workers,
  // which may only read it: made on the GUI thread, kept in an atomic.
  std::atomic<SettingsDelegate*> m_settingsDialog{nullptr};
  LazyDialog<PreferencesDelegate*> m_preferencesDialog;
  LazyDialog<DevelopDelegate*> m_developDialog;
  LazyDialog<SplashDelegate*> m_splashDialog;
  LazyDialog<SocialNotificationsDelegate*> m_socialDialog;
  QMenu* m_previewMenu = nullptr;
  QToolButton* m_previewButton = nullptr;
  QToolButton* m_pagesButton = nullptr;
  QToolButton* m_previousPageButton = nullptr;
  QToolButton* m_nextPageButton = nullptr;
  QLabel* m_pageNameLabel = nullptr;
  QString m_pageName;  // whole, as the label may show it cut
};
