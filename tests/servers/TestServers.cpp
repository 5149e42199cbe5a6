#include "TestServers.h"

#include "EventWait.h"

#include <arpa/inet.h>
#include <crypt.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace testservers {

sockaddr_in LoopbackAddress(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  return addr;
}

namespace {

using Clock = std::chrono::steady_clock;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Binds a throwaway socket and returns the port it actually got, or -1 when bind fails; the socket
// is closed at once, so the port is only known to have been free at that moment.
int BindPort(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr = LoopbackAddress(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    ::close(fd);
    return -1;
  }
  socklen_t len = sizeof(addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  // getsockname reports the kernel-assigned port when 0 was asked for; ntohs turns it back to host
  // order.
  int result = ntohs(addr.sin_port);
  ::close(fd);
  return result;
}

// The directory of this source folder (for the stand-in script).
std::string ServersSourceDir() {
  // Falls back to the current directory when the variable is unset.
  const char* src = std::getenv("LOOMSTEAD_SOURCE_DIR");
  return std::string(src ? src : ".") + "/tests/servers";
}

std::string CurrentUser() {
  struct passwd* pw = ::getpwuid(::getuid());
  // Falls back to "root" when the uid has no passwd entry.
  return pw ? pw->pw_name : "root";
}

}  // namespace

int FreePort() { return BindPort(0); }

// Looks for count consecutive free ports in up to 50 tries. The first comes from the kernel and
// each following one is bound by number; any miss starts over. With count 8 and a first port of
// 40000, it checks 40001 through 40007. A first port of -1, or a range ending above 65000, is
// skipped.
int FreePortRange(int count) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    int first = FreePort();
    if (first <= 0 || first + count > 65000) continue;
    bool ok = true;
    for (int i = 1; i < count && ok; ++i) ok = BindPort(first + i) == first + i;
    if (ok) return first;
  }
  return -1;
}

namespace {

// A socket connected to the port on 127.0.0.1 (receives time out after
// timeoutMs when it is above 0), or -1.
int ConnectLoopback(int port, int timeoutMs = 0) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (timeoutMs > 0) {
    // For example, 2500 ms becomes 2 seconds and 500000 microseconds.
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  }
  sockaddr_in addr = LoopbackAddress(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool PortAcceptsConnections(int port) {
  int fd = ConnectLoopback(port);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// The whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool WriteFile(const std::string& path, const std::string& data, int mode) {
  // O_TRUNC empties an existing file; open's mode applies only on creation and is reduced by the
  // umask, so fchmod below sets it exactly.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  // Success means one write took every byte.
  bool ok = ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  ::fchmod(fd, mode);
  ::close(fd);
  return ok;
}

// Returns the program's exit status, or -1 when it cannot start, dies from a signal or outlives
// timeoutMs.
int RunProgram(const std::vector<std::string>& argv, int timeoutMs, const std::string& logFile) {
  ServerProcess process;
  if (!process.Start(argv, logFile)) return -1;
  auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  while (Clock::now() < end) {
    pid_t done = ::waitpid(process.Pid(), &status, WNOHANG);
    if (done == process.Pid()) {
      // Already reaped: nothing left to stop.
      process.Stop(0);
      // A program ended by a signal reports -1 rather than a status.
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    SleepMs(5);
  }
  return -1;
}

// -------------------------------------------------------------- ServerProcess

bool ServerProcess::Start(const std::vector<std::string>& argv, const std::string& logFile) {
  // A child from an earlier Start, such as a failed retry, is ended first so that none is left
  // running.
  Stop();
  if (argv.empty()) return false;
  m_log = logFile;
  // Read before fork so the child can tell whether the parent it compares against is still the
  // same one.
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid < 0) return false;
  // The child makes itself leader of a new process group; the parent does the same below. The
  // group therefore exists whichever side runs first, and Stop can signal it as -pid.
  if (pid == 0) {
    ::setpgid(0, 0);
    // The server goes when the test program goes, whatever happens to it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl, no death signal would ever arrive; a changed parent id
    // shows that, and the child leaves.
    if (::getppid() != parent) ::_exit(127);
    // Output is appended, so the logs of successive attempts accumulate in one file.
    int fd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      ::close(fd);
    }
    // Standard input is /dev/null, so a server never reads from the test's terminal.
    int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, 0);
    std::vector<char*> args;
    // execv does no PATH search, so argv[0] must be a full path; when exec fails, the child exits
    // with 127.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  m_pid = pid;
  return true;
}

// Reaps the child when it has exited and forgets its pid; a waitpid error counts as still running.
bool ServerProcess::IsRunning() {
  if (m_pid <= 0) return false;
  int status = 0;
  pid_t done = ::waitpid(m_pid, &status, WNOHANG);
  if (done == m_pid) {
    m_pid = -1;
    return false;
  }
  return true;
}

// Polls every 20 ms; it gives up early when the process has exited, as on a taken port or a bad
// config.
bool ServerProcess::WaitForPort(int port, int timeoutMs) {
  auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < end) {
    if (!IsRunning()) return false;
    if (PortAcceptsConnections(port)) return true;
    SleepMs(20);
  }
  return false;
}

// Sends SIGTERM to both the group and the process, then waits up to timeoutMs before SIGKILL and a
// blocking wait. waitpid below 0 means the child was already reaped elsewhere, as in RunProgram.
void ServerProcess::Stop(int timeoutMs) {
  if (m_pid <= 0) return;
  ::kill(-m_pid, SIGTERM);
  ::kill(m_pid, SIGTERM);
  auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  while (true) {
    pid_t done = ::waitpid(m_pid, &status, WNOHANG);
    if (done == m_pid || done < 0) break;
    if (Clock::now() >= end) {
      ::kill(-m_pid, SIGKILL);
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, &status, 0);
      break;
    }
    SleepMs(10);
  }
  // Children of the server (per-connection processes) share its group.
  ::kill(-m_pid, SIGKILL);
  m_pid = -1;
}

// -------------------------------------------------------------- certificate

bool MakeCertificate(const std::string& dir, Certificate* out) {
  out->certFile = dir + "/cert.pem";
  out->keyFile = dir + "/key.pem";
  int rc = RunProgram(
      {"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", out->keyFile, "-out",
       out->certFile, "-days", "2", "-subj", "/CN=localhost", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"},
      testwait::kEventWaitMs, dir + "/openssl.log");
  return rc == 0;
}

// -------------------------------------------------------------- HttpStandin

bool HttpStandin::Start(const std::string& dir, bool tls) {
  m_tls = tls;
  m_root = dir + "/www";
  m_log = dir + "/http-requests.log";
  ::mkdir(m_root.c_str(), 0755);
  // The request log starts empty before the server writes to it.
  WriteFile(m_log, "");
  std::vector<std::string> argv = {
      "/usr/bin/python3", ServersSourceDir() + "/http_standin.py", "--root", m_root, "--log", m_log};
  if (tls) {
    if (!MakeCertificate(dir, &m_cert)) return false;
    argv.insert(argv.end(), {"--cert", m_cert.certFile, "--key", m_cert.keyFile});
  }
  // Each attempt takes a fresh port, because the one found free may have been taken before the
  // script bound it.
  for (int attempt = 0; attempt < 3; ++attempt) {
    m_port = FreePort();
    std::vector<std::string> args = argv;
    args.insert(args.end(), {"--port", std::to_string(m_port)});
    if (m_process.Start(args, dir + "/http-server.log") && m_process.WaitForPort(m_port)) {
      // The probe connection shows up in the log (without TLS: with it, the
      // probe never finishes a handshake); start from a clean one.
      const auto end = Clock::now() + std::chrono::milliseconds(testwait::kEventWaitMs);
      while (!tls && ConnectionCount() == 0 && Clock::now() < end) SleepMs(10);
      WriteFile(m_log, "");
      return true;
    }
    m_process.Stop();
  }
  return false;
}

// The scheme follows the TLS choice made at Start, and the host is always the loopback address.
std::string HttpStandin::BaseUrl() const {
  return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port);
}

// Blank lines are dropped.
std::vector<std::string> HttpStandin::LogLines() const {
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(m_log));
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// Counts the lines that are exactly "CONN", one per connection the script records.
int HttpStandin::ConnectionCount() const {
  int n = 0;
  for (const std::string& line : LogLines())
    if (line == "CONN") ++n;
  return n;
}

// ---------------------------------------------------------------- FtpServer

namespace {

// The lines of a command log, trailing blanks and CR dropped.
std::vector<std::string> LogFileLines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(path));
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

}  // namespace


bool FtpServer::Start(const std::string& dir, bool tls) {
  m_dir = dir;
  m_root = dir + "/ftproot";
  ::mkdir(m_root.c_str(), 0755);
  if (tls && !MakeCertificate(dir, &m_cert)) return false;
  struct crypt_data data {};
  // The "$6$" prefix selects SHA-512 crypt; the fixed salt makes the hash the same on every run.
  const char* hash = ::crypt_r(m_password.c_str(), "$6$loomsteadtest$", &data);
  if (!hash) return false;
  std::string uid = std::to_string(::getuid());
  std::string gid = std::to_string(::getgid());
  // The user line maps the FTP login to the test's own uid and gid, with the FTP root as its home
  // and no usable shell.
  WriteFile(dir + "/ftpd.passwd", m_user + ":" + hash + ":" + uid + ":" + gid + "::" + m_root + ":/bin/false\n", 0600);
  WriteFile(dir + "/ftpd.group", m_user + ":x:" + gid + ":\n", 0600);
  WriteFile(dir + "/commands.log", "");

  for (int attempt = 0; attempt < 3; ++attempt) {
    m_port = FreePort();
    // Eight consecutive ports, matching the PassivePorts range from passive to passive + 7.
    int passive = FreePortRange(8);
    std::ostringstream conf;
    conf << "ServerType standalone\n"
         << "ServerName \"loomstead-test\"\n"
         << "DefaultAddress 127.0.0.1\n"
         << "SocketBindTight on\n"
         << "Port " << m_port << "\n"
         << "UseIPv6 off\n"
         << "PidFile " << dir << "/proftpd.pid\n"
         << "ScoreboardFile " << dir << "/proftpd.scoreboard\n"
         << "DelayTable none\n"
         << "WtmpLog off\n"
         << "SystemLog " << dir << "/proftpd-system.log\n"
         << "TransferLog none\n"
         << "AuthOrder mod_auth_file.c\n"
         << "AuthUserFile " << dir << "/ftpd.passwd\n"
         << "AuthGroupFile " << dir << "/ftpd.group\n"
         << "RequireValidShell off\n"
         << "RootLogin on\n"
         << (m_chroot ? "DefaultRoot ~\n" : "")
         << "AllowOverwrite on\n"
         << "AllowStoreRestart on\n"
         << "AllowRetrieveRestart on\n"
         << "UseReverseDNS off\n"
         << "Umask 022\n"
         << "MaxInstances 30\n"
         << "TimeoutIdle 60\n"
         << "PassivePorts " << passive << " " << passive + 7 << "\n"
         << "LogFormat cmds \"%m %J\"\n"
         << "ExtendedLog " << dir << "/commands.log ALL cmds\n";
    // A rate limit on downloads, uploads and appends, written only when a rate is set.
    if (m_rate > 0) conf << "TransferRate RETR,STOR,APPE " << m_rate << "\n";
    if (tls) {
      conf << "ModulePath /usr/lib/proftpd\n"
           << "LoadModule mod_tls.c\n"
           << "<IfModule mod_tls.c>\n"
           << "  TLSEngine on\n"
           << "  TLSLog " << dir << "/proftpd-tls.log\n"
           << "  TLSProtocol TLSv1.2 TLSv1.3\n"
           << "  TLSRSACertificateFile " << m_cert.certFile << "\n"
           << "  TLSRSACertificateKeyFile " << m_cert.keyFile << "\n"
           << "  TLSRequired off\n"
           << "  TLSOptions NoSessionReuseRequired\n"
           << "  TLSVerifyClient off\n"
           << "</IfModule>\n";
    }
    WriteFile(dir + "/proftpd.conf", conf.str());
    // -n keeps proftpd in the foreground, so the pid ServerProcess holds stays the server's own.
    if (m_process.Start({"/usr/sbin/proftpd", "-n", "-q", "-c", dir + "/proftpd.conf"}, dir + "/proftpd.log") &&
        m_process.WaitForPort(m_port))
      return true;
    m_process.Stop();
  }
  return false;
}

std::string FtpServer::UrlWithLogin() const {
  // The blank of the password is percent-encoded, as EscapeUrlCredential does.
  std::string pass;
  // For example, the password "a b" becomes "a%20b"; every other character is copied unchanged.
  for (char c : m_password) pass += c == ' ' ? std::string("%20") : std::string(1, c);
  return "ftp://" + m_user + ":" + pass + "@127.0.0.1:" + std::to_string(m_port) + "/";
}

namespace {

// True while a process has a child: proftpd serves every connection in a
// child process of its own.
bool HasChild(int pid) {
  if (pid <= 0) return false;
  DIR* proc = ::opendir("/proc");
  if (!proc) return false;
  bool found = false;
  while (dirent* entry = ::readdir(proc)) {
    // Only entries whose names start with a digit from 1 to 9 are processes.
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    // The parent's id is the second field after the name in parentheses.
    std::string stat = ReadFile(std::string("/proc/") + entry->d_name + "/stat");
    // The name in parentheses may itself contain spaces or ')', so the last ')' marks where the
    // fields begin.
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    int parent = 0;
    // After the name come the state and then the parent pid.
    if (fields >> state >> parent && parent == pid) {
      found = true;
      break;
    }
  }
  ::closedir(proc);
  return found;
}

}  // namespace

// A session writes the log line of a command after its reply has gone out,
// so a client that has its answer may still find the line missing; once
// the session has ended, everything it logged is in the file.
void FtpServer::WaitForSessionsToEnd() const {
  // Waits no longer than kEventWaitMs, so a session that hangs cannot block the test forever.
  const auto end = Clock::now() + std::chrono::milliseconds(testwait::kEventWaitMs);
  while (HasChild(m_process.Pid()) && Clock::now() < end) SleepMs(10);
}

std::vector<std::string> FtpServer::Commands() const {
  // Reads only after the sessions have ended, so that every logged command is in the file.
  WaitForSessionsToEnd();
  return LogFileLines(m_dir + "/commands.log");
}

void FtpServer::ClearCommands() const {
  WaitForSessionsToEnd();
  WriteFile(m_dir + "/commands.log", "");
}

// -------------------------------------------------------- ScriptedFtpServer

namespace {

// Connects and waits (bounded) for the server's first reply line. The
// server handles connections in the order they came, so once this one is
// greeted, the start's port probes have been handled too.
bool ReadGreeting(int port, int timeoutMs) {
  // Reads one byte at a time until a newline; the receive timeout makes a silent server end the
  // loop with false.
  int fd = ConnectLoopback(port, timeoutMs);
  if (fd < 0) return false;
  std::string line;
  char c = 0;
  while (line.find('\n') == std::string::npos && ::recv(fd, &c, 1, 0) == 1) line += c;
  ::close(fd);
  return line.find('\n') != std::string::npos;
}

}  // namespace

// The extra arguments are appended after the fixed ones, so the calling test chooses the script's
// behaviour.
bool ScriptedFtpServer::Start(const std::string& dir, const std::vector<std::string>& extra) {
  m_dir = dir;
  m_root = dir + "/root";
  m_listings = dir + "/listings";
  ::mkdir(m_root.c_str(), 0755);
  ::mkdir(m_listings.c_str(), 0755);
  WriteFile(dir + "/commands.log", "");
  for (int attempt = 0; attempt < 3; ++attempt) {
    m_port = FreePort();
    std::vector<std::string> argv = {"/usr/bin/python3",
                                     ServersSourceDir() + "/scripted_ftpd.py",
                                     "--port",
                                     std::to_string(m_port),
                                     "--root",
                                     m_root,
                                     "--listings",
                                     m_listings,
                                     "--log",
                                     dir + "/commands.log",
                                     "--refuse-flag",
                                     dir + "/refuse-next"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    if (m_process.Start(argv, dir + "/ftpd.log") && m_process.WaitForPort(m_port) &&
        ReadGreeting(m_port, testwait::kEventWaitMs)) {
      // Drops the log lines of the readiness probes, including the greeting connection.
      ClearCommands();
      return true;
    }
    m_process.Stop();
  }
  return false;
}

std::string ScriptedFtpServer::UrlWithLogin() const {
  // Fixed credentials, unlike FtpServer's configurable user and password.
  return "ftp://tester:pw@127.0.0.1:" + std::to_string(m_port) + "/";
}

// No wait for sessions to end, unlike FtpServer::Commands.
std::vector<std::string> ScriptedFtpServer::Commands() const { return LogFileLines(m_dir + "/commands.log"); }

void ScriptedFtpServer::ClearCommands() const { WriteFile(m_dir + "/commands.log", ""); }

// Creates the empty file whose path was given to the script as --refuse-flag.
void ScriptedFtpServer::RefuseNextConnection() const { WriteFile(m_dir + "/refuse-next", ""); }

// --------------------------------------------------------------- SftpServer

bool SftpServer::Start(const std::string& dir) {
  m_dir = dir;
  m_root = dir + "/sftproot/";
  ::mkdir(m_root.c_str(), 0755);
  // The SFTP login is the account running the tests, and it authenticates with a key only.
  m_user = CurrentUser();
  // sshd needs its privilege separation folder when it runs as root.
  if (::getuid() == 0) ::mkdir("/run/sshd", 0755);
  // The client key where libcurl looks by default; libssh2 1.10 reads the
  // PEM form and signs with ssh-rsa, which the server config allows.
  const char* home = std::getenv("HOME");
  // Without HOME, the .ssh folder goes into the test folder.
  std::string sshDir = std::string(home ? home : dir.c_str()) + "/.ssh";
  ::mkdir(sshDir.c_str(), 0700);
  std::string userKey = sshDir + "/id_rsa";
  // An existing readable key is reused; a new one is made only when it is missing.
  if (::access(userKey.c_str(), R_OK) != 0 &&
      RunProgram({"/usr/bin/ssh-keygen", "-q", "-t", "rsa", "-b", "2048", "-m", "PEM", "-N", "", "-f", userKey}, testwait::kEventWaitMs,
                 dir + "/keygen.log") != 0)
    return false;
  // The server accepts exactly the client's public key.
  WriteFile(dir + "/authorized_keys", ReadFile(userKey + ".pub"), 0600);
  // Each failed Launch is followed by a fresh port.
  m_port = FreePort();
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (Launch()) return true;
    m_port = FreePort();
  }
  return false;
}

bool SftpServer::Launch() {
  // The host key is made once and kept across launches; RestartWithNewHostKey deletes it, so the
  // next Launch gives the server a new identity on the same port.
  std::string hostKey = m_dir + "/host_key";
  if (::access(hostKey.c_str(), R_OK) != 0 &&
      RunProgram({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", hostKey}, testwait::kEventWaitMs,
                 m_dir + "/keygen.log") != 0)
    return false;
  std::ostringstream conf;
  conf << "Port " << m_port << "\n"
       << "ListenAddress 127.0.0.1\n"
       << "HostKey " << hostKey << "\n"
       << "PidFile " << m_dir << "/sshd.pid\n"
       << "AuthorizedKeysFile " << m_dir << "/authorized_keys\n"
       << "StrictModes no\n"
       << "PasswordAuthentication no\n"
       << "KbdInteractiveAuthentication no\n"
       << "PubkeyAuthentication yes\n"
       << "PubkeyAcceptedAlgorithms +ssh-rsa\n"
       << "PermitRootLogin prohibit-password\n"
       << "UsePAM no\n"
       << "Subsystem sftp internal-sftp\n"
       << "LogLevel ERROR\n";
  WriteFile(m_dir + "/sshd_config", conf.str());
  // -D keeps sshd in the foreground and -e sends its log to standard error, which goes into
  // sshd.log.
  if (m_process.Start({"/usr/sbin/sshd", "-D", "-e", "-f", m_dir + "/sshd_config"}, m_dir + "/sshd.log") &&
      m_process.WaitForPort(m_port))
    return true;
  m_process.Stop();
  return false;
}

bool SftpServer::RestartWithNewHostKey() {
  m_process.Stop();
  ::unlink((m_dir + "/host_key").c_str());
  ::unlink((m_dir + "/host_key.pub").c_str());
  return Launch();
}

// The URL carries no password, since the server accepts only key authentication.
std::string SftpServer::UrlBase() const { return "sftp://" + m_user + "@127.0.0.1:" + std::to_string(m_port); }

}  // namespace testservers
