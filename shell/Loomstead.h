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

#include <QMainWindow>
#include <QPoint>
#include <QStringList>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Ui {
class LoomsteadClass;
}

class DispatcherManager;
class FileSystem;
class MessageReceiver;
class WebBrowser;
class WxEventPump;

class Loomstead : public QMainWindow
{
    Q_OBJECT

public:
    explicit Loomstead(QStringList arguments, QWidget* parent = nullptr);
    ~Loomstead() override;

    DispatcherManager* dispatcher() const { return m_dispatcher; }
    FileSystem* fileSystem() const { return m_fileSystem; }
    WebBrowser* webBrowser() const { return m_webBrowser; }
    Ui::LoomsteadClass* ui() const { return m_ui; }
    QString startFile() const { return m_startFile; }

    // Receiver ids in the order they are detached at shutdown, and the order
    // in which the receivers are then deleted.
    static const std::vector<int>& DetachOrder();
    static const std::vector<int>& DeleteOrder();

    // Sees every step of building and tearing down the receivers: "attach
    // 13000", "dispatch 13106", "detach 14000", "delete 14000", "delete
    // dispatcher", "wx stopped". For the trace log and the tests.
    using LifecycleObserver = std::function<void(const std::string& step)>;
    static void setLifecycleObserver(LifecycleObserver observer);

public slots:
    void appReady();
    void showGetStarted();
    void receiveApplicationMessage(QString message);

    // Runs while the event loop still turns, before the window is destroyed:
    // stops the work of other threads that could still call into receivers.
    void prepareShutdown();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach(int id, MessageReceiver* receiver);
    void emptyWorkingFolder();
    void restoreWindowGeometry();
    void saveWindowGeometry();
    void clearRuntimeMenus();
    void openHandedOverFile(const QString& path, bool createProjectAfterImport);
    static void note(const std::string& step);

    Ui::LoomsteadClass* m_ui;
    QString m_startFile;
    bool m_actionBoxShown = false;
    QPoint m_contextMenuPos;
    DispatcherManager* m_dispatcher = nullptr;
    WxEventPump* m_wxPump = nullptr;
    bool m_wxStarted = false;

    // Every receiver by id; the typed pointers below point into it.
    std::map<int, MessageReceiver*> m_receivers;
    FileSystem* m_fileSystem = nullptr;
    WebBrowser* m_webBrowser = nullptr;
};
