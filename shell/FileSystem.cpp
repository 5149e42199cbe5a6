/*
 * Serves open and path requests. Each handler parses its JSON params; a missing key is reported
 * and answered with an empty string, otherwise with SuccessReply or a {"path"} object. Failures
 * known at once go to TellCouldNotOpen. Failures the desktop reports later come back through a
 * LateFailure callback that holds only a weak reference to m_self, a shared cell holding this
 * receiver's pointer.
 */
#include "FileSystem.h"

#include "BusCall.h"
#include "text/Redact.h"

#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "platform/DesktopOpen.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

FileSystem::FileSystem(DispatcherManager* dispatcher)
    : IFileSystem(dispatcher), m_self(std::make_shared<FileSystem*>(this)) {}

// Clearing the cell means a callback that has already locked it sees nullptr instead of a
// destroyed receiver.
FileSystem::~FileSystem() { *m_self = nullptr; }

void FileSystem::TellCouldNotOpen(const std::string& text) {
  ReportError(text);
  // The log gets the text unchanged; the alert gets it through MaskUrlCredentials, and only when a
  // dispatcher exists.
  if (Dispatcher()) ShowEditorAlert(Dispatcher(), MaskUrlCredentials(text));
}

platform::LateFailure FileSystem::LateFailureFor(const std::string& what) {
  std::weak_ptr<FileSystem*> self = m_self;
  // The callback captures what by value, so it does not depend on the caller's string.
  return [self, what](const std::string& reason) {
    const std::shared_ptr<FileSystem*> alive = self.lock();
    // Both checks are needed: lock() fails once the cell is gone, and the cell holds nullptr once
    // the destructor has run.
    if (alive && *alive) (*alive)->TellCouldNotOpen("The desktop could not open " + what + ". " + reason);
  };
}

std::string FileSystem::OpenFile(const std::string& params) {
  const Json::Value root = ParseJson(params);
  // A missing path gets an empty reply, not a false success reply.
  if (!json::HasString(root, "path")) {
    ReportMissing("path", "OpenFile");
    return std::string();
  }
  const std::string path = json::GetString(root, "path");
  const std::string app = json::GetString(root, "app");

  bool success = false;
  std::string error;
  if (!app.empty()) {
    // With no check installed, or a check that rejects the program, the request is refused with a
    // false reply and an alert.
    if (!m_programCheck || !m_programCheck(app)) {
      TellCouldNotOpen("Refused to start a program that is not an installed browser: " + app);
      return SuccessReply(false);
    }
    // An absolute path cannot be taken for an option of the program.
    const QString absolute = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    // The program gets a single argument, the absolute path; error is filled on failure.
    success = platform::StartProgram(app, {absolute.toStdString()}, &error);
  } else {
    // Without "app", the desktop's default opener is used, and a failure it reports later is told
    // through the callback.
    success = platform::OpenLocalFile(path, &error, LateFailureFor(path));
  }
  // A failure reported at once is shown here; a late one only through the callback.
  if (!success) TellCouldNotOpen(error);
  return SuccessReply(success);
}

std::string FileSystem::OpenURL(const std::string& params) {
  const Json::Value root = ParseJson(params);
  if (!json::HasString(root, "url")) {
    ReportMissing("url", "OpenURL");
    return std::string();
  }
  std::string error;
  const std::string url = json::GetString(root, "url");
  const bool success = platform::OpenWebAddress(url, &error, LateFailureFor(url));
  if (!success) TellCouldNotOpen(error);
  return SuccessReply(success);
}

std::string FileSystem::PathTo(const std::string& params) {
  const Json::Value root = ParseJson(params);
  if (!json::HasInt(root, "path_id")) {
    ReportMissing("path_id", "PathTo");
    return std::string();
  }
  const int id = json::GetInt(root, "path_id");
  std::string path;
  // Any other id still gets a reply whose "path" is empty.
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
      // The compress and decompress folders sit inside the working folder, which is the same
      // GetFolder(0, false, false) call.
      path = GetFolder(0, false, false) + "/compress_folder";
      break;
    case platform::PATH_DECOMPRESS_FOLDER:
      path = GetFolder(0, false, false) + "/decompress_folder";
      break;
    case platform::PATH_DOCUMENTS_FOLDER:
      path = GetFolder(1, true, true);
      break;
    case platform::PATH_LOG_FILE:
      // The log file and the documents folder share GetFolder(1, true, true).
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

// Virtual, so the platform lookup can be replaced in a subclass.
std::string FileSystem::GetFolder(unsigned kind, bool addCompany, bool addProduct) {
  return platform::GetFolder(kind, addCompany, addProduct);
}

std::string FileSystem::GetLibraryFolder() { return platform::LibraryFolder(); }
