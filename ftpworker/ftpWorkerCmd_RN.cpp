/*
 * Builds and runs the command lists that rename a remote entry. Over FTP the list is an optional
 * DELE of the target, then RNFR, RNTO and a closing NOOP. Over SFTP both paths are first made
 * absolute, then come an optional rm and a single rename. Exec checks both names and runs the
 * list. If the run fails with a 550 reply that holds a slash, Exec runs a second list with one CWD
 * per folder level.
 */
#include "ftpWorkerCmd_RN.h"
#include "CurlLibrary.h"

#include "FtpWorkerMessages.h"
#include "ftpUrlText.h"
#include "trace/TraceSystem.h"

void ftpWorkerCmdRename::BuildQuoteCommand() {
  wxString trace = "Quote: ";
  if (job->conflict == CONFLICT_NAME_EXISTS) {
    AddQuote(&quoteList, "DELE " + job->remoteName);
    trace << "DELE " << job->remoteName << " | ";
  }
  // Only the part after the last slash is sent: "docs/old.txt" gives RNFR old.txt, and a name
  // without a slash is sent whole.
  wxString from = "RNFR " + job->localPath.AfterLast('/');
  AddQuote(&quoteList, from);
  trace << from;
  // A relative path with a folder gets a leading slash: "docs/new.txt" becomes RNTO /docs/new.txt,
  // while "new.txt" and "/docs/new.txt" go as they stand.
  wxString to = (job->remoteName.Contains("/") && !job->remoteName.StartsWith("/")) ? "RNTO /" + job->remoteName
                                                                                    : "RNTO " + job->remoteName;
  AddQuote(&quoteList, to);
  trace << " | " << to;
  AddQuote(&quoteList, "NOOP");
  TRACE_MSG(TS_VERBOSE, trace);
}

void ftpWorkerCmdRename::BuildQuoteCommandSFTP() {
  wxString trace = "Quote: ";
  wxString from = job->localPath;
  wxString to = job->remoteName;
  for (wxString* path : {&from, &to}) {
    // The slash is added before the home expansion, so "docs/a" is expanded as "/docs/a".
    if (!path->StartsWith("/")) path->Prepend("/");
    if (!homePath.empty()) *path = ExpandSftpHome(*path, homePath);
  }
  if (job->conflict == CONFLICT_NAME_EXISTS) {
    wxString rm = wxString::Format("rm \"%s\"", SftpQuoteEscape(to));
    AddQuote(&quoteList, rm);
    trace << rm << " | ";
  }
  wxString rename = wxString::Format("rename \"%s\" \"%s\"", SftpQuoteEscape(from), SftpQuoteEscape(to));
  AddQuote(&quoteList, rename);
  trace << rename;
  TRACE_MSG(TS_VERBOSE, trace);
}

bool ftpWorkerCmdRename::Exec() {
  // Both names reach the server as they stand: neither may leave its folder.
  for (const wxString* name : {&job->localPath, &job->remoteName}) {
    if (!IsSafeRemotePath(*name)) {
      FailUnsafeName(*name);
      return false;
    }
  }
  if (!ftpWorkerCmdBase::Exec()) return false;
  CURL* h = curlInfo->GetHandle();
  PrepareListingQuote();
  result = curlInfo->Perform();

  auto reply550 = replyCodes.find(550);
  if (result != 0 && reply550 != replyCodes.end() && reply550->second.Contains("/")) {
    // A path the server would not take in one piece: walk down to the
    // folder level by level and rename there.
    curllib::slist_free_all(quoteList);
    quoteList = nullptr;
    // The first run's replies are dropped, so its 550 is not read together with the second run's
    // replies.
    replyCodes.clear();
    curllib::easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_MULTICWD));
    AddQuote(&quoteList, "RNFR " + job->localPath);
    AddQuote(&quoteList, "RNTO " + job->remoteName.AfterLast('/'));
    AddQuote(&quoteList, "NOOP");
    curllib::easy_setopt(h, CURLOPT_POSTQUOTE, quoteList);
    result = curlInfo->Perform();
  }
  return FinishFolderCommand();
}
