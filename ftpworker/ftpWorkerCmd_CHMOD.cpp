/*
 * Checks the permission text and sends it as a server command after a name-only listing of the
 * parent folder. Both quote builders add nothing once CheckMode has refused the text. Exec refuses
 * an unsafe remote name before the shared preparation runs.
 */
#include "ftpWorkerCmd_CHMOD.h"

#include "FtpWorkerMessages.h"
#include "ftpUrlText.h"
#include "trace/TraceSystem.h"

#include <wx/intl.h>

bool ftpWorkerCmdChmod::IsValidMode(const wxString& mode) {
  // Examples: "755" and "0644" pass, while "75", "0x755" and "rwx" fail.
  if (mode.length() < 3 || mode.length() > 4) return false;
  for (wxUniChar c : mode)
    if (c < '0' || c > '7') return false;
  return true;
}

// The mode goes into a server command as it is: only digits may pass.
bool ftpWorkerCmdChmod::CheckMode() {
  if (IsValidMode(job->localPath)) return true;
  // Records the refusal in the same flag that AddQuote sets for a refused text.
  unsafeQuote = true;
  job->message = wxString::Format(
      wxGetTranslation("The permissions \"%s\" are not valid: use three or four octal digits."), job->localPath);
  TRACE_MSG(TS_ERROR, wxString::Format("Refused permissions \"%s\" for job %u.", job->localPath, job->jobNumber));
  return false;
}

void ftpWorkerCmdChmod::BuildQuoteCommand() {
  if (!CheckMode()) return;
  AddQuote(&quoteList, wxString::Format("SITE CHMOD %s %s", job->localPath, job->remoteName));
  AddQuote(&quoteList, "NOOP");
}

void ftpWorkerCmdChmod::BuildQuoteCommandSFTP() {
  if (!CheckMode()) return;
  AddQuote(&quoteList, wxString::Format("chmod %s \"%s%s\"", job->localPath, SftpQuoteEscape(sftpPath),
                                        SftpQuoteEscape(job->remoteName)));
}

bool ftpWorkerCmdChmod::Exec() {
  if (!CheckRemoteName()) return false;
  if (!ftpWorkerCmdBase::Exec()) return false;
  // A name-only listing of the parent folder carries the commands.
  PrepareListingQuote();
  result = curlInfo->Perform();
  if (result != 0) {
    TRACE_MSG(TS_WARNING, wxString::Format("Curl returned error code %d for job %u.", result, job->jobNumber));
    HeaderLogDump();
  } else {
    // Only a successful change relists.
    RelistIfAsked();
  }
  return result == 0;
}
