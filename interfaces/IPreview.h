// Receiver 15000: previewing the project in a browser. The shell's Preview
// finds the installed browsers at start-up (15100) and keeps the browser
// list: display name -> program. A preview (15101) exports the project into
// the working folder's "preview" folder and opens the current page's file
// with the chosen browser, or with the desktop's default handler when the
// name is not in the list (the default preview command sends "").
//
// Threads: GUI thread.
#pragma once

#include "MessageReceiver.h"

#include <string>

class IPreview : public MessageReceiver {
 public:
  explicit IPreview(DispatcherManager* dispatcher);
  ~IPreview() override;

  virtual std::string LoadBrowserList(const std::string& params) = 0;  // 15100
  virtual std::string RunPreviewInBrowser(const std::string& params);  // 15101

  // The list as a compact JSON object text ("" before 15100).
  const std::string& BrowserList() const { return m_browserList; }
  // True when program is one of the listed browsers' programs: the only
  // programs a page message may have started.
  bool IsListedProgram(const std::string& program) const;

 protected:
  void SetBrowserList(const std::string& listText) { m_browserList = listText; }

 private:
  std::string m_browserList;
};
