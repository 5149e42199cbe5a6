// Raw deflate (no zlib or gzip header) of one or more streams cut into
// blocks, the blocks compressed at the same time on a few worker threads.
// Every block but a stream's last is primed with the 32 kB of input before it
// and ends on a byte boundary (a sync flush); the last one ends the stream. So
// the outputs of a stream's blocks, joined in order, are one valid deflate
// stream that any inflater reads, and the CRC-32 of the whole input is the
// blocks' CRCs combined in order (crc32_combine).
//
// Threads: made, fed and destroyed on one thread (Add, IsDone, Wait), which
// alone touches m_threads; the workers touch only the blocks handed to them,
// and a block's fields only until it is done. m_mutex guards the queue, the
// idle count, the stop flag and every block's done flag. The destructor
// drops blocks not yet started and joins every worker, so no thread
// outlives the object.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

class Deflater;

class DeflateWorkers {
 public:
  struct Block {
    std::string input;
    std::string dictionary;  // up to 32 kB of input before this block; empty for a stream's first block
    bool last = false;       // ends the stream instead of a sync flush
    // Results, to be read once the block is done.
    std::string output;
    unsigned long crc = 0;  // CRC-32 of input alone
    bool ok = false;        // false: zlib refused (out of memory)
    // zlib's guess from the literals of its first deflate block: text. A zip
    // entry carries its first block's guess in its internal attributes; it is
    // the guess one stream over the whole file makes, unless the block's own
    // end comes before deflate would have ended its first block (very
    // repetitive data), when it is made on this block alone.
    bool text = false;

   private:
    friend class DeflateWorkers;
    bool m_done = false;
  };

  // The dictionary size deflate can use: a block needs no more of what came
  // before it.
  static constexpr size_t kDictionarySize = 32768;

  // level, memLevel and strategy as for deflateInit2. Threads are started as
  // blocks wait for them, up to maxThreads (at least one).
  DeflateWorkers(int level, int memLevel, int strategy, unsigned maxThreads = DefaultThreadCount());
  ~DeflateWorkers();
  DeflateWorkers(const DeflateWorkers&) = delete;
  DeflateWorkers& operator=(const DeflateWorkers&) = delete;

  // Queues block for a worker. When no worker thread can be started the
  // block is compressed here instead.
  void Add(const std::shared_ptr<Block>& block);
  bool IsDone(const Block& block);
  // Returns when block is done; compresses waiting blocks meanwhile.
  void Wait(const Block& block);

  // Hardware threads, at least 1 (the count may be unknown) and at most 4.
  // The caller compresses too while it waits, and a thread takes about a
  // millisecond to start: on a 1 MB project (8 blocks) eight threads saved
  // slower than four.
  static unsigned DefaultThreadCount();

 private:
  void Run();
  Deflater& CallerDeflater();

  const int m_level;
  const int m_memLevel;
  const int m_strategy;
  const unsigned m_maxThreads;
  std::mutex m_mutex;
  std::condition_variable m_wake;  // a block waits, or stopping
  std::condition_variable m_done;  // a block is done
  std::deque<std::shared_ptr<Block>> m_queue;
  unsigned m_idle = 0;
  bool m_stopping = false;
  std::vector<std::thread> m_threads;
  std::unique_ptr<Deflater> m_callerDeflater;  // used on the caller's thread only
};

}  // namespace platform
