/*
 * Checks a remote FTP file in two stages. First comes a direct query that sends SIZE, then MDTM,
 * as pre-transfer commands on a body-less request; if that leaves the answer open, the folder
 * listing is searched instead. Replies are read from replyCodes by code: 550 means no file or a
 * name that is no file, and 213 carries a size or time. When temporary upload names are in use,
 * the temporary file's size is asked for too, and Exec takes it as the job's resume point.
 */
#include "ftpWorkerCmd_INFO.h"
#include "CurlLibrary.h"

#include "FtpWorkerMessages.h"
#include "folderHelper.h"
#include "ftpUrlText.h"
#include "trace/TraceSystem.h"
#include "text/Utf8Text.h"

#include <wx/datetime.h>

#include <cstdlib>

void ftpWorkerCmdInfo::BuildQuoteCommand() {
  if (quoteList) return;
  AddQuote(&quoteList, "TYPE I");
  AddQuote(&quoteList, "SIZE " + job->remoteName);
}

int ftpWorkerCmdInfo::Query(bool record, int64_t* size, int64_t* time) {
  recordConflict = record;
  sizeOut = size;
  timeOut = time;
  // Exec's return value is ignored here; the caller gets the outcome from infoResult.
  Exec();
  return infoResult;
}

bool ftpWorkerCmdInfo::Exec() {
  if (!CheckRemoteName()) {
    infoResult = 1;
    return false;
  }
  GetInfoDirect();
  if (infoResult > 1) {
    // Outcomes 3 and 4 take the temporary file's size as resume point; tempSize stays 0 when it
    // was never measured or no 213 reply came.
    if (curlInfo->UseTempName(PROTOCOL_FTP) && infoResult > 2) job->resumePos = tempSize;
    return true;
  }
  // After a refused login the listing would be refused too, so only other results try it.
  if (result != CURLE_LOGIN_DENIED) GetInfoFromListing();
  job->curlCode = result;
  return infoResult != 1;
}

CURLcode ftpWorkerCmdInfo::RunSingleQuote(const wxString& command) {
  CURL* h = curlInfo->GetHandle();
  curllib::slist_free_all(quoteList);
  quoteList = nullptr;
  replyCodes.clear();
  // A refused SIZE may have closed the connection: a new one starts in
  // ASCII mode, where servers refuse SIZE.
  AddQuote(&quoteList, "TYPE I");
  AddQuote(&quoteList, command);
  curllib::easy_setopt(h, CURLOPT_PREQUOTE, quoteList);
  return curlInfo->Perform();
}

void ftpWorkerCmdInfo::MeasureTempFile() {
  CURLcode rc = RunSingleQuote("SIZE " FTP_TEMP_PREFIX + job->remoteName);
  if (rc == CURLE_OK || rc == CURLE_FTP_COULDNT_RETR_FILE || rc == CURLE_QUOTE_ERROR) {
    auto temp = replyCodes.find(213);
    // A missing 213 reply still counts as measured, with size 0.
    tempSize = temp != replyCodes.end() ? std::strtoll(Utf8(temp->second).c_str(), nullptr, 10) : 0;
    tempSizeKnown = true;
  }
}

void ftpWorkerCmdInfo::GetInfoDirect() {
  if (!ftpWorkerCmdBase::Exec()) {
    infoResult = 1;
    return;
  }
  infoResult = 0;
  CURL* h = curlInfo->GetHandle();
  SetUrl(job->remoteUrl, wxString());
  curllib::easy_setopt(h, CURLOPT_PREQUOTE, quoteList);
  curllib::easy_setopt(h, CURLOPT_NOBODY, 1L);
  result = curlInfo->Perform();
  // A refused retrieve or quote error still leaves replies worth reading; any other code ends the
  // query as a failure.
  if (result != 0 && result != CURLE_FTP_COULDNT_RETR_FILE && result != CURLE_QUOTE_ERROR) {
    TRACE_MSG(TS_ERROR, wxString::Format("Curl error %d: %s", result, MaskUrlsInText(FromCurl(errorBuffer))));
    HeaderLogDump();
    infoResult = 1;
    return;
  }
  bool had500 = replyCodes.count(500) != 0;
  auto reply550 = replyCodes.find(550);
  auto reply213 = replyCodes.find(213);
  if (reply550 != replyCodes.end()) {
    // For uploads a 550 always reads as no file; otherwise a reply mentioning "regular file" means
    // the name exists but is no regular file.
    int found = (job->type != FTP_JOB_PUT && reply550->second.Contains("regular file")) ? CONFLICT_NAME_EXISTS
                                                                                        : CONFLICT_NO_FILE;
    if (recordConflict) job->conflict = found;
    infoResult = found;
    // A partial temporary file may be there without the target.
    if (curlInfo->UseTempName(PROTOCOL_FTP)) MeasureTempFile();
  } else if (reply213 != replyCodes.end()) {
    long long size = std::strtoll(Utf8(reply213->second).c_str(), nullptr, 10);
    if (curlInfo->UseTempName(PROTOCOL_FTP)) MeasureTempFile();
    CURLcode rc = RunSingleQuote("MDTM " + job->remoteName);
    if (rc == CURLE_OK || rc == CURLE_FTP_COULDNT_RETR_FILE || rc == CURLE_QUOTE_ERROR) {
      auto mdtm = replyCodes.find(213);
      int64_t seconds = -1;
      if (mdtm != replyCodes.end()) {
        // Any fraction after the dot is dropped and blanks are trimmed, leaving the 14-digit stamp
        // to parse.
        wxString stamp = mdtm->second.BeforeFirst('.');
        stamp.Trim(true).Trim(false);
        wxDateTime when;
        wxString::const_iterator end;
        // MDTM answers in UTC.
        if (when.ParseFormat(stamp, "%Y%m%d%H%M%S", &end)) seconds = when.FromTimezone(wxDateTime::UTC).GetTicks();
      }
      if (recordConflict) {
        job->fileSize = size;
        // The job keeps milliseconds: 1000 seconds become 1000000, and an unknown time stays -1.
        job->fileTime = seconds >= 0 ? seconds * 1000 : -1;
        job->conflict = CONFLICT_FILE_EXISTS;
      }
      if (sizeOut) *sizeOut = size;
      if (timeOut) *timeOut = seconds;
      infoResult = CONFLICT_FILE_EXISTS;
    } else {
      // Without a usable MDTM answer, only the name is known to exist.
      infoResult = CONFLICT_NAME_EXISTS;
    }
    result = rc == CURLE_OK || rc == CURLE_FTP_COULDNT_RETR_FILE || rc == CURLE_QUOTE_ERROR ? CURLE_OK : rc;
  }
  // A 500 reply (unknown command) turns any outcome into a failure, so Exec falls back to the
  // listing.
  if (had500) infoResult = 1;
  // Resets both options so later transfers on this handle send no pre-commands and fetch bodies
  // again.
  curllib::easy_setopt(h, CURLOPT_PREQUOTE, nullptr);
  curllib::easy_setopt(h, CURLOPT_NOBODY, 0L);
}

void ftpWorkerCmdInfo::GetInfoFromListing() {
  wxString listing;
  if (!RunListing(&listing, job->remoteName)) {
    TRACE_MSG(TS_WARNING, "Failed to get a directory listing due to a Curl error.");
    // The direct query's own failure (a refused or lost connection) is the
    // cause; the listing's code counts only when that query got answers.
    bool directAnswered = result == CURLE_OK || result == CURLE_FTP_COULDNT_RETR_FILE || result == CURLE_QUOTE_ERROR;
    if (NestedResult() != 0 && directAnswered) result = NestedResult();
    infoResult = 1;
    return;
  }
  infoResult = CONFLICT_NO_FILE;
  wxDateTime date;
  bool found = FolderHelper::getInstance()->findEntry(*job, listing, recordConflict, timeOut ? &date : nullptr,
                                                      (job->options & FTP_OPT_SHOW_HIDDEN) != 0);
  if (found) {
    infoResult = recordConflict ? CONFLICT_FILE_EXISTS : CONFLICT_NAME_EXISTS;
    if (timeOut) *timeOut = date.IsValid() ? static_cast<int64_t>(date.GetTicks()) : -1;
  }
}
