// loomstead-picture: decodes the pictures the program received, one at a
// time, outside the program's process (DecoderProtocol.h says how they
// talk). Each decode runs under a hard memory limit (RLIMIT_DATA, which
// counts the heap, private mappings and every thread's stack) of what the
// helper held at rest and the picture's bytes, plus the share the program
// gave it (and a small allowance for the threads the libraries start while
// they decode), and a CPU limit; a decode that passes its memory share
// fails here and says so, one that crashes or runs too long ends this
// process, and the program starts another. The threads the libraries keep
// (librsvg's pool for filters) are started before any limit, by the SVG
// renderer's warm-up, and count as the helper's own.

#include "PictureDecode.h"
#include "pictures/DecoderProtocol.h"
#include "pictures/DecodeLimits.h"
#include "pictures/helper/StdioFrames.h"

#include <QByteArray>
#include <QThreadPool>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <malloc.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

// Every allocation of the helper passes here (the executable's own names
// come before the C library's), so that a decode that failed for its
// memory share is told from one of a damaged picture.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
}

namespace {

volatile bool g_outOfMemory = false;

// Allocations from this size on are mapped apart; a heap's free top past
// kKeptFreeTop is given back at once; past kTrimPast more than the helper
// held at rest after a decode, the rest is trimmed too.
constexpr int kMappedApart = 256 * 1024;
constexpr int kKeptFreeTop = 2 * 1024 * 1024;
constexpr long long kTrimPast = 8ll * 1024 * 1024;

}  // namespace

extern "C" void* malloc(size_t size) {
  void* p = __libc_malloc(size);
  if (!p && size) g_outOfMemory = true;
  return p;
}
extern "C" void* calloc(size_t count, size_t size) {
  void* p = __libc_calloc(count, size);
  if (!p && count && size) g_outOfMemory = true;
  return p;
}
extern "C" void* realloc(void* pointer, size_t size) {
  void* p = __libc_realloc(pointer, size);
  if (!p && size) g_outOfMemory = true;
  return p;
}

namespace {

using stdioframes::ReadAll;
using stdioframes::WriteAll;

// The private memory the helper holds (what RLIMIT_DATA counts), in bytes.
long long DataBytes() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[128];
  long long kb = -1;
  while (std::fgets(line, sizeof line, status))
    if (std::strncmp(line, "VmData:", 7) == 0) kb = std::atoll(line + 7);
  std::fclose(status);
  return kb < 0 ? -1 : kb * 1024;
}

// Lets the helper take limit bytes of private memory at most (never past
// the hard limit set at its start).
void LimitData(rlim_t limit) {
  rlimit data{};
  if (::getrlimit(RLIMIT_DATA, &data) != 0) return;
  data.rlim_cur = std::min(limit, data.rlim_max);
  ::setrlimit(RLIMIT_DATA, &data);
}

// The CPU time a decode may take from now, as a backstop behind the
// program's own clock: past it the system ends the helper.
void LimitCpu(int seconds) {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  rlimit cpu{};
  ::getrlimit(RLIMIT_CPU, &cpu);
  cpu.rlim_cur = static_cast<rlim_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1 + seconds);
  if (cpu.rlim_max != RLIM_INFINITY && cpu.rlim_cur > cpu.rlim_max) cpu.rlim_cur = cpu.rlim_max;
  ::setrlimit(RLIMIT_CPU, &cpu);
}

// Whether the program has sent something the helper has not read yet.
bool AskWaiting() {
  pollfd in{0, POLLIN, 0};
  return ::poll(&in, 1, 0) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool atRest = argc > 1 && std::strcmp(argv[1], decoderprotocol::kPrepareAtRest) == 0;
  // The program ended: so does the helper, at its next answer.
  std::signal(SIGPIPE, SIG_DFL);
  const long long base = DataBytes();
  if (base < 0) return 2;
  // No decode ever takes more than the whole budget above the picture's
  // bytes and what the helper holds at rest.
  const rlim_t most = static_cast<rlim_t>(base + decodelimits::kHelperHeadroom + decodelimits::kMostPictureBytes +
                                          decodelimits::kBudget);
  rlimit data{most, most};
  if (::setrlimit(RLIMIT_DATA, &data) != 0) return 2;
  // Qt converts and scales large pictures on its pool's threads, whose
  // stacks count against the limit: a few small ones, in the allowance
  // every decode gets beside its share.
  QThreadPool::globalInstance()->setStackSize(decodelimits::kThreadStackBytes);
  QThreadPool::globalInstance()->setMaxThreadCount(decodelimits::kThreads);
  // So do the threads the SVG renderer's libraries start. Pango sorts the
  // fonts of each new size and family of a text on a thread of its own,
  // a few at once, made with no stack size of their own (the stack limit's,
  // 8 MB, by default): they get small ones, which the allowance holds.
  // librsvg draws filters on a pool of its own, made at its first filter
  // and kept, of a thread a core (2 MB of stack each) unless
  // RAYON_NUM_THREADS says how many: kThreads, made by the warm-up.
  {
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) == 0) {
      ::pthread_attr_setstacksize(&attributes, decodelimits::kThreadStackBytes);
      ::pthread_setattr_default_np(&attributes);
      ::pthread_attr_destroy(&attributes);
    }
  }
  ::setenv("RAYON_NUM_THREADS", QByteArray::number(decodelimits::kThreads).constData(), 1);
  // A decode's large buffers are mapped apart and unmapped when freed, and
  // a heap's free top goes back past a few megabytes: the allocator's own
  // thresholds, fixed (by default they rise after the first large picture,
  // and a helper would then keep up to twice its largest buffer). What a
  // decode leaves beside that is small, so the next decode's limit starts
  // near the helper at rest without trimming the heap after every picture.
  ::mallopt(M_MMAP_THRESHOLD, kMappedApart);
  ::mallopt(M_TRIM_THRESHOLD, kKeptFreeTop);
  long long rest = DataBytes();

  for (bool prepared = !atRest;;) {
    // The picture readers, the SVG renderer and its fonts are set up at the
    // first idle moment of a helper kept at rest, before the limit of any
    // decode, so that a page's first picture does not wait for them and
    // what they hold counts as the helper's own. One started for a picture
    // loads its readers at its first picture and sets up the renderer at
    // its first SVG (below): a page of photos never pays for that.
    if (!prepared && !AskWaiting()) {
      const long long before = DataBytes();
      PictureDecode::Prepare();
      SvgPicture::Prepare();
      rest += std::max(0ll, DataBytes() - before);
      prepared = true;
    }
    decoderprotocol::Ask ask;
    if (!ReadAll(&ask, sizeof ask) || ask.tag != decoderprotocol::kAsk ||
        ask.bytes > decodelimits::kMostPictureBytes)
      return 0;
    QByteArray bytes;
    bytes.resize(static_cast<int>(ask.bytes));
    if (!ReadAll(bytes.data(), ask.bytes)) return 0;
    {
      PictureDecode decode(bytes);
      // A header read allocates little; past that it is a decode.
      LimitCpu(decodelimits::kCpuSeconds);
      LimitData(static_cast<rlim_t>(DataBytes() + decodelimits::kHeaderBytes));
      g_outOfMemory = false;
      decoderprotocol::Header header;
      try {
        header = decode.header(QSize(ask.scaledWidth, ask.scaledHeight), ask.bound, ask.scale);
      } catch (const std::bad_alloc&) {
        header = decoderprotocol::Header();
      }
      LimitData(most);
      if (!WriteAll(&header, sizeof header)) return 0;
      decoderprotocol::Go go;
      if (!ReadAll(&go, sizeof go) || go.tag != decoderprotocol::kGo) return 0;
      if (go.share > 0) {
        if (decode.isSvg()) {
          // The renderer and its fonts are the helper's own from now on.
          const long long before = DataBytes();
          SvgPicture::Prepare();
          rest += std::max(0ll, DataBytes() - before);
          // A drawing's own bound, behind the program's clock for it.
          LimitCpu(decodelimits::kDrawCpuSeconds + 5);
        }
        // From the helper at rest and the picture's bytes it holds: what an
        // earlier decode left free in its heaps is not this decode's to take
        // beside its share.
        const long long held = rest + static_cast<long long>(bytes.size());
        LimitData(static_cast<rlim_t>(std::min(DataBytes(), held) + decodelimits::kDecodeAllowance + go.share));
        g_outOfMemory = false;
        decoderprotocol::Copy answer;
        QByteArray copy;
        bool jpeg = false, svg = false;
        try {
          copy = decode.copy(static_cast<decoderprotocol::Output>(ask.output), &jpeg, &svg);
        } catch (const std::bad_alloc&) {
          copy.clear();
          g_outOfMemory = true;
        }
        LimitData(most);
        answer.failure = !copy.isEmpty() ? decoderprotocol::kMade
                         : g_outOfMemory ? decoderprotocol::kOutOfMemory
                                         : decoderprotocol::kUndecodable;
        answer.jpeg = jpeg ? 1 : 0;
        answer.svg = svg ? 1 : 0;
        answer.bytes = static_cast<uint32_t>(copy.size());
        if (!WriteAll(&answer, sizeof answer) || !WriteAll(copy.constData(), static_cast<size_t>(copy.size())))
          return 0;
      }
    }
    // What the decode held goes back to the system, so that the next
    // one's limit starts from the helper at rest: trimmed only when the
    // helper grew by much (a decode's pieces left in the middle of a heap;
    // the fonts a first SVG loads, which then count as the helper's own).
    bytes.clear();
    const long long now = DataBytes();
    if (now > rest + kTrimPast) {
      ::malloc_trim(0);
      rest = DataBytes();
    } else if (now >= 0 && now < rest) {
      rest = now;
    }
  }
}
