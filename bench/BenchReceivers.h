// Receivers the project benchmarks attach in place of the program's: the
// real file-system receiver without the desktop, a silent stand-in for the
// page and the settings store, the program's logger; and the project
// receiver among them.
#pragma once

#include "buscodes/IFileSystemCodes.h"
#include "buscodes/IWebBrowserCodes.h"
#include "buscodes/LoggerControllerCodes.h"
#include "buscodes/ProjectControllerCodes.h"
#include "core/DispatcherManager.h"
#include "core/LoggerController.h"
#include "core/MessageReceiver.h"
#include "core/ProjectController.h"
#include "interfaces/IFileSystem.h"
#include "platform/Paths.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"

#include <memory>
#include <string>

#include <wx/init.h>

namespace benchreceivers {

// The file-system receiver as the program has it, except that nothing is
// opened on the desktop.
class BenchFileSystem : public IFileSystem {
 public:
  explicit BenchFileSystem(DispatcherManager* d) : IFileSystem(d) {}
  std::string OpenFile(const std::string&) override { return SuccessReply(true); }
  std::string OpenURL(const std::string&) override { return SuccessReply(true); }
  std::string PathTo(const std::string& params) override {
    Json::Value out(Json::objectValue);
    out["path"] = platform::PathTo(json::GetInt(ParseJson(params), "path_id"));
    return WriteJson(out);
  }
};

// Answers every message with an empty text (the page, the settings store).
class Silent : public MessageReceiver {
 public:
  explicit Silent(DispatcherManager* d) : MessageReceiver(d) {}
  void Receive(int, std::string& payload) override { payload.clear(); }
};

// The project receiver with the real file system, a silent page and silent
// settings stores, holding a new project. The bus is set up as the
// program's: wx started first, the logger made after the settings store and
// left at the level a store with nothing stored gives (the program's
// default), so that the dispatcher builds no trace line of any payload.
struct ProjectDesk {
  wxInitializer wx;
  DispatcherManager dispatcher;
  BenchFileSystem files{&dispatcher};
  ProjectController project{&dispatcher};
  Silent page{&dispatcher};
  Silent settings{&dispatcher};
  std::unique_ptr<LoggerController> logger;
  ProjectDesk() {
    platform::EnsureWorkingFolder();
    dispatcher.Attach(filesystem::kId, &files);
    dispatcher.Attach(20000, &settings);
    logger.reset(new LoggerController(&dispatcher));
    dispatcher.Attach(logger::kId, logger.get());
    dispatcher.Attach(project::kId, &project);
    dispatcher.Attach(webbrowser::kId, &page);
    std::string params = "{\"gridConfig\":\"\"}";
    dispatcher.Dispatch(project::kId, project::kNewProjectData, params);
  }
  // The logger goes first, as in the program; nothing reaches it after.
  ~ProjectDesk() {
    dispatcher.Detach(logger::kId);
    logger.reset();
  }
  ProjectDesk(const ProjectDesk&) = delete;
  ProjectDesk& operator=(const ProjectDesk&) = delete;
  // A project message naming a path, as the flows send it; its reply.
  std::string CallWithPath(int code, const std::string& path, bool brief = false) {
    Json::Value params(Json::objectValue);
    params["path"] = path;
    std::string payload = WriteJson(params);
    dispatcher.Dispatch(project::kId, code, payload, brief);
    return payload;
  }
};

}  // namespace benchreceivers
