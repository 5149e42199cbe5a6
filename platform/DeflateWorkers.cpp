#include "DeflateWorkers.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <system_error>

namespace platform {

// One deflate stream per thread, reset for every block rather than set up
// again: setting one up allocates a few hundred kB.
class Deflater {
 public:
  Deflater(int level, int memLevel, int strategy) {
    m_ready = deflateInit2(&m_stream, level, Z_DEFLATED, -MAX_WBITS, memLevel, strategy) == Z_OK;
  }
  ~Deflater() {
    if (m_ready) deflateEnd(&m_stream);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Never throws: it runs on worker threads.
  bool Compress(DeflateWorkers::Block* block) {
    try {
      return Deflate(block);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

 private:
  bool Deflate(DeflateWorkers::Block* block) {
    block->crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(block->input.data()),
                       static_cast<uInt>(block->input.size()));
    block->output.clear();
    if (!m_ready || deflateReset(&m_stream) != Z_OK) return false;
    if (!block->dictionary.empty() &&
        deflateSetDictionary(&m_stream, reinterpret_cast<const Bytef*>(block->dictionary.data()),
                             static_cast<uInt>(block->dictionary.size())) != Z_OK)
      return false;
    m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block->input.data()));
    m_stream.avail_in = static_cast<uInt>(block->input.size());
    const int flush = block->last ? Z_FINISH : Z_SYNC_FLUSH;
    // Deflated into this thread's own buffer, whose pages stay mapped from
    // block to block, and copied out at its real size (a fraction of the
    // input for text). The bound holds for a finished stream; a sync flush
    // adds a few bytes.
    const size_t bound = deflateBound(&m_stream, block->input.size()) + 16;
    if (m_out.size() < bound) m_out.resize(bound);
    size_t produced = 0;
    for (;;) {
      if (produced == m_out.size()) m_out.resize(m_out.size() * 2);
      m_stream.next_out = reinterpret_cast<Bytef*>(&m_out[produced]);
      m_stream.avail_out = static_cast<uInt>(m_out.size() - produced);
      const int rc = deflate(&m_stream, flush);
      produced = m_out.size() - m_stream.avail_out;
      if (rc == Z_STREAM_ERROR) return false;
      if (block->last ? rc == Z_STREAM_END : (m_stream.avail_in == 0 && m_stream.avail_out > 0)) break;
      if (rc == Z_BUF_ERROR && m_stream.avail_out > 0) return false;  // no progress
    }
    block->output.assign(m_out, 0, produced);
    block->text = m_stream.data_type == Z_TEXT;
    return true;
  }

  z_stream m_stream{};
  bool m_ready = false;
  std::string m_out;
};

DeflateWorkers::DeflateWorkers(int level, int memLevel, int strategy, unsigned maxThreads)
    : m_level(level), m_memLevel(memLevel), m_strategy(strategy), m_maxThreads(std::max(1u, maxThreads)) {
  m_threads.reserve(m_maxThreads);
}

DeflateWorkers::~DeflateWorkers() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
    m_queue.clear();
  }
  m_wake.notify_all();
  for (std::thread& t : m_threads) t.join();
}

unsigned DeflateWorkers::DefaultThreadCount() {
  return std::min(4u, std::max(1u, std::thread::hardware_concurrency()));
}

void DeflateWorkers::Add(const std::shared_ptr<Block>& block) {
  bool more = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(block);
    more = m_queue.size() > m_idle && m_threads.size() < m_maxThreads;
  }
  m_wake.notify_one();
  // Started outside the lock, which the running workers need meanwhile.
  if (more) {
    try {
      m_threads.emplace_back([this] { Run(); });
    } catch (const std::system_error&) {
      // No more threads: the running ones carry on, or this thread works.
    }
  }
  if (!m_threads.empty()) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.pop_back();
  }
  block->ok = CallerDeflater().Compress(block.get());
  std::lock_guard<std::mutex> lock(m_mutex);
  block->m_done = true;
}

bool DeflateWorkers::IsDone(const Block& block) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return block.m_done;
}

// The caller would only sleep here: it takes waiting blocks itself, so it
// is one more worker and the only one when no thread could be started.
void DeflateWorkers::Wait(const Block& block) {
  std::unique_lock<std::mutex> lock(m_mutex);
  while (!block.m_done) {
    if (m_queue.empty()) {
      m_done.wait(lock);
      continue;
    }
    std::shared_ptr<Block> next = std::move(m_queue.front());
    m_queue.pop_front();
    lock.unlock();
    const bool ok = CallerDeflater().Compress(next.get());
    lock.lock();
    next->ok = ok;
    next->m_done = true;
  }
}

Deflater& DeflateWorkers::CallerDeflater() {
  if (!m_callerDeflater) m_callerDeflater = std::make_unique<Deflater>(m_level, m_memLevel, m_strategy);
  return *m_callerDeflater;
}

void DeflateWorkers::Run() {
  Deflater deflater(m_level, m_memLevel, m_strategy);
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    ++m_idle;
    m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
    --m_idle;
    if (m_stopping) return;
    std::shared_ptr<Block> block = std::move(m_queue.front());
    m_queue.pop_front();
    lock.unlock();
    const bool ok = deflater.Compress(block.get());
    lock.lock();
    block->ok = ok;
    block->m_done = true;
    m_done.notify_all();
  }
}

}  // namespace platform
