/*
 * Creates one remote folder after testing whether it already exists. Exec calls the test through
 * folderTest, which only the two BuildQuote methods set, each to the test for its protocol. For
 * FTP the MKD runs as a post-transfer command on a listing of the parent folder. That listing text
 * then tells whether a refused MKD met a folder that is already there.
 */
#include "ftpWorkerCmd_MKD.h"
#include "CurlLibrary.h"

#include "FtpWorkerMessages.h"
#include "folderHelper.h"
#include "ftpUrlText.h"
#include "trace/TraceSystem.h"

#include <wx/intl.h>

void ftpWorkerCmdMkd::BuildQuoteCommand() {
  AddQuote(&quoteList, "MKD " + job->remoteName);
  AddQuote(&quoteList, "NOOP");
  folderTest = &ftpWorkerCmdMkd::TestFolderExists;
}

void ftpWorkerCmdMkd::BuildQuoteCommandSFTP() {
  AddQuote(&quoteList, wxString::Format("mkdir \"%s%s\"", SftpQuoteEscape(sftpPath), SftpQuoteEscape(job->remoteName)));
  folderTest = &ftpWorkerCmdMkd::TestFolderExistsSFTP;
}

bool ftpWorkerCmdMkd::TestFolderExists() {
  // The test runs on a duplicate handle, so its CWD and body-less setting leave the main handle's
  // options unchanged.
  CURL* copy = curllib::easy_duphandle(curlInfo->GetHandle());
  if (!copy) return false;
  curl_slist* list = nullptr;
  bool exists = false;
  if (AddQuote(&list, "CWD " + job->remoteName)) {
    curllib::easy_setopt(copy, CURLOPT_NOBODY, 1L);
    curllib::easy_setopt(copy, CURLOPT_POSTQUOTE, list);
    // The folder exists exactly when the CWD into it succeeds.
    exists = curllib::easy_perform(copy) == CURLE_OK;
  }
  if (exists) TRACE_MSG(TS_MESSAGE, wxString::Format("Remote directory \"%s\" already exists.", job->remoteName));
  curllib::slist_free_all(list);
  curllib::easy_cleanup(copy);
  return exists;
}

bool ftpWorkerCmdMkd::TestFolderExistsSFTP() {
  CURL* h = curlInfo->GetHandle();
  curl_slist* list = nullptr;
  AddQuote(&list, "pwd");
  // Asks for the folder itself as a directory URL ending in "/"; the transfer succeeds only when
  // it can be listed, and the output is discarded.
  SetEncodedUrl(EncodeUrl(job->remoteUrl + job->remoteName + "/"));
  curllib::easy_setopt(h, CURLOPT_POSTQUOTE, list);
  curllib::easy_setopt(h, CURLOPT_WRITEFUNCTION, &DiscardCallback);
  curllib::easy_setopt(h, CURLOPT_WRITEDATA, nullptr);
  bool exists = curlInfo->Perform() == CURLE_OK;
  if (exists) TRACE_MSG(TS_MESSAGE, wxString::Format("Remote directory \"%s\" already exists.", job->remoteName));
  curllib::easy_setopt(h, CURLOPT_POSTQUOTE, nullptr);
  curllib::slist_free_all(list);
  // Points the handle back at the parent folder, where the mkdir then runs.
  SetEncodedUrl(EncodeUrl(job->remoteUrl));
  return exists;
}

bool ftpWorkerCmdMkd::ListingShowsFolder(const wxString& listing) {
  FolderEntryList entries;
  // Hidden entries are included because the new name may start with a dot; an unparsable listing
  // yields no entries and so false.
  FolderHelper::getInstance()->parseFtp(listing, entries, true);
  for (const FolderEntry& entry : entries)
    if (entry.isFolder && entry.BaseName() == job->remoteName) return true;
  return false;
}

bool ftpWorkerCmdMkd::Exec() {
  if (!CheckRemoteName()) return false;
  if (!ftpWorkerCmdBase::Exec()) return false;
  CURL* h = curlInfo->GetHandle();
  SetEncodedUrl(EncodeUrl(job->remoteUrl));
  // An existing folder counts as success with the conflict set, and no MKD is sent.
  if ((this->*folderTest)()) {
    job->conflict = CONFLICT_NAME_EXISTS;
    job->message = wxString::Format(wxGetTranslation("Remote directory \"%s\" already exists."), job->remoteName);
    result = 0;
    return true;
  }
  replyCodes.clear();
  ReceiveIntoJobBuffer();
  curllib::easy_setopt(h, CURLOPT_POSTQUOTE, quoteList);
  result = curlInfo->Perform();
  auto reply550 = replyCodes.find(550);
  switch (result) {
    case CURLE_OK:
      TRACE_MSG(TS_VERBOSE, wxString::Format("Remote directory \"%s\" successfully created.", job->remoteName));
      break;
    case CURLE_FTP_COULDNT_RETR_FILE:
      // With a 226 reply the failure comes from the listing and not from MKD, so the commands are
      // run again without a body.
      if (replyCodes.count(226)) {
        // The listing ended oddly; send the commands without it.
        curllib::easy_setopt(h, CURLOPT_NOBODY, 1L);
        curllib::easy_setopt(h, CURLOPT_WRITEFUNCTION, nullptr);
        curllib::easy_setopt(h, CURLOPT_WRITEDATA, nullptr);
        result = curlInfo->Perform();
        return result == 0;
      }
      // fall through
    default:
      if (result == CURLE_QUOTE_ERROR && reply550 != replyCodes.end()) {
        wxString reply = reply550->second;
        reply.Trim(true);
        job->message = wxString::Format("Ftp response 550 on Create Directory \"%s\"- %s.", job->remoteName, reply);
        TRACE_MSG(TS_MESSAGE, job->message);
        // "Already there" only when the parent's listing shows it: a
        // missing parent or a refused permission is a failure.
        if (!reply.Lower().Contains("permission") && ListingShowsFolder(job->buffer->TakeText())) result = 0;
        break;
      }
      // The name must appear as a whole line of the listing text, as in a plain name listing.
      if (result == CURLE_QUOTE_ERROR && job->buffer->TakeText().Contains("\n" + job->remoteName + "\n")) {
        TRACE_MSG(TS_MESSAGE, wxString::Format("Remote directory \"%s\" is present in directory "
                                               "listing.",
                                               job->remoteName));
        result = 0;
        return true;
      }
      TRACE_MSG(TS_WARNING, wxString::Format("Curl returned error code %d for job %u (%s).", result, job->jobNumber,
                                             MaskUrlsInText(FromCurl(errorBuffer))));
      HeaderLogDump();
      return false;
  }
  return result == 0;
}
