#include "FileSystem.h"

#include "JsonAccess.h"
#include "JsonText.h"
#include "platform/DesktopOpen.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

FileSystem::FileSystem(DispatcherManager* dispatcher)
    : IFileSystem(dispatcher)
{
}

FileSystem::~FileSystem() = default;

std::string FileSystem::OpenFile(const std::string& params)
{
    const Json::Value root = ParseJson(params);
    if (!json::HasString(root, "path")) {
        ReportMissing("path", "OpenFile");
        return std::string();
    }
    const std::string path = json::GetString(root, "path");
    const std::string app = json::GetString(root, "app");

    bool success = false;
    std::string error;
    if (!app.empty()) {
        if (!m_programCheck || !m_programCheck(app)) {
            ReportError("Refused to start a program that is not an installed browser: " + app);
            return SuccessReply(false);
        }
        // An absolute path cannot be taken for an option of the program.
        const QString absolute = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
        success = platform::StartProgram(app, {absolute.toStdString()}, &error);
    } else {
        success = platform::OpenLocalFile(path, &error);
    }
    if (!success)
        ReportError(error);
    return SuccessReply(success);
}

std::string FileSystem::OpenURL(const std::string& params)
{
    const Json::Value root = ParseJson(params);
    if (!json::HasString(root, "url")) {
        ReportMissing("url", "OpenURL");
        return std::string();
    }
    std::string error;
    const bool success = platform::OpenWebAddress(json::GetString(root, "url"), &error);
    if (!success)
        ReportError(error);
    return SuccessReply(success);
}

std::string FileSystem::PathTo(const std::string& params)
{
    const Json::Value root = ParseJson(params);
    if (!json::HasInt(root, "path_id")) {
        ReportMissing("path_id", "PathTo");
        return std::string();
    }
    const int id = json::GetInt(root, "path_id");
    std::string path;
    switch (id) {
    case platform::PATH_LIBRARY_FOLDER:
        path = GetLibraryFolder();
        break;
    case platform::PATH_SEED_SETTINGS_DB:
        path = GetLibraryFolder() + "/SharedSettings.qzs";
        break;
    case platform::PATH_WORKING_FOLDER:
        path = GetFolder(0, false, false);
        break;
    case platform::PATH_COMPRESS_FOLDER:
        path = GetFolder(0, false, false) + "/compress_folder";
        break;
    case platform::PATH_DECOMPRESS_FOLDER:
        path = GetFolder(0, false, false) + "/decompress_folder";
        break;
    case platform::PATH_DOCUMENTS_FOLDER:
        path = GetFolder(1, true, true);
        break;
    case platform::PATH_LOG_FILE:
        path = GetFolder(1, true, true) + "/wvxlog.txt";
        break;
    case platform::PATH_SHARED_SETTINGS_DB:
        path = GetFolder(2, true, false) + "/Common/SharedSettings.qzs";
        break;
    default:
        break;  // any other id: an empty path
    }
    Json::Value reply(Json::objectValue);
    reply["path"] = path;
    return WriteJson(reply);
}

std::string FileSystem::GetFolder(unsigned kind, bool addCompany, bool addProduct)
{
    return platform::GetFolder(kind, addCompany, addProduct);
}

std::string FileSystem::GetLibraryFolder()
{
    return platform::LibraryFolder();
}
