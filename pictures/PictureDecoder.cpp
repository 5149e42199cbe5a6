#include "PictureDecoder.h"

#include "CopyWrapper.h"
#include "DecodeBudget.h"
#include "DecodeLimits.h"
#include "SvgRoot.h"
#include "core/ImageInfo.h"
#include "core/Sha256.h"
#include "trace/LogSink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <dirent.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The bytes process pid holds resident; -1 when unknown.
long long ResidentBytes(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(pid));
  FILE* statm = std::fopen(path, "r");
  if (!statm) return -1;
  long long size = 0, resident = -1;
  if (std::fscanf(statm, "%lld %lld", &size, &resident) != 2) resident = -1;
  std::fclose(statm);
  return resident < 0 ? -1 : resident * ::sysconf(_SC_PAGESIZE);
}

using Clock = PictureDecoder::Clock;

// The most bytes of copies kept for pictures asked again: a page naming
// one picture many times asks for it within moments; a screenful of
// copies at most stays in the program past that.
constexpr qint64 kMadeBytes = 16ll * 1024 * 1024;
constexpr size_t kMadeCount = 1024;
// A helper's CPU time is looked at this often while it works.
constexpr int kLookMs = 200;
// A drawing at work this long is slow: its helper, and the caller's
// thread, step aside for the pictures after it.
constexpr int kQuickMs = 1000;

// What the calling thread does while a slow drawing holds it (set by the
// caller's pool: PictureDecoder::StepAside).
thread_local const PictureDecoder::StepAside* t_stepAside = nullptr;

int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::max<long long>(0, std::min<long long>(left, INT_MAX)));
}

// The fields of /proc/<pid>/stat after the process's name (the name in
// brackets may hold anything: they follow the last ')'); "" when it cannot
// be read.
std::string StatFields(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* file = std::fopen(path, "r");
  if (!file) return std::string();
  char line[1024];
  const bool read = std::fgets(line, sizeof line, file) != nullptr;
  std::fclose(file);
  const char* p = read ? std::strrchr(line, ')') : nullptr;
  return p ? std::string(p + 1) : std::string();
}

// The CPU time pid has taken, in clock ticks; -1 when it cannot be read.
long long CpuTicks(pid_t pid) {
  const std::string fields = StatFields(pid);
  unsigned long long utime = 0, stime = 0;
  // state, ppid, pgrp, session, tty, tpgid, flags, minflt, cminflt, majflt, cmajflt, utime, stime
  if (std::sscanf(fields.c_str(), " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
    return -1;
  return static_cast<long long>(utime + stime);
}

// The time pid's threads have waited for a CPU while ready to run (other
// work held every one); -1 when it cannot be read.
std::chrono::nanoseconds RunQueueWait(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/task", static_cast<int>(pid));
  DIR* tasks = ::opendir(path);
  if (!tasks) return std::chrono::nanoseconds(-1);
  unsigned long long total = 0;
  bool read = false;
  while (const dirent* task = ::readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    char stat[96];
    std::snprintf(stat, sizeof stat, "%s/%.20s/schedstat", path, task->d_name);
    FILE* file = std::fopen(stat, "r");
    if (!file) continue;
    unsigned long long ran = 0, waited = 0;
    if (std::fscanf(file, "%llu %llu", &ran, &waited) == 2) {
      total += waited;
      read = true;
    }
    std::fclose(file);
  }
  ::closedir(tasks);
  return std::chrono::nanoseconds(read ? static_cast<long long>(total) : -1);
}

// How a helper that closed its end of the socket ended, for the log: its
// exit status, read from the kernel while it waits to be reaped (within a
// moment of its end); "" when it has not ended by then.
std::string HowItEnded(pid_t pid) {
  for (int look = 0; look < 50; ++look) {
    const std::string fields = StatFields(pid);
    if (fields.empty()) return std::string();
    if (fields.compare(0, 2, " Z") == 0) {
      // The exit status is the last field (52nd).
      const int status = std::atoi(fields.c_str() + fields.find_last_of(' ') + 1);
      char how[96];
      if (WIFSIGNALED(status)) {
        const char* name = ::sigdescr_np(WTERMSIG(status));
        std::snprintf(how, sizeof how, " (it ended on signal %d, %s)", WTERMSIG(status), name ? name : "unknown");
      } else {
        std::snprintf(how, sizeof how, " (it ended with exit code %d)", WEXITSTATUS(status));
      }
      return how;
    }
    ::usleep(10 * 1000);
  }
  return std::string();
}

// The helper's environment: the program's, with the allocator told to
// ask for huge pages for its large buffers (glibc's tunable, read at the
// helper's start). A drawing of an SVG at 3x makes and frees a surface of
// the whole drawing for each group with a filter, a mask or an opacity;
// each is mapped apart and faulted in page by page: 160,000 faults a
// drawing of 30 logos, half its processor time in the kernel. Where the
// system gives huge pages on request (the usual "madvise" setting) the
// same drawing takes a quarter of the time; elsewhere nothing changes.
std::vector<std::string> HelperEnvironment() {
  static const char kTunables[] = "GLIBC_TUNABLES=";
  static const char kHugePages[] = "glibc.malloc.hugetlb=1";
  std::vector<std::string> environment;
  bool tuned = false;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string text = *entry;
    if (text.compare(0, sizeof kTunables - 1, kTunables) == 0) {
      // The user's own tunables stay; an allocator setting of theirs wins.
      if (text.find("glibc.malloc.hugetlb=") == std::string::npos)
        text += (text.size() > sizeof kTunables - 1 ? ":" : "") + std::string(kHugePages);
      tuned = true;
    }
    environment.push_back(std::move(text));
  }
  if (!tuned) environment.push_back(std::string(kTunables) + kHugePages);
  return environment;
}

// What a helper at work is judged by while the program waits for it.
class Watch {
 public:
  enum Verdict { Working, TimedOut, Stopped };
  // cpuSeconds: the CPU time the helper may take from now; slow, when
  // given, is called once the helper has worked kQuickMs; ownMs, when
  // above 0: the time the helper may take from now, less what it waits
  // for a CPU while other work holds them all (a busy machine makes the
  // work slower, not longer).
  Watch(pid_t pid, Clock::time_point deadline, int stuckMs, const std::atomic<int>& stopped,
        int cpuSeconds = decodelimits::kCpuSeconds + 5, std::function<void()> slow = nullptr, int ownMs = 0)
      : m_pid(pid), m_deadline(deadline), m_stuckMs(stuckMs), m_stopped(stopped), m_cpuSeconds(cpuSeconds),
        m_slow(std::move(slow)), m_ownMs(ownMs) {
    m_ticksPerSecond = std::max(1L, ::sysconf(_SC_CLK_TCK));
    m_start = m_last = CpuTicks(pid);
    m_changed = m_begun = m_read = Clock::now();
    if (m_ownMs > 0) m_waitedBefore = RunQueueWait(pid);
  }
  // Working while the picture's time lasts, the helper's CPU time grows
  // and stays under its limit.
  Verdict look() {
    if (m_stopped.load() > 0) return m_verdict = Stopped;
    const Clock::time_point now = Clock::now();
    if (now >= m_deadline) return m_verdict = TimedOut;
    if (m_slow && now - m_begun >= std::chrono::milliseconds(kQuickMs)) {
      const std::function<void()> slow = std::move(m_slow);
      m_slow = nullptr;
      slow();
    }
    // The kernel's figures of the helper are read once a look's time: a
    // look comes before each step of the socket's reads and writes, and an
    // answer of a few hundred kilobytes comes in many steps.
    if (now - m_read < std::chrono::milliseconds(kLookMs)) return Working;
    m_read = now;
    if (m_ownMs > 0) {
      const std::chrono::nanoseconds waited = RunQueueWait(m_pid);
      const auto kept = m_waitedBefore.count() >= 0 && waited >= m_waitedBefore ? waited - m_waitedBefore
                                                                                 : std::chrono::nanoseconds(0);
      if (now - m_begun - kept > std::chrono::milliseconds(m_ownMs)) return m_verdict = TimedOut;
    }
    const long long ticks = CpuTicks(m_pid);
    if (ticks != m_last) {
      m_last = ticks;
      m_changed = now;
    }
    if (m_start >= 0 && ticks - m_start > m_cpuSeconds * m_ticksPerSecond) return m_verdict = TimedOut;
    // A CPU time that cannot be read tells nothing: the picture's time
    // still bounds the wait.
    if (ticks >= 0 && now - m_changed > std::chrono::milliseconds(m_stuckMs)) return m_verdict = TimedOut;
    return Working;
  }
  // The next look's time from now, in ms.
  int slice() const { return std::min(kLookMs, MsLeft(m_deadline)); }
  Verdict verdict() const { return m_verdict; }

 private:
  pid_t m_pid;
  Clock::time_point m_deadline;
  int m_stuckMs;
  const std::atomic<int>& m_stopped;
  int m_cpuSeconds;
  std::function<void()> m_slow;
  int m_ownMs;
  std::chrono::nanoseconds m_waitedBefore{-1};
  long m_ticksPerSecond = 100;
  long long m_start = -1, m_last = -1;
  Clock::time_point m_changed, m_begun, m_read;
  Verdict m_verdict = Working;
};

// Waits for events on socket while the watch finds the helper working.
bool WaitFor(int socket, short events, Watch& watch) {
  for (;;) {
    if (watch.look() != Watch::Working) return false;
    pollfd p{socket, events, 0};
    const int n = ::poll(&p, 1, watch.slice());
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

// The socket's writes never raise SIGPIPE: a helper that ended is a
// failed write.
bool SendAll(int socket, const void* data, size_t size, Watch& watch) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    if (!WaitFor(socket, POLLOUT, watch)) return false;
    const ssize_t n = ::send(socket, p, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReceiveAll(int socket, void* data, size_t size, Watch& watch) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    if (!WaitFor(socket, POLLIN, watch)) return false;
    const ssize_t n = ::recv(socket, p, size, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The folder helpers start in: empty, the program's own, made once a run
// and removed at its end; "/" when none can be made.
class EmptyFolder {
 public:
  EmptyFolder() {
    QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/loomstead-picture-XXXXXX";
    if (::mkdtemp(pattern.data())) {
      m_path = pattern;
      // Nothing is written there either.
      ::chmod(m_path.constData(), 0500);
    }
  }
  ~EmptyFolder() {
    if (!m_path.isEmpty()) ::rmdir(m_path.constData());
  }
  const char* path() const { return m_path.isEmpty() ? "/" : m_path.constData(); }

 private:
  QByteArray m_path;
};

const char* HelperFolder() {
  static EmptyFolder folder;
  return folder.path();
}

// The notice of a helper that could not be started, told once a run.
struct MissingNotice {
  std::mutex mutex;
  std::function<void(const QString&, const QString&)> notice;
  QString path, reason;  // the first failure; empty path: none yet
  bool told = false;

  static MissingNotice& Instance() {
    static MissingNotice* missing = new MissingNotice;  // used by threads still at work at exit
    return *missing;
  }
  // Tells the notice once there is both a failure and a notice.
  void tellLocked() {
    if (told || path.isEmpty() || !notice) return;
    told = true;
    notice(path, reason);
  }
};

void HelperMissing(const QString& path, int error) {
  MissingNotice& missing = MissingNotice::Instance();
  std::lock_guard<std::mutex> lock(missing.mutex);
  if (!missing.path.isEmpty()) return;
  const QFileInfo file(path);
  missing.path = path;
  missing.reason = !file.exists()       ? QStringLiteral("it does not exist")
                   : !file.isFile()     ? QStringLiteral("it is not a file")
                   : !file.isExecutable() ? QStringLiteral("it is not executable")
                                          : QString::fromLocal8Bit(std::strerror(error));
  LogSink::Shared().WriteEntry(LogSink::kErrorPrefix,
                               QStringLiteral("The picture helper %1 cannot be started (%2): every received picture "
                                              "is shown as a box.")
                                   .arg(path, missing.reason)
                                   .toStdString());
  missing.tellLocked();
}

// Whether text has the form of a SHA-256 as Sha256::Of writes it.
bool IsSha256(const std::string& text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// An SVG's own size, by the program's own reading of its root; invalid
// for any other picture.
QSize SvgSize(const QByteArray& bytes) {
  if (ImageInfo::StartsLikePicture(bytes.constData(), static_cast<size_t>(bytes.size()))) return QSize();
  const SvgRoot root(bytes);
  return root.isSvg() ? root.size() : QSize();
}

// The picture's own size by the program's own readers: its header's, or an
// SVG's root's; invalid when they read none.
QSize OwnSize(const QByteArray& bytes) {
  const QSize header = decodelimits::HeaderSize(bytes.constData(), static_cast<size_t>(bytes.size()));
  return header.isValid() ? header : SvgSize(bytes);
}

}  // namespace

PictureDecoder::PictureDecoder(int timeLimitMs)
    : m_timeLimitMs(timeLimitMs), m_most(std::max(2, std::min(8, QThread::idealThreadCount() - 1))) {}

PictureDecoder::~PictureDecoder() {
  std::vector<Helper> idle;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closing = true;
    idle.swap(m_idle);
  }
  m_endIdleChanged.notify_all();
  if (m_endIdle.joinable()) m_endIdle.join();
  for (const Helper& helper : idle) end(helper);
}

void PictureDecoder::setIdleLimit(int kept, int idleMs) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_keptIdle = std::max(0, kept);
  m_idleMs = std::max(0, idleMs);
  endIdleLocked();
  m_endIdleChanged.notify_all();
}

void PictureDecoder::endIdleLocked() {
  if (m_closing || m_endIdle.joinable() || m_idle.empty()) return;
  m_endIdle = std::thread([this] { endIdle(); });
}

void PictureDecoder::endIdle() {
  std::unique_lock<std::mutex> lock(m_mutex);
  while (!m_closing) {
    const Clock::time_point now = Clock::now();
    const auto idleFor = std::chrono::milliseconds(m_idleMs);
    Clock::time_point next = Clock::time_point::max();
    std::optional<size_t> ending;
    // The one idle the longest goes first; those used last stay.
    const Clock::time_point due = nextIdleEndLocked();
    if (due != Clock::time_point::max()) {
      if (now >= due)
        ending = 0;
      else
        next = due;
    }
    // One kept at rest that still holds what a large drawing took once it
    // has had its time to give it back (the heaps of its libraries'
    // threads are not all given back: one stayed at 137 MB after a page
    // of SVGs) is ended too; the next picture gets a fresh one.
    for (size_t i = 0; !ending && i < m_idle.size(); ++i) {
      Helper& helper = m_idle[i];
      if (helper.restChecked) continue;
      if (now < helper.idleSince + idleFor) {
        next = std::min(next, helper.idleSince + idleFor);
        continue;
      }
      helper.restChecked = true;
      if (ResidentBytes(helper.pid) > kMostAtRestBytes) ending = i;
    }
    if (!ending) {
      if (next == Clock::time_point::max())
        m_endIdleChanged.wait(lock);
      else
        m_endIdleChanged.wait_until(lock, next);
      continue;
    }
    const Helper helper = m_idle[*ending];
    m_idle.erase(m_idle.begin() + static_cast<std::ptrdiff_t>(*ending));
    lock.unlock();
    end(helper);
    lock.lock();
    --m_running;
    m_idleChanged.notify_all();
  }
}

PictureDecoder& PictureDecoder::Shared() {
  static PictureDecoder decoder;
  return decoder;
}

QString PictureDecoder::HelperPath() {
  const QByteArray chosen = qgetenv("LOOMSTEAD_PICTURE_HELPER");
  if (!chosen.isEmpty()) return QString::fromLocal8Bit(chosen);
  const QString folder = QCoreApplication::instance()
                             ? QCoreApplication::applicationDirPath()
                             : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
  return folder + QStringLiteral("/loomstead-picture");
}

void PictureDecoder::SetHelperMissingNotice(std::function<void(const QString& path, const QString& reason)> notice) {
  MissingNotice& missing = MissingNotice::Instance();
  std::lock_guard<std::mutex> lock(missing.mutex);
  missing.notice = std::move(notice);
  missing.tellLocked();
}

PictureDecoder::Helper PictureDecoder::start(bool atRest) {
  Helper helper;
  const QString named = HelperPath();
  const QByteArray path = QFile::encodeName(named);
  int sockets[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return helper;
  // A photo crosses in a few writes.
  const int buffer = 1 << 20;
  ::setsockopt(sockets[0], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  ::setsockopt(sockets[0], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The helper reads and answers on its standard input and output; its
  // errors go where the program's go.
  posix_spawn_file_actions_adddup2(&actions, sockets[1], 0);
  posix_spawn_file_actions_adddup2(&actions, sockets[1], 1);
  // Nothing else the program has open goes with it: a pipe a library left
  // inheritable would never see its end while a helper held it (the
  // media plugin scanner's did, and the program waited on it for ever).
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // Nor its working folder: a relative path a picture names finds nothing.
  posix_spawn_file_actions_addchdir_np(&actions, HelperFolder());
  // One kept at rest sets up its SVG renderer and fonts while it waits;
  // one started for a picture sets them up at its first SVG only: a page
  // of photos pays none of it.
  char* const argv[] = {const_cast<char*>(path.constData()),
                        const_cast<char*>(atRest ? decoderprotocol::kPrepareAtRest : nullptr), nullptr};
  const std::vector<std::string> environment = HelperEnvironment();
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, path.constData(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(sockets[1]);
  if (failed != 0) {
    ::close(sockets[0]);
    HelperMissing(named, failed);
    return helper;
  }
  // Below the interface from its first moments: its loader's and its
  // libraries' first work never takes the interface's CPU.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(pid), kHelperNice);
  helper.pid = pid;
  helper.socket = sockets[0];
  return helper;
}

void PictureDecoder::end(Helper helper) {
  if (helper.pid <= 0) return;
  {
    // Not reaped while stop() may still signal it.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_busy.erase(helper.pid);
  }
  ::kill(helper.pid, SIGKILL);
  ::close(helper.socket);
  while (::waitpid(helper.pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

PictureDecoder::Helper PictureDecoder::take(Clock::time_point deadline, bool quick) {
  std::unique_lock<std::mutex> lock(m_mutex);
  const int most = quick ? std::min(m_most, std::max(1, m_keptIdle)) : m_most;
  if (!m_idleChanged.wait_until(
          lock, deadline, [&] { return stopped() || !m_idle.empty() || m_running - m_aside < most; }) ||
      stopped())
    return Helper();
  if (!m_idle.empty()) {
    const Helper helper = m_idle.back();
    m_idle.pop_back();
    m_busy.insert(helper.pid);
    return helper;
  }
  ++m_running;
  ++m_started;
  lock.unlock();
  const Helper helper = start(false);
  if (helper.pid <= 0) {
    give(helper, false);
    return helper;
  }
  lock.lock();
  m_busy.insert(helper.pid);
  if (stopped()) {
    lock.unlock();
    give(helper, false);
    return Helper();
  }
  return helper;
}

void PictureDecoder::give(Helper helper, bool keep) {
  if (!keep) end(helper);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (keep) {
      m_busy.erase(helper.pid);
      helper.idleSince = Clock::now();
      helper.restChecked = false;
      m_idle.push_back(helper);
      endIdleLocked();
    } else {
      --m_running;
    }
  }
  m_idleChanged.notify_all();
  m_endIdleChanged.notify_all();
}

void PictureDecoder::warmUp() {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_running >= std::min(m_most, m_keptIdle) || stopped()) return;
      ++m_running;
      ++m_started;
    }
    const Helper helper = start(true);
    give(helper, helper.pid > 0);
    if (helper.pid <= 0) return;
  }
}

PictureDecoder::StepAside::StepAside(std::function<void()> leave, std::function<void()> rejoin)
    : m_leave(std::move(leave)), m_rejoin(std::move(rejoin)), m_outer(t_stepAside) {
  t_stepAside = this;
}

PictureDecoder::StepAside::~StepAside() { t_stepAside = m_outer; }

void PictureDecoder::Aside::stepAside() {
  if (m_aside) return;
  {
    std::lock_guard<std::mutex> lock(m_decoder->m_mutex);
    // As many slow ones as may run at once, at most: past those, the
    // pictures after them wait for a helper again.
    if (m_decoder->m_aside >= m_decoder->m_most) return;
    ++m_decoder->m_aside;
  }
  m_aside = true;
  m_decoder->m_idleChanged.notify_all();
  m_thread = t_stepAside;
  if (m_thread && m_thread->m_leave) m_thread->m_leave();
}

PictureDecoder::Aside::~Aside() {
  if (!m_aside) return;
  if (m_thread && m_thread->m_rejoin) m_thread->m_rejoin();
  {
    std::lock_guard<std::mutex> lock(m_decoder->m_mutex);
    --m_decoder->m_aside;
  }
}

int PictureDecoder::started() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_started;
}

int PictureDecoder::running() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_running;
}

PictureDecoder::Clock::time_point PictureDecoder::nextIdleEndLocked() const {
  if (static_cast<int>(m_idle.size()) <= m_keptIdle) return Clock::time_point::max();
  return m_idle.front().idleSince + std::chrono::milliseconds(m_idleMs);
}

int PictureDecoder::restChecked() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(
      std::count_if(m_idle.begin(), m_idle.end(), [](const Helper& helper) { return helper.restChecked; }));
}

PictureDecoder::Clock::time_point PictureDecoder::nextIdleEnd() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return nextIdleEndLocked();
}

int PictureDecoder::retried() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_retried;
}

void PictureDecoder::stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_stopped;
    // Each is reaped by the decode that holds it, which finds its socket
    // closed at once.
    for (const pid_t pid : m_busy) ::kill(pid, SIGKILL);
  }
  DecodeBudget::Instance().stop();
  m_idleChanged.notify_all();
  {
    // The copies kept go too: whoever asked for them is going.
    std::lock_guard<std::mutex> lock(m_madeMutex);
    m_made.clear();
    m_madeBytes = 0;
  }
  m_madeChanged.notify_all();
}

void PictureDecoder::resume() {
  DecodeBudget::Instance().resume();
  std::lock_guard<std::mutex> lock(m_mutex);
  m_stopped = std::max(0, m_stopped.load() - 1);
}

bool PictureDecoder::IsAsked(const QByteArray& picture, const Answer& copy, QSize scaled, int bound,
                             decoderprotocol::Output output, double scale) {
  QByteArray drawing = copy.bytes;
  std::optional<SvgRoot> root;
  if (copy.svg) {
    // Only for an SVG, by the program's own reading of its root (no kind
    // the program's header reader knows), only for the engine, and only the
    // program's own wrapper of a PNG, of the sizing that reading gives.
    if (copy.jpeg || output != decoderprotocol::kForEngine ||
        ImageInfo::StartsLikePicture(picture.constData(), static_cast<size_t>(picture.size())))
      return false;
    root.emplace(picture);
    if (!root->isSvg()) return false;
    drawing = copywrapper::DrawingOf(copy.bytes);
    if (drawing.isEmpty() || copy.bytes != copywrapper::Write(root->sizing(), drawing)) return false;
  }
  ImageInfo info;
  if (drawing.isEmpty() || !ImageInfo::Read(drawing.constData(), static_cast<size_t>(drawing.size()), info) ||
      info.frames != 1)
    return false;
  const bool cameAsJpeg = ImageInfo::KindOf(picture.constData(), static_cast<size_t>(picture.size())) == "jpg";
  const bool jpegAsked = output == decoderprotocol::kJpeg;
  const bool jpegMay = jpegAsked || (output == decoderprotocol::kForEngine && cameAsJpeg && !copy.svg);
  if (info.extension != (copy.jpeg ? "jpg" : "png") || (copy.jpeg && !jpegMay) || (jpegAsked && !copy.jpeg))
    return false;
  const qint64 w = info.width, h = info.height;
  // The size the helper reckons by the same function, from the same
  // reading: no larger.
  const auto within = [w, h](QSize most) { return most.isValid() && w <= most.width() && h <= most.height(); };
  if (root) return within(root->drawingSize(scaled, scale, bound));
  if (scaled.isValid() && !scaled.isEmpty()) return within(decodelimits::CopySize(QSize(), scaled, bound));
  // A screenful, past the rounding of a fitted size's sides.
  if (bound > 0) return w * h <= qint64(bound) * bound + w + h;
  return within(decodelimits::HeaderSize(picture.constData(), static_cast<size_t>(picture.size())));
}

PictureDecoder::Outcome PictureDecoder::attempt(Helper& helper, const QByteArray& bytes, QSize scaled, int bound,
                                                decoderprotocol::Output output, double scale, bool wholeBudget,
                                                bool drawing, Clock::time_point deadline, Answer* answer) {
  decoderprotocol::Ask ask;
  ask.output = output;
  ask.scaledWidth = scaled.isValid() ? scaled.width() : 0;
  ask.scaledHeight = scaled.isValid() ? scaled.height() : 0;
  ask.bound = bound;
  ask.bytes = static_cast<uint32_t>(bytes.size());
  ask.scale = std::isfinite(scale) && scale > 0 ? scale : 1.0;
  const auto failed = [](const Watch& watch) {
    return watch.verdict() == Watch::Stopped    ? Outcome::Stopped
           : watch.verdict() == Watch::TimedOut ? Outcome::TimedOut
                                                : Outcome::Lost;
  };
  decoderprotocol::Header header;
  {
    Watch watch(helper.pid, deadline, m_stuckMs.load(), m_stopped);
    if (!SendAll(helper.socket, &ask, sizeof ask, watch) ||
        !SendAll(helper.socket, bytes.constData(), static_cast<size_t>(bytes.size()), watch) ||
        !ReceiveAll(helper.socket, &header, sizeof header, watch))
      return failed(watch);
  }
  if (header.tag != decoderprotocol::kHeader || header.cost < 0 || header.cost > decodelimits::kBudget ||
      header.readable > 1)
    return Outcome::Untrusted;
  // An SVG's own size is the program's own reading (decode()), never the
  // helper's word.
  if (header.width > 0 && header.height > 0 && !answer->own.isValid())
    answer->own = QSize(header.width, header.height);
  decoderprotocol::Go go;
  const qint64 wanted = wholeBudget ? decodelimits::kBudget : header.cost;
  // A drawing has a bound of its own; once slow, or while it waits for the
  // whole budget (behind every other picture), it holds its helper and its
  // caller's thread, but neither counts against those the pictures after
  // it are given.
  Aside aside(this);
  if (wholeBudget && header.readable) aside.stepAside();
  // The share is held until the helper's answer: the memory it may take.
  DecodeBudget::Share share(header.readable ? wanted : -1, deadline);
  go.share = share ? wanted : 0;
  Watch watch(helper.pid, deadline, m_stuckMs.load(), m_stopped,
              drawing ? decodelimits::kDrawCpuSeconds : decodelimits::kCpuSeconds + 5,
              drawing ? std::function<void()>([&aside] { aside.stepAside(); }) : nullptr,
              drawing ? decodelimits::kDrawMs : 0);
  if (!SendAll(helper.socket, &go, sizeof go, watch)) return failed(watch);
  if (go.share == 0) {
    // The helper was told no and waits for the next picture.
    if (!header.readable || stopped()) return Outcome::Undecodable;
    return MsLeft(deadline) > 0 ? Outcome::Refused : Outcome::TimedOut;
  }
  decoderprotocol::Copy copy;
  if (!ReceiveAll(helper.socket, &copy, sizeof copy, watch)) {
    if (drawing && watch.verdict() == Watch::TimedOut) answer->why = QStringLiteral("its drawing takes too long");
    return failed(watch);
  }
  if (copy.tag != decoderprotocol::kCopy || copy.bytes > decodelimits::kMostPictureBytes || copy.jpeg > 1 ||
      copy.svg > 1 || copy.failure > decoderprotocol::kOutOfMemory ||
      (copy.failure != decoderprotocol::kMade && copy.bytes > 0))
    return Outcome::Untrusted;
  QByteArray made(static_cast<int>(copy.bytes), Qt::Uninitialized);
  if (!ReceiveAll(helper.socket, made.data(), copy.bytes, watch)) return failed(watch);
  switch (copy.failure) {
    case decoderprotocol::kMade: {
      if (made.isEmpty()) return Outcome::Undecodable;
      Answer taken;
      taken.bytes = std::move(made);
      taken.jpeg = copy.jpeg != 0;
      taken.svg = copy.svg != 0;
      if (!IsAsked(bytes, taken, scaled, bound, output, ask.scale)) return Outcome::Untrusted;
      answer->bytes = std::move(taken.bytes);
      answer->jpeg = taken.jpeg;
      answer->svg = taken.svg;
      return Outcome::Made;
    }
    case decoderprotocol::kOutOfMemory:
      return Outcome::OutOfMemory;
    default:
      return Outcome::Undecodable;
  }
}

PictureDecoder::Answer PictureDecoder::make(const QByteArray& bytes, QSize scaled, int bound,
                                            decoderprotocol::Output output, double scale, bool* keep) {
  Answer answer;
  // An SVG's own size is the program's reading of it; another picture's
  // the helper's reader's (the program's own reads it where the helper
  // reads none).
  const QSize svgOwn = SvgSize(bytes);
  answer.own = svgOwn;
  *keep = true;
  const QSize own =
      svgOwn.isValid() ? QSize() : decodelimits::HeaderSize(bytes.constData(), static_cast<size_t>(bytes.size()));
  const bool quick = own.isValid() && qint64(own.width()) * own.height() <= kQuickPixels;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_timeLimitMs.load());
  // First with the share its header asks for; a decode that failed on it
  // (or took its helper down with it) once more with the whole budget.
  for (int tries = 0; tries < 2; ++tries) {
    Helper helper = take(deadline, quick && tries == 0);
    if (helper.pid <= 0) {
      *keep = !stopped() && MsLeft(deadline) > 0;
      break;
    }
    answer.bytes.clear();
    answer.why.clear();
    const Outcome outcome =
        attempt(helper, bytes, scaled, bound, output, scale, tries > 0, svgOwn.isValid(), deadline, &answer);
    // A helper whose decode ran out of its share or its time, ended, or
    // answered what was not asked, is not used again.
    const bool healthy = outcome == Outcome::Made || outcome == Outcome::Undecodable || outcome == Outcome::Refused;
    const std::string ended = outcome == Outcome::Lost ? HowItEnded(helper.pid) : std::string();
    give(helper, healthy);
    if (outcome != Outcome::Made) answer.bytes.clear();
    if (outcome != Outcome::TimedOut) answer.why.clear();
    answer.undecodable = outcome == Outcome::Undecodable && !stopped();
    // A picture boxed for the time it had, or the exit, may be asked again.
    if (outcome == Outcome::TimedOut || outcome == Outcome::Stopped || stopped()) *keep = false;
    // Its box takes the size the program's own reader reads, not the
    // helper's word.
    if (outcome == Outcome::Untrusted) answer.own = svgOwn;
    if (outcome == Outcome::Untrusted)
      LogSink::Shared().WriteEntry(LogSink::kWarningPrefix,
                                   "A picture helper answered what was not asked for; it was ended and the "
                                   "picture is shown as a box.");
    if (outcome != Outcome::OutOfMemory && outcome != Outcome::Lost) break;
    const std::string what = outcome == Outcome::OutOfMemory
                                 ? std::string("A picture's decode passed its memory share")
                                 : "A picture helper ended during a decode" + ended;
    if (tries == 0) {
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_retried;
      }
      LogSink::Shared().WriteEntry(LogSink::kWarningPrefix, what + "; it is tried again with the whole budget.");
    } else {
      LogSink::Shared().WriteEntry(LogSink::kWarningPrefix, what + ", with the whole budget too.");
    }
  }
  // A drawing whose time ran out anywhere (drawn, or waiting behind others
  // on a busy machine) is boxed for it all the same.
  if (answer.bytes.isEmpty() && svgOwn.isValid() && answer.why.isEmpty() && !stopped() && MsLeft(deadline) <= 0)
    answer.why = QStringLiteral("its drawing takes too long");
  return answer;
}

std::string PictureDecoder::keyOf(const QByteArray& bytes, QSize scaled, int bound, decoderprotocol::Output output,
                                  double scale, const std::string& sha256) {
  char how[128];
  std::snprintf(how, sizeof how, ":%d:%dx%d:%d:%u:%.6g", bytes.size(), scaled.isValid() ? scaled.width() : 0,
                scaled.isValid() ? scaled.height() : 0, bound, static_cast<unsigned>(output), scale);
  if (IsSha256(sha256)) return sha256 + how;
  ++m_hashed;
  return Sha256::Of(bytes.constData(), static_cast<size_t>(bytes.size())) + how;
}

PictureDecoder::Answer PictureDecoder::decode(const QByteArray& bytes, QSize scaled, int bound,
                                              decoderprotocol::Output output, double scale,
                                              const std::string& sha256) {
  Answer answer;
  if (!bytes.isEmpty() && bytes.size() <= decodelimits::kMostPictureBytes && !stopped()) {
    // The same copy of the same bytes is made once: asked again while on
    // its way, it is waited for; once made, it is answered at once.
    const std::string key = keyOf(bytes, scaled, bound, output, scale, sha256);
    std::shared_ptr<Making> making;
    bool mine = false;
    {
      std::unique_lock<std::mutex> lock(m_madeMutex);
      for (auto it = m_made.begin(); it != m_made.end(); ++it)
        if (it->first == key) {
          m_made.splice(m_made.end(), m_made, it);
          return it->second;
        }
      std::shared_ptr<Making>& slot = m_making[key];
      if (!slot) {
        slot = std::make_shared<Making>();
        mine = true;
      }
      making = slot;
      if (!mine) {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_timeLimitMs.load());
        m_madeChanged.wait_until(lock, deadline, [&] { return making->done || stopped(); });
        if (making->done) return making->answer;
      }
    }
    if (mine) {
      bool keep = true;
      answer = make(bytes, scaled, bound, output, scale, &keep);
      if (!answer.own.isValid()) answer.own = OwnSize(bytes);
      {
        std::lock_guard<std::mutex> lock(m_madeMutex);
        making->answer = answer;
        making->done = true;
        m_making.erase(key);
        if (keep) {
          m_made.emplace_back(key, answer);
          m_madeBytes += answer.bytes.size() + qint64(key.size());
          while ((m_madeBytes > kMadeBytes || m_made.size() > kMadeCount) && !m_made.empty()) {
            m_madeBytes -= m_made.front().second.bytes.size() + qint64(m_made.front().first.size());
            m_made.pop_front();
          }
        }
      }
      m_madeChanged.notify_all();
    }
  }
  if (!answer.own.isValid()) {
    // No helper read its header: the box still gets the size the program's
    // own header reader reads.
    answer.own = OwnSize(bytes);
  }
  return answer;
}
