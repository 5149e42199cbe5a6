// The libcurl callbacks of the transfer commands that are not tied to one
// command class, and the small records they work on: the local file of a
// command, the debug capture of the SFTP home-folder look-up and the source
// of the buffer uploads.
//
// Threads: every callback runs on the worker thread that performs the
// transfer. A job's state is read here without a lock (it is atomic): a
// pause or a cancel from another thread takes effect at the next call.
#pragma once

#include <curl/curl.h>
#include <wx/string.h>

#include <cstdint>
#include <cstdio>
#include <string>

class ftpWorkerMsg;

// What a data callback returns to end the transfer at once (libcurl's
// CURL_READFUNC_ABORT; for a write callback any value other than the chunk
// length is a write error).
const size_t FTP_CALLBACK_ABORT = 0x10000000;

// The local file a command reads or writes.
struct FileTarget {
  ~FileTarget() { Close(); }
  // True when the file is open (already, or now with mode).
  bool Open(const char* mode);
  void Close();
  int64_t Size() const;
  // Modification time of the open file in seconds; -1 when unknown.
  int64_t ModTime() const;

  wxString path;
  FILE* file = nullptr;
  ftpWorkerMsg* job = nullptr;
  bool createdHere = false;  // "wb" created the file in this run
  bool dataMoved = false;    // at least one chunk went through
};

// Debug capture of the SFTP "pwd" quote: the line after the marker.
struct PwdCapture {
  std::string marker;
  std::string captured;
  bool markerSeen = false;
};

// The bytes of a buffer upload and the read position.
struct UploadBuffer {
  // Prepares the text of the job: UTF-8 (the only form this program sends).
  // false when a non-empty text gives no bytes.
  bool Assign(const wxString& text, ftpWorkerMsg* job);

  std::string data;
  size_t readPos = 0;
  size_t remaining = 0;
  ftpWorkerMsg* job = nullptr;
  bool dataMoved = false;
};

// True when the job is paused: the data callbacks then end the transfer.
bool JobPauseRequested(const ftpWorkerMsg* job);

size_t WriteBufferCallback(char* data, size_t size, size_t count, void* jobBuffer);
size_t DiscardCallback(char* data, size_t size, size_t count, void* unused);
size_t ReadBufferCallback(char* data, size_t size, size_t count, void* uploadBuffer);
size_t FtpHeaderCallback(char* data, size_t size, size_t count, void* replyCodes);
int PwdDebugCallback(CURL* handle, curl_infotype type, char* data, size_t size, void* capture);
int SeekFileCallback(void* fileTarget, curl_off_t offset, int origin);
