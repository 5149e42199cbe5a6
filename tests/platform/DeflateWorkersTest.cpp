#include "platform/DeflateWorkers.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Block = platform::DeflateWorkers::Block;

std::string Bytes(size_t n, unsigned seed, bool compressible) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (size_t i = 0; i < n; ++i)
    out[i] = compressible ? "<div>grid page</div>\n"[gen() % 21] : static_cast<char>(gen() & 0xff);
  return out;
}

// Inflates a raw deflate stream; fails the test unless it ends exactly at
// the end of data.
std::string Inflate(const std::string& data) {
  z_stream s{};
  EXPECT_EQ(inflateInit2(&s, -MAX_WBITS), Z_OK);
  std::string out;
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  s.avail_in = static_cast<uInt>(data.size());
  int rc = Z_OK;
  char buffer[65536];
  while (rc == Z_OK) {
    s.next_out = reinterpret_cast<Bytef*>(buffer);
    s.avail_out = sizeof(buffer);
    rc = inflate(&s, Z_NO_FLUSH);
    out.append(buffer, sizeof(buffer) - s.avail_out);
  }
  EXPECT_EQ(rc, Z_STREAM_END);
  EXPECT_EQ(s.avail_in, 0u);
  inflateEnd(&s);
  return out;
}

// Cuts input into blocks the way a caller does: each block after the first
// primed with the 32 kB before it, the last one ending the stream.
std::vector<std::shared_ptr<Block>> Cut(const std::string& input, size_t blockSize) {
  std::vector<std::shared_ptr<Block>> blocks;
  size_t at = 0;
  do {
    auto b = std::make_shared<Block>();
    b->input = input.substr(at, blockSize);
    const size_t keep = std::min(at, platform::DeflateWorkers::kDictionarySize);
    b->dictionary = input.substr(at - keep, keep);
    at += b->input.size();
    b->last = at >= input.size();
    blocks.push_back(b);
  } while (at < input.size());
  return blocks;
}

// The joined outputs of a stream's blocks inflate to its input, and the
// blocks' CRCs combine to the input's, whatever the thread count, block size
// and mix of streams in flight together.
TEST(DeflateWorkers, JoinedBlocksInflateToTheInput) {
  struct Stream {
    size_t size;
    size_t blockSize;
    bool compressible;
  };
  const std::vector<Stream> streams = {
      {0, 4096, true},         {1, 4096, false},      {4096, 4096, true},         {4097, 4096, true},
      {100000, 4096, false},   {100000, 40000, true}, {3 * 131072, 131072, true}, {3 * 131072 + 1, 131072, false},
      {2000000, 131072, true}, {70000, 32768, true},
  };
  for (unsigned threads : {1u, 2u, 8u}) {
    SCOPED_TRACE(threads);
    std::vector<std::string> inputs;
    std::vector<std::vector<std::shared_ptr<Block>>> cut;
    {
      platform::DeflateWorkers workers(Z_DEFAULT_COMPRESSION, 8, Z_DEFAULT_STRATEGY, threads);
      // All streams in flight at once, their blocks interleaved.
      size_t most = 0;
      for (size_t i = 0; i < streams.size(); ++i) {
        inputs.push_back(Bytes(streams[i].size, static_cast<unsigned>(i), streams[i].compressible));
        cut.push_back(Cut(inputs.back(), streams[i].blockSize));
        most = std::max(most, cut.back().size());
      }
      for (size_t k = 0; k < most; ++k)
        for (auto& blocks : cut)
          if (k < blocks.size()) workers.Add(blocks[k]);
      for (auto& blocks : cut)
        for (auto& b : blocks) workers.Wait(*b);
    }
    for (size_t i = 0; i < streams.size(); ++i) {
      SCOPED_TRACE("stream " + std::to_string(i));
      std::string joined;
      uLong crc = crc32(0L, Z_NULL, 0);
      for (const auto& b : cut[i]) {
        ASSERT_TRUE(b->ok);
        joined += b->output;
        crc = crc32_combine(crc, b->crc, static_cast<z_off_t>(b->input.size()));
      }
      EXPECT_TRUE(Inflate(joined) == inputs[i]);
      EXPECT_EQ(crc, crc32(0L, reinterpret_cast<const Bytef*>(inputs[i].data()), static_cast<uInt>(inputs[i].size())));
      if (streams[i].size >= 4096) EXPECT_EQ(cut[i].front()->text, streams[i].compressible);
    }
  }
}

// Leaving with blocks still queued or running drops the queued ones and
// joins every worker; nothing is left running.
TEST(DeflateWorkers, DestroyedWithWorkQueuedJoinsItsThreads) {
  const std::string input = Bytes(4000000, 9, false);
  for (int round = 0; round < 5; ++round) {
    std::vector<std::shared_ptr<Block>> blocks = Cut(input, 65536);
    {
      platform::DeflateWorkers workers(Z_DEFAULT_COMPRESSION, 8, Z_DEFAULT_STRATEGY, 4);
      for (auto& b : blocks) workers.Add(b);
      workers.Wait(*blocks[2]);
      EXPECT_TRUE(blocks[2]->ok);
    }
    // Only this test holds the blocks now: no worker kept a reference.
    for (auto& b : blocks) EXPECT_EQ(b.use_count(), 1);
  }
}

TEST(DeflateWorkers, ThreadCountIsBetweenOneAndFour) {
  const unsigned n = platform::DeflateWorkers::DefaultThreadCount();
  EXPECT_GE(n, 1u);
  EXPECT_LE(n, 4u);
}

}  // namespace
