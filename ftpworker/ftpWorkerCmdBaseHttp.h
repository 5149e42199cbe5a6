// What the HTTP commands add to the command base: the table of the reply's
// header fields, the header callback that fills it, the attachment writer
// and the header dump for the trace log.
#pragma once

#include "ftpWorkerCmdBase.h"

#include <map>
#include <string>

class ftpWorkerCmdBaseHttp : public ftpWorkerCmdBase {
 public:
  explicit ftpWorkerCmdBaseHttp(FtpCurlInfo* info) : ftpWorkerCmdBase(info) {}
  ~ftpWorkerCmdBaseHttp() override;

  static size_t AttachmentWrite(char* data, size_t size, size_t count, void* command);
  void HttpHeaderLogDump();
  const std::map<std::string, std::string>& HttpHeaders() const { return httpHeaders; }

  // The reply was sent as an attachment ("Content-Disposition: attachment").
  bool IsAttachment() const;
  // The file name of the attachment, reduced to a safe base name.
  wxString AttachmentName() const;

 protected:
  std::map<std::string, std::string> httpHeaders;
  // The temporary file beside the job's localPath that receives an
  // attachment; it replaces localPath only when the reply is complete.
  std::string attachmentTemp;
};

// One header line per call into a map of field name -> value.
size_t HttpHeaderCallback(char* data, size_t size, size_t count, void* headerMap);
