/*
 * Implements the libcurl data callbacks of the transfer commands and the file and buffer records
 * they act on. Each callback gets its record through libcurl's void pointer, checks the job's
 * pause state first and ends the transfer on a pause, then moves bytes or captures reply text. The
 * buffer read callback also fills in the job's byte counters.
 */
#include "ftpWorkerCallbacks.h"

#include "FtpWorkerMessages.h"
#include "ftpUrlText.h"
#include "text/Utf8Text.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <map>

bool FileTarget::Open(const char* mode) {
  // Opening an already open file does nothing, so the read callback can call Open on every chunk.
  if (file) return true;
  std::string native = Utf8(path);
  if (native.empty()) return false;
  file = std::fopen(native.c_str(), mode);
  return file != nullptr;
}

void FileTarget::Close() {
  if (file) std::fclose(file);
  file = nullptr;
}

int64_t FileTarget::Size() const {
  struct stat st;
  // fstat works on the open stream, so both queries give -1 until Open has succeeded.
  if (file && ::fstat(fileno(file), &st) == 0) return static_cast<int64_t>(st.st_size);
  return -1;
}

int64_t FileTarget::ModTime() const {
  struct stat st;
  if (file && ::fstat(fileno(file), &st) == 0) return static_cast<int64_t>(st.st_mtime);
  return -1;
}

bool UploadBuffer::Assign(const wxString& text, ftpWorkerMsg* owner) {
  job = owner;
  // UTF-8 is both the text form of FTP_OPT_UTF8 and this system's code page.
  data = Utf8(text);
  // Non-empty text that converts to no bytes fails; empty text gives an empty upload.
  if (data.empty() && !text.empty()) return false;
  readPos = 0;
  remaining = data.size();
  return true;
}

bool JobPauseRequested(const ftpWorkerMsg* job) { return job && job->GetState() == JOB_PAUSED; }

size_t WriteBufferCallback(char* data, size_t size, size_t count, void* p) {
  JobBuffer* buffer = static_cast<JobBuffer*>(p);
  if (!buffer) return FTP_CALLBACK_ABORT;
  if (JobPauseRequested(buffer->Job())) return FTP_CALLBACK_ABORT;
  size_t n = size * count;
  // A block that cannot grow ends the transfer with a write error.
  if (!buffer->Append(data, n)) return FTP_CALLBACK_ABORT;
  return n;
}

size_t DiscardCallback(char*, size_t size, size_t count, void*) { return size * count; }

size_t ReadBufferCallback(char* data, size_t size, size_t count, void* p) {
  UploadBuffer* source = static_cast<UploadBuffer*>(p);
  if (JobPauseRequested(source->job)) return CURL_READFUNC_ABORT;
  if (source->job) {
    // The total is taken on the first call, while remaining still equals the whole size; bytesDone
    // then grows as remaining shrinks, e.g. 100 total with 30 left gives 70.
    if (source->job->bytesTotal <= 0) source->job->bytesTotal = static_cast<double>(source->remaining);
    source->job->bytesDone = source->job->bytesTotal - static_cast<double>(source->remaining);
  }
  size_t n = size * count;
  if (n > source->remaining) n = source->remaining;
  if (n) std::memcpy(data, source->data.data() + source->readPos, n);
  source->readPos += n;
  source->remaining -= n;
  if (n) source->dataMoved = true;
  return n;
}

size_t FtpHeaderCallback(char* data, size_t size, size_t count, void* p) {
  size_t n = size * count;
  if (n < 5 || !p) return n;
  std::map<int, wxString>* replies = static_cast<std::map<int, wxString>*>(p);
  std::string line(data, n);
  // atoi reads the leading reply number ("550 No such file" gives 550, a line without digits gives
  // 0); the text after the code and its separator is appended, so a multi-line reply builds up
  // under one key.
  int code = std::atoi(line.c_str());
  wxString text(line.data() + 4, wxConvISO8859_1, n - 4);
  (*replies)[code] += text;
  return n;
}

int PwdDebugCallback(CURL*, curl_infotype, char* data, size_t size, void* p) {
  PwdCapture* capture = static_cast<PwdCapture*>(p);
  if (!capture) return 0;
  // A chunk holding the marker arms the capture, and the very next debug chunk is stored, whatever
  // its type.
  if (capture->markerSeen) {
    capture->markerSeen = false;
    capture->captured.assign(data, size);
  } else if (std::string(data, size).find(capture->marker) != std::string::npos) {
    capture->markerSeen = true;
  }
  return 0;
}

int SeekFileCallback(void* p, curl_off_t offset, int origin) {
  FileTarget* target = static_cast<FileTarget*>(p);
  if (!target || !target->file) return CURL_SEEKFUNC_CANTSEEK;
  return fseeko(target->file, static_cast<off_t>(offset), origin) == 0 ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
}
