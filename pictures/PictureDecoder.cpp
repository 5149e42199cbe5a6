#include "PictureDecoder.h"

#include "DecodeBudget.h"
#include "DecodeLimits.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>

#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::max<long long>(0, std::min<long long>(left, INT_MAX)));
}

// Waits for events on socket until deadline; false when it passed.
bool WaitFor(int socket, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{socket, events, 0};
    const int n = ::poll(&p, 1, MsLeft(deadline));
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return false;
  }
}

// The socket's writes never raise SIGPIPE: a helper that ended is a
// failed write.
bool SendAll(int socket, const void* data, size_t size, Clock::time_point deadline) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    if (!WaitFor(socket, POLLOUT, deadline)) return false;
    const ssize_t n = ::send(socket, p, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReceiveAll(int socket, void* data, size_t size, Clock::time_point deadline) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    if (!WaitFor(socket, POLLIN, deadline)) return false;
    const ssize_t n = ::recv(socket, p, size, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

PictureDecoder::PictureDecoder(int timeLimitMs)
    : m_timeLimitMs(timeLimitMs), m_most(std::max(2, std::min(8, QThread::idealThreadCount() - 1))) {}

PictureDecoder::~PictureDecoder() {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const Helper& helper : m_idle) End(helper);
  m_idle.clear();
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

PictureDecoder::Helper PictureDecoder::start() {
  Helper helper;
  const QByteArray path = QFile::encodeName(HelperPath());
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
  char* const argv[] = {const_cast<char*>(path.constData()), nullptr};
  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(sockets[1]);
  if (failed != 0) {
    ::close(sockets[0]);
    return helper;
  }
  helper.pid = pid;
  helper.socket = sockets[0];
  return helper;
}

void PictureDecoder::End(Helper helper) {
  if (helper.pid <= 0) return;
  ::kill(helper.pid, SIGKILL);
  ::close(helper.socket);
  while (::waitpid(helper.pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

PictureDecoder::Helper PictureDecoder::take() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_idleChanged.wait(lock, [&] { return !m_idle.empty() || m_running < m_most; });
  if (!m_idle.empty()) {
    const Helper helper = m_idle.back();
    m_idle.pop_back();
    return helper;
  }
  ++m_running;
  ++m_started;
  lock.unlock();
  const Helper helper = start();
  if (helper.pid <= 0) give(helper, false);
  return helper;
}

void PictureDecoder::give(Helper helper, bool keep) {
  if (!keep) End(helper);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (keep)
      m_idle.push_back(helper);
    else
      --m_running;
  }
  m_idleChanged.notify_one();
}

void PictureDecoder::warmUp() {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_running >= m_most) return;
      ++m_running;
      ++m_started;
    }
    const Helper helper = start();
    give(helper, helper.pid > 0);
    if (helper.pid <= 0) return;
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

PictureDecoder::Outcome PictureDecoder::attempt(Helper& helper, const QByteArray& bytes, QSize scaled, int bound,
                                                decoderprotocol::Output output, double scale, bool wholeBudget,
                                                Answer* answer) {
  decoderprotocol::Ask ask;
  ask.output = output;
  ask.scaledWidth = scaled.isValid() ? scaled.width() : 0;
  ask.scaledHeight = scaled.isValid() ? scaled.height() : 0;
  ask.bound = bound;
  ask.bytes = static_cast<uint32_t>(bytes.size());
  ask.scale = std::isfinite(scale) && scale > 0 ? scale : 1.0;
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_timeLimitMs.load());
  decoderprotocol::Header header;
  if (!SendAll(helper.socket, &ask, sizeof ask, deadline) ||
      !SendAll(helper.socket, bytes.constData(), static_cast<size_t>(bytes.size()), deadline) ||
      !ReceiveAll(helper.socket, &header, sizeof header, deadline) || header.tag != decoderprotocol::kHeader)
    return MsLeft(deadline) > 0 ? Outcome::Lost : Outcome::TimedOut;
  if (header.width > 0 && header.height > 0) answer->own = QSize(header.width, header.height);
  decoderprotocol::Go go;
  const qint64 wanted = wholeBudget ? decodelimits::kBudget : header.cost;
  const bool refused = !header.readable || header.cost > decodelimits::kBudget;
  // The share is held until the helper's answer: the memory it may take.
  DecodeBudget::Share share(refused ? 0 : wanted);
  go.share = refused || !share ? 0 : wanted;
  deadline = Clock::now() + std::chrono::milliseconds(m_timeLimitMs.load());
  if (!SendAll(helper.socket, &go, sizeof go, deadline)) return Outcome::Lost;
  if (go.share == 0) return header.readable ? Outcome::Refused : Outcome::Undecodable;
  decoderprotocol::Copy copy;
  if (!ReceiveAll(helper.socket, &copy, sizeof copy, deadline) || copy.tag != decoderprotocol::kCopy ||
      copy.bytes > decodelimits::kMostPictureBytes)
    return MsLeft(deadline) > 0 ? Outcome::Lost : Outcome::TimedOut;
  QByteArray made(static_cast<int>(copy.bytes), Qt::Uninitialized);
  if (!ReceiveAll(helper.socket, made.data(), copy.bytes, deadline))
    return MsLeft(deadline) > 0 ? Outcome::Lost : Outcome::TimedOut;
  switch (copy.failure) {
    case decoderprotocol::kMade:
      if (made.isEmpty()) return Outcome::Undecodable;
      answer->bytes = std::move(made);
      answer->jpeg = copy.jpeg != 0;
      answer->svg = copy.svg != 0;
      return Outcome::Made;
    case decoderprotocol::kOutOfMemory:
      return Outcome::OutOfMemory;
    case decoderprotocol::kUndecodable:
      return Outcome::Undecodable;
    default:
      return Outcome::Lost;
  }
}

PictureDecoder::Answer PictureDecoder::decode(const QByteArray& bytes, QSize scaled, int bound,
                                              decoderprotocol::Output output, double scale) {
  Answer answer;
  if (!bytes.isEmpty() && bytes.size() <= decodelimits::kMostPictureBytes) {
    // First with the share its header asks for; a decode that failed on
    // it (or took its helper down with it) once more with the whole budget.
    for (int tries = 0; tries < 2; ++tries) {
      Helper helper = take();
      if (helper.pid <= 0) break;
      const Outcome outcome = attempt(helper, bytes, scaled, bound, output, scale, tries > 0, &answer);
      // A helper whose decode ran out of its share or its time, or ended,
      // is not used again.
      const bool healthy = outcome == Outcome::Made || outcome == Outcome::Undecodable || outcome == Outcome::Refused;
      give(helper, healthy);
      if (outcome != Outcome::OutOfMemory && outcome != Outcome::Lost) break;
    }
  }
  if (!answer.own.isValid()) {
    // No helper read its header: the box still gets the size the program's
    // own header reader reads.
    answer.own = decodelimits::HeaderSize(bytes.constData(), static_cast<size_t>(bytes.size()));
  }
  return answer;
}
