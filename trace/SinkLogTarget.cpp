#include "SinkLogTarget.h"

#include "LogSink.h"

void SinkLogTarget::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) {
  if (m_muted.load()) return;
  const char* prefix = "";
  switch (level) {
    case wxLOG_FatalError:
    case wxLOG_Error:
      prefix = LogSink::kErrorPrefix;
      break;
    case wxLOG_Warning:
      prefix = LogSink::kWarningPrefix;
      break;
    case wxLOG_Message:
    case wxLOG_Status:
    case wxLOG_Info:  // verbose entries; wx already checked the verbose switch
      break;
    default:
      // Debug and trace entries go to the debugger output, never the file.
      return;
  }
  const wxScopedCharBuffer utf8 = msg.utf8_str();
  m_sink.WriteEntry(prefix, std::string(utf8.data(), utf8.length()), info.timestamp);
}
