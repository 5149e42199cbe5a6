/*
 * Registers the web view's bus codes and implements those that need no web view. Snippets are fed
 * to the page as 14101 asks, element styles as 14103 asks, and page reloads go through the
 * multipage receiver. Each message to the page travels as a 14100 envelope holding "method" and
 * "params", which the shell's SendMessage delivers. Construction also copies the editor's files
 * into the working folder, so the page can later load from there.
 */
#include "IWebBrowser.h"

#include "BusCall.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "buscodes/EditorPageCodes.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/IMultipageCodes.h"
#include "buscodes/IWebBrowserCodes.h"
#include "buscodes/ProjectControllerCodes.h"

IWebBrowser::IWebBrowser(DispatcherManager* dispatcher) : MessageReceiver(dispatcher) {
  Register(webbrowser::kSendMessage, &IWebBrowser::SendMessage);
  Register(webbrowser::kLoadSnippets, &IWebBrowser::LoadSnippets);
  Register(webbrowser::kLoadEditor, &IWebBrowser::LoadEditor);
  Register(webbrowser::kSendElementsCss, &IWebBrowser::SendElementsCss);
  Register(webbrowser::kUpdateLoading, &IWebBrowser::UpdateLoading);
  Register(webbrowser::kStopLoading, &IWebBrowser::StopLoading);
  Register(webbrowser::kReloadCurrentPage, &IWebBrowser::ReloadCurrentPage);
  Register(webbrowser::kScaledPicture, &IWebBrowser::ScaledPicture);

  // A fresh copy of the editor at every start; the working folder has just
  // been emptied. Whatever could be copied is there.
  const std::string working = WellKnownPath(Dispatcher(), filesystem::kWorkingFolder);
  // Both folders are asked of the file-system receiver; the copy result is not checked, and
  // construction goes on whatever it answers.
  const std::string library = WellKnownPath(Dispatcher(), filesystem::kLibraryFolder);
  Json::Value copy(Json::objectValue);
  copy["source"] = library + "/editor";
  copy["target"] = working + "/editor";
  BusCall(Dispatcher(), filesystem::kId, filesystem::kCopyDir, copy);
}

std::string IWebBrowser::LoadSnippets(const std::string&) {
  Json::Value list(Json::objectValue);
  // Each file directly listed under the library's draggable_snippets folder becomes one snippet.
  list["path"] = WellKnownPath(Dispatcher(), filesystem::kLibraryFolder) + "/draggable_snippets";
  const Json::Value paths =
      json::GetArray(ParseJson(BusCall(Dispatcher(), filesystem::kId, filesystem::kListDirectory, list)), "paths");
  for (const Json::Value& path : paths) {
    // Entries that are not strings are skipped, so a malformed listing sends fewer snippets
    // instead of failing.
    if (!path.isString()) continue;
    Json::Value read(Json::objectValue);
    read["path"] = path.asString();
    const std::string content = json::GetString(
        ParseJson(BusCall(Dispatcher(), filesystem::kId, filesystem::kGetFileContents, read)), "content");
    Json::Value envelope(Json::objectValue);
    envelope["method"] = pagemethod::kAddSnippet;
    envelope["params"] = content;  // the raw snippet, not JSON
    // One 14100 message per snippet, in the order the listing returned them.
    BusCall(Dispatcher(), webbrowser::kId, webbrowser::kSendMessage, envelope);
  }
  return std::string();
}

// Always answers an empty object, whatever "src" was asked about.
std::string IWebBrowser::ScaledPicture(const std::string&) { return WriteJson(Json::Value(Json::objectValue)); }

std::string IWebBrowser::SendElementsCss(const std::string&) {
  // Only the settings part of the model is fetched; just its "elementsCss" string is forwarded.
  const Json::Value model =
      ParseJson(BusCall(Dispatcher(), project::kId, project::kGetProjectData, project::kSettings));
  Json::Value css(Json::objectValue);
  css["elementsCss"] = json::GetString(model, "elementsCss");
  Json::Value envelope(Json::objectValue);
  envelope["method"] = pagemethod::kSetElementsCss;
  // Unlike the snippets, these params are JSON text: {"elementsCss": "..."} serialized into a
  // string.
  envelope["params"] = WriteJson(css);
  BusCall(Dispatcher(), webbrowser::kId, webbrowser::kSendMessage, envelope);
  return std::string();
}

std::string IWebBrowser::ReloadCurrentPage(const std::string&) {
  // Reload is delegated to the multipage receiver, which knows which page is current.
  BusCall(Dispatcher(), multipage::kId, multipage::kLoadCurrentPage, std::string());
  return std::string();
}
