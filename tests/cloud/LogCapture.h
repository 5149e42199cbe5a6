// Collects what the code under test logs through the wx log, for the
// lifetime of the object (the previous target comes back afterwards).
#pragma once

#include <wx/log.h>

#include <mutex>
#include <string>
#include <vector>

class LogCapture : public wxLog {
 public:
  LogCapture() { m_previous = wxLog::SetActiveTarget(this); }
  ~LogCapture() override { wxLog::SetActiveTarget(m_previous); }

  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_lines;
  }
  bool Contains(const std::string& text) {
    for (const std::string& line : Lines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

 protected:
  void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_lines.push_back(msg.utf8_string());
  }

 private:
  wxLog* m_previous = nullptr;
  std::mutex m_mutex;
  std::vector<std::string> m_lines;
};
