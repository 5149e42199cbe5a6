#include "DesktopOpen.h"

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <mutex>

namespace platform {
namespace {

std::mutex g_mutex;
DesktopLauncher g_launcher;

bool DefaultOpenUrl(const std::string& encodedUrl)
{
    return QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(encodedUrl)});
}

bool DefaultStartProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    QStringList args;
    for (const std::string& a : arguments)
        args << QString::fromStdString(a);
    return QProcess::startDetached(QString::fromStdString(program), args);
}

DesktopLauncher Current()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    DesktopLauncher launcher = g_launcher;
    if (!launcher.openUrl)
        launcher.openUrl = DefaultOpenUrl;
    if (!launcher.startProgram)
        launcher.startProgram = DefaultStartProgram;
    return launcher;
}

void SetError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

}  // namespace

void SetDesktopLauncher(DesktopLauncher launcher)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_launcher = std::move(launcher);
}

bool IsAllowedWebAddress(const std::string& url)
{
    const QUrl parsed(QString::fromStdString(url), QUrl::TolerantMode);
    if (!parsed.isValid())
        return false;
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !parsed.host().isEmpty();
    return scheme == QLatin1String("mailto") && !parsed.path().isEmpty();
}

bool OpenLocalFile(const std::string& path, std::string* error)
{
    const QString local = QString::fromStdString(path);
    if (local.isEmpty() || !QFileInfo::exists(local)) {
        SetError(error, "No such file: " + path);
        return false;
    }
    const QUrl url = QUrl::fromLocalFile(QFileInfo(local).absoluteFilePath());
    if (!Current().openUrl(url.toEncoded().toStdString())) {
        SetError(error, "The desktop could not open " + path);
        return false;
    }
    return true;
}

bool OpenWebAddress(const std::string& url, std::string* error)
{
    if (!IsAllowedWebAddress(url)) {
        SetError(error, "Refused to open an address that is not http, https or mailto: " + url);
        return false;
    }
    const QUrl parsed(QString::fromStdString(url), QUrl::TolerantMode);
    if (!Current().openUrl(parsed.toEncoded().toStdString())) {
        SetError(error, "The desktop could not open " + url);
        return false;
    }
    return true;
}

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments, std::string* error)
{
    const QFileInfo info(QString::fromStdString(program));
    if (!info.isAbsolute() || !info.isFile() || !info.isExecutable()) {
        SetError(error, "Not an executable program: " + program);
        return false;
    }
    if (!Current().startProgram(program, arguments)) {
        SetError(error, "Could not start " + program);
        return false;
    }
    return true;
}

}  // namespace platform
