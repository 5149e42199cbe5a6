#include "Loomstead.h"

#include "Alerts.h"
#include "AlertsDelegate.h"
#include "AppController.h"
#include "BusCall.h"
#include "CustomMessageBox.h"
#include "DecodedPictureJudge.h"
#include "DevelopDelegate.h"
#include "DispatcherManager.h"
#include "EditorWebPage.h"
#include "FileSystem.h"
#include "GetStarted.h"
#include "GetStartedDelegate.h"
#include "GuiMessageBox.h"
#include "Help.h"
#include "HelpDelegate.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "LazyDialog.h"
#include "LoggerController.h"
#include "LoomsteadUi.h"
#include "MainWindow.h"
#include "MyWebViewDelegate.h"
#include "NetworkWiring.h"
#include "NewProjectController.h"
#include "OpenProject.h"
#include "PagesMenu.h"
#include "PagesWiring.h"
#include "PictureDecoder.h"
#include "Preferences.h"
#include "PreferencesDelegate.h"
#include "PreferencesController.h"
#include "Publish.h"
#include "ProjectReceiver.h"
#include "QSGController.h"
#include "QVaultLogIn.h"
#include "SaveActions.h"
#include "SaveActionsDelegate.h"
#include "ScreenFit.h"
#include "Settings.h"
#include "SettingsDelegate.h"
#include "SocialNotificationsDelegate.h"
#include "Socialize.h"
#include "SplashDelegate.h"
#include "PhotoCopies.h"
#include "WebBrowser.h"
#include "WindowGeometry.h"
#include "WxEventPump.h"
#include "buscodes/AppControllerCodes.h"
#include "buscodes/EditorPageCodes.h"
#include "buscodes/IAlertsCodes.h"
#include "buscodes/IExportCodes.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/IGetStartedCodes.h"
#include "buscodes/IHelpCodes.h"
#include "buscodes/ILayoutChooserCodes.h"
#include "buscodes/IMainWindowCodes.h"
#include "buscodes/IMultipageCodes.h"
#include "buscodes/IOpenProjectCodes.h"
#include "buscodes/IPreferencesCodes.h"
#include "buscodes/IPreviewCodes.h"
#include "buscodes/IPublishCodes.h"
#include "buscodes/IQVaultLogInCodes.h"
#include "buscodes/ISaveActionsCodes.h"
#include "buscodes/ISettingsCodes.h"
#include "buscodes/ISocializeCodes.h"
#include "buscodes/IWebBrowserCodes.h"
#include "buscodes/IWireframeChooserCodes.h"
#include "buscodes/LoggerControllerCodes.h"
#include "buscodes/NetworkControllerCodes.h"
#include "buscodes/NewProjectControllerCodes.h"
#include "buscodes/PreferencesControllerCodes.h"
#include "buscodes/ProjectControllerCodes.h"
#include "buscodes/QSGControllerCodes.h"
#include "platform/Paths.h"
#include "platform/ScreenInfo.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QtWebKit/QWebSettings>
#include <QtWebKitWidgets/QWebFrame>
#include <QtWebKitWidgets/QWebPage>
#include <QtWebKitWidgets/QWebView>

#include <wx/init.h>

#include <cstdio>
#include <memory>

namespace {

Loomstead::LifecycleObserver& Observer() {
  static Loomstead::LifecycleObserver observer;
  return observer;
}

Loomstead::BoxRunner& Runner() {
  static Loomstead::BoxRunner runner;
  return runner;
}

int RunBox(CustomMessageBox& box) {
  if (Runner()) return Runner()(box);
  // Nobody could answer a box on a screen nobody sees.
  if (guibox::IsHeadless()) {
    std::fprintf(stderr, "Loomstead Pro: %s %s\n", box.text().toUtf8().constData(),
                 box.informativeText().toUtf8().constData());
    return QMessageBox::Ok;
  }
  return box.exec();
}

std::string IdStep(const char* what, int id) { return std::string(what) + " " + std::to_string(id); }

// Until the start has finished, the user's first input anywhere finishes it
// before the input is delivered: a menu, a shortcut or a click never finds
// a library or a menu not made yet.
class FirstInputGuard : public QObject {
 public:
  explicit FirstInputGuard(std::function<void()> onInput) : m_onInput(std::move(onInput)) {
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::Wheel:
      case QEvent::TouchBegin:
      case QEvent::ContextMenu:
        if (m_onInput) {
          // Once: the callback removes and deletes this filter later.
          const std::function<void()> onInput = std::move(m_onInput);
          m_onInput = nullptr;
          onInput();
        }
        break;
      default:
        break;
    }
    return false;
  }

 private:
  std::function<void()> m_onInput;
};

// The name of the current action as the "action in progress" box shows it.
QString ActionName(int action) {
  switch (action) {
    case app::kActionOpen:
    case app::kActionOpenRecent:
      return QStringLiteral("Open");
    case app::kActionNewProject:
    case app::kActionSave:
    case app::kActionSaveAs:
    case app::kActionQuit:
    case app::kActionCheckUnsaved:
      return QStringLiteral("Save");
    case app::kActionRevert:
      return QStringLiteral("Revert");
    case app::kActionPublishCheck:
    case app::kActionPublish:
      return QStringLiteral("Publish");
    case app::kActionExportDialog:
    case app::kActionExport:
      return QStringLiteral("Export");
    case app::kActionOpenFile:
      return QStringLiteral("Open from Explorer");
    default:
      return QStringLiteral("Loomstead Pro");
  }
}

}  // namespace

const std::vector<int>& Loomstead::DetachOrder() {
  // 27000 and 30000 stay attached until the dispatcher goes.
  static const std::vector<int> order = {
      projectsettings::kId,  webbrowser::kId,   filesystem::kId, preview::kId,     project::kId,     prefs::kId,
      logger::kId,           network::kId,      alerts::kId,     app::kId,         qvaultlogin::kId, mainwindow::kId,
      preferencesui::kId,    publishcodes::kId, exportui::kId,   saveactions::kId, openproject::kId, layoutchooser::kId,
      wireframechooser::kId, help::kId,         multipage::kId,  socialize::kId,   getstarted::kId};
  return order;
}

const std::vector<int>& Loomstead::DeleteOrder() {
  static const std::vector<int> order = {webbrowser::kId,    filesystem::kId,    preview::kId,
                                         qvaultlogin::kId,   alerts::kId,        projectsettings::kId,
                                         preferencesui::kId, mainwindow::kId,    publishcodes::kId,
                                         exportui::kId,      layoutchooser::kId, wireframechooser::kId,
                                         saveactions::kId,   openproject::kId,   project::kId,
                                         network::kId,       app::kId,           logger::kId,
                                         prefs::kId,         newproject::kId,    qsg::kId,
                                         help::kId,          multipage::kId,     socialize::kId,
                                         getstarted::kId};
  return order;
}

void Loomstead::setLifecycleObserver(LifecycleObserver observer) { Observer() = std::move(observer); }

void Loomstead::setBoxRunner(BoxRunner runner) { Runner() = std::move(runner); }

void Loomstead::note(const std::string& step) {
  if (Observer()) Observer()(step);
}

Loomstead::Loomstead(QStringList arguments, QWidget* parent)
    : QMainWindow(parent, Qt::WindowFlags()),
      m_ui(new Ui::LoomsteadClass),
      m_preferencesDialog([this] { return new PreferencesDelegate(m_dispatcher, this); }),
      m_developDialog([this] { return new DevelopDelegate(m_dispatcher, this); }),
      m_splashDialog([this] { return new SplashDelegate(m_dispatcher, this); }),
      m_socialDialog([this] { return new SocialNotificationsDelegate(m_dispatcher, this); }) {
  Q_INIT_RESOURCE(loomstead);

  m_ui->setupUi(this);
  m_actionBoxShown = false;
  // A picture helper that cannot be started is told once, on this thread.
  PictureDecoder::SetHelperMissingNotice([this](const QString& path, const QString& reason) {
    QMetaObject::invokeMethod(
        this, [this, path, reason] { tellPictureHelperMissing(path, reason); }, Qt::QueuedConnection);
  });

  // The view's zoom and settings go to the editor's own page, which the
  // web-browser receiver makes below: asked for them now, the view would
  // make a page of its own first, only to drop it.
  m_ui->_webView->installEventFilter(this);
  m_ui->_webView->setAcceptDrops(false);

  // wx runs on this thread without an event loop of its own.
  m_wxStarted = wxInitialize();
  m_wxPump = new WxEventPump(this);
  guibox::Install();
  platform::SetScreenInfoProvider([] {
    platform::ScreenInfo info;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      info.width = screen->geometry().width();
      info.height = screen->geometry().height();
      info.depth = screen->depth();
    }
    return info;
  });

  m_dispatcher = new DispatcherManager();

  // The receivers, each attached right after it is made, a dialog made just
  // before the receiver that drives it. Each may use only those before it.
  m_fileSystem = new FileSystem(m_dispatcher);
  // What leaves the project as a picture is one: the helper decodes it, as
  // for the canvas.
  m_fileSystem->setPictureJudge(std::make_shared<DecodedPictureJudge>());
  attach(filesystem::kId, m_fileSystem);
  emptyWorkingFolder();

  // The settings store opens right after its receiver is attached; the
  // logger then reads the stored log level and starts the trace log.
  auto* preferences = new PreferencesController(m_dispatcher);
  attach(prefs::kId, preferences);
  BusCall(m_dispatcher, prefs::kId, prefs::kInitSettings, std::string());
  attach(logger::kId, new LoggerController(m_dispatcher));
  // 15000 Preview, with this window (the "Preview on..." menu).
  attach(preview::kId, pageswiring::MakePreview(m_dispatcher, this));

  auto* project = new ProjectReceiver(m_dispatcher, this);
  attach(project::kId, project);
  m_projectWork = &project->work();
  connect(m_projectWork, &ProjectWork::started, this, [this] { setWorking(true); });
  connect(m_projectWork, &ProjectWork::finished, this, [this] {
    setWorking(false);
    if (!m_closeAfterWork) return;
    m_closeAfterWork = false;
    // At once, before the flow that waited for the operation goes on: what
    // it shows next (a new project's Get Started dialog after a cancelled
    // start) must not keep the program from ending.
    close();
  });

  // The network receiver makes the task manager (no engine, no thread yet);
  // it reads the cloud settings from the store (deleted after it).
  attach(network::kId, networkwiring::MakeNetworkController(m_dispatcher, preferences));

  attach(newproject::kId, new NewProjectController(m_dispatcher));
  attach(qsg::kId, new QSGController(m_dispatcher));

  // The alert box lives as long as the window.
  AlertsDelegate* alertsDialog = new AlertsDelegate(m_dispatcher);
  alertsDialog->setParent(this);
  attach(alerts::kId, new Alerts(m_dispatcher, alertsDialog));

  attach(app::kId, new AppController(m_dispatcher));

  // Copies the editor into the working folder and publishes the bridge.
  m_webBrowser = new WebBrowser(m_dispatcher, m_ui->_webView, m_ui->_waitingLabel);
  attach(webbrowser::kId, m_webBrowser);
  // The canvas reads the pictures the project keeps in its file from there.
  const ProjectController::KeptReader kept = project->KeptPictures();
  m_webBrowser->photoCopies()->setKept({kept.holds, kept.read, kept.head});
  // The spinner turns from the window's first paint: the editor is on its
  // way from then.
  m_webBrowser->bridge()->startLoadingAnimation();
  // The picture helpers kept at rest start once the editor is ready: their
  // loading never competes with the window's and the editor's start (a
  // picture needed sooner starts its own).
  afterStart([copies = m_webBrowser->photoCopies()] { copies->warmUp(); });
  // The editor page is laid out for 96 DPI.
  m_ui->_webView->setZoomFactor(screenfit::Scale(m_ui->_webView));
  QWebSettings* settings = m_ui->_webView->settings();
  settings->setAttribute(QWebSettings::AutoLoadImages, true);
  settings->setAttribute(QWebSettings::JavascriptCanOpenWindows, false);

  // The project settings dialog serves the settings and the cloud log-in;
  // it is made right after the start (or when first needed before then).
  attach(projectsettings::kId, new Settings(m_dispatcher, [this] { return settingsDialog(); }));
  attach(qvaultlogin::kId, new QVaultLogIn(m_dispatcher, [this] { return settingsDialog(); }));
  afterStart([this] { settingsDialog(); });
  attach(mainwindow::kId, new MainWindow(m_dispatcher, this, m_ui->menuOpen_Recents));
  // The preferences, publish and save-before-publishing dialogs too.
  attach(preferencesui::kId, new Preferences(m_dispatcher, [this] { return preferencesDialog(); }));
  afterStart([this] { preferencesDialog(); });
  Publish* publish = networkwiring::MakePublish(m_dispatcher, this);
  attach(publishcodes::kId, publish);
  afterStart([publish] { publish->makeDialogs(); });
  auto saveDialog = std::make_shared<LazyDialog<SaveActionsDelegate*>>(
      [this] { return new SaveActionsDelegate(m_dispatcher, this); });
  attach(saveactions::kId, new SaveActions(m_dispatcher, [saveDialog] { return saveDialog->get(); }, this));
  afterStart([saveDialog] { saveDialog->get(); });
  // 24000 Export, 25000 LayoutChooser and 29000 WireframeChooser, each
  // made with its dialog.
  attach(exportui::kId, pageswiring::MakeExport(m_dispatcher, this));
  attach(layoutchooser::kId, pageswiring::MakeLayoutChooser(m_dispatcher, this));
  attach(wireframechooser::kId, pageswiring::MakeWireframeChooser(m_dispatcher, this));
  attach(openproject::kId, new OpenProject(m_dispatcher, this));
  // The help box has no parent; it goes with the window.
  HelpDelegate* helpDialog = new HelpDelegate(m_dispatcher, nullptr);
  connect(this, &QObject::destroyed, [helpDialog] { delete helpDialog; });
  attach(help::kId, new Help(m_dispatcher, helpDialog));
  // 32000 Multipage with MultipageDelegate and the pages menu.
  attach(multipage::kId, pageswiring::MakeMultipage(m_dispatcher, this));
  // The share dialog (a web view of its own) is made when first shown.
  attach(socialize::kId, new Socialize(m_dispatcher, [this] { return socialDialog(); }));
  // The Get Started dialog, shown after the start.
  auto getStartedDialog = std::make_shared<LazyDialog<GetStartedDelegate*>>(
      [this] { return new GetStartedDelegate(m_dispatcher, this); });
  attach(getstarted::kId, new GetStarted(m_dispatcher, [getStartedDialog] { return getStartedDialog->get(); }));
  afterStart([getStartedDialog] { getStartedDialog->get(); });

  // Then the pages bar, the about window, the window's connections and the
  // preview button.
  createPagesBar();
  connectCommands();
  createPreviewButton();
  connect(m_ui->actionClose, &QAction::triggered, this, &QWidget::close);
  connect(qApp, &QCoreApplication::aboutToQuit, this, &Loomstead::prepareShutdown);

  // The browsers, the libraries, the recent menu and the log line follow
  // once the editor shows (finishStart).
  m_startGuard = new FirstInputGuard([this] { finishStart(); });
  // At the latest a second after the editor page has loaded, even when it
  // never asks to stop the spinner.
  connect(m_webBrowser->page()->mainFrame(), &QWebFrame::loadFinished, this, [this] {
    if (!m_startFinished) QTimer::singleShot(1000, this, &Loomstead::finishStart);
  });
  m_webBrowser->bridge()->setLoadingStoppedCallback([this] {
    // The editor asked for it from inside its start: a notice waits until
    // that call is back.
    if (!m_waitingNotice.isEmpty()) QMetaObject::invokeMethod(this, &Loomstead::tellWaitingNotice, Qt::QueuedConnection);
    if (m_startFinished) return;
    if (isVisible())
      m_finishAfterPaint = true;
    else
      QMetaObject::invokeMethod(this, &Loomstead::finishStart, Qt::QueuedConnection);
  });

  if (arguments.size() > 1) m_startFile = QString::fromUtf8(arguments.at(1).toUtf8());

  m_ui->menuDevelop->menuAction()->setVisible(false);
  // The project and the editor are made once the window has painted
  // itself (menus, tool bars, the spinner): that paint reaches the screen
  // while the editor's page starts, rather than holding up the page's first
  // paint. A window not shown by then (or never painted) does not wait.
  m_readyAfterPaint = true;
  QTimer::singleShot(0, this, [this] {
    if (!isVisible()) readyNow();
  });
  QTimer::singleShot(kReadyAfterPaintBoundMs, this, &Loomstead::readyNow);
  restoreWindowGeometry();
  m_ui->menuImport->menuAction()->setVisible(false);
  m_ui->actionAddPage->setVisible(false);
}

Loomstead::~Loomstead() {
  PictureDecoder::SetHelperMissingNotice(nullptr);
  delete m_startGuard;
  m_startGuard = nullptr;
  clearRuntimeMenus();
  saveWindowGeometry();

  // Transfers end first (a no-op when the quit already did it): no worker
  // is left to call into what goes next. The canvas's reads of kept
  // pictures end before its copy makers are waited for.
  stopTransfers();
  stopKeptReads();
  // From here on nothing reaches a receiver: calls still arriving from
  // other threads find a closed dispatcher.
  m_dispatcher->Close();
  for (int id : DetachOrder()) {
    if (m_dispatcher->Detach(id)) note(IdStep("detach", id));
  }
  delete m_dispatcher;
  m_dispatcher = nullptr;
  note("delete dispatcher");

  for (int id : DeleteOrder()) {
    auto it = m_receivers.find(id);
    if (it == m_receivers.end()) continue;
    delete it->second;
    m_receivers.erase(it);
    note(IdStep("delete", id));
  }
  for (auto& entry : m_receivers) {
    delete entry.second;
    note(IdStep("delete", entry.first));
  }
  m_receivers.clear();
  m_fileSystem = nullptr;
  m_webBrowser = nullptr;

  QWebSettings::clearMemoryCaches();
  delete m_wxPump;
  m_wxPump = nullptr;
  guibox::Uninstall();
  platform::SetScreenInfoProvider(std::function<platform::ScreenInfo()>());
  if (m_wxStarted) wxUninitialize();
  note("wx stopped");
  delete m_ui;
  // A later window of the same process (the tests') gets its pictures.
  if (m_picturesStopped) PictureDecoder::Shared().resume();
}

void Loomstead::finishStart() {
  if (m_startFinished) return;
  m_startFinished = true;
  m_finishAfterPaint = false;
  if (m_startGuard) {
    m_startGuard->deleteLater();
    m_startGuard = nullptr;
  }
  if (m_webBrowser) m_webBrowser->bridge()->setLoadingStoppedCallback(nullptr);
  note("finish start");
  BusCall(m_dispatcher, preview::kId, preview::kLoadBrowserList, std::string());
  BusCall(m_dispatcher, layoutchooser::kId, layoutchooser::kLoadLayoutLibrary, std::string());
  BusCall(m_dispatcher, wireframechooser::kId, wireframechooser::kLoadWireframeLibrary, std::string());
  BusCall(m_dispatcher, mainwindow::kId, mainwindow::kUpdateRecentProjectsMenu, std::string());
  BusCall(m_dispatcher, logger::kId, logger::kLogInfo, MessageText("The application has been initialized correctly."));
  const std::vector<std::function<void()>> steps = std::move(m_afterStart);
  m_afterStart.clear();
  for (const auto& step : steps) step();
  if (m_getStartedWaiting) {
    m_getStartedWaiting = false;
    QTimer::singleShot(1, this, &Loomstead::showGetStarted);
  }
}

void Loomstead::afterStart(std::function<void()> step) {
  if (m_startFinished)
    step();
  else
    m_afterStart.push_back(std::move(step));
}

bool Loomstead::event(QEvent* event) {
  const bool handled = QMainWindow::event(event);
  // The window has painted itself: the start's work comes next (unless
  // something made it come sooner meanwhile).
  if (event->type() == QEvent::UpdateRequest && m_readyAfterPaint)
    QMetaObject::invokeMethod(this, &Loomstead::readyNow, Qt::QueuedConnection);
  // The window's update has painted and flushed the editor shown after its
  // 14105: the start's last steps come next, behind anything already
  // queued.
  if (event->type() == QEvent::UpdateRequest && m_finishAfterPaint) {
    m_finishAfterPaint = false;
    QMetaObject::invokeMethod(this, &Loomstead::finishStart, Qt::QueuedConnection);
  }
  return handled;
}

void Loomstead::readyNow() {
  if (!m_readyAfterPaint) return;
  m_readyAfterPaint = false;
  appReady();
}

void Loomstead::showGetStartedWhenStarted() {
  if (m_startFinished)
    QTimer::singleShot(1, this, &Loomstead::showGetStarted);
  else
    m_getStartedWaiting = true;
}

SplashDelegate* Loomstead::splashDialog() { return m_splashDialog.get(); }

SettingsDelegate* Loomstead::settingsDialog() {
  if (!m_settingsDialog && QThread::currentThread() == thread())
    m_settingsDialog = new SettingsDelegate(m_dispatcher, this);
  return m_settingsDialog;
}

PreferencesDelegate* Loomstead::preferencesDialog() { return m_preferencesDialog.get(); }

DevelopDelegate* Loomstead::developDialog() { return m_developDialog.get(); }

SocialNotificationsDelegate* Loomstead::socialDialog() { return m_socialDialog.get(); }

void Loomstead::attach(int id, MessageReceiver* receiver) {
  m_receivers[id] = receiver;
  m_dispatcher->Attach(id, receiver);
  note(IdStep("attach", id));
}

void Loomstead::emptyWorkingFolder() {
  const std::string path = WellKnownPath(m_dispatcher, filesystem::kWorkingFolder);

  // Only our own private folder is ever emptied; the logger is not there
  // yet, so a refusal goes to stderr.
  std::string error;
  if (!platform::EnsureWorkingFolder(&error) || !platform::IsSafeToDeleteWorkingFolder(path)) {
    std::fprintf(stderr, "Loomstead Pro: the working folder %s is not emptied: %s\n", path.c_str(), error.c_str());
    return;
  }
  Json::Value remove(Json::objectValue);
  remove["path"] = path;
  note(IdStep("dispatch", filesystem::kRemoveDir));
  BusCall(m_dispatcher, filesystem::kId, filesystem::kRemoveDir, remove);
  // Back again, empty and private.
  if (!platform::EnsureWorkingFolder(&error))
    std::fprintf(stderr, "Loomstead Pro: the working folder cannot be made: %s\n", error.c_str());
}

void Loomstead::prepareShutdown() {
  guibox::SetEventLoopRunning(false);
  // A quit from the menu ends the loop with the window still shown.
  rememberClosingGeometry();
  // The picture helpers are ended whatever they are doing, and no picture
  // waits for one: the copy makers' pool is done at once. First, so that
  // no copy reads on while the transfers below wind down.
  if (!m_picturesStopped) {
    m_picturesStopped = true;
    PictureDecoder::Shared().stop();
  }
  stopKeptReads();
  // A running upload is cancelled while the loop still serves the calls
  // its workers make into the GUI thread.
  BusCall(m_dispatcher, network::kId, network::kCancelUpload, std::string());
  stopTransfers();
}

void Loomstead::stopKeptReads() {
  // Nor for the reads of the pictures the project keeps in its file.
  auto it = m_receivers.find(project::kId);
  if (it != m_receivers.end()) static_cast<ProjectReceiver*>(it->second)->StopKeptReads();
}

void Loomstead::tellPictureHelperMissing(const QString& path, const QString& reason) {
  // Told over the canvas, as the page's own notices are, never in a box:
  // it comes at any moment, and a box's event loop would run the page (and
  // whatever it waits for) under it.
  m_waitingNotice = QStringLiteral("Pictures cannot be shown: the picture helper %1 cannot be started (%2). Every "
                                   "picture in the editor is shown as a box with its name. Reinstall Loomstead Pro "
                                   "to put the helper back.")
                        .arg(path, reason);
  tellWaitingNotice();
}

void Loomstead::tellWaitingNotice() {
  if (m_waitingNotice.isEmpty() || !m_webBrowser) return;
  // Not into a call of the page's that waits in the bridge: once it is back.
  if (m_webBrowser->bridge()->inPageCall()) {
    QTimer::singleShot(100, this, &Loomstead::tellWaitingNotice);
    return;
  }
  Json::Value notice(Json::objectValue);
  notice["message"] = m_waitingNotice.toStdString();
  const Json::Value reply = ParseJson(SendToPage(m_dispatcher, pagemethod::kShowNotice, WriteJson(notice)));
  // An editor that is not up yet shows it once it has loaded.
  if (!json::GetBool(reply, "response")) return;
  m_toldNotices << m_waitingNotice;
  m_waitingNotice.clear();
}

void Loomstead::stopTransfers() {
  // Workers waiting for this thread are let go, the tasks cancelled, the
  // transfer engine stopped and its workers joined.
  auto it = m_receivers.find(network::kId);
  if (it != m_receivers.end()) networkwiring::Shutdown(it->second);
}

void Loomstead::appReady() {
  guibox::SetEventLoopRunning(true);
  const QFileInfo start(m_startFile);
  bool started = false;
  // A start file may be a layout or a wireframe, or a project that uses
  // one: the libraries come first.
  if (!m_startFile.isEmpty()) finishStart();
  if (!m_startFile.isEmpty() && start.isFile() && start.isReadable()) {
    // A project file that could not be opened was reported by the open, and
    // no project was made: the start goes on as a plain one, with a new
    // project, never with an editor that holds nothing.
    const bool projectFile = openHandedOverFile(m_startFile, true);
    // The window was closed while the file opened (the open was cancelled
    // for it): the program is ending, nothing more is started.
    if (m_closed) return;
    started = !projectFile ||
              json::GetBool(ParseJson(BusCall(m_dispatcher, project::kId, project::kGetProjectSavedState)), "saved");
  } else if (!m_startFile.isEmpty()) {
    // Never an empty window: a new project, and the reason.
    const std::string config = BusCall(m_dispatcher, prefs::kId, prefs::kGetLastGridConfig, std::string());
    BusCall(m_dispatcher, newproject::kId, newproject::kSetNewProjectConfig, config);
    BusCall(m_dispatcher, newproject::kId, newproject::kCreateNewProject, std::string());
    Json::Value alert(Json::objectValue);
    alert["message"] =
        IOpenProject::NotOpenedText(m_startFile.toUtf8().toStdString(),
                                    start.exists() ? ProjectController::kUnreadable : ProjectController::kNotFound);
    alert["okButton"] = "OK";
    BusCall(m_dispatcher, logger::kId, logger::kLogError,
            MessageText("Start file not opened: " + m_startFile.toUtf8().toStdString()));
    BusCall(m_dispatcher, alerts::kId, alerts::kDisplayEditorAlertDialog, alert);
    started = true;
  }
  if (!started) {
    const std::string config = BusCall(m_dispatcher, prefs::kId, prefs::kGetLastGridConfig, std::string());
    BusCall(m_dispatcher, newproject::kId, newproject::kSetNewProjectConfig, config);
    BusCall(m_dispatcher, newproject::kId, newproject::kCreateNewProject, std::string());
    showGetStartedWhenStarted();
  }
  // The view never stays empty: when the start-up flow did not load the
  // editor (the project could not be made), load it now.
  if (m_webBrowser && !m_webBrowser->hasLoadedEditor())
    BusCall(m_dispatcher, webbrowser::kId, webbrowser::kLoadEditor, std::string());
  // No editor page on its way (the receiver did not load it): the start
  // finishes a second from now.
  if (!m_webBrowser || !m_webBrowser->hasLoadedEditor()) QTimer::singleShot(1000, this, &Loomstead::finishStart);
}

void Loomstead::showGetStarted() {
  BusCall(m_dispatcher, getstarted::kId, getstarted::kShowGetStartedOnStart, std::string());
}

bool Loomstead::openHandedOverFile(const QString& path, bool createProjectAfterImport) {
  Json::Value params(Json::objectValue);
  params["path"] = path.toUtf8().toStdString();
  params["external"] = true;
  const QString suffix = QFileInfo(path).suffix();
  if (suffix == QLatin1String("wvt")) {
    BusCall(m_dispatcher, layoutchooser::kId, layoutchooser::kImportLayout, params);
  } else if (suffix == QLatin1String("wvw")) {
    BusCall(m_dispatcher, wireframechooser::kId, wireframechooser::kImportWireframe, params);
  } else {
    BusCall(m_dispatcher, app::kId, app::kBeginOpenProjectFile, params);
    return true;
  }
  if (createProjectAfterImport) BusCall(m_dispatcher, newproject::kId, newproject::kCreateNewProject, std::string());
  return false;
}

void Loomstead::receiveApplicationMessage(QString message) {
  // To the front in the state it had before it was minimised (a maximised
  // window stays maximised); a window manager may still refuse to hand over
  // focus.
  setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  raise();
  activateWindow();
  if (QWindow* handle = windowHandle()) handle->requestActivate();
  if (message == QLatin1String("only_activate")) return;
  // The start's own project comes first: a file handed over before it would
  // otherwise be replaced by it.
  readyNow();
  finishStart();

  // Another start hands over the path it was given, made absolute; the
  // open tells the user when that is no file it can open. An empty one
  // names nothing.
  if (message.isEmpty()) {
    BusCall(m_dispatcher, logger::kId, logger::kLogError,
            MessageText("Ignored an empty file name handed over by another start"));
    return;
  }

  int action = json::GetInt(ParseJson(BusCall(m_dispatcher, app::kId, app::kGetCurrentAction)), "currentaction");
  // A project operation running on its own (a save or an export the page
  // asked for) is an action in progress too: the file waits.
  if (action == app::kActionNone && isWorking())
    action = m_projectWork->kind() == ProjectWork::Kind::Open   ? app::kActionOpen
             : m_projectWork->kind() == ProjectWork::Kind::Save ? app::kActionSave
                                                                : app::kActionExport;
  if (action == app::kActionNone) {
    openHandedOverFile(message, false);
    return;
  }
  if (m_actionBoxShown) return;
  m_actionBoxShown = true;
  CustomMessageBox box(this);
  box.setMinimumBoxWidth(350);
  box.setWindowTitle(QStringLiteral("Loomstead Pro"));
  box.setIcon(QMessageBox::Question);
  box.setText(QStringLiteral("%1 action in progress").arg(ActionName(action)));
  box.setInformativeText(QStringLiteral("Please finish it before continue."));
  box.setStandardButtons(QMessageBox::Ok);
  box.setDefaultButton(QMessageBox::Ok);
  RunBox(box);
  m_actionBoxShown = false;
}

void Loomstead::closeEvent(QCloseEvent* event) {
  if (m_projectWork && m_projectWork->isRunning()) {
    // Answered at once: an open is cancelled (the project before it stays),
    // a save or an export ends first; then the close runs as ever, asking
    // about a changed project.
    event->ignore();
    m_closeAfterWork = true;
    m_projectWork->stop();
    return;
  }
  const Json::Value reply = ParseJson(BusCall(m_dispatcher, project::kId, project::kGetProjectChanges, std::string()));
  if (json::GetBool(reply, "changes")) {
    event->ignore();
    BusCall(m_dispatcher, app::kId, app::kBeginQuitApplication, std::string());
    return;
  }
  rememberClosingGeometry();
  m_closed = true;
  event->accept();
}

void Loomstead::rememberClosingGeometry() {
  // Taken while the window is still shown: a window manager takes the
  // maximised state away from a window it withdraws, and the destructor
  // would then store the normal geometry.
  if (isVisible() && !isMinimized()) m_closingGeometry = geometry();
}

namespace {

// A window record of the settings store; a missing or damaged value counts
// as never stored.
windowgeometry::Saved StoredWindow(DispatcherManager* dispatcher, int id) {
  Json::Value params(Json::objectValue);
  params["winId"] = id;
  const Json::Value reply = ParseJson(BusCall(dispatcher, prefs::kId, prefs::kGetWindowInfo, params));
  windowgeometry::Saved saved;
  saved.top = json::GetInt(reply, "topPos", windowgeometry::kNotStored);
  saved.left = json::GetInt(reply, "leftPos", windowgeometry::kNotStored);
  saved.width = json::GetInt(reply, "width", windowgeometry::kNotStored);
  saved.height = json::GetInt(reply, "height", windowgeometry::kNotStored);
  return saved;
}

void StoreWindow(DispatcherManager* dispatcher, int id, const windowgeometry::Saved& saved) {
  Json::Value params(Json::objectValue);
  params["winId"] = id;
  params["topPos"] = saved.top;
  params["leftPos"] = saved.left;
  params["width"] = saved.width;
  params["height"] = saved.height;
  BusCall(dispatcher, prefs::kId, prefs::kSetWindowInfo, params);
}

}  // namespace

int Loomstead::windowDpi() const { return qRound(screenfit::Scale(this) * 96); }

void Loomstead::restoreWindowGeometry() {
  // The record is in device pixels; with this build's density mark beside
  // it, a window left at a size on one screen opens at the same size for
  // the eye on a denser one. A record of an older build opens as it was.
  const windowgeometry::Saved record = StoredWindow(m_dispatcher, windowgeometry::kMainWindowId);
  const windowgeometry::Saved mark = StoredWindow(m_dispatcher, windowgeometry::kDensityMarkId);
  const windowgeometry::Saved saved = windowgeometry::AtDensity(record, mark, windowDpi());

  QList<QRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) screens << screen->geometry();
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) return;
  // The default size is laid out for 96 DPI, like every other size.
  const QSize defaultSize = screenfit::Bounded(
      this, screenfit::Scaled(this, QSize(windowgeometry::kDefaultWidth, windowgeometry::kDefaultHeight)));
  const windowgeometry::Placement placement =
      windowgeometry::Compute(saved, screens, primary->geometry(), defaultSize);
  setGeometry(placement.normal);
  if (placement.maximised) setWindowState(windowState() | Qt::WindowMaximized);
}

void Loomstead::saveWindowGeometry() {
  const QRect g = m_closingGeometry.isValid() ? m_closingGeometry : geometry();
  windowgeometry::Saved record;
  record.top = g.y();
  record.left = g.x();
  record.width = g.width();
  record.height = g.height();
  StoreWindow(m_dispatcher, windowgeometry::kMainWindowId, record);
  // The mark second: a record written without it reads as device pixels.
  StoreWindow(m_dispatcher, windowgeometry::kDensityMarkId, windowgeometry::MarkFor(record, windowDpi()));
}
