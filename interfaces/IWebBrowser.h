// Receiver 14000: the web view that shows the editor page. Every part of the
// program talks to the page through it (14100); it also feeds the page its
// snippets and element styles. Construction copies the editor's files from
// the library folder into the working folder. The operations that need the
// web view are left to the shell's WebBrowser.
//
// Threads: GUI thread only (the thread of the web view).
#pragma once

#include "MessageReceiver.h"

#include <string>

class IWebBrowser : public MessageReceiver {
 public:
  explicit IWebBrowser(DispatcherManager* dispatcher);

  virtual std::string SendMessage(const std::string& params) = 0;    // 14100
  virtual std::string LoadEditor(const std::string& params) = 0;     // 14102
  virtual std::string LoadSnippets(const std::string& params);       // 14101
  virtual std::string SendElementsCss(const std::string& params);    // 14103
  virtual std::string ReloadCurrentPage(const std::string& params);  // 14106
  virtual std::string UpdateLoading(const std::string& params) = 0;  // 14104
  virtual std::string StopLoading(const std::string& params) = 0;    // 14105
  // {"src": a picture's page address}: {"src": the address the canvas shows
  // it from} when that is a scaled copy, else {} (the picture's own file;
  // there are no copies without the web view).
  virtual std::string ScaledPicture(const std::string& params);      // 14107
};
