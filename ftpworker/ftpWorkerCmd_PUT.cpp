#include "ftpWorkerCmd_PUT.h"
#include "CurlLibrary.h"

#include "FtpWorkerEngine.h"
#include "FtpWorkerMessages.h"
#include "ftpUrlText.h"
#include "trace/TraceSystem.h"
#include "text/Utf8Text.h"

#include <wx/datetime.h>
#include <wx/intl.h>

#include <sys/stat.h>

#include <algorithm>

ftpWorkerCmdPut::~ftpWorkerCmdPut() {
  Cleanup();
  FreeLists();
}

void ftpWorkerCmdPut::FreeLists() {
  curllib::slist_free_all(postQuoteList);
  postQuoteList = nullptr;
}

bool ftpWorkerCmdPut::ResumesOnTarget() {
  return !curlInfo->UseTempName(job->protocol) && job->resumePos > 0 && GetTransferMode() == 1;
}

void ftpWorkerCmdPut::BuildQuoteCommand() {
  FreeLists();
  const wxString& name = job->remoteName;
  bool temp = curlInfo->UseTempName(PROTOCOL_FTP);
  if (!temp && job->conflict >= CONFLICT_NAME_EXISTS && !ResumesOnTarget()) AddQuote(&quoteList, "DELE " + name);
  if (temp) {
    // "*": go on when the target vanished in the meantime.
    if (job->conflict >= CONFLICT_NAME_EXISTS) AddQuote(&postQuoteList, "*DELE " + name);
    AddQuote(&postQuoteList, "RNFR " FTP_TEMP_PREFIX + name);
    AddQuote(&postQuoteList, "RNTO " + name);
  }
  if (job->options & FTP_OPT_SET_MODTIME_UP) {
    struct stat st;
    std::string local = Utf8(job->localPath);
    if (::stat(local.c_str(), &st) == 0) {
      wxDateTime when(static_cast<time_t>(st.st_mtime));
      TRACE_MSG(TS_VERBOSE, wxString::Format("Update timestamp in job %d (put): local=%s UTC, server timezone=%d",
                                             static_cast<int>(job->jobNumber), when.Format("%c", wxDateTime::UTC),
                                             job->serverTimeZone));
      // MFMT carries UTC; the server's time zone is not applied.
      AddQuote(&postQuoteList, "MFMT " + when.Format("%Y%m%d%H%M%S ", wxDateTime::UTC) + name);
    }
  }
}

void ftpWorkerCmdPut::BuildQuoteCommandSFTP() {
  FreeLists();
  wxString path = SftpQuoteEscape(sftpPath);
  wxString name = SftpQuoteEscape(job->remoteName);
  bool temp = curlInfo->UseTempName(PROTOCOL_FTP);
  if (!temp && job->conflict > CONFLICT_NO_FILE && !ResumesOnTarget())
    AddQuote(&quoteList, wxString::Format("rm \"%s%s\"", path, name));
  if (temp) {
    if (job->conflict > CONFLICT_NO_FILE) AddQuote(&postQuoteList, wxString::Format("*rm \"%s%s\"", path, name));
    AddQuote(&postQuoteList, wxString::Format("rename \"%s%s%s\" \"%s%s\"", path, FTP_TEMP_PREFIX, name, path, name));
  }
}

int64_t ftpWorkerCmdPut::OwnResumePosition() {
  if (job->resumePos <= 0) return 0;
  if (job->resumeSourceSize < 0) return job->resumePos;  // given by the submitter
  struct stat st;
  std::string local = Utf8(job->localPath);
  if (::stat(local.c_str(), &st) != 0 || st.st_size != job->resumeSourceSize ||
      static_cast<int64_t>(st.st_mtime) != job->resumeSourceTime) {
    TRACE_MSG(TS_MESSAGE, wxString::Format("Source file of job %u changed since its upload was "
                                           "interrupted: it is sent again from the start.",
                                           job->jobNumber));
    return 0;
  }
  return job->resumePos;
}

bool ftpWorkerCmdPut::Exec() {
  if (!CheckRemoteName()) return false;
  bool temp = curlInfo->UseTempName(job->protocol);
  const int64_t ownResume = OwnResumePosition();
  ownPart = ownResume > 0;
  job->resumePos = ownResume;
  // A resume onto the temporary file needs its size on the server, even
  // when the target is known already.
  if ((job->conflict != CONFLICT_FILE_EXISTS || (temp && ownResume > 0)) && job->protocol != PROTOCOL_HTTP &&
      job->protocol != PROTOCOL_HTTPS) {
    if (RunInfo(true) == CONFLICT_QUERY_FAILED) {
      // Keep the nested command's code: a refused login reads as such and a
      // connection error can be retried.
      result = NestedResult() != 0 ? NestedResult() : -1;
      if (result == -1 && job->message.empty()) {
        job->message = wxString::Format(
            wxGetTranslation("Could not find out whether the file %s exists on the server."), job->remoteName);
      } else if (result != CURLE_LOGIN_DENIED) {
        // The check's own text speaks of a listing or a download: say what
        // failed for the user, then why.
        job->message = wxString::Format(wxGetTranslation("The upload of %s did not start: the server could not be "
                                                         "asked whether the file exists."),
                                        job->remoteName) +
                       " " + FtpWorkerEngine::ErrorMessage(result);
        if (!NestedErrorText().empty())
          job->message += wxString::Format(wxGetTranslation(" Additional information: %s."), NestedErrorText());
      }
      job->resumePos = ownResume;
      return false;
    }
    // Resume only from what the server really holds (bytes counted as sent
    // before an abort may never have arrived), and only onto this job's own
    // part: a temporary file that another upload left behind may hold other
    // content, so a fresh upload starts over.
    if (temp) {
      int64_t held = NestedTempSize();
      struct stat st;
      bool fits = ::stat(Utf8(job->localPath).c_str(), &st) == 0 && held <= st.st_size;
      job->resumePos = ownResume > 0 && held > 0 && fits ? held : 0;
    } else if (ownResume > 0 && job->conflict == CONFLICT_FILE_EXISTS) {
      job->resumePos = std::min<int64_t>(ownResume, job->fileSize);
    } else {
      job->resumePos = 0;
    }
  }
  if (!ftpWorkerCmdBase::Exec()) return false;
  CURL* h = curlInfo->GetHandle();
  SetUrl(job->remoteUrl, temp ? FTP_TEMP_PREFIX + job->remoteName : job->remoteName);
  curllib::easy_setopt(h, CURLOPT_POSTQUOTE, postQuoteList);
  if (job->protocol == PROTOCOL_SFTP)
    curllib::easy_setopt(h, CURLOPT_QUOTE, quoteList);  // PREQUOTE is FTP only
  else
    curllib::easy_setopt(h, CURLOPT_PREQUOTE, quoteList);
  curllib::easy_setopt(h, CURLOPT_UPLOAD, 1L);
  curllib::easy_setopt(h, CURLOPT_DIRLISTONLY, 0L);

  resumedFrom = 0;
  if (job->resumePos > 0 && GetTransferMode() == 1) {
    resumedFrom = job->resumePos;
    curllib::easy_setopt(h, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(resumedFrom));
    TRACE_MSG(TS_VERBOSE,
              wxString::Format("PUT resumed in job %d from position %lld for source file \"%s\".",
                               static_cast<int>(job->jobNumber), static_cast<long long>(resumedFrom), job->localPath));
  }

  if (OpenUploadSource()) {
    // Larger reads than libcurl's default 64 KiB: fewer callbacks per file.
    curllib::easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024);
    job->startTimeMs = FtpNowMs();
    uploadStarted = true;
    result = curlInfo->Perform();

    if (result == CURLE_ABORTED_BY_CALLBACK) {
      job->resumePos = resumedFrom + static_cast<int64_t>(job->bytesDone);
      job->resumeSourceSize = fileTarget.Size();
      job->resumeSourceTime = fileTarget.ModTime();
      TRACE_MSG(TS_MESSAGE, wxString::Format("Upload for job %u aborted by user, set resumePos "
                                             "to %f.",
                                             job->jobNumber, static_cast<double>(job->resumePos)));
    } else if (result != 0) {
      TRACE_MSG(TS_WARNING, wxString::Format("Upload for job %u failed with code %d - %s.", job->jobNumber, result,
                                             GetMaskedUrl()));
      if (temp && replyCodes.count(550)) {
        TRACE_MSG(TS_WARNING, wxString::Format("Try to upload job %u without temp file.", job->jobNumber));
        // Straight to the final name: no commands before, and the whole file
        // (the offset belonged to the temporary file). The only command
        // after it removes the temporary file this run may have written
        // ("*": a temporary name the server refused left nothing). Only FTP
        // replies are recorded, so this is FTP's form.
        FreeLists();
        AddQuote(&postQuoteList, "*DELE " FTP_TEMP_PREFIX + job->remoteName);
        curllib::easy_setopt(h, CURLOPT_POSTQUOTE, postQuoteList);
        curllib::easy_setopt(h, CURLOPT_PREQUOTE, nullptr);
        curllib::easy_setopt(h, CURLOPT_QUOTE, nullptr);
        curllib::easy_setopt(h, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(0));
        resumedFrom = 0;
        SetUrl(job->remoteUrl, job->remoteName);
        std::rewind(fileTarget.file);
        replyCodes.clear();
        result = curlInfo->Perform();
      } else if ((job->options & FTP_OPT_SET_MODTIME_UP) && replyCodes.count(500)) {
        job->message = wxGetTranslation(
            "The MFMT command for setting a modification time on the server is probably not "
            "implemented. Disable this option in server settings and try again.");
        TRACE_MSG(TS_WARNING, job->message);
      } else if (GetServerError(&job->message) != -1) {
        TRACE_MSG(TS_WARNING, job->message);
      }
    }
  }

  if (result != 0) {
    TRACE_MSG(TS_ERROR, wxString::Format("CURL upload final result is FAILED with code %d.", result));
    HeaderLogDump();
    return false;
  }
  if (job->options & FTP_OPT_RELIST) {
    // The listing runs on the same handle: take the upload's figures first.
    StoreTransferStatistics(true);
    statisticsTaken = true;
    if (!RunListing(nullptr, wxString())) job->message.clear();
  }
  return true;
}

wxString ftpWorkerCmdPut::KilledUploadLeftover() {
  // Only what holds this job's data: its temporary file once this run sent
  // the upload (or an earlier run left part of it), or the target itself
  // once this run wrote to it.
  bool ours = fileTarget.dataMoved || ownPart;
  if (curlInfo->UseTempName(job->protocol))
    return ours || uploadStarted ? FTP_TEMP_PREFIX + job->remoteName : wxString();
  return ours ? job->remoteName : wxString();
}

bool ftpWorkerCmdPut::GetFeedback() {
  if (!statisticsTaken) StoreTransferStatistics(true);
  return ftpWorkerCmdBase::GetFeedback();
}
