/*
 * Fetches a remote folder listing with LIST, adding "-a" when hidden files are shown and an
 * optional argument. The output is collected in a local `JobBuffer` and delivered either to
 * `listTarget` or to the job's message. It also serves as the nested listing step for other
 * commands.
 */
#include "ftpWorkerCmd_RDIR.h"
#include "CurlLibrary.h"

#include "FtpWorkerMessages.h"
#include "ftpUrlText.h"
#include "trace/TraceSystem.h"
#include "text/Utf8Text.h"

#include <wx/intl.h>

bool ftpWorkerCmdRdir::Exec() {
  if (!ftpWorkerCmdBase::Exec()) return false;
  CURL* h = curlInfo->GetHandle();
  SetEncodedUrl(EncodeUrl(job->remoteUrl));
  JobBuffer listing(job);
  curllib::easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBufferCallback);
  curllib::easy_setopt(h, CURLOPT_WRITEDATA, &listing);
  wxString command = "LIST ";
  if (job->options & FTP_OPT_SHOW_HIDDEN) command += "-a ";
  command += listArgument;
  if (!IsSafeCommandText(command)) {
    FailUnsafeName(listArgument);
    return false;
  }
  std::string custom = Utf8(command);
  // "LIST " is 5 characters, so a custom request is set only when "-a" or an argument was added;
  // "LIST -a " has 8. Otherwise libcurl sends its own listing command.
  curllib::easy_setopt(h, CURLOPT_CUSTOMREQUEST, command.length() > 5 ? custom.c_str() : nullptr);
  result = curlInfo->Perform();
  // Reset so later transfers on the same handle do not reuse a pointer into `custom`, which is
  // about to go out of scope.
  curllib::easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
  if (result == 0) {
    auto greeting = replyCodes.find(220);
    // An empty listing while hidden files were asked for is treated as a failure only when the 220
    // greeting names tnftpd, and the user gets advice instead of an empty folder.
    if (listing.Count() == 0 && (job->options & FTP_OPT_SHOW_HIDDEN) && greeting != replyCodes.end() &&
        greeting->second.Contains("tnftpd")) {
      job->message = wxGetTranslation(
          "Received an empty directory listing. May be the server does not support listings of "
          "hidden files.\nDisable the \"Show Hidden Files\" option in the View menu and try "
          "again.");
      result = -1;
    } else {
      wxString text = listing.TakeText();
      if (listTarget)
        *listTarget = text;
      else
        job->message = text;
    }
  } else {
    TRACE_MSG(TS_ERROR, wxString::Format("Failed RDIR in job %d with error %d on remoteUrl: %s",
                                         static_cast<int>(job->jobNumber), result, GetMaskedUrl()));
    HeaderLogDump();
  }
  return result == 0;
}
