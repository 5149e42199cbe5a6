// The stop request and the progress of a long job (an open, a save, an
// export) that runs on a thread of its own while the window stays answering.
// The job's thread enters a JobScope; the loops that take the time (the
// inflating of archive entries, the checks of pictures) ask JobStopped()
// between pieces and count what they have done with JobAdvance(). Outside a
// job both are no-ops, so the same code runs unchanged on any thread.
//
// Threads: a JobState is shared by the job's thread and the GUI thread; its
// members are atomics. The scope is per thread (thread-local).
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

struct JobState {
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> done{0};
  std::atomic<uint64_t> expected{0};  // 0: not known
};

// The calling thread runs state's job until the scope ends.
class JobScope {
 public:
  explicit JobScope(JobState* state);
  ~JobScope();
  JobScope(const JobScope&) = delete;
  JobScope& operator=(const JobScope&) = delete;

 private:
  JobState* m_outer;
};

// True when the calling thread's job was asked to stop.
bool JobStopped();
// Counts bytes done by the calling thread's job.
void JobAdvance(uint64_t bytes);
// The bytes the calling thread's job expects to do in all.
void JobExpect(uint64_t bytes);

}  // namespace platform
