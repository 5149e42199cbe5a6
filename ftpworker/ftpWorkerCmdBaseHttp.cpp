/*
 * Fills and reads the table of an HTTP reply's header fields. HttpHeaderCallback stores one field
 * per header line. IsAttachment and AttachmentName read Content-Disposition from that table.
 * AttachmentWrite uses the same field to send each body chunk either to the attachment's temporary
 * file or to the job's buffer. HttpHeaderLogDump traces the table with secret values masked.
 */
#include "ftpWorkerCmdBaseHttp.h"

#include "FtpWorkerMessages.h"
#include "ftpUrlText.h"
#include "trace/TraceSystem.h"
#include "text/Utf8Text.h"

#include <cctype>
#include <cstdio>

namespace {

// Compares the lower-cased name: exactly for cookie, set-cookie and www-authenticate, and by
// substring for authorization, token and session, so names such as "Proxy-Authorization" and
// "X-Session-Id" are masked too.
bool IsSecretHeader(const std::string& name) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "set-cookie" || lower == "cookie" || lower.find("authorization") != std::string::npos ||
         lower.find("token") != std::string::npos || lower.find("session") != std::string::npos ||
         lower == "www-authenticate";
}

}  // namespace

size_t HttpHeaderCallback(char* data, size_t size, size_t count, void* p) {
  size_t n = size * count;
  // A line of two bytes or less is the blank CRLF that ends the headers, and a line without a
  // colon (such as "HTTP/1.1 200 OK") carries no field; both are skipped, and returning n tells
  // libcurl the line was consumed.
  if (n <= 2 || !p) return n;
  std::string line(data, n);
  size_t colon = line.find(':');
  if (colon == std::string::npos) return n;
  std::string name = line.substr(0, colon);
  std::string value = line.substr(colon + 1);
  // Trim the line end and the blanks around the value; a bare LF line end
  // or an empty value must not give a negative length.
  size_t first = value.find_first_not_of(" \t");
  size_t last = value.find_last_not_of(" \t\r\n");
  value = (first == std::string::npos || last == std::string::npos || last < first)
              ? std::string()
              : value.substr(first, last - first + 1);
  (*static_cast<std::map<std::string, std::string>*>(p))[name] = value;
  return n;
}

ftpWorkerCmdBaseHttp::~ftpWorkerCmdBaseHttp() { Cleanup(); }

bool ftpWorkerCmdBaseHttp::IsAttachment() const {
  auto it = httpHeaders.find("Content-Disposition");
  return it != httpHeaders.end() && it->second.compare(0, 10, "attachment") == 0;
}

wxString ftpWorkerCmdBaseHttp::AttachmentName() const {
  auto it = httpHeaders.find("Content-Disposition");
  if (it == httpHeaders.end()) return wxString();
  wxString value = FromUtf8(it->second);
  wxString name;
  int q1 = value.Find('"');
  if (q1 == wxNOT_FOUND) {
    name = value;
  } else {
    wxString rest = value.Mid(q1 + 1);
    int q2 = rest.Find('"');
    // Example: attachment; filename="docs/a.pdf" gives docs/a.pdf here, and a.pdf after the cut
    // below.
    name = q2 == wxNOT_FOUND ? rest : rest.Left(q2);
  }
  // Only a base name: the name may later become a local file name.
  name = name.AfterLast('/').AfterLast('\\');
  if (name == "." || name == ".." || !IsSafeCommandText(name)) return wxString();
  return name;
}

size_t ftpWorkerCmdBaseHttp::AttachmentWrite(char* data, size_t size, size_t count, void* p) {
  ftpWorkerCmdBaseHttp* cmd = static_cast<ftpWorkerCmdBaseHttp*>(p);
  size_t n = size * count;
  // The temporary file is opened on the first body chunk; returning a count other than n makes
  // libcurl end the transfer with a write error.
  if (cmd->IsAttachment()) {
    if (!cmd->fileTarget.file && !cmd->attachmentTemp.empty())
      cmd->fileTarget.file = std::fopen(cmd->attachmentTemp.c_str(), "wb");
    if (!cmd->fileTarget.file) {
      TRACE_MSG(TS_ERROR, "Failed to open file for writing attachment.");
      return static_cast<size_t>(-1);
    }
    return std::fwrite(data, size, count, cmd->fileTarget.file) * size;
  }
  if (!cmd->job->buffer) {
    TRACE_MSG(TS_ERROR, "Failed to get memory buffer.");
    return static_cast<size_t>(-1);
  }
  if (!cmd->job->buffer->Append(data, n)) return static_cast<size_t>(-1);
  return n;
}

void ftpWorkerCmdBaseHttp::HttpHeaderLogDump() {
  if (httpHeaders.empty()) {
    TRACE_MSG(TS_WARNING, "No HTTP headers in buffer.");
    return;
  }
  wxString dump = "\n";
  for (const auto& field : httpHeaders) {
    dump << FromUtf8(field.first) << "  " << (IsSecretHeader(field.first) ? wxString("***") : FromUtf8(field.second))
         << "\n";
  }
  TRACE_MSG(TS_MESSAGE, dump);
}
