// The rate-limited gate the life cycle tests put in front of their servers:
// its limit must hold however long the connection was quiet first (an SSH
// handshake under load takes a second or more), or a whole transfer slips
// through at once and a pause or kill has nothing to land on.
#include "TcpGate.h"
#include "TestServers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

TEST(TcpGate, QuietStartEarnsNoBurst) {
  const long rate = 4 * 1024 * 1024;
  const size_t size = 2 * 1024 * 1024;
  int port = testservers::FreePort();
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sockaddr_in addr = testservers::LoopbackAddress(port);
  ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)));
  ASSERT_EQ(0, ::listen(listener, 4));

  testservers::TcpGate gate(port, rate);
  ASSERT_TRUE(gate.Open());
  int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in gateAddr = testservers::LoopbackAddress(gate.Port());
  ASSERT_EQ(0, ::connect(client, reinterpret_cast<sockaddr*>(&gateAddr), sizeof(gateAddr)));
  pollfd p{listener, POLLIN, 0};
  ASSERT_EQ(1, ::poll(&p, 1, 10000));
  int server = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(server, 0);

  // Quiet for longer than the data takes at the rate.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));

  std::thread sender([&] {
    std::string data(size, 'x');
    const char* at = data.data();
    size_t left = size;
    while (left > 0) {
      ssize_t sent = ::send(client, at, left, MSG_NOSIGNAL);
      if (sent <= 0) break;
      at += sent;
      left -= static_cast<size_t>(sent);
    }
  });
  Clock::time_point start = Clock::now();
  size_t received = 0;
  char buffer[64 * 1024];
  while (received < size) {
    pollfd q{server, POLLIN, 0};
    if (::poll(&q, 1, 10000) != 1) break;
    ssize_t n = ::recv(server, buffer, sizeof(buffer), 0);
    if (n <= 0) break;
    received += static_cast<size_t>(n);
  }
  long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  sender.join();
  EXPECT_EQ(size, received);
  // At the rate the data takes about 500 ms; a lower bound only, which a
  // busy machine cannot break.
  EXPECT_GE(ms, 250);

  ::close(client);
  ::close(server);
  ::close(listener);
  gate.Close();
}

}  // namespace
