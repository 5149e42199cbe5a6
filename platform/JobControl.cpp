/*
 * Keeps each thread's current JobState in a thread-local pointer that JobScope swaps in and
 * restores on exit, so scopes nest; with no scope the calls do nothing.
 */
#include "JobControl.h"

namespace platform {

namespace {
thread_local JobState* t_job = nullptr;
}  // namespace

JobScope::JobScope(JobState* state) : m_outer(t_job) { t_job = state; }

JobScope::~JobScope() { t_job = m_outer; }

bool JobStopped() { return t_job && t_job->stop.load(std::memory_order_relaxed); }

void JobAdvance(uint64_t bytes) {
  if (t_job) t_job->done.fetch_add(bytes, std::memory_order_relaxed);
}

void JobExpect(uint64_t bytes) {
  if (t_job) t_job->expected.store(bytes, std::memory_order_relaxed);
}

}  // namespace platform
