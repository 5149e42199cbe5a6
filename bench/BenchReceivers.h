// Receivers the project benchmarks attach in place of the program's: the
// real file-system receiver without the desktop, and a silent stand-in for
// the page and the settings store; and the project receiver among them.
#pragma once

#include "buscodes/IFileSystemCodes.h"
#include "buscodes/IWebBrowserCodes.h"
#include "buscodes/ProjectControllerCodes.h"
#include "core/DispatcherManager.h"
#include "core/MessageReceiver.h"
#include "core/ProjectController.h"
#include "interfaces/IFileSystem.h"
#include "platform/Paths.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"

#include <string>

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
// settings stores, holding a new project.
struct ProjectDesk {
  DispatcherManager dispatcher;
  BenchFileSystem files{&dispatcher};
  ProjectController project{&dispatcher};
  Silent page{&dispatcher};
  Silent settings{&dispatcher};
  ProjectDesk() {
    platform::EnsureWorkingFolder();
    dispatcher.Attach(filesystem::kId, &files);
    dispatcher.Attach(project::kId, &project);
    dispatcher.Attach(webbrowser::kId, &page);
    dispatcher.Attach(20000, &settings);
    dispatcher.Attach(19000, &settings);
    std::string params = "{\"gridConfig\":\"\"}";
    dispatcher.Dispatch(project::kId, project::kNewProjectData, params);
  }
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
