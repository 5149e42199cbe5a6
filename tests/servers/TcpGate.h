// A TCP forwarder on 127.0.0.1 in front of a test server. It refuses
// connections (nothing listens on its port) until Open(); then it forwards
// every connection to the server's port, optionally at a limited rate, so
// that a transfer lasts long enough to be paused or killed while data moves.
//
// Threads: Open() and Close() on the test's thread; one thread accepts, one
// thread per connection forwards both directions. Close() (and the
// destructor) ends and joins them all.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace testservers {

class TcpGate {
 public:
  // bytesPerSecond 0: no limit. The gate's port is picked free at once.
  explicit TcpGate(int targetPort, long bytesPerSecond = 0);
  ~TcpGate();
  TcpGate(const TcpGate&) = delete;
  TcpGate& operator=(const TcpGate&) = delete;

  int Port() const { return m_port; }
  // Starts listening; true when the port is bound (at once usable).
  bool Open();
  // Stops listening and ends every forwarded connection.
  void Close();

 private:
  void AcceptLoop();
  void Forward(int client);

  int m_port;
  int m_target;
  long m_rate;
  int m_listen = -1;
  std::atomic<bool> m_stop{false};
  std::thread m_acceptor;
  std::mutex m_mutex;
  std::vector<std::thread> m_connections;
};

}  // namespace testservers
