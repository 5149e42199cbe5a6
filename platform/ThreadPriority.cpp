#include "ThreadPriority.h"

#include <cerrno>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

void RunBelowTheInterface() {
  thread_local bool lowered = false;
  if (lowered) return;
  lowered = true;
  errno = 0;
  const int process = ::getpriority(PRIO_PROCESS, 0);
  if (process == -1 && errno != 0) return;
  const id_t thread = static_cast<id_t>(::syscall(SYS_gettid));
  // Raising one's nice value needs no privilege; a failure leaves the
  // thread as it was.
  ::setpriority(PRIO_PROCESS, thread, process + kBackgroundNice);
}

}  // namespace platform
