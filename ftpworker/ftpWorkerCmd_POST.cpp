/*
 * Sends the job's properties as a form-encoded HTTP POST and puts the reply either in the job's
 * memory buffer or, when the job has a local path, in that file. The file is written through a
 * temporary path that `SafeReplaceFile` moves over the target only when the reply was a whole
 * attachment. `BuildPostBody` runs inside `Exec` after the base `Exec` has prepared the handle.
 * The body lives in the member `body` because libcurl keeps only a pointer to POST data until the
 * transfer ends. The header callback collects reply headers into `httpHeaders`; these later decide
 * `IsAttachment` and, for file replies, become the JSON text left in the job.
 */
#include "ftpWorkerCmd_POST.h"
#include "CurlLibrary.h"

#include "FtpWorkerMessages.h"
#include "ftpUrlText.h"
#include "text/JsonText.h"
#include "trace/TraceSystem.h"

#include "platform/SafeFile.h"
#include "text/Utf8Text.h"

#include <boost/filesystem.hpp>
#include <json/value.h>

#include <cstdio>

// Only values are escaped, not names. For example, properties a = "x y" and b = "1&2" give
// "a=x%20y&b=1%262". No properties, or a null map, give an empty body.
std::string ftpWorkerCmdPost::BuildPostBody() const {
  std::string out;
  if (!job->properties) return out;
  CURL* h = curlInfo->GetHandle();
  for (const auto& entry : *job->properties) {
    const JobProperty& property = entry.second;
    // Wide values are converted to UTF-8 before escaping; narrow values are escaped byte for byte
    // as they are.
    std::string value = property.isNarrow ? property.narrowValue : Utf8(property.wideValue);
    char* escaped = curllib::easy_escape(h, value.data(), static_cast<int>(value.size()));
    if (!out.empty()) out += "&";
    out += Utf8(entry.first);
    out += "=";
    // When escaping fails, the pair is still written as "name=" with an empty value.
    if (escaped) {
      out += escaped;
      curllib::free(escaped);
    }
  }
  return out;
}

bool ftpWorkerCmdPost::Exec() {
  if (!ftpWorkerCmdBase::Exec()) return false;
  CURL* h = curlInfo->GetHandle();
  body = BuildPostBody();
  // The size is given explicitly, so libcurl never measures the body with a string-length scan.
  curllib::easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curllib::easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
  SetEncodedUrl(EncodeUrl(job->remoteUrl));
  curllib::easy_setopt(h, CURLOPT_HEADERFUNCTION, &HttpHeaderCallback);
  curllib::easy_setopt(h, CURLOPT_HEADERDATA, &httpHeaders);
  job->message.clear();
  // Each run starts with a fresh buffer; the one from an earlier run is freed here.
  delete job->buffer;
  job->buffer = new JobBuffer(job);
  job->startTimeMs = FtpNowMs();
  bool toFile = !job->localPath.empty();
  if (!toFile) {
    curllib::easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBufferCallback);
    curllib::easy_setopt(h, CURLOPT_WRITEDATA, job->buffer);
  } else {
    curllib::easy_setopt(h, CURLOPT_WRITEFUNCTION, &ftpWorkerCmdBaseHttp::AttachmentWrite);
    curllib::easy_setopt(h, CURLOPT_WRITEDATA, this);
    // The reply-to-file flag is set before the transfer and cleared again below when the reply
    // turns out not to be an attachment.
    job->options |= FTP_OPT_REPLY_TO_FILE;
  }
  bool saved = false;
  if (!toFile) {
    result = curlInfo->Perform();
  } else {
    // An attachment replaces the local file only when it arrived whole; any
    // other reply leaves the file as it was.
    std::string target = Utf8(job->localPath);
    boost::system::error_code ec;
    boost::filesystem::path folder = boost::filesystem::path(target).parent_path();
    // Errors from checking or making the parent folder are swallowed in `ec`; a folder that could
    // not be made shows up when the temporary file cannot be opened.
    if (!folder.empty() && !boost::filesystem::exists(folder, ec)) boost::filesystem::create_directories(folder, ec);
    bool performed = false;
    std::string error;
    saved = platform::SafeReplaceFile(
        target,
        [&](const std::string& tempPath, std::string*) {
          // `performed` records whether `SafeReplaceFile` reached the callback at all; if it never
          // did, no temporary file could be made.
          performed = true;
          attachmentTemp = tempPath;
          result = curlInfo->Perform();
          // Buffered bytes are flushed before closing, so a failed final write counts as
          // incomplete. With no file open, there is nothing to lose.
          bool complete = !fileTarget.file || std::fflush(fileTarget.file) == 0;
          fileTarget.Close();
          return result == 0 && IsAttachment() && complete;
        },
        &error);
    attachmentTemp.clear();
    // Two cases become a write error: the callback never ran, or a complete attachment arrived but
    // the replace step failed.
    if (!performed || (result == 0 && IsAttachment() && !saved)) {
      TRACE_MSG(TS_ERROR, "Failed to open file for writing attachment.");
      result = CURLE_WRITE_ERROR;
    }
  }

  if (result == 0 && IsAttachment()) {
    if (!toFile) {
      job->options |= FTP_OPT_REPLY_IN_MEMORY;
      if (!(job->options & FTP_OPT_RAW_BYTES)) {
        // A text reply moves into `message`; a raw-bytes reply stays in the buffer and only its
        // byte count is reported.
        job->message = job->buffer->TakeText();
        job->bytesTransferred = static_cast<double>(job->message.length());
      } else {
        job->bytesTotal = static_cast<double>(job->buffer->Count());
      }
      job->remoteName = AttachmentName();
    } else {
      Json::Value headers(Json::objectValue);
      for (const auto& field : httpHeaders) headers[field.first] = field.second;
      Json::Value root(Json::objectValue);
      root["headers"] = headers;
      // The reply text has always ended at the closing brace.
      std::string text = WriteJson(root);
      text.pop_back();
      job->message = FromUtf8(text);
      job->remoteName = AttachmentName();
    }
  } else if (result == 0) {
    // Without an attachment the reply is kept in memory even though a local path was given, so the
    // file flag is taken back.
    job->options &= ~static_cast<unsigned>(FTP_OPT_REPLY_TO_FILE);
    job->message = job->buffer->TakeText();
  }
  if (result != 0) {
    TRACE_MSG(TS_WARNING, wxString::Format("Curl returned error code %d for job %u.", result, job->jobNumber));
    HttpHeaderLogDump();
  }
  return result == 0;
}
