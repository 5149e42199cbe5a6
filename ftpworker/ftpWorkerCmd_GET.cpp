/*
 * Downloads one remote file to the job's local path. A fresh download goes to a hidden scratch
 * file beside the target, and that file is moved over the target only after the transfer and the
 * close succeed. A binary resume instead writes into the existing file at the resume position.
 * Exec prepares the target, runs the transfer, places the file and, when asked, copies the
 * server's modification time; GetFeedback then stores the transfer figures.
 */
#include "ftpWorkerCmd_GET.h"
#include "CurlLibrary.h"

#include "FtpWorkerMessages.h"
#include "ftpUrlText.h"
#include "platform/SafeFile.h"
#include "trace/TraceSystem.h"
#include "text/Utf8Text.h"

#include <wx/datetime.h>
#include <wx/intl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

ftpWorkerCmdGet::~ftpWorkerCmdGet() {
  Cleanup();
  // Removes a scratch file that was never moved into place, for example after a failed or killed
  // transfer.
  DropScratch();
}

void ftpWorkerCmdGet::BuildQuoteCommand() {
  // A download sends no quote commands, so any list is freed and left null.
  curllib::slist_free_all(quoteList);
  quoteList = nullptr;
}

void ftpWorkerCmdGet::BuildQuoteCommandSFTP() { BuildQuoteCommand(); }

wxString ftpWorkerCmdGet::RequestUrl(const ftpWorkerMsg* job) {
  wxString url = job->remoteUrl;
  if (!job->remoteName.empty()) {
    if (!url.EndsWith("/")) url += "/";
    url += job->remoteName;
  }
  return url;
}

void ftpWorkerCmdGet::DropScratch() {
  if (!m_scratch.empty()) ::unlink(m_scratch.c_str());
  m_scratch.clear();
}

// Opens or prepares the local side; false with result 23 and a message
// when the local file cannot be written.
bool ftpWorkerCmdGet::PrepareTarget() {
  std::string local = Utf8(job->localPath);
  fileTarget.path = job->localPath;
  fileTarget.job = job;
  auto fail = [&](const char* what) {
    int err = errno;
    TRACE_MSG(TS_ERROR,
              wxString::Format("%s \"%s\": %s", what, job->localPath, wxString::FromUTF8(std::strerror(err))));
    result = CURLE_WRITE_ERROR;
    return false;
  };
  // An empty path, or one ending in "/", names a folder and not a file.
  if (local.empty() || local.back() == '/') {
    errno = EISDIR;
    return fail("Cannot write the download target");
  }
  struct stat st;
  bool existed = ::stat(local.c_str(), &st) == 0;
  bool binary = GetTransferMode() == 1;
  // ASCII downloads, and binary ones starting at zero, take the scratch path; the two branches
  // below resume a binary download.
  if (!binary || job->resumePos == 0) {
    // An ASCII download never resumes: the whole file comes again.
    if (!binary) job->resumePos = 0;
    std::string::size_type slash = local.rfind('/');
    std::string folder = slash == std::string::npos ? "." : local.substr(0, slash);
    std::string name = slash == std::string::npos ? local : local.substr(slash + 1);
    // Example: "/a.txt" has its slash at index 0, so the folder is empty.
    if (folder.empty()) {
      errno = EACCES;
      return fail("Refusing to write in the file-system root");
    }
    std::string scratch = folder + "/." + name + ".part-XXXXXX";
    std::vector<char> tmpl(scratch.begin(), scratch.end());
    tmpl.push_back('\0');
    // mkostemp replaces XXXXXX with a unique suffix and creates the file, so two downloads of one
    // target never share a scratch file; the descriptor is closed at once.
    int fd = mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return fail("Cannot create the download file beside");
    ::close(fd);
    m_scratch = tmpl.data();
    fileTarget.path = wxString::FromUTF8(m_scratch);
    return true;
  }
  // A negative resume position means resuming from the local file's current end: a 1000-byte file
  // gives resumePos 1000.
  if (job->resumePos < 0) {
    if (!fileTarget.Open("ab")) return fail("Cannot open for appending");
    m_createdLocal = !existed;
    fseeko(fileTarget.file, 0, SEEK_END);
    job->resumePos = fileTarget.Size();
    TRACE_MSG(TS_VERBOSE, wxString::Format("GET opened \"%s\" in append mode, resuming ftp from "
                                           "%lld, file position %lld",
                                           job->localPath, static_cast<long long>(job->resumePos),
                                           static_cast<long long>(ftello(fileTarget.file))));
  } else {
    if (!fileTarget.Open("r+b")) {
      if (!fileTarget.Open("w+b")) return fail("Cannot open for writing");
      m_createdLocal = true;
    }
    // A position past the end is cut back to the file size: resumePos 5000 on a 3000-byte file
    // becomes 3000.
    if (fseeko(fileTarget.file, static_cast<off_t>(job->resumePos), SEEK_SET) != 0 ||
        job->resumePos > fileTarget.Size()) {
      fseeko(fileTarget.file, 0, SEEK_END);
      job->resumePos = fileTarget.Size();
    }
    TRACE_MSG(TS_VERBOSE, wxString::Format("GET opened \"%s\" at file position %lld, resumed ftp "
                                           "from %lld",
                                           job->localPath, static_cast<long long>(ftello(fileTarget.file)),
                                           static_cast<long long>(job->resumePos)));
  }
  job->bytesDone = 0;
  return true;
}

bool ftpWorkerCmdGet::Exec() {
  // The shared preparation runs before the name check, so the handle is set up even when the name
  // is then refused.
  if (!ftpWorkerCmdBase::Exec()) return false;
  if (!CheckRemoteName(true)) return false;
  CURL* h = curlInfo->GetHandle();
  SetEncodedUrl(EncodeUrl(RequestUrl(job)));
  TRACE_MSG(TS_VERBOSE, wxString::Format("Download target: %s", job->localPath));
  if (!PrepareTarget()) return false;
  // An HTTP error page is no download: it must not become the file.
  if (job->protocol == PROTOCOL_HTTP || job->protocol == PROTOCOL_HTTPS)
    curllib::easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  curllib::easy_setopt(h, CURLOPT_WRITEFUNCTION, &ftpWorkerCmdBase::WriteFileCallback);
  curllib::easy_setopt(h, CURLOPT_WRITEDATA, &fileTarget);
  curllib::easy_setopt(h, CURLOPT_FILETIME, (job->options & FTP_OPT_SET_MODTIME_DOWN) ? 1L : 0L);
  job->startTimeMs = FtpNowMs();
  // The resume position decided in PrepareTarget is 0 for every scratch download, so those
  // downloads start at the first byte.
  curllib::easy_setopt(h, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(job->resumePos));
  result = curlInfo->Perform();

  // A resume target was opened in PrepareTarget and is closed here, whatever the result.
  bool closeFailed = false;
  if (fileTarget.file) closeFailed = std::fclose(fileTarget.file) != 0;
  fileTarget.file = nullptr;
  if (result == 0 && closeFailed) result = CURLE_WRITE_ERROR;  // the last bytes did not land

  if (result == 0 && !m_scratch.empty()) {
    std::string scratch = m_scratch;
    std::string why;
    // The step handed to SafeReplaceFile receives a path in temp, renames the scratch file onto
    // it, and leaves its error text in why.
    bool placed = platform::SafeReplaceFile(
        Utf8(job->localPath),
        [&](const std::string& temp, std::string* err) {
          if (::rename(scratch.c_str(), temp.c_str()) == 0) return true;
          *err = std::string("Cannot move the download into place: ") + std::strerror(errno);
          return false;
        },
        &why);
    m_scratch.clear();
    ::unlink(scratch.c_str());
    if (!placed) {
      TRACE_MSG(TS_ERROR, wxString::FromUTF8(why));
      result = CURLE_WRITE_ERROR;
    }
  }
  DropScratch();

  switch (result) {
    case CURLE_OK:
      if (job->options & FTP_OPT_SET_MODTIME_DOWN) SetModTime();
      break;
    case CURLE_ABORTED_BY_CALLBACK:
      // Only a kill removes a file, and only one this run created.
      if (job->GetState() == KILLED && m_createdLocal) {
        ::unlink(Utf8(job->localPath).c_str());
      }
      break;
    default:
      TRACE_MSG(TS_WARNING, wxString::Format("Curl returned error code %d for job %u.", result, job->jobNumber));
      HeaderLogDump();
      break;
  }
  return result == 0;
}

void ftpWorkerCmdGet::SetModTime() {
  CURL* h = curlInfo->GetHandle();
  curl_off_t remote = -1;
  // libcurl reports -1 when the server gave no time, and that leaves the local file's time
  // unchanged.
  if (curllib::easy_getinfo(h, CURLINFO_FILETIME_T, &remote) != CURLE_OK || remote < 0) return;
  wxDateTime when(static_cast<time_t>(remote));
  TRACE_MSG(TS_VERBOSE, wxString::Format("Update timestamp in job %d (get): remote=%s UTC, server timezone=%d, "
                                         "local time=%s",
                                         static_cast<int>(job->jobNumber), when.Format("%c", wxDateTime::UTC),
                                         job->serverTimeZone, when.Format("%c", wxDateTime::Local)));
  // The instant libcurl reported (UTC); the server's time zone is not applied.
  struct timespec times[2];
  times[0].tv_sec = 0;
  // UTIME_OMIT keeps the access time, so only the modification time is set, in whole seconds.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(remote);
  times[1].tv_nsec = 0;
  if (::utimensat(AT_FDCWD, Utf8(job->localPath).c_str(), times, 0) != 0)
    TRACE_MSG(TS_WARNING, wxString::Format("Could not set the modification time of %s: %s", job->localPath,
                                           wxString::FromUTF8(std::strerror(errno))));
}

bool ftpWorkerCmdGet::GetFeedback() {
  // Figures are stored only for a successful download.
  if (result == 0) StoreTransferStatistics(false);
  return ftpWorkerCmdBase::GetFeedback();
}
