#include "Loomstead.h"

#include "Alerts.h"
#include "AlertsDelegate.h"
#include "AppController.h"
#include "BusCall.h"
#include "BusIds.h"
#include "CustomMessageBox.h"
#include "DevelopDelegate.h"
#include "DispatcherManager.h"
#include "FileSystem.h"
#include "GetStarted.h"
#include "GetStartedDelegate.h"
#include "GuiMessageBox.h"
#include "Help.h"
#include "HelpDelegate.h"
#include "JsonAccess.h"
#include "JsonText.h"
#include "LoggerController.h"
#include "LoomsteadUi.h"
#include "MainWindow.h"
#include "NetworkWiring.h"
#include "NewProjectController.h"
#include "OpenProject.h"
#include "PagesMenu.h"
#include "PagesWiring.h"
#include "Preferences.h"
#include "PreferencesDelegate.h"
#include "PreferencesController.h"
#include "ProjectCodes.h"
#include "ProjectController.h"
#include "QSGController.h"
#include "QVaultLogIn.h"
#include "SaveActions.h"
#include "SaveActionsDelegate.h"
#include "Settings.h"
#include "SettingsDelegate.h"
#include "SocialNotificationsDelegate.h"
#include "Socialize.h"
#include "SplashDelegate.h"
#include "WebBrowser.h"
#include "WindowGeometry.h"
#include "WxEventPump.h"
#include "interfaces/InterfaceCodes.h"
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
#include <QTimer>
#include <QWindow>
#include <QtWebKit/QWebSettings>
#include <QtWebKitWidgets/QWebView>

#include <wx/init.h>

#include <cstdio>

namespace {

// Receiver ids of the program, in start-up order.
constexpr int kFileSystemId = 13000;
constexpr int kPreferencesControllerId = 20000;
constexpr int kLoggerControllerId = 19000;
constexpr int kPreviewId = 15000;
constexpr int kProjectControllerId = 10000;
constexpr int kNetworkControllerId = 12000;
constexpr int kNewProjectControllerId = 27000;
constexpr int kQsgControllerId = 30000;
constexpr int kAlertsId = 17000;
constexpr int kAppControllerId = 11000;
constexpr int kWebBrowserId = 14000;
constexpr int kSettingsId = 18000;
constexpr int kQVaultLogInId = 16000;
constexpr int kMainWindowId = 22000;
constexpr int kPreferencesId = 21000;
constexpr int kPublishId = 23000;
constexpr int kSaveActionsId = 26000;
constexpr int kExportId = 24000;
constexpr int kLayoutChooserId = 25000;
constexpr int kWireframeChooserId = 29000;
constexpr int kOpenProjectId = 28000;
constexpr int kHelpId = 31000;
constexpr int kMultipageId = 32000;
constexpr int kSocializeId = 35000;
constexpr int kGetStartedId = 36000;

// Messages of the start-up and shutdown steps.
constexpr int kInitSettings = 20100;
constexpr int kGetWindowInfo = 20117;
constexpr int kSetWindowInfo = 20118;
constexpr int kGetLastGridConfig = 20121;
constexpr int kLoadBrowserList = 15100;
constexpr int kCancelUpload = 12107;
constexpr int kLoadLayouts = 25100;
constexpr int kImportLayout = 25105;
constexpr int kLoadWireframes = 29100;
constexpr int kImportWireframe = 29106;
constexpr int kUpdateRecentProjectsMenu = 22100;
constexpr int kLogInfo = 19103;
constexpr int kShowGetStartedOnStart = 36100;

Loomstead::LifecycleObserver& Observer()
{
    static Loomstead::LifecycleObserver observer;
    return observer;
}

Loomstead::BoxRunner& Runner()
{
    static Loomstead::BoxRunner runner;
    return runner;
}

int RunBox(CustomMessageBox& box)
{
    if (Runner())
        return Runner()(box);
    // Nobody could answer a box on a screen nobody sees.
    if (guibox::IsHeadless()) {
        std::fprintf(stderr, "Loomstead Pro: %s %s\n", box.text().toUtf8().constData(),
                     box.informativeText().toUtf8().constData());
        return QMessageBox::Ok;
    }
    return box.exec();
}

std::string IdStep(const char* what, int id)
{
    return std::string(what) + " " + std::to_string(id);
}

// The name of the current action as the "action in progress" box shows it.
QString ActionName(int action)
{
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

const std::vector<int>& Loomstead::DetachOrder()
{
    // 27000 and 30000 stay attached until the dispatcher goes.
    static const std::vector<int> order = {
        kSettingsId, kWebBrowserId, kFileSystemId, kPreviewId, kProjectControllerId, kPreferencesControllerId,
        kLoggerControllerId, kNetworkControllerId, kAlertsId, kAppControllerId, kQVaultLogInId, kMainWindowId,
        kPreferencesId, kPublishId, kExportId, kSaveActionsId, kOpenProjectId, kLayoutChooserId,
        kWireframeChooserId, kHelpId, kMultipageId, kSocializeId, kGetStartedId};
    return order;
}

const std::vector<int>& Loomstead::DeleteOrder()
{
    static const std::vector<int> order = {
        kWebBrowserId, kFileSystemId, kPreviewId, kQVaultLogInId, kAlertsId, kSettingsId, kPreferencesId,
        kMainWindowId, kPublishId, kExportId, kLayoutChooserId, kWireframeChooserId, kSaveActionsId,
        kOpenProjectId, kProjectControllerId, kNetworkControllerId, kAppControllerId, kLoggerControllerId,
        kPreferencesControllerId, kNewProjectControllerId, kQsgControllerId, kHelpId, kMultipageId, kSocializeId,
        kGetStartedId};
    return order;
}

void Loomstead::setLifecycleObserver(LifecycleObserver observer)
{
    Observer() = std::move(observer);
}

void Loomstead::setBoxRunner(BoxRunner runner)
{
    Runner() = std::move(runner);
}

void Loomstead::note(const std::string& step)
{
    if (Observer())
        Observer()(step);
}

Loomstead::Loomstead(QStringList arguments, QWidget* parent)
    : QMainWindow(parent, Qt::WindowFlags())
    , m_ui(new Ui::LoomsteadClass)
{
    Q_INIT_RESOURCE(loomstead);

    m_ui->setupUi(this);
    m_actionBoxShown = false;

    // The editor page is laid out for 96 DPI.
    m_ui->_webView->setZoomFactor(m_ui->_webView->logicalDpiX() / 96.0);
    QWebSettings* settings = m_ui->_webView->settings();
    settings->setAttribute(QWebSettings::AutoLoadImages, true);
    settings->setAttribute(QWebSettings::JavascriptCanOpenWindows, false);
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
    attach(kFileSystemId, m_fileSystem);
    emptyWorkingFolder();

    // The settings store opens right after its receiver is attached; the
    // logger then reads the stored log level and starts the trace log.
    auto* preferences = new PreferencesController(m_dispatcher);
    attach(kPreferencesControllerId, preferences);
    BusCall(m_dispatcher, kPreferencesControllerId, kInitSettings, std::string());
    attach(kLoggerControllerId, new LoggerController(m_dispatcher));
    // 15000 Preview, with this window (the "Preview on..." menu).
    attach(kPreviewId, pageswiring::MakePreview(m_dispatcher, this));

    attach(kProjectControllerId, new ProjectController(m_dispatcher));

    // The network receiver makes the task manager (no engine, no thread yet);
    // it reads the cloud settings from the store (deleted after it).
    attach(kNetworkControllerId, networkwiring::MakeNetworkController(m_dispatcher, preferences));

    attach(kNewProjectControllerId, new NewProjectController(m_dispatcher));
    attach(kQsgControllerId, new QSGController(m_dispatcher));

    // The alert box lives as long as the window.
    AlertsDelegate* alertsDialog = new AlertsDelegate(m_dispatcher);
    alertsDialog->setParent(this);
    attach(kAlertsId, new Alerts(m_dispatcher, alertsDialog));

    attach(kAppControllerId, new AppController(m_dispatcher));

    // Copies the editor into the working folder and publishes the bridge.
    m_webBrowser = new WebBrowser(m_dispatcher, m_ui->_webView, m_ui->_waitingLabel);
    attach(kWebBrowserId, m_webBrowser);

    // The project settings dialog serves the settings and the cloud log-in.
    m_settingsDialog = new SettingsDelegate(m_dispatcher, this);
    attach(kSettingsId, new Settings(m_dispatcher, m_settingsDialog));
    attach(kQVaultLogInId, new QVaultLogIn(m_dispatcher, m_settingsDialog));
    attach(kMainWindowId, new MainWindow(m_dispatcher, this, m_ui->menuOpen_Recents));
    m_preferencesDialog = new PreferencesDelegate(m_dispatcher, this);
    attach(kPreferencesId, new Preferences(m_dispatcher, m_preferencesDialog));
    m_developDialog = new DevelopDelegate(m_dispatcher, this);
    attach(kPublishId, networkwiring::MakePublish(m_dispatcher, this));
    attach(kSaveActionsId, new SaveActions(m_dispatcher, new SaveActionsDelegate(m_dispatcher, this), this));
    // 24000 Export, 25000 LayoutChooser and 29000 WireframeChooser, each
    // made with its dialog.
    attach(kExportId, pageswiring::MakeExport(m_dispatcher, this));
    attach(kLayoutChooserId, pageswiring::MakeLayoutChooser(m_dispatcher, this));
    attach(kWireframeChooserId, pageswiring::MakeWireframeChooser(m_dispatcher, this));
    attach(kOpenProjectId, new OpenProject(m_dispatcher, this));
    // The help box has no parent; it goes with the window.
    HelpDelegate* helpDialog = new HelpDelegate(m_dispatcher, nullptr);
    connect(this, &QObject::destroyed, [helpDialog] { delete helpDialog; });
    attach(kHelpId, new Help(m_dispatcher, helpDialog));
    // 32000 Multipage with MultipageDelegate and the pages menu.
    attach(kMultipageId, pageswiring::MakeMultipage(m_dispatcher, this));
    attach(kSocializeId, new Socialize(m_dispatcher, new SocialNotificationsDelegate(m_dispatcher, this)));
    attach(kGetStartedId, new GetStarted(m_dispatcher, new GetStartedDelegate(m_dispatcher, this)));

    // Then the pages bar, the about window, the window's connections and the
    // preview button.
    createPagesBar();
    m_splashDialog = new SplashDelegate(m_dispatcher, this);
    connectCommands();
    createPreviewButton();
    connect(m_ui->actionClose, &QAction::triggered, this, &QWidget::close);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Loomstead::prepareShutdown);

    BusCall(m_dispatcher, kPreviewId, kLoadBrowserList, std::string());
    BusCall(m_dispatcher, kLayoutChooserId, kLoadLayouts, std::string());
    BusCall(m_dispatcher, kWireframeChooserId, kLoadWireframes, std::string());
    BusCall(m_dispatcher, kMainWindowId, kUpdateRecentProjectsMenu, std::string());
    BusCall(m_dispatcher, bus::kLoggerId, kLogInfo, MessageText("The application has been initialized correctly."));

    if (arguments.size() > 1)
        m_startFile = QString::fromUtf8(arguments.at(1).toUtf8());

    m_ui->menuDevelop->menuAction()->setVisible(false);
    QTimer::singleShot(0, this, &Loomstead::appReady);
    restoreWindowGeometry();
    m_ui->menuImport->menuAction()->setVisible(false);
    m_ui->actionAddPage->setVisible(false);
}

Loomstead::~Loomstead()
{
    clearRuntimeMenus();
    saveWindowGeometry();

    // Transfers end first (a no-op when the quit already did it): no worker
    // is left to call into what goes next.
    stopTransfers();
    // From here on nothing reaches a receiver: calls still arriving from
    // other threads find a closed dispatcher.
    m_dispatcher->Close();
    for (int id : DetachOrder()) {
        if (m_dispatcher->Detach(id))
            note(IdStep("detach", id));
    }
    delete m_dispatcher;
    m_dispatcher = nullptr;
    note("delete dispatcher");

    for (int id : DeleteOrder()) {
        auto it = m_receivers.find(id);
        if (it == m_receivers.end())
            continue;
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
    if (m_wxStarted)
        wxUninitialize();
    note("wx stopped");
    delete m_ui;
}

void Loomstead::attach(int id, MessageReceiver* receiver)
{
    m_receivers[id] = receiver;
    m_dispatcher->Attach(id, receiver);
    note(IdStep("attach", id));
}

void Loomstead::emptyWorkingFolder()
{
    Json::Value params(Json::objectValue);
    params["path_id"] = filesystem::kWorkingFolder;
    const std::string path =
        json::GetString(ParseJson(BusCall(m_dispatcher, kFileSystemId, filesystem::kPathTo, params)), "path");

    // Only our own private folder is ever emptied; the logger is not there
    // yet, so a refusal goes to stderr.
    std::string error;
    if (!platform::EnsureWorkingFolder(&error) || !platform::IsSafeToDeleteWorkingFolder(path)) {
        std::fprintf(stderr, "Loomstead Pro: the working folder %s is not emptied: %s\n", path.c_str(),
                     error.c_str());
        return;
    }
    Json::Value remove(Json::objectValue);
    remove["path"] = path;
    note(IdStep("dispatch", filesystem::kRemoveDir));
    BusCall(m_dispatcher, kFileSystemId, filesystem::kRemoveDir, remove);
    // Back again, empty and private.
    if (!platform::EnsureWorkingFolder(&error))
        std::fprintf(stderr, "Loomstead Pro: the working folder cannot be made: %s\n", error.c_str());
}

void Loomstead::prepareShutdown()
{
    guibox::SetEventLoopRunning(false);
    // A running upload is cancelled while the loop still serves the calls
    // its workers make into the GUI thread.
    BusCall(m_dispatcher, kNetworkControllerId, kCancelUpload, std::string());
    stopTransfers();
}

void Loomstead::stopTransfers()
{
    // Workers waiting for this thread are let go, the tasks cancelled, the
    // transfer engine stopped and its workers joined.
    auto it = m_receivers.find(kNetworkControllerId);
    if (it != m_receivers.end())
        networkwiring::Shutdown(it->second);
}

void Loomstead::appReady()
{
    guibox::SetEventLoopRunning(true);
    const QFileInfo start(m_startFile);
    if (!m_startFile.isEmpty() && start.isFile() && start.isReadable()) {
        openHandedOverFile(m_startFile, true);
    } else if (!m_startFile.isEmpty()) {
        // Never an empty window: a new project, and the reason.
        const std::string config = BusCall(m_dispatcher, kPreferencesControllerId, kGetLastGridConfig, std::string());
        BusCall(m_dispatcher, newproject::kId, newproject::kSetNewProjectConfig, config);
        BusCall(m_dispatcher, newproject::kId, newproject::kCreateNewProject, std::string());
        Json::Value alert(Json::objectValue);
        alert["message"] = (start.exists() ? "The file \"" + start.fileName().toUtf8().toStdString()
                                                 + "\" could not be read."
                                           : "The file \"" + start.fileName().toUtf8().toStdString()
                                                 + "\" does not exist.");
        alert["okButton"] = "OK";
        BusCall(m_dispatcher, bus::kLoggerId, bus::kLoggerError,
                MessageText("Start file not opened: " + m_startFile.toUtf8().toStdString()));
        BusCall(m_dispatcher, kAlertsId, 17100, alert);
    } else {
        const std::string config = BusCall(m_dispatcher, kPreferencesControllerId, kGetLastGridConfig, std::string());
        BusCall(m_dispatcher, newproject::kId, newproject::kSetNewProjectConfig, config);
        BusCall(m_dispatcher, newproject::kId, newproject::kCreateNewProject, std::string());
        QTimer::singleShot(1, this, &Loomstead::showGetStarted);
    }
    // The view never stays empty: when the start-up flow did not load the
    // editor (the project could not be made), load it now.
    if (m_webBrowser && !m_webBrowser->hasLoadedEditor())
        BusCall(m_dispatcher, webbrowser::kId, webbrowser::kLoadEditor, std::string());
}

void Loomstead::showGetStarted()
{
    BusCall(m_dispatcher, kGetStartedId, kShowGetStartedOnStart, std::string());
}

void Loomstead::openHandedOverFile(const QString& path, bool createProjectAfterImport)
{
    Json::Value params(Json::objectValue);
    params["path"] = path.toUtf8().toStdString();
    params["external"] = true;
    const QString suffix = QFileInfo(path).suffix();
    if (suffix == QLatin1String("wvt")) {
        BusCall(m_dispatcher, kLayoutChooserId, kImportLayout, params);
    } else if (suffix == QLatin1String("wvw")) {
        BusCall(m_dispatcher, kWireframeChooserId, kImportWireframe, params);
    } else {
        BusCall(m_dispatcher, app::kId, app::kBeginOpenProjectFile, params);
        return;
    }
    if (createProjectAfterImport)
        BusCall(m_dispatcher, newproject::kId, newproject::kCreateNewProject, std::string());
}

void Loomstead::receiveApplicationMessage(QString message)
{
    // To the front; a window manager may still refuse to hand over focus.
    if (isMinimized())
        showNormal();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
    if (QWindow* handle = windowHandle())
        handle->requestActivate();
    if (message == QLatin1String("only_activate"))
        return;

    // Another start hands over a file to open; anything else is dropped.
    const QFileInfo file(message);
    if (!file.isAbsolute() || !file.isFile()) {
        BusCall(m_dispatcher, bus::kLoggerId, bus::kLoggerError,
                MessageText("Ignored a file handed over by another start: " + message.toUtf8().toStdString()));
        return;
    }

    const int action = json::GetInt(ParseJson(BusCall(m_dispatcher, app::kId, app::kGetCurrentAction)), "currentaction");
    if (action == app::kActionNone) {
        openHandedOverFile(message, false);
        return;
    }
    if (m_actionBoxShown)
        return;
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

void Loomstead::closeEvent(QCloseEvent* event)
{
    const Json::Value reply =
        ParseJson(BusCall(m_dispatcher, project::kId, project::kGetProjectChanges, std::string()));
    if (json::GetBool(reply, "changes")) {
        event->ignore();
        BusCall(m_dispatcher, app::kId, app::kBeginQuitApplication, std::string());
        return;
    }
    event->accept();
}

void Loomstead::restoreWindowGeometry()
{
    Json::Value params(Json::objectValue);
    params["winId"] = 0;
    const Json::Value reply = ParseJson(BusCall(m_dispatcher, kPreferencesControllerId, kGetWindowInfo, params));
    windowgeometry::Saved saved;
    // A missing or damaged value counts as never stored.
    saved.top = json::GetInt(reply, "topPos", windowgeometry::kNotStored);
    saved.left = json::GetInt(reply, "leftPos", windowgeometry::kNotStored);
    saved.width = json::GetInt(reply, "width", windowgeometry::kNotStored);
    saved.height = json::GetInt(reply, "height", windowgeometry::kNotStored);

    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screen->geometry();
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return;
    const windowgeometry::Placement placement = windowgeometry::Compute(saved, screens, primary->geometry());
    setGeometry(placement.normal);
    if (placement.maximised)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void Loomstead::saveWindowGeometry()
{
    const QRect g = geometry();
    Json::Value params(Json::objectValue);
    params["winId"] = 0;
    params["topPos"] = g.y();
    params["leftPos"] = g.x();
    params["width"] = g.width();
    params["height"] = g.height();
    BusCall(m_dispatcher, kPreferencesControllerId, kSetWindowInfo, params);
}
