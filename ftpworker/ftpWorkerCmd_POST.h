// HTTP POST with a form-encoded body built from the job's properties (job
// type 20; every request of the cloud client). The reply ends up as text in
// the job, or in a local file when the server sends it as an attachment.
#pragma once

#include "ftpWorkerCmdBaseHttp.h"

#include <string>

class ftpWorkerCmdPost : public ftpWorkerCmdBaseHttp {
 public:
  explicit ftpWorkerCmdPost(FtpCurlInfo* info) : ftpWorkerCmdBaseHttp(info) {}
  ~ftpWorkerCmdPost() override { Cleanup(); }

  bool Exec() override;
  // "name=escaped-value" pairs joined by "&", in property-name order.
  std::string BuildPostBody() const;

 private:
  std::string body;
};
