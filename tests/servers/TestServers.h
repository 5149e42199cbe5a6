// Test servers on loopback, started and stopped by the tests themselves.
//
// ServerProcess is the generic part: it starts a program (own process
// group, output into a log file, ended when the test program dies), waits
// until a TCP port on 127.0.0.1 accepts connections, and stops the process
// by its id (SIGTERM, then SIGKILL), each step bounded in time.
//
// On top of it: an HTTP(S) stand-in (Python standard library), proftpd for
// FTP and FTPS, and OpenSSH's sshd for SFTP, each in its own temporary
// folder with a configuration written by the helper. See README.md.
#pragma once

#include "EventWait.h"

#include <netinet/in.h>

#include <map>
#include <string>
#include <vector>

namespace testservers {

// A TCP port on 127.0.0.1 that was free a moment ago.
int FreePort();
// The address of the port on 127.0.0.1.
sockaddr_in LoopbackAddress(int port);
// count consecutive free ports starting at the result (for passive ranges).
int FreePortRange(int count);
// True when a TCP connection to 127.0.0.1:port succeeds.
bool PortAcceptsConnections(int port);
// Runs a program to its end (bounded); its exit status, or -1.
int RunProgram(const std::vector<std::string>& argv, int timeoutMs = testwait::kEventWaitMs,
               const std::string& logFile = "/dev/null");
// Reads a whole file ("" when missing).
std::string ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::string& data, int mode = 0644);

class ServerProcess {
 public:
  ServerProcess() = default;
  ~ServerProcess() { Stop(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts argv[0] (a full path) with the arguments; output goes to
  // logFile. false when the program could not be started.
  bool Start(const std::vector<std::string>& argv, const std::string& logFile);
  // Waits until the port accepts connections; false after timeoutMs or
  // when the process ended first.
  bool WaitForPort(int port, int timeoutMs = testwait::kEventWaitMs);
  // SIGTERM to the process group, SIGKILL after timeoutMs. Idempotent.
  void Stop(int timeoutMs = 3000);
  bool IsRunning();
  int Pid() const { return m_pid; }
  const std::string& LogFile() const { return m_log; }

 private:
  int m_pid = -1;
  std::string m_log;
};

// A self-signed certificate for 127.0.0.1 and localhost (openssl CLI).
struct Certificate {
  std::string certFile;
  std::string keyFile;
};
bool MakeCertificate(const std::string& dir, Certificate* out);

// The HTTP(S) stand-in of tests/servers/http_standin.py.
class HttpStandin {
 public:
  // root: folder for /file and /put; with tls the server speaks HTTPS with
  // a certificate made in dir.
  bool Start(const std::string& dir, bool tls);
  void Stop() { m_process.Stop(); }
  int Port() const { return m_port; }
  std::string BaseUrl() const;
  const std::string& Root() const { return m_root; }
  const Certificate& Cert() const { return m_cert; }
  // The request log ("CONN" and "<METHOD> <path> <length> <auth>" lines).
  std::vector<std::string> LogLines() const;
  int ConnectionCount() const;

 private:
  ServerProcess m_process;
  int m_port = 0;
  bool m_tls = false;
  std::string m_root;
  std::string m_log;
  Certificate m_cert;
};

// proftpd with one virtual user, FTP and explicit FTPS (mod_tls), and a
// command log of every command the clients sent.
class FtpServer {
 public:
  bool Start(const std::string& dir, bool tls = true);
  void Stop() { m_process.Stop(); }
  // Limits every file transfer (RETR, STOR, APPE) to this many KiB per
  // second; call before Start. 0 (the default): no limit.
  void SetTransferRate(int kilobytesPerSecond) { m_rate = kilobytesPerSecond; }
  // Without a chroot (no DefaultRoot) the user logs in to Root() and sees
  // the whole file system: "/" is the system's root. Call before Start.
  void SetChroot(bool on) { m_chroot = on; }
  int Port() const { return m_port; }
  const std::string& Root() const { return m_root; }
  const std::string& User() const { return m_user; }
  const std::string& Password() const { return m_password; }
  // "ftp://user:password@127.0.0.1:port/" (ftp scheme also for FTPS).
  std::string UrlWithLogin() const;
  const Certificate& Cert() const { return m_cert; }
  // The commands the server received, one per line ("STOR a.txt"), once
  // every session has ended (bounded): a client closes its connection when
  // its command is done.
  std::vector<std::string> Commands() const;
  void ClearCommands() const;
  // Waits (bounded) until no client session is open: then the server has
  // written and logged everything the sessions brought.
  void WaitForSessionsToEnd() const;

 private:
  ServerProcess m_process;
  int m_port = 0;
  std::string m_root;
  std::string m_dir;
  std::string m_user = "tester";
  std::string m_password = "s3cret pass";
  int m_rate = 0;
  bool m_chroot = true;
  Certificate m_cert;
};

// The scripted FTP server of scripted_ftpd.py (pyftpdlib) for odd replies:
// user "tester", password "pw", home Root(). See the script's header for
// the arguments.
class ScriptedFtpServer {
 public:
  // extra: further arguments, such as {"--reply", "MFMT=500 Unknown"}.
  bool Start(const std::string& dir, const std::vector<std::string>& extra = {});
  void Stop() { m_process.Stop(); }
  int Port() const { return m_port; }
  // "ftp://tester:pw@127.0.0.1:port/"
  std::string UrlWithLogin() const;
  const std::string& Root() const { return m_root; }
  // Scripted listings: <Listings()>/<folder with "/" as "_">.txt.
  const std::string& Listings() const { return m_listings; }
  // The command lines received, "REFUSED" for a refused connection.
  std::vector<std::string> Commands() const;
  void ClearCommands() const;
  // The next connection is greeted with "421 Too many connections.".
  void RefuseNextConnection() const;

 private:
  ServerProcess m_process;
  int m_port = 0;
  std::string m_dir;
  std::string m_root;
  std::string m_listings;
};

// OpenSSH's sshd on a high port with a generated host key; the test user is
// the user running the tests, logging in with a generated key that is put
// where libcurl looks by default ($HOME/.ssh/id_rsa).
class SftpServer {
 public:
  bool Start(const std::string& dir);
  void Stop() { m_process.Stop(); }
  int Port() const { return m_port; }
  const std::string& User() const { return m_user; }
  // "sftp://user@127.0.0.1:port" (no path).
  std::string UrlBase() const;
  // Makes a new host key and restarts the server on the same port.
  bool RestartWithNewHostKey();
  // A folder the test user may write, as an absolute path ending in "/".
  const std::string& WritableFolder() const { return m_root; }

 private:
  bool Launch();
  ServerProcess m_process;
  int m_port = 0;
  std::string m_dir;
  std::string m_root;
  std::string m_user;
};

}  // namespace testservers
