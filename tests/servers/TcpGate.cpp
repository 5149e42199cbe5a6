#include "TcpGate.h"

#include "TestServers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace testservers {

namespace {

using Clock = std::chrono::steady_clock;

// Small kernel buffers on the throttled side: the client cannot park much
// of its data in them, so the rate limit holds for what it sends.
void SetSmallBuffers(int fd) {
  int size = 128 * 1024;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
  ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
}

bool WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t sent = ::send(fd, data, n, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    n -= static_cast<size_t>(sent);
  }
  return true;
}

}  // namespace

TcpGate::TcpGate(int targetPort, long bytesPerSecond)
    : m_port(FreePort()), m_target(targetPort), m_rate(bytesPerSecond) {}

TcpGate::~TcpGate() { Close(); }

bool TcpGate::Open() {
  if (m_listen >= 0) return true;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  if (m_rate > 0) SetSmallBuffers(fd);  // inherited by accepted sockets
  sockaddr_in addr = LoopbackAddress(m_port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return false;
  }
  m_listen = fd;
  m_stop = false;
  m_acceptor = std::thread(&TcpGate::AcceptLoop, this);
  return true;
}

void TcpGate::Close() {
  m_stop = true;
  if (m_acceptor.joinable()) m_acceptor.join();
  if (m_listen >= 0) ::close(m_listen);
  m_listen = -1;
  std::vector<std::thread> connections;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    connections.swap(m_connections);
  }
  for (std::thread& t : connections) t.join();
}

void TcpGate::AcceptLoop() {
  while (!m_stop) {
    pollfd p{m_listen, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connections.emplace_back(&TcpGate::Forward, this, client);
  }
}

void TcpGate::Forward(int client) {
  int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_rate > 0 && server >= 0) SetSmallBuffers(server);
  sockaddr_in addr = LoopbackAddress(m_target);
  if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    if (server >= 0) ::close(server);
    ::close(client);
    return;
  }
  // When the bytes forwarded so far are due at the rate. It never lags the
  // clock by more than a short burst: a quiet spell (an SSH handshake on a
  // busy machine) must not earn credit that lets a whole transfer through
  // unthrottled later.
  const auto burst = std::chrono::milliseconds(50);
  Clock::time_point due = Clock::now();
  char buffer[64 * 1024];
  bool open = true;
  while (open && !m_stop) {
    pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    if (::poll(p, 2, 50) <= 0) continue;
    for (int i = 0; i < 2 && open; ++i) {
      if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      int from = i == 0 ? client : server;
      int to = i == 0 ? server : client;
      ssize_t n = ::recv(from, buffer, sizeof(buffer), 0);
      if (n <= 0 || !WriteAll(to, buffer, static_cast<size_t>(n))) {
        open = false;
        break;
      }
      if (m_rate > 0) {
        // Wait until the bytes so far fit the rate.
        due = std::max(due, Clock::now() - burst) + std::chrono::microseconds(n * 1000000LL / m_rate);
        while (!m_stop && Clock::now() < due)
          std::this_thread::sleep_for(std::min<Clock::duration>(due - Clock::now(), std::chrono::milliseconds(20)));
      }
    }
  }
  ::shutdown(client, SHUT_RDWR);
  ::shutdown(server, SHUT_RDWR);
  ::close(client);
  ::close(server);
}

}  // namespace testservers
